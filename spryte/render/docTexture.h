// docTexture: a texture that also hands out its internal texture.
#pragma once

#include "../SpryteExport.h"
#include "aocTexture.h"

namespace Veko
{

class SPRYTE_API docTexture : public aocTexture
{
public:
    docTexture();

    igpTexture* GetIGP();
};

} // namespace Veko
