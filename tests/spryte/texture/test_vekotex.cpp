// The converter's round trip: a PNG written here becomes a texture file of the right kind and
// byte order, which the loader takes, and turns back into the same PNG pixels. Its failures:
// each says what could not be read or written and why, exits non-zero, and leaves whatever the
// output path held as it was.

#include "texture_fixture.h"

#include <spryte/render/igpTexture.h>

#include "png_writer.h"

#if defined(VEKOTEX_PATH)
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace texture_test
{
namespace
{

using png_files::EncodePng;
using png_files::PngContent;

#if defined(VEKOTEX_PATH)

// The sides differ, so an exchange of width and height shows up in the header checks.
constexpr std::uint32_t kWidth = 3, kHeight = 2;

// RGBA pixels with no two bytes alike; opaque images have alpha 255 throughout.
Bytes SourcePixels(bool alpha)
{
    Bytes rgba = PixelPattern(kWidth * kHeight);
    if (!alpha)
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
    return rgba;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Takes RGBA in both cases. For an opaque image the fourth byte of each pixel is dropped, so the
// 24 bytes of 3 x 2 pixels become 18 and the PNG has no alpha channel at all, rather than one full
// of 255. The row stride of 0 tells libpng that the rows are packed.
bool WritePng(const std::string& path, const Bytes& rgba, bool alpha)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = kWidth;
    png.height = kHeight;
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    Bytes pixels;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        pixels.insert(pixels.end(), rgba.begin() + i, rgba.begin() + i + (alpha ? 4 : 3));
    return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// The PNG's pixels as RGBA, and whether the file itself carries alpha.
bool ReadPng(const std::string& path, Bytes& rgba, bool& alpha)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // The first read call sets format to what the file holds, so alpha must be noted before the
    // next line replaces it with the format wanted.
    alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so the buffer is sized only after RGBA is chosen: 3 *
    // 2 * 4 = 24 bytes.
    rgba.assign(PNG_IMAGE_SIZE(png), 0);
    // An image of any size but kWidth x kHeight counts as a failed read, even if its pixels were
    // decoded.
    return png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr) != 0 &&
           png.width == kWidth && png.height == kHeight;
}

// Runs through the shell, so callers must quote their paths. The result is the raw status of
// std::system, good only for telling zero from non-zero, and the messages are thrown away;
// RunVekotex gives the exit code and the output.
int Vekotex(const std::string& arguments)
{
    return std::system(("'" VEKOTEX_PATH "' " + arguments + " 2>/dev/null").c_str());
}

TEST_F(TextureTest, ConverterRoundTripKeepsKindOrderAndPixels)
{
    struct Case
    {
        bool alphaSource;
        const char* options;
        std::int32_t kind;
        DXGI_FORMAT format;
    };
    // Together the rows cover the four kinds: 0 is BGRA and 1 RGBA without alpha, 2 is RGBA and 3
    // BGRA with alpha. The last row starts from a source with alpha and drops it, so it must end
    // as kind 1 like a plain RGB source.
    const Case cases[] = {
        {true, "", 2, DXGI_FORMAT_R8G8B8A8_UNORM},
        {false, "", 1, DXGI_FORMAT_R8G8B8A8_UNORM},
        {true, "--bgra", 3, DXGI_FORMAT_B8G8R8A8_UNORM},
        {false, "--bgra", 0, DXGI_FORMAT_B8G8R8A8_UNORM},
        {true, "--opaque", 1, DXGI_FORMAT_R8G8B8A8_UNORM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.alphaSource ? "RGBA " : "RGB ") + c.options);
        const bool keepsAlpha = c.kind == 2 || c.kind == 3;
        const bool bgra = c.kind == 0 || c.kind == 3;
        const Bytes source = SourcePixels(c.alphaSource);
        const std::string png = (scratch / "in.png").string();
        const std::string tex = (scratch / "out.t.veko").string();
        const std::string back = (scratch / "back.png").string();
        ASSERT_TRUE(WritePng(png, source, c.alphaSource));
        ASSERT_EQ(Vekotex(std::string(c.options) + " '" + png + "' '" + tex + "'"), 0);

        // The file: header, then each pixel in the kind's byte order.
        const Bytes file = ReadBytes(tex);
        // The header takes 20 bytes, with the kind at offset 4, the width at 8 and the height at
        // 12. With 6 pixels of 4 bytes the file has 44 bytes.
        ASSERT_EQ(file.size(), 20u + kWidth * kHeight * 4);
        EXPECT_EQ(std::int32_t(GetU32(file, 4)), c.kind);
        EXPECT_EQ(GetU32(file, 8), kWidth);
        EXPECT_EQ(GetU32(file, 12), kHeight);
        // Builds the bytes as they should be stored. A source pixel 10, 20, 30, 40 becomes 30, 20,
        // 10, 40 with --bgra, and 10, 20, 30, 255 with --opaque.
        Bytes expected = source;
        for (std::size_t i = 0; i < expected.size(); i += 4)
        {
            if (bgra)
                std::swap(expected[i], expected[i + 2]);
            if (!keepsAlpha)
                expected[i + 3] = 255;
        }
        const Bytes stored(file.begin() + 20, file.end());
        EXPECT_EQ(stored, expected);

        {
            const Veko::igpTexture loaded(tex.c_str());
            EXPECT_EQ(loaded.width, kWidth);
            EXPECT_EQ(loaded.height, kHeight);
            EXPECT_EQ(loaded.hasAlpha, keepsAlpha);
            ASSERT_NE(loaded.pTexture2D, nullptr);
            D3D11_TEXTURE2D_DESC td{};
            loaded.pTexture2D->GetDesc(&td);
            EXPECT_EQ(td.Format, c.format);
            // The loader leaves the stored byte order alone and tells it through the format, so
            // the same expected bytes serve for the file and for the resource.
            EXPECT_EQ(t::ResourceBytes(loaded.pTexture2D), expected);
        }

        ASSERT_EQ(Vekotex("--to-png '" + tex + "' '" + back + "'"), 0);
        Bytes again;
        bool againAlpha = false;
        ASSERT_TRUE(ReadPng(back, again, againAlpha));
        EXPECT_EQ(againAlpha, keepsAlpha);
        // The PNG that comes back is compared with the source and not with the stored bytes: for
        // the BGRA kinds the converter has to swap red and blue back. Only the alpha of opaque
        // kinds may differ from the source.
        Bytes wanted = source;
        if (!keepsAlpha)
            for (std::size_t i = 3; i < wanted.size(); i += 4)
                wanted[i] = 255;
        EXPECT_EQ(again, wanted);
    }
}

