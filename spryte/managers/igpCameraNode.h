// igpCameraNode: the camera manager's list node. It owns the one camera it holds: washing or
// deleting the node deletes the camera (through the camera's aligned release).
#pragma once

#include "../roster/DLink.h"
#include "../SpryteExport.h"
#include "../camera/igpCamera.h"

namespace Veko
{

class SPRYTE_API igpCameraNode : public DLink
{
public:
    igpCameraNode();
    igpCameraNode(const igpCameraNode&) = delete;
    igpCameraNode& operator=(const igpCameraNode&) = delete;

    // Deletes the camera, if any; the node is then empty.
    void Wash() override;
    // The camera's GetName text (shared buffer of the cameras), or null without a camera.
    char* GetName() override;
    // True when both nodes hold a camera and the two carry the same name.
    bool Compare(DLink* pTarget) override;
    // The node's address, its camera's address and name text, then the links.
    void Dump() override;
    ~igpCameraNode() override;

    igpCamera* pCamera;
};

} // namespace Veko
