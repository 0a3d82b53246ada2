// Names that give no image: each shows the hot-pink default image with its size and says why in
// one warning on standard error, however often the name is loaded.

#include "texture_fixture.h"

#include <spryte/render/igpTexture.h>
#include "platform/warning.h"
#include "png_writer.h"

#include <sys/resource.h>
#include <sys/stat.h>

namespace texture_test
{
namespace
{

using png_files::EncodePng;
using png_files::PngContent;

using Veko::igpTexture;

// Each row is one grey: 12 bytes are 4 pixels of 3 bytes, with the value 40 * y, so the rows hold
// 0, 40, 80 and 120. A later test reads the 120 to tell that the last row arrived in its place.
Bytes SmallPng()
{
    PngContent content;
    content.width = 4;
    content.height = 4;
    content.colourType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < 4; ++y)
        content.rows.push_back(Bytes(12, std::uint8_t(40 * y)));
    return EncodePng(content);
}

// One bit for each pixel keeps the image small on disk even beyond the size limit. Rows take whole
// bytes, so the count is rounded up: 16385 pixels need (16385 + 7) / 8 = 2049 bytes.
Bytes WidePng(std::uint32_t width)
{
    PngContent content;
    content.width = width;
    content.height = 1;
    content.colourType = PNG_COLOR_TYPE_GRAY;
    content.bitDepth = 1;
    content.rows.push_back(Bytes((width + 7) / 8, 0));
    return EncodePng(content);
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

void ExpectHotPink(const igpTexture& tex)
{
    ExpectLoaded(tex, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, false, HotPinkPixels());
}

TEST_F(TextureTest, UnusableNamesShowTheDefaultImageAndWarnOncePerName)
{
    const Bytes png = SmallPng();
    // Guards the fixed offsets used below: byte 29, the first 8 bytes, and the cut of 20 bytes
    // from the end. That cut takes the 12 bytes of the closing IEND chunk and 8 bytes before it.
    ASSERT_GT(png.size(), 60u);
    Bytes badChecksum = png;
    // The signature takes 8 bytes, the chunk's length and type 4 each, and its data 13, so the
    // checksum starts at 8 + 4 + 4 + 13 = 29. Flipping all bits of a byte is sure to change it.
    badChecksum[29] ^= 0xFF; // inside the header chunk's checksum

    struct Case
    {
        const char* label;
        std::string name;   // the file is written under this name unless it is a folder
        Bytes bytes;        // what the file holds
        const char* reason; // part of the warning
    };
    // The order counts: warnings are matched to this table by index at the end. Each name must
    // also be distinct, since a second case with the same name would add no line. The texture file
    // cut in its pixels claims 2 x 2, four pixels, but holds three.
    std::vector<Case> cases = {
        {"a missing file", "missing.t.veko", {}, "No such file or directory"},
        {"a folder", "folder.t.veko", {}, "a folder"},
        {"a text file", "notes.txt", Text("this is a note, not an image\n"),
         "not a texture file or PNG"},
        {"a short text file", "short.txt", Text("hi\n"), "not a texture file or PNG"},
        {"the PNG signature and nothing else", "signature.png", Bytes(png.begin(), png.begin() + 8),
         "not a usable PNG"},
        {"the PNG signature, then garbage", "garbage.png",
         [&]
         {
             // The 8 signature bytes are real and the other 192 are filler, so the file starts as
             // a PNG but has no valid chunk after that.
             Bytes b(png.begin(), png.begin() + 8);
             b.resize(200, 0x41);
             return b;
         }(),
         "not a usable PNG"},
        {"a PNG cut in its image data", "cut.png", Bytes(png.begin(), png.end() - 20),
         "not a usable PNG"},
        {"a PNG with a damaged header checksum", "checksum.png", badChecksum, "not a usable PNG"},
        {"a PNG wider than 16384", "wide.png", WidePng(16385), "16385 x 1"},
        {"a texture file of kind 9", "kind9.t.veko", TextureFile(9, 1, 1, PixelPattern(1)),
         "kind 9"},
        {"a texture file cut in its pixels", "cut.t.veko", TextureFile(2, 2, 2, PixelPattern(3)),
         "ends inside the pixels"},
        {"a texture file wider than 16384", "wide.t.veko",
         TextureFile(1, 20000, 1, PixelPattern(20000)), "20000 x 1"},
    };
    for (Case& c : cases)
    {
        // From here the name is a full path, which is what the warning is expected to quote. Write
        // takes a name inside the scratch folder, so the last part is cut out again for it.
        c.name = (scratch / c.name).string();
        if (c.label == std::string("a folder"))
            fs::create_directories(c.name);
        else if (c.label != std::string("a missing file"))
            Write(fs::path(c.name).filename().string(), c.bytes);
    }

    WarningCapture capture;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each name is loaded three times: by a constructor, by Set on the same object and by a
        // second object. The 12 cases make 36 loads but may give only 12 warnings, so the memory
        // of what was reported cannot lie in the texture object.
        igpTexture tex(c.name.c_str());
        ExpectHotPink(tex);
        tex.Set(c.name.c_str());
        ExpectHotPink(tex);
        igpTexture again(c.name.c_str());
        ExpectHotPink(again);
    }
    const std::vector<std::string> lines = capture.Lines();

    // With warnings turned off nothing at all may be printed; the images were already checked
    // above, so that part holds in both modes.
    if (platform::WarningsQuiet())
    {
        EXPECT_TRUE(lines.empty());
        return;
    }
    // This has to stop the test on a mismatch, because the loop below indexes lines by the
    // position in cases.
    ASSERT_EQ(lines.size(), cases.size()) << "one warning for each name";
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].label);
        EXPECT_NE(lines[i].find("\"" + cases[i].name + "\""), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find(cases[i].reason), std::string::npos) << lines[i];
        EXPECT_NE(lines[i].find("the default image is shown"), std::string::npos) << lines[i];
    }
}

