// The example games run the way a game author tests a game: headless, a fixed number of frames,
// every frame saved by VEKO_SAVE_FRAMES. Each saved frame must be there and show more than one
// colour; the showcase's frame 120 must match the committed golden image pixel for pixel (its
// --frames mode steps 1/60 s a frame and the software device draws the same pixels on every
// machine).

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Pixels are packed RGB, three bytes each with no row padding, top row first, so pixel (x, y)
// starts at rgb[3 * (y * width + x)].
struct Image
{
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Uses libpng's simplified reader. On false the image may already hold the size and a zeroed or
// half-filled buffer, so callers must check the result before they look at it.
bool ReadPng(const fs::path& path, Image& image)
{
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, path.c_str()))
        return false;
    // Must be set between the two read calls: it makes libpng convert whatever the file holds to
    // 8-bit RGB, and PNG_IMAGE_SIZE below depends on it.
    in.format = PNG_FORMAT_RGB;
    image.width = in.width;
    image.height = in.height;
    image.rgb.assign(PNG_IMAGE_SIZE(in), 0);
    return png_image_finish_read(&in, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

// Packs each pixel into one 24-bit key, so (255, 128, 0) becomes 0xFF8000, and lets the set drop
// duplicates. An empty image gives 0.
std::size_t DistinctColours(const Image& image)
{
    std::set<unsigned> colours;
    for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3)
        colours.insert(unsigned(image.rgb[i]) << 16 | unsigned(image.rgb[i + 1]) << 8 |
                       image.rgb[i + 2]);
    return colours.size();
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// search in the caller.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder to run a program in (it makes ./Veko there) and to keep its frames.
class Scratch
{
public:
    // The process id keeps test processes running at the same time apart, and the name keeps tests
    // within one process apart. Clearing first matters because a failed run leaves its folder
    // behind and process ids are reused.
    explicit Scratch(const std::string& name)
        : path(fs::temp_directory_path() /
               ("spryte_examples_" + std::to_string(::getpid()) + "_" + name))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // A failed test keeps its folder, with the frames, out.txt and err.txt, for a look afterwards.
    // A failed ASSERT returns from the test body, so the failure is already recorded when this
    // runs.
    ~Scratch()
    {
        if (!::testing::Test::HasFailure())
            fs::remove_all(path);
    }
    const fs::path path;
};

struct Result
{
    // Stays -1 unless the command ended by a normal exit.
    int status = -1;
    std::string out, err;
};

// Runs an example headless in `dir` with extra environment settings ("NAME=value ...").
Result RunExample(const fs::path& dir, const std::string& program, const std::string& args,
                  const std::string& env = "")
{
    // The paths are quoted but args and env are not, because the shell has to split those into
    // words; a path must therefore hold no single quote. After the cd, relative names such as
    // VEKO_SAVE_FRAMES=frames land in `dir`, and so do the two output files, which each run in the
    // same folder overwrites.
    const std::string command = "cd '" + dir.string() + "' && env VEKO_PLATFORM_HEADLESS=1 " + env +
                                " '" + EXAMPLES_BIN + "/" + program + "' " + args +
                                " >out.txt 2>err.txt";
    Result r;
    const int status = std::system(command.c_str());
    // system() returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadText(dir / "out.txt");
    r.err = ReadText(dir / "err.txt");
    return r;
}

// Pads to six digits, so frame 3 is "frame-000003.png". This has to match the names the programs
// save under.
std::string FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return name;
}

struct ExampleCase
{
    const char* program;
    const char* args;
    // Not parsed from args, so the two must be changed together.
    int frames; // what --frames asks for: exactly that many are presented
};

void PrintTo(const ExampleCase& c, std::ostream* out)
{
    *out << c.program << " " << c.args;
}

class Examples : public ::testing::TestWithParam<ExampleCase>
{
};

