/*
 * Ties a camera's lifetime to its list node and lets the list match nodes by camera name.
 */
#include <spryte/managers/igpCameraNode.h>

#include "DiagOut.h"

namespace Veko
{

igpCameraNode::igpCameraNode() : DLink(), pCamera(nullptr) {}

void igpCameraNode::Wash()
{
    delete pCamera;
    // Cleared so that a later Wash or the destructor does not delete the same camera again.
    pCamera = nullptr;
}

char* igpCameraNode::GetName()
{
    return pCamera ? pCamera->GetName() : nullptr;
}

bool igpCameraNode::Compare(DLink* pTarget)
{
    // The cast is unchecked: pTarget must be a non-null igpCameraNode.
    const igpCamera* pOther = static_cast<igpCameraNode*>(pTarget)->pCamera;
    return pCamera && pOther && pCamera->name == pOther->name;
}

void igpCameraNode::Dump()
{
    DiagOut("      igpCameraNode(%p)\n", static_cast<void*>(this));
    const char* text = "null";
    if (pCamera)
    {
        DiagOut("      Camera(%p) \n", static_cast<void*>(pCamera));
        text = igpCamera::NameText(pCamera->name);
    }
    DiagOut("      Name: %s \n", text);
    DLink::Dump();
}

igpCameraNode::~igpCameraNode()
{
    delete pCamera;
    pCamera = nullptr;
}

} // namespace Veko