// On Linux ru_maxrss is the process's peak in KiB. It never falls when memory is freed, so the
// difference of two calls is the growth of the peak between them.
long MaxResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A file that claims the largest image there may be but holds a few bytes costs no more memory
// than it holds: the loader's buffer is not filled before the pixels come.
TEST_F(TextureTest, ShortFilesClaimingTheLargestImageCostLittleMemory)
{
    const Bytes small = png_files::EncodePng(
        [&]
        {
            PngContent content;
            content.width = 2;
            content.height = 2;
            content.colourType = PNG_COLOR_TYPE_RGB;
            content.rows = {Bytes(6, 1), Bytes(6, 2)};
            return content;
        }());
    // The header claims 16384 x 16384 pixels, while only 4 pixels, 16 bytes, follow it.
    Bytes texture = TextureFile(1, 16384, 16384, PixelPattern(4));
    const struct
    {
        const char* label;
        Bytes file;
    } cases[] = {
        {"a PNG", png_files::WithClaimedSize(small, 16384, 16384)},
        {"a texture file", texture},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string path = Write("claims.img", c.file);
        const long before = MaxResidentKiB();
        const igpTexture tex(path.c_str());
        ExpectHotPink(tex);
        // At 4 bytes a pixel the claimed image would take 16384 * 16384 * 4 bytes, 1 GiB. The
        // bound of 256 MiB leaves room for ordinary allocations and still catches a buffer that
        // was filled in full.
        EXPECT_LT(MaxResidentKiB() - before, 256 * 1024) << "the claimed image's memory was used";
    }
}

