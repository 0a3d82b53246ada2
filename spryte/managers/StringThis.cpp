/*
 * Converts a resource name to text: the constructor for each enumeration asks that class's
 * NameText, and privCopy stores the result.
 */
#include <spryte/managers/StringThis.h>

#include <cstring>

namespace Veko
{

StringThis::StringThis(igpMesh::Name name)
{
    privCopy(igpMesh::NameText(name));
}

StringThis::StringThis(igpShaderObject::Name name)
{
    privCopy(igpShaderObject::NameText(name));
}

StringThis::StringThis(igpTextureObject::Name name)
{
    privCopy(igpTextureObject::NameText(name));
}

StringThis::StringThis(igpCamera::Name name)
{
    privCopy(igpCamera::NameText(name));
}

StringThis::operator char*()
{
    return buffer;
}

void StringThis::privCopy(const char* text)
{
    const std::size_t length = std::strlen(text);
    // One byte is held back for the terminator, so a 70-character text keeps 63 characters and a
    // 10-character text keeps all 10.
    const std::size_t kept = length < BUFFER_SIZE - 1 ? length : BUFFER_SIZE - 1;
    std::memcpy(buffer, text, kept);
    buffer[kept] = '\0';
}

} // namespace Veko