struct ToolRun
{
    // Stays -1 if the pipe or the fork failed or if a signal ended the process; a real exit code
    // is never negative. A converter that could not be started gives 127.
    int exitCode = -1;
    std::string output; // standard output and standard error
    // The peak of this one child, in KiB on Linux; it stays 0 unless the child exited normally.
    long maxResidentKiB = 0;
};

// Runs the converter with the given arguments; fileSizeLimit (bytes) makes every write beyond
// it fail as a full disk would, for root as well.
ToolRun RunVekotex(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    ToolRun run;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return run;
    std::vector<std::string> words = {VEKOTEX_PATH};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must not change from here until execv
    // has used them.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        // Both streams go into the same pipe. The original descriptors are then closed, so the
        // write end lives on only as the child's standard output and error and the reader sees the
        // end once the child is gone.
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (fileSizeLimit != RLIM_INFINITY)
        {
            // Set in the child, so the test process keeps its own limit. Both the limit and the
            // ignored signal last through execv. The limit applies to files and not to pipes, so
            // the converter's message still gets out.
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // Without this the write beyond the limit ends the process by a signal.
            std::signal(SIGXFSZ, SIG_IGN);
        }
        execv(argv[0], argv.data());
        // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, which would otherwise run or be written twice.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end of the output and the
    // loop below would hang.
    close(pipeEnds[1]);
    char buffer[512];
    ssize_t got;
    // The pipe is emptied before the wait: a child with more output than the pipe holds would
    // block in its write and never exit.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of exactly this child, where getrusage with RUSAGE_CHILDREN would give
    // the largest of all children waited for so far.
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status))
    {
        run.exitCode = WEXITSTATUS(status);
        run.maxResidentKiB = usage.ru_maxrss;
    }
    return run;
}

std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted to let two
    // listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// The bytes follow from the position alone, so the same side gives the same image on each run.
