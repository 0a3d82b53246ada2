// StringThis: the display text of a resource name, held by value. Each constructor copies the
// text of one of the four name enumerations into the object's own buffer, so the text stays
// valid for the object's lifetime whatever other names are printed meanwhile:
//
//     DiagOut("camera %s\n", static_cast<char*>(StringThis(igpCamera::CAMERA_1)));
#pragma once

#include "../SpryteExport.h"
#include "../camera/igpCamera.h"
#include "../render/igpMesh.h"
#include "../render/igpShaderObject.h"
#include "../render/igpTextureObject.h"

namespace Veko
{

class SPRYTE_API StringThis
{
public:
    // Capacity of the buffer, terminator included; longer texts are cut to 63 characters.
    static constexpr unsigned int BUFFER_SIZE = 64;

    explicit StringThis(igpMesh::Name name);
    explicit StringThis(igpShaderObject::Name name);
    explicit StringThis(igpTextureObject::Name name);
    explicit StringThis(igpCamera::Name name);

    // The buffer: a terminated text, never null.
    operator char*();

private:
    void privCopy(const char* text);

    char buffer[BUFFER_SIZE];
};

} // namespace Veko