// A damaged default image in the working directory comes before the real one: then neither the
// name nor the default image can be shown, the texture is empty, and both warnings say so.
TEST_F(TextureTest, WithoutAUsableDefaultImageTheTextureStaysEmpty)
{
    const fs::path previous = fs::current_path();
    Write("HotPink.t.veko", Text("damaged default image"));
    fs::current_path(scratch);
    WarningCapture capture;
    igpTexture tex("absent-image.png");
    // Here the name asked for is the default image itself, so the load and its fallback meet the
    // same damaged file.
    igpTexture direct("HotPink.t.veko");
    const std::vector<std::string> lines = capture.Lines();
    // The working directory belongs to the whole process, so it is put back before the checks,
    // where a failed ASSERT would leave the function early.
    fs::current_path(previous);

    for (const igpTexture* t : {&tex, &direct})
    {
        EXPECT_EQ(t->pTexture2D, nullptr);
        EXPECT_EQ(t->pShaderResourceView, nullptr);
        EXPECT_EQ(t->width, 0u);
        EXPECT_EQ(t->height, 0u);
        EXPECT_FALSE(t->hasAlpha);
        // The sampler is there even when there is no image.
        EXPECT_NE(t->pSampler, nullptr);
    }
    if (platform::WarningsQuiet())
        return;
    // The lines come in the order of the two constructors. The first load also fails on the
    // damaged default image, yet that adds no line of its own: its warning only ends differently.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"absent-image.png\": cannot open"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the texture stays empty"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"HotPink.t.veko\": not a texture file or PNG"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find("the texture stays empty"), std::string::npos) << lines[1];
}

// A plain relative name is looked for beside the program after the working directory, so a
// game started from another folder finds the images it ships with.
TEST_F(TextureTest, PlainNamesAreFoundBesideTheProgramAfterTheWorkingDirectory)
{
    const fs::path programFolder = fs::read_symlink("/proc/self/exe").parent_path();
    // The program's folder is shared, unlike the scratch folder, so the process id keeps test runs
    // going on at the same time from using each other's file.
    const std::string name = "spryte_texture_beside_" + std::to_string(getpid()) + ".png";
    const fs::path beside = programFolder / name;
    const fs::path previous = fs::current_path();
    fs::current_path(scratch);
    // A destructor does the clean-up because a failed ASSERT returns from the middle of the test.
    // The error_code overloads report failure without throwing, which a destructor must not do.
    struct Restore
    {
        fs::path folder, file;
        ~Restore()
        {
            std::error_code ec;
            fs::current_path(folder, ec);
            fs::remove(file, ec);
        }
    } restore{previous, beside};

    const Bytes png = SmallPng();
    {
        // The block closes the stream, so the bytes are on file before the loader opens it.
        std::ofstream out(beside, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    {
        SCOPED_TRACE("only beside the program");
        const igpTexture tex(name.c_str());
        EXPECT_EQ(tex.width, 4u);
        EXPECT_EQ(tex.height, 4u);
        ASSERT_NE(tex.pTexture2D, nullptr);
        // Three rows of 4 pixels at 4 bytes each come first, so offset 48 is the first byte of the
        // fourth row, 40 * 3 = 120.
        EXPECT_EQ(t::ResourceBytes(tex.pTexture2D)[4 * 4 * 3], 120u) << "the fourth row";
    }
    {
        SCOPED_TRACE("in the working directory too: that one is taken");
        // This image is 2 x 1 and the one beside the program 4 x 4, so the size alone tells which
        // was loaded.
        Write(name, TextureFile(2, 2, 1, PixelPattern(2)));
        const igpTexture tex(name.c_str());
        ExpectLoaded(tex, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, true, PixelPattern(2));
    }
    {
        SCOPED_TRACE("a name leaving the folder is not looked for beside the program");
        // For a program in /a/bin and a file x.png this gives "../bin/x.png", which leads back to
        // the file when resolved from /a/bin. The two ASSERTs below make sure that it exists from
        // there and not from the working directory, so hot pink can only mean that the program's
        // folder was not tried.
        const std::string escaping = "../" + programFolder.filename().string() + "/" + name;
        fs::remove(scratch / name);
        ASSERT_TRUE(fs::exists(programFolder / escaping)) << "the name reaches the file from there";
        ASSERT_FALSE(fs::exists(scratch / escaping));
        ExpectHotPink(igpTexture(escaping.c_str()));
    }
}

} // namespace
} // namespace texture_test
