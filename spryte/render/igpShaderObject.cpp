/*
 * Owns a vertex shader, a pixel shader and an input layout, and binds the three as one program.
 * The creator passes byte code to the Create functions, after which ActivateShader puts the
 * results on the context before a draw. The profile functions serve the step before that: they
 * name the compile targets that suit the device's feature level. The device or context is fetched
 * on each call, and without one creation and activation do nothing.
 */
#include <spryte/render/igpShaderObject.h>

#include <algorithm>
#include <cstring>

#include <spryte/app/igpDirectXDeviceMan.h>

namespace Veko
{

namespace
{

// The text of the last GetName call of any shader object.
char sNameBuffer[128];

// GetName copies at most this many bytes of a text.
constexpr std::size_t kNameCopyLimit = 64;

// A template because the three interfaces differ in type. The pointer is taken by reference so
// that the field itself becomes null.
template <typename T>
void ReleaseInto(T*& p)
{
    if (p != nullptr)
    {
        p->Release();
        p = nullptr;
    }
}

// Pairs a feature level with the compile target of each shader stage.
struct Profile
{
    D3D_FEATURE_LEVEL level;
    const char* vertex;
    const char* pixel;
};

// Rows are found by exact level, so their order carries no meaning, but each level needs its own
// row even where targets repeat: 11_1 shares those of 11_0, and 9_2 those of 9_1.
constexpr Profile kProfiles[] = {
    {D3D_FEATURE_LEVEL_11_1, "vs_5_0", "ps_5_0"},
    {D3D_FEATURE_LEVEL_11_0, "vs_5_0", "ps_5_0"},
    {D3D_FEATURE_LEVEL_10_1, "vs_4_1", "ps_4_1"},
    {D3D_FEATURE_LEVEL_10_0, "vs_4_0", "ps_4_0"},
    {D3D_FEATURE_LEVEL_9_3, "vs_4_0_level_9_3", "ps_4_0_level_9_3"},
    {D3D_FEATURE_LEVEL_9_2, "vs_4_0_level_9_1", "ps_4_0_level_9_1"},
    {D3D_FEATURE_LEVEL_9_1, "vs_4_0_level_9_1", "ps_4_0_level_9_1"},
};

// The profile row of the held device's feature level; null without a device or for a level
// outside the table.
const Profile* CurrentProfile()
{
    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();
    if (device == nullptr)
        return nullptr;
    const D3D_FEATURE_LEVEL level = device->GetFeatureLevel();
    // There is no fallback to the nearest lower level: a device that reports 12_0 finds no row,
    // and the profile functions then return an empty text.
    for (const Profile& p : kProfiles)
    {
        if (p.level == level)
            return &p;
    }
    return nullptr;
}

} // namespace

igpShaderObject::igpShaderObject(Name shaderName)
    : name(shaderName), pInputLayout(nullptr), pVertexShader(nullptr), pPixelShader(nullptr)
{
}

// The context keeps its own references to whatever is bound, so releasing these does not pull a
// program out from under it.
igpShaderObject::~igpShaderObject()
{
    ReleaseInto(pInputLayout);
    ReleaseInto(pVertexShader);
    ReleaseInto(pPixelShader);
}

void igpShaderObject::SetName(Name shaderName)
{
    name = shaderName;
}

// Values without an enumerator leave the switch and get the Unknown text, so the result is never
// null and GetName can measure it without a test.
const char* igpShaderObject::NameText(Name shaderName)
{
    switch (shaderName)
    {
    case NullShader:
        return "igpShaderObject::NullShader";
    case ColorByVertex:
        return "igpShaderObject::ColorByVertex";
    case FlatTexture:
        return "igpShaderObject::FlatTexture";
    case LightTexture:
        return "igpShaderObject::LightTexture";
    case SpriteGame:
        return "igpShaderObject::SpriteGame";
    case SpriteQuad:
        return "igpShaderObject::SpriteQuad";
    case SpriteWireBox:
        return "igpShaderObject::SpriteWireBox";
    case SpriteWireTri:
        return "igpShaderObject::SpriteWireTri";
    case SpriteWireLine:
        return "igpShaderObject::SpriteWireLine";
    case Uninitialized:
        return "igpShaderObject::Uninitialized";
    }
    return "igpShaderObject::Unknown";
}

// The length is capped at 63 before the copy, which leaves room for the terminator at index 63 at
// the latest. The longest present text has 31 characters.
char* igpShaderObject::GetName()
{
    const char* text = NameText(name);
    const std::size_t length = std::min(std::strlen(text), kNameCopyLimit - 1);
    std::memcpy(sNameBuffer, text, length);
    sNameBuffer[length] = '\0';
    return sNameBuffer;
}

// All three are set even when null. A program whose creation failed thus clears its stage instead
// of drawing with the shader of the object before it.
void igpShaderObject::ActivateShader()
{
    ID3D11DeviceContext* context = igpDirectXDeviceMan::GetContext();
    if (context == nullptr)
        return;
    context->VSSetShader(pVertexShader, nullptr, 0);
    context->IASetInputLayout(pInputLayout);
    context->PSSetShader(pPixelShader, nullptr, 0);
}

// The device's result is not passed on; whether a shader exists shows only in pVertexShader.
// CreatePixelShader works the same way with its own field.
void igpShaderObject::CreateVertexShader(const unsigned char* code, unsigned long long size)
{
    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();
    if (device == nullptr)
        return;
    device->CreateVertexShader(code, static_cast<SIZE_T>(size), nullptr, &pVertexShader);
}

void igpShaderObject::CreatePixelShader(const unsigned char* code, unsigned long long size)
{
    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();
    if (device == nullptr)
        return;
    device->CreatePixelShader(code, static_cast<SIZE_T>(size), nullptr, &pPixelShader);
}

// The vertex shader's byte code is needed as well because the device checks the elements against
// the shader's input signature, so it must be the code of the shader that the layout is used with.
void igpShaderObject::CreateInputLayout(const unsigned char* vertexCode,
                                        unsigned long long vertexSize,
                                        const D3D11_INPUT_ELEMENT_DESC* pElements,
                                        unsigned int elementBytes)
{
    // elementBytes is the size of the whole array, not the number of elements: in a 64-bit build
    // an element takes 32 bytes, so 64 gives a count of 2.
    const UINT count = elementBytes / sizeof(D3D11_INPUT_ELEMENT_DESC);
    ID3D11Device* device = igpDirectXDeviceMan::GetDevice();
    if (device == nullptr)
        return;
    device->CreateInputLayout(pElements, count, vertexCode, static_cast<SIZE_T>(vertexSize),
                              &pInputLayout);
}

// Returns a string literal, which the caller must not free; it is empty without a device or for a
// level that the table lacks.
const char* igpShaderObject::GetLatestProfile_VertexShader() const
{
    const Profile* p = CurrentProfile();
    return p != nullptr ? p->vertex : "";
}

const char* igpShaderObject::GetLatestProfile_PixelShader() const
{
    const Profile* p = CurrentProfile();
    return p != nullptr ? p->pixel : "";
}

} // namespace Veko
