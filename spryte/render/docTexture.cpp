/*
 * Hands out the base class's igpTexture, which the base still owns and deletes.
 */
#include <spryte/render/docTexture.h>

namespace Veko
{

docTexture::docTexture() : aocTexture() {}

igpTexture* docTexture::GetIGP()
{
    return pIgpTexture;
}

} // namespace Veko