// Frames are numbered from 1. A warning on the error stream fails the test even when the program
// exits with 0.
TEST_P(Examples, RunHeadlessForItsFramesAndEachSavedFrameShowsAPicture)
{
    const ExampleCase& c = GetParam();
    Scratch scratch(c.program);
    const Result r = RunExample(scratch.path, c.program, c.args, "VEKO_SAVE_FRAMES=frames");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    for (int frame = 1; frame <= c.frames; ++frame)
    {
        SCOPED_TRACE(FrameName(frame));
        Image image;
        // Fatal, since the size and colour checks below mean nothing for an image that was not
        // read.
        ASSERT_TRUE(ReadPng(scratch.path / "frames" / FrameName(frame), image));
        EXPECT_EQ(image.width, 800u);
        EXPECT_EQ(image.height, 600u);
        EXPECT_GT(DistinctColours(image), 1u) << "a single colour";
    }
    // The loop has shown that frames 1 to N exist; the absence of N + 1 shows that the run stopped
    // there.
    EXPECT_FALSE(fs::exists(scratch.path / "frames" / FrameName(c.frames + 1)))
        << "more frames than asked for";
}

// The program name serves as the test's name, which GoogleTest requires to be unique, so a second
// row for the same program needs another naming scheme.
INSTANTIATE_TEST_SUITE_P(EveryExample, Examples,
                         ::testing::Values(ExampleCase{"spryte_demo", "--frames 3", 3},
                                           ExampleCase{"showcase", "--frames 4", 4},
                                           ExampleCase{"bunnymark", "200 --frames 3", 3},
                                           ExampleCase{"spryte_input", "--frames 3", 3},
                                           ExampleCase{"spryte_camera", "--frames 3", 3},
                                           ExampleCase{"spryte_textures", "--frames 3", 3},
                                           ExampleCase{"spryte_shapes", "--frames 1", 1}),
                         [](const auto& param) { return std::string(param.param.program); });

// Seven frames with a step of 3 save frames 3 and 6 under their own numbers, not renumbered 1 and
// 2. Comparing whole sets also catches any extra file.
TEST(ExamplesFrames, EveryKthFrameIsSavedWhenAsked)
{
    Scratch scratch("every");
    const Result r = RunExample(scratch.path, "spryte_shapes", "--frames 7",
                                "VEKO_SAVE_FRAMES=frames VEKO_SAVE_FRAMES_EVERY=3");
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> saved;
    for (const auto& entry : fs::directory_iterator(scratch.path / "frames"))
        saved.insert(entry.path().filename().string());
    EXPECT_EQ(saved, (std::set<std::string>{FrameName(3), FrameName(6)}));
}

// A step of 0 is not fatal: the run still exits with 0, names the bad setting on the error stream
// and saves as if the step were 1.
TEST(ExamplesFrames, ABadSavingStepWarnsAndSavesEveryFrame)
{
    Scratch scratch("badstep");
    const Result r = RunExample(scratch.path, "spryte_shapes", "--frames 2",
                                "VEKO_SAVE_FRAMES=frames VEKO_SAVE_FRAMES_EVERY=0");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("VEKO_SAVE_FRAMES_EVERY=0"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(scratch.path / "frames" / FrameName(1)));
    EXPECT_TRUE(fs::exists(scratch.path / "frames" / FrameName(2)));
}

// Timings differ from run to run, so only the words around them are checked; the sprite count is
// fixed and is matched exactly.
TEST(Bunnymark, TenThousandBunniesRunHeadlessAndPrintTheirFigures)
{
    Scratch scratch("bunnymark10000");
    const Result r = RunExample(scratch.path, "bunnymark", "10000 --frames 3");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("whole run: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" frames per second, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" ms per frame, 10000 sprites drawn"), std::string::npos) << r.out;
}

struct BadArguments
{
    const char* program;
    const char* args;
};

