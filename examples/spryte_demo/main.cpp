// spryte_demo: a small tour of Spryte's 2D interface in an 800 x 600 window.
//
//   arrows or WASD   move the checkered tile (hold the left mouse button to tint it)
//   mouse            the circle follows the cursor
//   Q / E            turn the camera; Space puts it back
//   Escape           quit
//
//   spryte_demo [--frames N] [--seconds S]
//
// With --frames or --seconds the game also ends by itself after N frames or S seconds. Without
// a display (the headless backend) nobody can press Escape, so it ends after 5 seconds unless
// told otherwise.

#include <spryte/Spryte.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

namespace
{

using namespace Veko;
using Key = aocKeyboard;

constexpr int kWidth = 800, kHeight = 600;

// The demo's images are installed beside the program, in ../share/spryte_demo.
std::string DataFile(const char* name)
{
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (program.parent_path() / "../share/spryte_demo" / name).string();
}

// Whether one of the two keys is down.
bool Down(Key::VEKO_KEY key, Key::VEKO_KEY other)
{
    return Key::KeyPressed(key) || Key::KeyPressed(other);
}

class DemoGame : public aocGame
{
public:
    DemoGame(long frameLimit, double secondLimit) : limit(frameLimit), seconds(secondLimit) {}

    void Initialize() override
    {
        SetWindowName("Spryte demo - arrows move, Q/E turn the camera, Escape quits");
        SetWidthHeight(kWidth, kHeight);
    }

    void LoadContent() override
    {
        // A missing image shows the engine's hot-pink default instead.
        checker = std::make_unique<aocTexture>(DataFile("checker.t.veko").c_str(),
                                               aocTexture::MIN_MAG_MIP_POINT);
        const aocColor white(1, 1, 1, 1), gold(1.0f, 0.8f, 0.2f, 1), sky(0.6f, 0.85f, 1, 1);

        // Positions are pixels from the bottom-left corner of the window, y upwards.
        tile = std::make_unique<aocSpriteGame>(checker.get(), aocRect(0, 0, 64, 64),
                                               aocRect(400, 300, 96, 96), aocVec2D(400, 300));
        ground = std::make_unique<aocSpriteQuad>(aocVec2D(0, 0), aocVec2D(800, 0),
                                                 aocVec2D(800, 40), aocVec2D(0, 40),
                                                 aocVec2D(400, 20), aocColor(0.2f, 0.5f, 0.25f, 1));
        diamond = std::make_unique<aocSpriteQuad>(aocVec2D(680, 440), aocVec2D(720, 480),
                                                  aocVec2D(680, 520), aocVec2D(640, 480),
                                                  aocVec2D(680, 480), gold);
        frame = std::make_unique<aocSpriteWireBox>(aocRect(400, 320, 760, 540), aocVec2D(400, 320),
                                                   white);
        cursor = std::make_unique<aocSpriteWireCircle>(aocVec2D(400, 300), 12.0f, sky);
        spinner = std::make_unique<aocSpriteWireTri>(aocVec2D(120, 530), aocVec2D(85, 470),
                                                     aocVec2D(155, 470), aocVec2D(120, 490), white);

        camera = std::make_unique<aocCamera>(this);
        mouse = std::make_unique<aocMouse>(this);
        last = GetTime();
        if (limit == 1)
            Quit(); // taken by the first frame's pump: that frame is the only one
    }

