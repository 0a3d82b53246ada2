// igpCameraNull: a perspective camera that is never set up; the camera manager's search key.
#pragma once

#include "../SpryteExport.h"
#include "igpCamera.h"

namespace Veko
{

class SPRYTE_API igpCameraNull : public igpCamera
{
public:
    igpCameraNull();
    igpCameraNull(const igpCameraNull&) = default;
    igpCameraNull& operator=(const igpCameraNull&) = default;
    ~igpCameraNull() override;
};

} // namespace Veko
