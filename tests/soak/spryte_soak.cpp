// spryte_soak: one game on the headless window backend for a bounded number of frames, with
// work that comes and goes in every frame: textured sprites and their textures made and
// deleted, a texture reloaded from another file, sprites of every kind moved, turned and
// scaled, and the camera turned and zoomed. It prints the resident memory, the heap in use
// and the live device objects at the start, after the warm-up and at the end, and fails
// when any of them grew from the warm-up to the end by more than noise.
//
//   spryte_soak [--frames N] [--warmup W]      (defaults 20000 and 500)
//
// The game clock is a manual one that moves on by itself, so the frame pacing costs no real
// time and the frames run as fast as the machine draws them. Not part of the test suite: CI
// runs it on its own.
#include <spryte/Spryte.h>

#include <spryte/testing/HorloTesting.h>
#include <spryte/testing/d3d11_testing.h>
#include <spryte/testing/user_testing.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Veko;
namespace fs = std::filesystem;

// Growth beyond these is a leak rather than noise (allocator pools, page rounding).
constexpr long kResidentNoise = 2L << 20; // bytes
constexpr long kHeapNoise = 256L << 10;   // bytes
constexpr long kObjectNoise = 0;          // the frame's objects are the same every frame

struct Figures
{
    long frame = 0;
    long resident = 0; // bytes
    long heap = 0;     // bytes handed out by malloc
    long objects = 0;  // live device objects
};

Figures Measure(long frame)
{
    Figures f;
    f.frame = frame;
    long pages = 0, residentPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &residentPages) != 2)
            residentPages = 0;
        std::fclose(statm);
    }
    f.resident = residentPages * sysconf(_SC_PAGESIZE);
    const struct mallinfo2 heap = mallinfo2();
    f.heap = static_cast<long>(heap.uordblks + heap.hblkhd);
    f.objects = static_cast<long>(platform::d3d11_testing::LiveObjectCount());
    return f;
}

void Print(const char* when, const Figures& f)
{
    std::printf("soak %-6s frame %6ld: resident %7.2f MiB, heap %7.2f MiB, %ld live device "
                "objects\n",
                when, f.frame, f.resident / 1048576.0, f.heap / 1048576.0, f.objects);
}

// A texture file of the engine's format: a 20-byte header (kind, width, height) and 32-bit
// pixels in a pattern of its own.
void WriteTexture(const fs::path& path, std::int32_t kind, std::uint32_t width,
                  std::uint32_t height)
{
    std::vector<unsigned char> bytes(20 + std::size_t(width) * height * 4);
    const std::uint32_t header[5] = {0, static_cast<std::uint32_t>(kind), width, height, 0};
    std::memcpy(bytes.data(), header, sizeof header);
    for (std::size_t i = 20; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + kind * 11);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class SoakGame : public aocGame
{
public:
    SoakGame(long frameCount, long warmupFrames, std::vector<std::string> textureFiles)
        : frames(frameCount), warmup(warmupFrames), files(std::move(textureFiles))
    {
    }

    bool Grew() const { return grew; }

    void Initialize() override
    {
        SetWindowName("spryte soak");
        SetWidthHeight(640, 480);
    }

    void LoadContent() override
    {
        steady = std::make_unique<aocTexture>(files[0].c_str());
        for (int i = 0; i < 24; ++i)
        {
            const float x = 40.0f + 24.0f * i, y = 60.0f + 15.0f * i;
            textured.push_back(std::make_unique<aocSpriteGame>(
                steady.get(), aocRect(0, 0, 8, 8), aocRect(x, y, 32, 32), aocVec2D(x, y)));
        }
        quad = std::make_unique<aocSpriteQuad>(aocVec2D(0, 0), aocVec2D(640, 0), aocVec2D(640, 30),
                                               aocVec2D(0, 30), aocVec2D(320, 15),
                                               aocColor(0.2f, 0.5f, 0.3f, 1));
        box = std::make_unique<aocSpriteWireBox>(aocRect(320, 240, 300, 200), aocVec2D(320, 240),
                                                 aocColor(1, 1, 1, 1));
        circle = std::make_unique<aocSpriteWireCircle>(aocVec2D(320, 240), 40.0f,
                                                       aocColor(0.6f, 0.8f, 1, 1));
        tri = std::make_unique<aocSpriteWireTri>(aocVec2D(100, 400), aocVec2D(60, 340),
                                                 aocVec2D(140, 340), aocVec2D(100, 360),
                                                 aocColor(1, 0.8f, 0.2f, 1));
        camera = std::make_unique<aocCamera>(this);
    }

    void Update() override
    {
        ++frame;
        if (frame == 1)
            Print("start", start = Measure(frame));
        if (frame == warmup)
            Print("warm", warm = Measure(frame));
        if (frame == frames)
        {
            const Figures end = Measure(frame);
            Print("end", end);
            grew = end.resident - warm.resident > kResidentNoise ||
                   end.heap - warm.heap > kHeapNoise || end.objects - warm.objects > kObjectNoise;
            Quit();
        }

        const float t = static_cast<float>(frame) / 60.0f;
        // Textures that come and go: the sprite made from the previous frame's texture goes
        // first, then that texture; a new pair takes their place.
        churnSprite.reset();
        churnTexture = std::make_unique<aocTexture>(files[frame % files.size()].c_str());
        churnSprite = std::make_unique<aocSpriteGame>(
            churnTexture.get(), aocRect(0, 0, 4, 4), aocRect(320, 240, 64, 64),
            aocVec2D(320 + 100 * std::cos(t), 240 + 100 * std::sin(t)));
        churnSprite->angle = t;
        churnSprite->Update();
        // A sprite of another kind made and deleted in each frame.
        churnCircle = std::make_unique<aocSpriteWireCircle>(
            aocVec2D(100 + frame % 400, 200), 10.0f + frame % 30, aocColor(1, 0, 0, 1));
        churnCircle->Update();
        // The steady texture reloaded from the next file: its sprites follow.
        steady->Set(files[(frame + 1) % files.size()].c_str());

        for (std::size_t i = 0; i < textured.size(); ++i)
        {
            aocSpriteGame& s = *textured[i];
            s.angle = t + 0.1f * static_cast<float>(i);
            s.sx = s.sy = 1.0f + 0.3f * std::sin(t + static_cast<float>(i));
            s.pos.x = 40.0f + 24.0f * static_cast<float>(i) + 10.0f * std::sin(t);
            s.Update();
        }
        quad->angle = 0.01f * std::sin(t);
        quad->Update();
        box->angle = -t;
        box->Update();
        circle->scale = 1.0f + 0.5f * std::sin(3 * t);
        circle->Update();
        tri->angle = 2 * t;
        tri->Update();

        // The camera rolls and zooms a little every frame.
        const float roll = 0.2f * std::sin(t), zoom = 1.0f + 0.1f * std::sin(0.5f * t);
        camera->setOrthographic(-320 * zoom, 320 * zoom, -240 * zoom, 240 * zoom, 1.0f, 1000.0f);
        camera->setOrientAndPosition(Vec3(-std::sin(roll), std::cos(roll), 0.0f),
                                     Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 0.0f, 0.0f));
        camera->Update();
    }

    void Render() override
    {
        quad->Draw();
        for (auto& s : textured)
            s->Draw();
        churnSprite->Draw();
        box->Draw();
        circle->Draw();
        churnCircle->Draw();
        tri->Draw();
    }

    void UnloadContent() override
    {
        churnSprite.reset();
        churnTexture.reset();
        churnCircle.reset();
        textured.clear();
        steady.reset();
        quad.reset();
        box.reset();
        circle.reset();
        tri.reset();
        camera.reset();
    }

private:
    const long frames, warmup;
    const std::vector<std::string> files;
    long frame = 0;
    Figures start, warm;
    bool grew = false;

    std::unique_ptr<aocTexture> steady, churnTexture;
    std::vector<std::unique_ptr<aocSpriteGame>> textured;
    std::unique_ptr<aocSpriteGame> churnSprite;
    std::unique_ptr<aocSpriteWireCircle> circle, churnCircle;
    std::unique_ptr<aocSpriteQuad> quad;
    std::unique_ptr<aocSpriteWireBox> box;
    std::unique_ptr<aocSpriteWireTri> tri;
    std::unique_ptr<aocCamera> camera;
};

