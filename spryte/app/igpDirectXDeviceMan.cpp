/*
 * Keeps one heap-allocated holder for the two Direct3D pointers, shared through a static pointer.
 * While it exists a further Create keeps the first pair; only after Destroy can Create store a new
 * device and context.
 */
#include <spryte/app/igpDirectXDeviceMan.h>

namespace Veko
{

igpDirectXDeviceMan* igpDirectXDeviceMan::pInstance = nullptr;

igpDirectXDeviceMan::igpDirectXDeviceMan(ID3D11Device* device, ID3D11DeviceContext* context)
    : pDevice(device), pContext(context)
{
}

void igpDirectXDeviceMan::Create(ID3D11Device* device, ID3D11DeviceContext* context)
{
    if (!pInstance)
        pInstance = new igpDirectXDeviceMan(device, context);
}

void igpDirectXDeviceMan::Destroy()
{
    delete pInstance;
    pInstance = nullptr;
}

ID3D11Device* igpDirectXDeviceMan::GetDevice()
{
    return pInstance ? pInstance->pDevice : nullptr;
}

ID3D11DeviceContext* igpDirectXDeviceMan::GetContext()
{
    return pInstance ? pInstance->pContext : nullptr;
}

} // namespace Veko
