/*
 * Plays a scene in a running game for a set number of frames and compares chosen pixels of the
 * last presented frame with expected colours. CheckScene ties the game's callbacks to a Stage: the
 * scene's build function fills it, each frame updates and draws its items, and unloading clears it
 * while the device still exists. Textures are written to a temporary folder and loaded from there
 * by path, and the Stage removes the folder at its end. Probes count y upwards from the bottom
 * row, and a scene that fails leaves its frame behind as an image file.
 */
#include "frame_scene.h"

#include <spryte/Platform.h>

#include <spryte/testing/d3d11_testing.h>
#include <spryte/testing/debug_output.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace frames_test
{

namespace fs = std::filesystem;

namespace
{

// Writes the lowest byte first: 400 becomes 144, 1, 0, 0. The caller must have made room for four
// bytes from at.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

Rgb PixelAt(const ut::PresentedFrame& frame, int x, int y)
{
    // Stored rows run from the top down while y counts from the bottom. In a 400 by 300 frame, (0,
    // 0) is at byte 299 * 400 * 4 = 478400. Nothing is checked here, so callers ask Inside first.
    const std::size_t at =
        (std::size_t(int(frame.height) - 1 - y) * frame.width + std::size_t(x)) * 4;
    return {frame.rgba[at], frame.rgba[at + 1], frame.rgba[at + 2]};
}

bool Inside(const ut::PresentedFrame& frame, int x, int y)
{
    return x >= 0 && y >= 0 && x < int(frame.width) && y < int(frame.height);
}

// Presented bytes pass within 2 of the expectation: the multiplications and blends of the
// device round either way.
bool Close(const Rgb& got, const Rgb& want)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > 2)
            return false;
    return true;
}

std::string Text(const Rgb& c)
{
    std::ostringstream out;
    out << "(" << c[0] << ", " << c[1] << ", " << c[2] << ")";
    return out.str();
}

void WritePpm(const ut::PresentedFrame& frame, const fs::path& path)
{
    std::ofstream out(path, std::ios::binary);
    // Binary PPM holds three bytes per pixel with the top row first, as the frame does, so just
    // the alpha byte is left out.
    out << "P6\n" << frame.width << " " << frame.height << "\n255\n";
    for (std::size_t i = 0; i < std::size_t(frame.width) * frame.height; ++i)
        out.write(reinterpret_cast<const char*>(&frame.rgba[i * 4]), 3);
}

} // namespace

Stage::Stage(spryte_test::ScriptedGame& g) : game(g)
{
    // mkdtemp replaces the X characters in place, which is why it gets the string's own buffer. If
    // it fails, folder stays empty and the destructor removes nothing.
    std::string pattern = (fs::temp_directory_path() / "spryte_frames_XXXXXX").string();
    if (mkdtemp(pattern.data()))
        folder = pattern;
}

Stage::~Stage()
{
    // The textures go before the files they came from. The error code overload keeps a failed
    // removal from throwing out of the destructor.
    Clear();
    std::error_code ec;
    if (!folder.empty())
        fs::remove_all(folder, ec);
}

Veko::aocTexture& Stage::Texture(std::int32_t kind, std::uint32_t width, std::uint32_t height,
                                 const std::vector<Texel>& texels)
{
    // A 20 byte header is followed by four bytes per texel, so a 2 by 2 texture takes 36 bytes.
    // Texels the caller leaves out stay zero, and surplus ones are ignored by the loop below.
    std::vector<std::uint8_t> bytes(20 + std::size_t(width) * height * 4, 0);
    PutU32(bytes, 4, std::uint32_t(kind));
    PutU32(bytes, 8, width);
    PutU32(bytes, 12, height);
    // Kinds 0 and 3 store blue first, the others red first. Scenes can give their texels as r, g,
    // b, a whatever the kind.
    const bool bgra = kind == 0 || kind == 3;
    for (std::size_t i = 0; i < texels.size() && i < std::size_t(width) * height; ++i)
    {
        const Texel& t = texels[i];
        std::uint8_t* at = &bytes[20 + i * 4];
        at[0] = bgra ? t.b : t.r;
        at[1] = t.g;
        at[2] = bgra ? t.r : t.b;
        at[3] = t.a;
    }
    const fs::path path = folder / ("texture" + std::to_string(textures.size()) + ".t.veko");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the texture loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The vector holds pointers, so the returned reference stays valid as more textures are added,
    // until Clear.
    textures.push_back(
        std::make_unique<Veko::aocTexture>(path.c_str(), Veko::aocTexture::MIN_MAG_MIP_POINT));
    return *textures.back();
}

Veko::aocTexture& Stage::PngTexture(const std::vector<std::uint8_t>& png)
{
    const fs::path path = folder / ("texture" + std::to_string(textures.size()) + ".png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    textures.push_back(
        std::make_unique<Veko::aocTexture>(path.c_str(), Veko::aocTexture::MIN_MAG_MIP_POINT));
    return *textures.back();
}

