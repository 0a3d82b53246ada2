/*
 * Ties a texture object's lifetime to its list node, with privClear as the one release path for
 * Wash and the destructor, and lets the list match nodes by texture name.
 */
#include <spryte/managers/igpTexNode.h>

#include "DiagOut.h"

#include <cstring>

namespace Veko
{

igpTexNode::igpTexNode() : DLink(), pTexture(nullptr) {}

void igpTexNode::Set(igpTextureObject::Name name, igpTextureObject* texture)
{
    // The node must be empty, as a texture already held is overwritten without being deleted;
    // texture must not be null.
    pTexture = texture;
    pTexture->name = name;
}

igpTextureObject* igpTexNode::GetTextureObject()
{
    return pTexture;
}

void igpTexNode::Wash()
{
    privClear();
}

char* igpTexNode::GetName()
{
    if (!pTexture)
        return nullptr;
    static char buffer[NAME_BUFFER_SIZE];
    std::strncpy(buffer, igpTextureObject::NameText(pTexture->name), NAME_BUFFER_SIZE - 1);
    // strncpy writes no terminator when the text fills the count, so a 200-character name would
    // keep 127 characters and rely on this line to end it.
    buffer[NAME_BUFFER_SIZE - 1] = '\0';
    return buffer;
}

bool igpTexNode::Compare(DLink* pTarget)
{
    const igpTextureObject* pOther = static_cast<igpTexNode*>(pTarget)->pTexture;
    return pTexture && pOther && pTexture->name == pOther->name;
}

void igpTexNode::Dump()
{
    DiagOut("      igpTexNode(%p)\n", static_cast<void*>(this));
    const char* text = "null";
    if (pTexture)
    {
        DiagOut("      igpTextureObject(%p) \n", static_cast<void*>(pTexture));
        text = igpTextureObject::NameText(pTexture->name);
    }
    DiagOut("      Name: %s \n", text);
    DLink::Dump();
}

igpTexNode::~igpTexNode()
{
    privClear();
}

void igpTexNode::privClear()
{
    delete pTexture;
    pTexture = nullptr;
}

} // namespace Veko