// They jump about: the first row starts 0, 221, 187, where for instance 7919 >> 3 = 989 keeps its
// low byte, 221.
PngContent NoisyRgb(std::uint32_t side)
{
    PngContent content;
    content.width = side;
    content.height = side;
    content.colourType = PNG_COLOR_TYPE_RGB;
    for (std::uint32_t y = 0; y < side; ++y)
    {
        Bytes row(side * 3);
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = std::uint8_t((i * 7919 + y * 104729) >> 3);
        content.rows.push_back(row);
    }
    return content;
}

TEST_F(TextureTest, ConverterHelpAndUsage)
{
    const ToolRun help = RunVekotex({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("usage: vekotex"), std::string::npos) << help.output;
    // In turn: no arguments, an unknown option, a missing output path, and two options that do not
    // go together. The usage text is asked for besides the exit code, since a converter that
    // failed to start would also exit non-zero, but without that text.
    const std::vector<std::vector<std::string>> misuses = {{},
                                                           {"--frobnicate", "a.png", "b.t.veko"},
                                                           {"only-one.png"},
                                                           {"--to-png", "--bgra", "a", "b"}};
    for (const auto& arguments : misuses)
    {
        const ToolRun run = RunVekotex(arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.exitCode, -1) << "the converter did not run";
        EXPECT_NE(run.output.find("usage: vekotex"), std::string::npos) << run.output;
    }
}

// A write that fails part way, as on a full disk, leaves the old output whole and no temporary
// file behind; a device is written in place and never removed; a path that cannot be made says
// why. Both directions.
TEST_F(TextureTest, ConverterFailedWriteLeavesTheOldOutputIntact)
{
    const std::string png = Write("in.png", EncodePng(NoisyRgb(16)));
    const std::string tex = Write("in.t.veko", TextureFile(2, 16, 16, PixelPattern(256)));
    const std::string blocker = Write("a-file", Text("not a folder"));
    fs::create_directories(scratch / "a-folder");
    const Bytes oldOutput = TextureFile(1, 1, 1, PixelPattern(1));
    const fs::path fullDevice = scratch / "full-device";
    fs::create_symlink("/dev/full", fullDevice);

    struct Case
    {
        const char* label;
        std::string output;
        rlim_t fileSizeLimit;
        const char* reason;
    };
    // The limit of 40 bytes is below either output: the texture file needs 20 + 256 * 4 = 1044
    // bytes, and any PNG needs at least 45 for its signature, header and end chunks. A write past
    // such a limit fails with EFBIG, where a full device gives ENOSPC.
    const Case cases[] = {
        {"a full disk", (scratch / "out").string(), 40, std::strerror(EFBIG)},
        // Through a link of the scratch folder, so that a tool that removes what it cannot
        // write removes the link and never the device.
        {"the full device", fullDevice.string(), RLIM_INFINITY, std::strerror(ENOSPC)},
        {"a parent that is a file", blocker + "/out", RLIM_INFINITY, std::strerror(ENOTDIR)},
        {"a folder", (scratch / "a-folder").string(), RLIM_INFINITY, "a folder"},
    };
    for (const bool toPng : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(toPng ? "to PNG, " : "to texture, ") + c.label);
            // Only the full disk case aims at a regular file. Its old content is written anew
            // before each run, and ahead of the listing, so that the file counts among the entries
            // that must still be there afterwards.
            const bool regular = c.output == (scratch / "out").string();
            if (regular)
                Write("out", oldOutput);
            const std::vector<std::string> before = FolderEntries(scratch);
            const ToolRun run = toPng ? RunVekotex({"--to-png", tex, c.output}, c.fileSizeLimit)
                                      : RunVekotex({png, c.output}, c.fileSizeLimit);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(run.output.find("cannot write " + c.output + ": " + c.reason),
                      std::string::npos)
                << run.output;
            EXPECT_EQ(FolderEntries(scratch), before) << "a file was left or removed";
            if (regular)
            {
                EXPECT_EQ(ReadBytes(c.output), oldOutput);
            }
            struct stat full
            {
            };
            // These checks follow each case, not just the device's own, so the trace names the run
            // that did the harm.
            EXPECT_EQ(stat("/dev/full", &full), 0);
            EXPECT_TRUE(S_ISCHR(full.st_mode)) << "/dev/full is no longer a device";
            EXPECT_TRUE(fs::is_symlink(fullDevice)) << "the link to the device was removed";
            EXPECT_EQ(ReadBytes(blocker), Text("not a folder"));
        }
    }
}

