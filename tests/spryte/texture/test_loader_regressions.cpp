// Names the loader can open but not read as a texture file. A folder opens for reading, and on
// the usual Linux file systems seeking to its end tells the largest offset there is: the loader
// must treat it as a file without a header, not try to hold that many bytes.

#include "texture_fixture.h"

#include "igpTexture.h"

namespace texture_test
{
namespace
{

using Veko::igpTexture;

TEST_F(TextureTest, NamesThatOpenButHoldNoImageLeaveOnlyTheSampler)
{
    const fs::path folder = scratch / "folder.t.veko";
    fs::create_directories(folder);
    const struct
    {
        const char* label;
        std::string name;
    } cases[] = {
        {"a folder", folder.string()},
        {"a folder, named with a trailing slash", folder.string() + "/"},
        {"the working directory", "."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Once into a new texture, once replacing a loaded image; the two filters differ so
        // that the device does not share one sampler between them.
        igpTexture fresh(c.name.c_str());
        igpTexture replaced("HotPink.t.veko");
        ASSERT_NE(replaced.pTexture2D, nullptr);
        replaced.Set(c.name.c_str(), D3D11_FILTER_MIN_MAG_MIP_POINT);
        for (const igpTexture* tex : {&fresh, &replaced})
        {
            EXPECT_EQ(tex->pTexture2D, nullptr);
            EXPECT_EQ(tex->pShaderResourceView, nullptr);
            EXPECT_EQ(tex->width, 0u);
            EXPECT_EQ(tex->height, 0u);
            EXPECT_FALSE(tex->hasAlpha);
            EXPECT_NE(tex->pSampler, nullptr);
        }
        EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), 0u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11ShaderResourceView"), 0u);
        EXPECT_EQ(t::LiveObjectCount("ID3D11SamplerState"), 2u);
    }
}

} // namespace
} // namespace texture_test