long Option(int argc, char** argv, const char* name, long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::strtol(argv[i + 1], nullptr, 10);
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    const long frames = Option(argc, argv, "--frames", 20000);
    const long warmup = Option(argc, argv, "--warmup", std::min(500L, frames / 2));
    if (frames < 2 || warmup < 1 || warmup >= frames)
    {
        std::fprintf(stderr, "usage: spryte_soak [--frames N] [--warmup W]  (1 <= W < N)\n");
        return 2;
    }

    // The game's files in a folder of its own: textures of every kind and a few sizes.
    std::string folderName = "spryte_soak_";
    folderName += std::to_string(getpid());
    const fs::path folder = fs::temp_directory_path() / folderName;
    fs::create_directories(folder);
    std::vector<std::string> files;
    const std::array<std::array<std::uint32_t, 3>, 5> kinds = {
        {{0, 8, 8}, {1, 16, 4}, {2, 4, 16}, {3, 8, 8}, {1, 32, 32}}};
    for (const auto& [kind, width, height] : kinds)
    {
        std::string name = std::to_string(files.size());
        name += ".t.veko";
        const fs::path path = folder / name;
        WriteTexture(path, static_cast<std::int32_t>(kind), width, height);
        files.push_back(path.string());
    }

    platform::testing::ResetUserLayer(platform::testing::WindowBackend::Headless);
    platform::testing::SetVBlankWait(false);
    // Every reading moves the clock on by 50 us, so the pacing's spin ends within a few
    // readings and a sleep only moves the clock.
    HorloTesting::ManualClock clock;
    clock.SetStep(50'000);

    bool grew = true;
    {
        auto* game = new SoakGame(frames, warmup, files);
        game->Run();
        grew = game->Grew();
        delete game;
    }
    fs::remove_all(folder);
    const long left = static_cast<long>(platform::d3d11_testing::LiveObjectCount());
    std::printf("soak: %ld frames, %ld live device objects after the teardown\n", frames, left);
    if (grew || left != 0)
    {
        std::printf("soak: FAILED (growth beyond %ld KiB resident, %ld KiB heap, %ld objects, "
                    "or objects left)\n",
                    kResidentNoise >> 10, kHeapNoise >> 10, kObjectNoise);
        return 1;
    }
    return 0;
}