// Covers words, zero, negatives, fractions, trailing characters ("12x"), a missing value and an
// unknown option.
TEST(ExamplesArguments, ABadNumberIsAnErrorWithTheUsageLine)
{
    const BadArguments cases[] = {
        {"showcase", "--frames x"},        {"showcase", "--frames 0"},
        {"showcase", "--frames 12x"},      {"showcase", "--seconds -1"},
        {"showcase", "--frames"},          {"showcase", "--bogus"},
        {"bunnymark", "--frames 2.5"},     {"bunnymark", "lots"},
        {"bunnymark", "--seconds"},        {"spryte_demo", "--frames -3"},
        {"spryte_shapes", "--frames 1.5"}, {"spryte_camera", "--frames 0"},
    };
    // Shared by all the cases, so a frames folder made by one case would fail the later ones too;
    // the first failure is the one to look at.
    Scratch scratch("arguments");
    for (const BadArguments& c : cases)
    {
        SCOPED_TRACE(std::string(c.program) + " " + c.args);
        const Result r = RunExample(scratch.path, c.program, c.args, "VEKO_SAVE_FRAMES=frames");
        // Exactly 2, so that a crash or a program that could not be run does not pass for a
        // refusal.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: "), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(scratch.path / "frames")) << "a frame was presented anyway";
    }
}

// The pixel kernels picked for the CPU (widest first) and all its cores must give the same
// picture as the baseline kernels every x86-64 machine has, as the general path and as one
// thread: then the golden frame holds on any machine.
struct GoldenCase
{
    // Goes into the test's name, the scratch folder and the kept image's file name, so it must be
    // unique.
    const char* name;
    // One NAME=value setting put before the command, or empty to leave the choice to the program.
    const char* env;
};

void PrintTo(const GoldenCase& c, std::ostream* out)
{
    *out << (*c.env ? c.env : "as picked");
}

class ShowcaseGolden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(ShowcaseGolden, Frame120IsPixelExact)
{
    const GoldenCase& c = GetParam();
    Scratch scratch(std::string("golden_") + c.name);
    // The software device, whatever GPU the machine has: its pixels are the golden ones.
    const Result r = RunExample(scratch.path, "showcase", "--frames 120 --save-last-frame last.png",
                                std::string("VEKO_DEVICE=software ") + c.env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("showcase: 120 frames in "), std::string::npos) << r.out;

    Image golden, frame;
    ASSERT_TRUE(ReadPng(SHOWCASE_GOLDEN, golden)) << SHOWCASE_GOLDEN;
    ASSERT_TRUE(ReadPng(scratch.path / "last.png", frame));
    // The loop below indexes the golden pixels with the frame's offsets, so unequal sizes have to
    // stop the test here.
    ASSERT_EQ(frame.width, golden.width);
    ASSERT_EQ(frame.height, golden.height);
    std::size_t differ = 0, first = 0;
    // The && reaches differ++ only for a pixel that differs, so it counts those alone, and the
    // comparison with 0 holds just once, for the first.
    for (std::size_t i = 0; i < frame.rgb.size(); i += 3)
        if (!std::equal(&frame.rgb[i], &frame.rgb[i] + 3, &golden.rgb[i]) && differ++ == 0)
            first = i / 3;
    if (differ > 0)
    {
        // The name is the same on each run, hence overwrite_existing: without it the copy would
        // throw the second time a case fails.
        const fs::path kept =
            fs::current_path() / ("showcase-actual-" + std::string(c.name) + ".png");
        fs::copy_file(scratch.path / "last.png", kept, fs::copy_options::overwrite_existing);
        // The index turns into a position by the width: in an 800-wide frame, pixel 4025 is at
        // (25, 5).
        ADD_FAILURE() << differ << " pixels differ from " << SHOWCASE_GOLDEN << ", the first at ("
                      << first % frame.width << ", " << first / frame.width
                      << ") from the top left; this frame is in " << kept
                      << ". If the change is meant, make the image again with "
                         "tools/make_screenshot.sh.";
    }
    // A frame worth a golden test: many colours, not a blank window.
    EXPECT_GT(DistinctColours(frame), 2000u);
}

// Each case is held to the same golden file, so passing all four also shows that the settings
// agree with one another.
INSTANTIATE_TEST_SUITE_P(AnyMachine, ShowcaseGolden,
                         ::testing::Values(GoldenCase{"picked", ""},
                                           GoldenCase{"sse2", "VEKO_RASTER_KERNELS=sse2"},
                                           GoldenCase{"general", "VEKO_RASTER_KERNELS=off"},
                                           GoldenCase{"one_thread", "VEKO_RASTER_THREADS=1"}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