TEST_F(TextureTest, ConverterReplacesTheOutputOnlyWhole)
{
    const std::string png = Write("in.png", EncodePng(NoisyRgb(16)));
    Write("out.t.veko", Text("old output"));
    // 0640 differs from the 0644 that a new file gets under the common umask of 022, so the check
    // below can tell permissions carried over from those of a fresh file.
    fs::permissions(scratch / "out.t.veko", fs::perms(0640));
    const ToolRun run = RunVekotex({png, (scratch / "out.t.veko").string()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ReadBytes(scratch / "out.t.veko").size(), 20u + 16 * 16 * 4);
    EXPECT_EQ(fs::status(scratch / "out.t.veko").permissions(), fs::perms(0640))
        << "the new output keeps the old one's permissions";
    // Just the input and the output remain, so no temporary file outlives a successful run either.
    EXPECT_EQ(FolderEntries(scratch), (std::vector<std::string>{"in.png", "out.t.veko"}));
}

// Both sides are checked before any pixel memory is taken: a PNG of a few bytes claiming
// 15616 x 63493 pixels (3.9 GB of RGBA) is refused at once. One claiming the largest image
// there may be, 16384 x 16384, costs no more than the pixels it holds.
TEST_F(TextureTest, ConverterRefusesSidesBeyond16384BeforeTakingTheMemory)
{
    // The width 15616 is within the limit and only the height 63493 is beyond it, so this case
    // needs the check of the second side. The file really holds 2 x 2 pixels.
    const std::string huge =
        Write("huge.png", png_files::WithClaimedSize(EncodePng(NoisyRgb(2)), 15616, 63493));
    const std::string largest =
        Write("largest.png", png_files::WithClaimedSize(EncodePng(NoisyRgb(2)), 16384, 16384));
    const std::string wide = Write("wide.png",
                                   [&]
                                   {
                                       // The height is left at its default, which the expected
                                       // "16385 x 1" shows to be 1. At one bit a pixel the single
                                       // row takes 2049 bytes.
                                       PngContent content;
                                       content.width = 16385;
                                       content.colourType = PNG_COLOR_TYPE_GRAY;
                                       content.bitDepth = 1;
                                       content.rows = {Bytes(2049, 0)};
                                       return EncodePng(content);
                                   }());
    const std::string wideTexture =
        Write("wide.t.veko", TextureFile(1, 16385, 1, PixelPattern(16385)));
    // The last case has no reason to look for: its size is allowed, so it fails later, when the
    // pixels run out, and an empty string is found in any message. The exit code, the input's name
    // and the memory bound are still checked.
    const struct
    {
        std::vector<std::string> arguments;
        std::string input;
        const char* says;
    } cases[] = {
        {{huge, (scratch / "out").string()}, huge, "the image is 15616 x 63493"},
        {{wide, (scratch / "out").string()}, wide, "the image is 16385 x 1"},
        {{"--to-png", wideTexture, (scratch / "out").string()},
         wideTexture,
         "the image is 16385 x 1"},
        {{largest, (scratch / "out").string()}, largest, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        const ToolRun run = RunVekotex(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find("cannot read " + c.input + ": " + c.says), std::string::npos)
            << run.output;
        // The largest image would take 1 GiB as RGBA, four times this bound. The peak is the
        // child's own, so earlier cases do not add to it.
        EXPECT_LT(run.maxResidentKiB, 256 * 1024) << "the image's memory was taken";
        EXPECT_FALSE(fs::exists(scratch / "out"));
    }
}

// 16-bit samples become the 8-bit value a viewer shows: 61 * 257 gives 61 (not the 133 of a
// conversion from linear light), as the engine's loader gives it.
TEST_F(TextureTest, ConverterTakes16BitSamplesAsStored)
{
    // PNG stores 16-bit samples with the high byte first. 61 * 257 = 15677 is 0x3D3D, the byte 61
    // twice, which is why a multiple of 257 has an exact 8-bit value.
    auto row16 = [](std::initializer_list<std::uint16_t> samples)
    {
        Bytes row;
        for (std::uint16_t s : samples)
        {
            row.push_back(std::uint8_t(s >> 8));
            row.push_back(std::uint8_t(s));
        }
        return row;
    };
    PngContent rgb;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    rgb.bitDepth = 16;
    rgb.rows = {row16({61 * 257, 128 * 257, 65535})};
    PngContent grey = rgb;
    grey.colourType = PNG_COLOR_TYPE_GRAY;
    grey.rows = {row16({61 * 257})};
    PngContent rgba = rgb;
    rgba.colourType = PNG_COLOR_TYPE_RGBA;
    // Alpha is well below full here, and the expected pixel keeps red 61 and blue 200 beside alpha
    // 61: colours are neither multiplied nor divided by alpha.
    rgba.rows = {row16({61 * 257, 0, 200 * 257, 61 * 257})};
    const struct
    {
        const char* label;
        PngContent content;
        std::int32_t kind;
        Bytes pixel;
    } cases[] = {
        {"RGB", rgb, 1, {61, 128, 255, 255}},
        {"grey", grey, 1, {61, 61, 61, 255}},
        {"RGBA", rgba, 2, {61, 0, 200, 61}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string png = Write("deep.png", EncodePng(c.content));
        const std::string tex = (scratch / "deep.t.veko").string();
        const ToolRun run = RunVekotex({png, tex});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const Bytes file = ReadBytes(tex);
        // One pixel: 20 bytes of header and 4 of RGBA.
        ASSERT_EQ(file.size(), 24u);
        EXPECT_EQ(std::int32_t(GetU32(file, 4)), c.kind);
        EXPECT_EQ(Bytes(file.begin() + 20, file.end()), c.pixel);
        // The loader takes the PNG itself to the same pixel.
        const Veko::igpTexture loaded(png.c_str());
        ASSERT_NE(loaded.pTexture2D, nullptr);
        EXPECT_EQ(t::ResourceBytes(loaded.pTexture2D), c.pixel);
    }
}

TEST_F(TextureTest, ConverterSaysWhatItCannotRead)
{
    const std::string missing = (scratch / "none.png").string();
    const std::string text = Write("text.png", Text("just some text, long enough"));
    // The text file is named .png, so the refusal has to come from its content. A missing input is
    // tried in both directions, and both must give the system's own wording for ENOENT.
    const struct
    {
        std::vector<std::string> arguments;
        std::string expected;
    } cases[] = {
        {{missing, (scratch / "out").string()},
         "cannot read " + missing + ": " + std::strerror(ENOENT)},
        {{text, (scratch / "out").string()}, "cannot read " + text + ": not a PNG image"},
        {{"--to-png", missing, (scratch / "out").string()},
         "cannot read " + missing + ": " + std::strerror(ENOENT)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const ToolRun run = RunVekotex(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(scratch / "out"));
    }
}

TEST_F(TextureTest, ConverterRefusesTextureFilesItCannotRead)
{
    // Each file fails in one way: 12 bytes are less than the 20 of a header, 2 x 2 pixels need
    // four where three are given, and kind 4 is one past the highest kind. In the 0 x 3 image the
    // length agrees with the header, as no pixels are due, so only the empty side can be the
    // reason.
    const struct
    {
        const char* label;
        Bytes file;
    } cases[] = {
        {"header cut short", Bytes(12, 0)},
        {"pixels cut short", TextureFile(2, 2, 2, PixelPattern(3))},
        {"kind 4", TextureFile(4, 1, 1, PixelPattern(1))},
        {"empty image", TextureFile(1, 0, 3, {})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string tex = Write("bad.t.veko", c.file);
        const fs::path out = scratch / "bad.png";
        EXPECT_NE(Vekotex("--to-png '" + tex + "' '" + out.string() + "'"), 0);
        // No output may appear, not even a partial one; all cases share this path, so a file left
        // by one would also fail those after it.
        EXPECT_FALSE(fs::exists(out));
    }
    // Builds 'input' 'output' with the quotes that the shell needs, this time for the direction
    // from PNG to texture.
    std::string missing = "'";
    missing += (scratch / "none.png").string();
    missing += "' '";
    missing += (scratch / "none.t.veko").string();
    missing += "'";
    EXPECT_NE(Vekotex(missing), 0);
}

#endif

} // namespace
} // namespace texture_test
