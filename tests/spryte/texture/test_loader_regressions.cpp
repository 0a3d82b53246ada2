// Names that are not files to read, and files whose size says nothing of the image. A folder
// would open for reading, and on the usual Linux file systems seeking to its end tells the
// largest offset there is; a named pipe without a writer blocks a plain open for ever. The file
// library refuses both without waiting, so the loader shows the default image, as for any name
// it cannot read. A file is read as far as its header says, never as far as its size.

#include "texture_fixture.h"

#include <spryte/render/igpTexture.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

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

TEST_F(TextureTest, NamedPipeShowsTheDefaultImageWithoutWaiting)
{
    const fs::path pipe = scratch / "pipe.t.veko";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string name = pipe.string();
    // Loaded on a helper thread so that a load that blocks is seen: after a generous wait the
    // pipe gets a writer, which lets a blocked open return, and the test fails.
    auto load = std::async(
        std::launch::async,
        [&]
        {
            const igpTexture tex(name.c_str());
            return std::vector<std::uint32_t>{tex.width, tex.height, tex.pTexture2D ? 1u : 0u};
        });
    const bool finished = load.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!finished)
    {
        const int writer = open(name.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    EXPECT_TRUE(finished) << "loading a named pipe blocked";
    const std::vector<std::uint32_t> got = load.get();
    EXPECT_EQ(got, (std::vector<std::uint32_t>{16, 16, 1}));
}

TEST_F(TextureTest, SparseHugeFileIsReadAsFarAsItsHeaderSays)
{
    constexpr std::uintmax_t kSize = std::uintmax_t(64) << 30; // 64 GiB, holes but the header
    const struct
    {
        const char* label;
        std::int32_t kind;
        std::uint32_t width, height;
        bool taken;
    } cases[] = {
        {"a 4 x 4 image", 1, 4, 4, true},
        {"a header beyond the device's sides", 1, 16385, 16385, false},
        {"a header of 2^32 - 1 a side", 2, 0xFFFFFFFFu, 0xFFFFFFFFu, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Bytes pixels = PixelPattern(16);
        const std::string path = Write(std::string("sparse_") + std::to_string(c.width) + ".t.veko",
                                       TextureFile(c.kind, c.width, c.height, pixels));
        std::error_code ec;
        fs::resize_file(path, kSize, ec);
        if (ec)
            GTEST_SKIP() << "this file system holds no 64 GiB sparse file: " << ec.message();
        const igpTexture tex(path.c_str());
        if (c.taken)
            ExpectLoaded(tex, c.width, c.height, DXGI_FORMAT_R8G8B8A8_UNORM, false, pixels);
        else
            ExpectLoaded(tex, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, false, HotPinkPixels());
        fs::remove(path);
    }
}

} // namespace
} // namespace texture_test
