/*
 * Ties a shader object's lifetime to its list node and lets the list match nodes by the object's
 * name.
 */
#include <spryte/managers/igpShaderObjectNode.h>

#include "DiagOut.h"

namespace Veko
{

igpShaderObjectNode::igpShaderObjectNode() : DLink(), pShaderObj(nullptr) {}

void igpShaderObjectNode::Set(igpShaderObject* shaderObject)
{
    // Only the pointer is stored, so null is accepted and leaves the node empty. An object already
    // held is not deleted, so the node should be empty beforehand.
    pShaderObj = shaderObject;
}

igpShaderObject* igpShaderObjectNode::GetShaderObject()
{
    return pShaderObj;
}

void igpShaderObjectNode::Wash()
{
    delete pShaderObj;
    pShaderObj = nullptr;
}

char* igpShaderObjectNode::GetName()
{
    return pShaderObj ? pShaderObj->GetName() : nullptr;
}

bool igpShaderObjectNode::Compare(DLink* pTarget)
{
    const igpShaderObject* pOther = static_cast<igpShaderObjectNode*>(pTarget)->pShaderObj;
    // An empty node matches nothing, not even another empty node.
    return pShaderObj && pOther && pShaderObj->name == pOther->name;
}

void igpShaderObjectNode::Dump()
{
    DiagOut("      igpShaderObjectNode(%p)\n", static_cast<void*>(this));
    const char* text = "null";
    if (pShaderObj)
    {
        DiagOut("      igpShaderObject(%p) \n", static_cast<void*>(pShaderObj));
        text = igpShaderObject::NameText(pShaderObj->name);
    }
    DiagOut("      Name: %s \n", text);
    DLink::Dump();
}

igpShaderObjectNode::~igpShaderObjectNode()
{
    delete pShaderObj;
    pShaderObj = nullptr;
}

} // namespace Veko
