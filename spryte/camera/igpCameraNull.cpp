/*
 * Supplies a camera of perspective type that otherwise keeps the base constructor's zeroed state.
 */
#include <spryte/camera/igpCameraNull.h>

namespace Veko
{

igpCameraNull::igpCameraNull() : igpCamera(PERSPECTIVE) {}

igpCameraNull::~igpCameraNull() = default;

} // namespace Veko
