// igpShaderObject: one complete shader program as the renderer binds it, a vertex shader, a
// pixel shader and the input layout that connects the mesh's vertex slots to the vertex shader.
// Each kind is a subclass whose constructor creates the three objects from the bytecode the
// library carries; the destructor releases them.
#pragma once

#include <cstdint>

#include "../Platform.h"
#include "../SpryteExport.h"

namespace Veko
{

class SPRYTE_API igpShaderObject
{
public:
    enum Name : std::int32_t
    {
        NullShader = 0,
        ColorByVertex = 1,
        FlatTexture = 2,
        LightTexture = 3,
        SpriteGame = 5,
        SpriteQuad = 6,
        SpriteWireBox = 7,
        SpriteWireTri = 8,
        SpriteWireLine = 9,
        Uninitialized = 10
    };

    // Stores the name; the three objects stay null until a kind creates them.
    explicit igpShaderObject(Name name);
    // Releases the input layout, then the vertex shader, then the pixel shader, each if present.
    virtual ~igpShaderObject();

    // The object owns its three references: it is neither copied nor assigned.
    igpShaderObject(const igpShaderObject&) = delete;
    igpShaderObject& operator=(const igpShaderObject&) = delete;

    void SetName(Name name);
    // The name's text copied into one buffer shared by all shader objects; the next call of any
    // shader object overwrites it.
    char* GetName();
    // The static display text of a name; "igpShaderObject::Unknown" for values without one.
    static const char* NameText(Name name);

    // Binds the vertex shader, the input layout and the pixel shader on the immediate context.
    void ActivateShader();

    // Create from bytecode on the device; each result goes into its field.
    void CreateVertexShader(const unsigned char* code, unsigned long long size);
    void CreatePixelShader(const unsigned char* code, unsigned long long size);
    // The element count is the table's byte size divided by the size of one descriptor.
    void CreateInputLayout(const unsigned char* vertexCode, unsigned long long vertexSize,
                           const D3D11_INPUT_ELEMENT_DESC* pElements, unsigned int elementBytes);

    // The newest shader targets of the device's feature level; "" for an unknown level.
    const char* GetLatestProfile_VertexShader() const;
    const char* GetLatestProfile_PixelShader() const;

    Name name;
    ID3D11InputLayout* pInputLayout;
    ID3D11VertexShader* pVertexShader;
    ID3D11PixelShader* pPixelShader;
};

} // namespace Veko
