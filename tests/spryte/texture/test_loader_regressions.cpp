// Names that are not files to read. A folder would open for reading, and on the usual Linux file
// systems seeking to its end tells the largest offset there is; the file library refuses it, so
// the loader shows the default image, as for any name it cannot read, instead of trying to hold
// that many bytes.

#include "texture_fixture.h"

#include "igpTexture.h"

namespace texture_test
{
namespace
{

using Veko::igpTexture;

TEST_F(TextureTest, FolderNamesShowTheDefaultImage)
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
        // Once into a new texture, once replacing another image.
        igpTexture fresh(c.name.c_str());
        igpTexture replaced(Write("one.t.veko", TextureFile(2, 1, 1, PixelPattern(1))).c_str());
        ASSERT_NE(replaced.pTexture2D, nullptr);
        replaced.Set(c.name.c_str(), D3D11_FILTER_MIN_MAG_MIP_POINT);
        const igpTexture hotPink("HotPink.t.veko");
        ASSERT_NE(hotPink.pTexture2D, nullptr);
        for (const igpTexture* tex : {&fresh, &replaced})
        {
            EXPECT_NE(tex->pTexture2D, nullptr);
            EXPECT_NE(tex->pShaderResourceView, nullptr);
            EXPECT_EQ(tex->width, hotPink.width);
            EXPECT_EQ(tex->height, hotPink.height);
            EXPECT_EQ(tex->hasAlpha, hotPink.hasAlpha);
            EXPECT_NE(tex->pSampler, nullptr);
        }
    }
    EXPECT_EQ(t::LiveObjectCount("ID3D11Texture2D"), 0u);
}

} // namespace
} // namespace texture_test