void Stage::UpdateAll()
{
    for (Item& item : items)
        item.update();
}

void Stage::DrawAll()
{
    for (Item& item : items)
        item.draw();
}

void Stage::Clear()
{
    // Items go first because their callbacks may still refer to the textures.
    items.clear();
    textures.clear();
}

std::ostream& operator<<(std::ostream& out, const Scene& scene)
{
    return out << scene.name;
}

std::vector<Probe> Join(std::vector<Probe> a, const std::vector<Probe>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique
// within its suite.
std::string SceneName(const ::testing::TestParamInfo<Scene>& info)
{
    return info.param.name;
}

void CheckScene(const Scene& scene)
{
    spryte_test::ScriptedGame game;
    Stage stage(game);
    ut::PresentedFrame frame;
    bool captured = false;

    game.onInitialize = [&](spryte_test::ScriptedGame& g)
    {
        if (scene.width > 0)
            g.SetWidthHeight(scene.width, scene.height);
        g.SetClearColor(0.0f, 0.0f, 0.4f, 1.0f);
    };
    game.onLoadContent = [&](spryte_test::ScriptedGame&) { scene.build(stage); };
    game.onUpdate = [&](spryte_test::ScriptedGame& g)
    {
        // With frames = 3, the third frame is the last one updated and drawn. The update of frame
        // 4 captures it before anything newer is presented, then asks the game to quit.
        if (g.frame == scene.frames + 1)
        {
            // The frame presented last is the one the scene's last Render drew.
            captured = ut::GetLastPresentedFrame(g.Engine().hWnd, &frame);
            PostQuitMessage(0);
        }
        if (g.frame > scene.frames)
            return;
        if (scene.step)
            scene.step(stage);
        stage.UpdateAll();
    };
    game.onRender = [&](spryte_test::ScriptedGame& g)
    {
        if (g.frame <= scene.frames)
            stage.DrawAll();
    };
    // The stage outlives Run, so its textures must be dropped here; left to the destructor, they
    // would still count as live objects in the check below.
    game.onUnloadContent = [&](spryte_test::ScriptedGame&) { stage.Clear(); };
    // The executor the device reports at start-up: with VEKO_DEVICE=opengl (the opengl. runs
    // of these cases) the scene must be drawn by the GL executor, without a GL error, and
    // leave no object alive.
    std::string output;
    // Added before Run so that the start-up report is caught. The lambda captures nothing and gets
    // the string through the user pointer, so the listener must be removed before output goes out
    // of scope.
    const int listener = platform::AddDebugListener(
        [](const char* text, void* user) { *static_cast<std::string*>(user) += text; }, &output);
    // The count is compared with its value before the run, so errors from earlier cases in the
    // same process are not blamed on this scene.
    const std::uint64_t glErrors = platform::d3d11_testing::GlErrorCount();
    game.Run();
    platform::RemoveDebugListener(listener);
    if (const char* device = std::getenv("VEKO_DEVICE"); device && std::string(device) == "opengl")
    {
        EXPECT_NE(output.find("device executor: opengl"), std::string::npos) << output;
        EXPECT_EQ(platform::d3d11_testing::GlErrorCount(), glErrors);
        EXPECT_EQ(platform::d3d11_testing::LiveObjectCount(), 0u);
    }

    ASSERT_TRUE(captured) << "no frame was presented";
    const int width = scene.width > 0 ? scene.width : 400;
    const int height = scene.width > 0 ? scene.height : 300;
    ASSERT_EQ(frame.width, unsigned(width));
    ASSERT_EQ(frame.height, unsigned(height));

    bool failed = false;
    for (const Probe& p : scene.probes)
    {
        ASSERT_TRUE(Inside(frame, p.x, p.y)) << "probe (" << p.x << ", " << p.y << ")";
        Rgb got = PixelAt(frame, p.x, p.y);
        bool ok = Close(got, p.want);
        // Only line probes enter this search, which accepts a match one pixel away in any
        // direction. Neighbours outside the frame are skipped: at a corner, four of the nine
        // pixels are looked at.
        for (int dy = -1; p.line && !ok && dy <= 1; ++dy)
            for (int dx = -1; !ok && dx <= 1; ++dx)
                if (Inside(frame, p.x + dx, p.y + dy))
                    ok = Close(PixelAt(frame, p.x + dx, p.y + dy), p.want);
        if (!ok)
            ADD_FAILURE() << scene.name << ": at (" << p.x << ", " << p.y << ")"
                          << (p.line ? " or next to it" : "") << " want " << Text(p.want)
                          << ", got " << Text(got);
        // A mismatch does not end the loop, so every probe inside the frame is reported before the
        // image is written once.
        failed = failed || !ok;
    }
    if (failed)
    {
        const fs::path path = fs::path(::testing::TempDir()) / (std::string(scene.name) + ".ppm");
        WritePpm(frame, path);
        ADD_FAILURE() << scene.name << ": the frame is in " << path.string();
    }
}

} // namespace frames_test
