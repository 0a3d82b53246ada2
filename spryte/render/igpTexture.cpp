/*
 * Fills in the default file and filter, then leaves all loading to igpTextureProto.
 */
#include <spryte/render/igpTexture.h>

namespace Veko
{

namespace
{

// Differs from the loader's fallback name, so that fallback is still tried if this file fails.
constexpr const char* kDefaultFile = "HotPink.t.proto.veko";

} // namespace

igpTexture::igpTexture() : igpTextureProto(kDefaultFile, D3D11_FILTER_MIN_MAG_MIP_LINEAR) {}

igpTexture::igpTexture(const char* const fileName)
    : igpTextureProto(fileName, D3D11_FILTER_MIN_MAG_MIP_LINEAR)
{
}

igpTexture::igpTexture(const char* const fileName, D3D11_FILTER filter)
    : igpTextureProto(fileName, filter)
{
}

void igpTexture::Set(const char* const fileName)
{
    igpTextureProto::Set(fileName, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
}

void igpTexture::Set(const char* const fileName, D3D11_FILTER filter)
{
    // Unqualified, this call would pick this same overload and recurse endlessly.
    igpTextureProto::Set(fileName, filter);
}

} // namespace Veko
