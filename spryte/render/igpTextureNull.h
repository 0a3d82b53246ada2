// igpTextureNull: a texture object that holds nothing; the texture manager's search key.
#pragma once

#include "../SpryteExport.h"
#include "igpTextureObject.h"

namespace Veko
{

class SPRYTE_API igpTextureNull : public igpTextureObject
{
public:
    igpTextureNull();
};

} // namespace Veko