    void Update() override
    {
        const float now = GetTime();
        const float dt = now - last;
        last = now;

        // A slow drift of the clear colour through dark hues.
        const float turn = 6.2831853f * now / 12.0f;
        SetClearColor(0.15f + 0.1f * std::sin(turn), 0.15f + 0.1f * std::sin(turn + 2.0944f),
                      0.2f + 0.1f * std::sin(turn + 4.1888f), 1.0f);

        // The tile walks at 240 pixels a second.
        const float step = 240.0f * dt;
        if (Down(Key::KEY_ARROW_LEFT, Key::KEY_A))
            tile->pos.x -= step;
        if (Down(Key::KEY_ARROW_RIGHT, Key::KEY_D))
            tile->pos.x += step;
        if (Down(Key::KEY_ARROW_UP, Key::KEY_W))
            tile->pos.y += step;
        if (Down(Key::KEY_ARROW_DOWN, Key::KEY_S))
            tile->pos.y -= step;
        tile->angle = 0.3f * std::sin(now);
        tile->SwapColor(aocMouse::KeyPressed(aocMouse::MOUSE_LEFT) ? aocColor(1, 0.6f, 0.6f, 1)
                                                                   : aocColor(1, 1, 1, 1));

        // The circle marks the cursor while it is over the window, breathing a little.
        aocVec2D at;
        if (aocMouse::GetCursorPosition(at))
            cursor->pos = at;
        cursor->scale = 1.0f + 0.2f * std::sin(4.0f * now);

        diamond->angle = now;
        spinner->angle = -0.7f * now;
        spinner->sx = spinner->sy = 1.0f + 0.25f * std::sin(2.0f * now);

        // Rolling the camera turns the whole scene about the window's centre.
        if (Key::KeyPressed(Key::KEY_Q))
            roll += 1.5f * dt;
        if (Key::KeyPressed(Key::KEY_E))
            roll -= 1.5f * dt;
        if (Key::KeyPressed(Key::KEY_SPACE))
            roll = 0.0f;
        camera->setOrientAndPosition(Vec3(-std::sin(roll), std::cos(roll), 0.0f),
                                     Vec3(0.0f, 0.0f, -1.0f), Vec3(0.0f, 0.0f, 0.0f));
        camera->Update();

        tile->Update();
        ground->Update();
        diamond->Update();
        frame->Update();
        cursor->Update();
        spinner->Update();

        // A quit asked in frame N - 1 is taken by frame N's pump, and frame N still runs.
        ++frames;
        if ((limit > 1 && frames == limit - 1) || (seconds > 0 && now >= seconds && !quitting))
        {
            Quit();
            quitting = true;
        }
    }

    void Render() override
    {
        // Back to front: later sprites cover earlier ones.
        ground->Draw();
        frame->Draw();
        diamond->Draw();
        spinner->Draw();
        tile->Draw();
        cursor->Draw();
    }

    void UnloadContent() override
    {
        // The sprites go before their texture.
        tile.reset(), ground.reset(), diamond.reset(), frame.reset(), cursor.reset();
        spinner.reset(), checker.reset();
        std::printf("spryte_demo: %ld frames\n", frames);
    }

private:
    long limit;
    double seconds;
    long frames = 0;
    bool quitting = false;
    float last = 0.0f;
    float roll = 0.0f;

    std::unique_ptr<aocTexture> checker;
    std::unique_ptr<aocSpriteGame> tile;
    std::unique_ptr<aocSpriteQuad> ground, diamond;
    std::unique_ptr<aocSpriteWireBox> frame;
    std::unique_ptr<aocSpriteWireCircle> cursor;
    std::unique_ptr<aocSpriteWireTri> spinner;
    std::unique_ptr<aocCamera> camera;
    std::unique_ptr<aocMouse> mouse;
};

// Whether the window can reach a person: a display to show it on, and no request for the
// headless backend.
bool HasDisplay()
{
    const char* headless = std::getenv("VEKO_PLATFORM_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

} // namespace

int main(int argc, char** argv)
{
    long frameLimit = 0;
    double secondLimit = HasDisplay() ? 0.0 : 5.0;
    for (int i = 1; i < argc; ++i)
    {
        // Each value must be all number, and above 0.
        char* end = nullptr;
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = false;
        if (std::strcmp(argv[i], "--frames") == 0)
        {
            frameLimit = std::strtol(value, &end, 10);
            ok = end != value && *end == '\0' && frameLimit > 0;
        }
        else if (std::strcmp(argv[i], "--seconds") == 0)
        {
            secondLimit = std::strtod(value, &end);
            ok = end != value && *end == '\0' && secondLimit > 0;
        }
        ++i;
        if (!ok)
        {
            std::fprintf(stderr, "usage: %s [--frames N] [--seconds S]\n", argv[0]);
            return 2;
        }
    }

    DemoGame game(frameLimit, secondLimit);
    try
    {
        game.Run();
    }
    catch (std::exception* e)
    {
        // The display could not be asked for its refresh rate (the message box said so).
        std::fprintf(stderr, "spryte_demo: %s\n", e->what());
        delete e;
        return 1;
    }
    return 0;
}
