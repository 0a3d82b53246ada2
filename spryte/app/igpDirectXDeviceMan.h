// igpDirectXDeviceMan: holds the running game's device and immediate context for every part of
// the library. It does not own them; the engine's clean-up releases them.
#pragma once

#include "../Platform.h"
#include "../SpryteExport.h"

namespace Veko
{

class SPRYTE_API igpDirectXDeviceMan
{
public:
    // Makes the holder when there is none; otherwise does nothing.
    static void Create(ID3D11Device* pDevice, ID3D11DeviceContext* pContext);
    // Deletes the holder (not the device or the context).
    static void Destroy();

    // The held pointers; null while there is no holder.
    static ID3D11Device* GetDevice();
    static ID3D11DeviceContext* GetContext();

private:
    igpDirectXDeviceMan(ID3D11Device* pDevice, ID3D11DeviceContext* pContext);

    ID3D11Device* pDevice;
    ID3D11DeviceContext* pContext;

    static igpDirectXDeviceMan* pInstance;
};

} // namespace Veko
