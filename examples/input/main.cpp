// input: what the keyboard and the mouse tell a game, held and edge-triggered.
//
//   arrows        move the bunny while they are held        (aocKeyboard::KeyPressed)
//   Space         one jump per press, however long it is held (aocKeyboard::KeyWentDown)
//   left click    drops a ring at the cursor, one per press   (aocMouse::KeyWentDown)
//   mouse         the circle follows the cursor               (aocMouse::GetCursorPosition)
//   Escape        quit
//
// The panel at the bottom shows five keys and three buttons: a square lit while held, a gold
// box that flashes when it went down, a cyan ring when it went up.
//
//   spryte_input [--frames N]      N frames and then quit (without a display: 120)

#include <spryte/Spryte.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Veko;
using Key = aocKeyboard;
using Mouse = aocMouse;

namespace
{

// One key or button on the panel.
struct Indicator
{
    bool (*held)(int);
    bool (*wentDown)(int);
    bool (*wentUp)(int);
    int code;
    std::unique_ptr<aocSpriteQuad> square;
    std::unique_ptr<aocSpriteWireBox> downFlash;
    std::unique_ptr<aocSpriteWireCircle> upFlash;
    float sinceDown = 9, sinceUp = 9;
};

bool KeyHeld(int k)
{
    return Key::KeyPressed(Key::VEKO_KEY(k));
}
bool KeyDown(int k)
{
    return Key::KeyWentDown(Key::VEKO_KEY(k));
}
bool KeyUp(int k)
{
    return Key::KeyWentUp(Key::VEKO_KEY(k));
}
bool ButtonHeld(int b)
{
    return Mouse::KeyPressed(Mouse::VEKO_MOUSE_KEY(b));
}
bool ButtonDown(int b)
{
    return Mouse::KeyWentDown(Mouse::VEKO_MOUSE_KEY(b));
}
bool ButtonUp(int b)
{
    return Mouse::KeyWentUp(Mouse::VEKO_MOUSE_KEY(b));
}

class InputExample : public aocGame
{
public:
    explicit InputExample(long frameLimit) : limit(frameLimit) {}

    void Initialize() override
    {
        SetWindowName("Spryte input - arrows, Space, mouse buttons");
        SetWidthHeight(800, 600);
        SetClearColor(0.10f, 0.12f, 0.20f, 1.0f);
    }

    void LoadContent() override
    {
        sheet = std::make_unique<aocTexture>("examples/sheet.png");
        bunny = std::make_unique<aocSpriteGame>(sheet.get(), aocRect(192, 64, 64, 64),
                                                aocRect(400, 320, 96, 96), aocVec2D(400, 320));
        floor = std::make_unique<aocSpriteQuad>(aocVec2D(0, 120), aocVec2D(800, 120),
                                                aocVec2D(800, 272), aocVec2D(0, 272),
                                                aocVec2D(0, 0), aocColor(0.18f, 0.22f, 0.34f, 1));
        cursor =
            std::make_unique<aocSpriteWireCircle>(aocVec2D(400, 300), 14.0f, aocColor(1, 1, 1, 1));
        for (int i = 0; i < 8; ++i)
            rings.push_back(std::make_unique<aocSpriteWireCircle>(aocVec2D(0, 0), 1.0f,
                                                                  aocColor(1.0f, 0.8f, 0.3f, 1)));
        ringAge.assign(rings.size(), 9.0f);

        // Keys on the left, buttons on the right.
        const struct
        {
            bool keyboard;
            int code;
        } panel[] = {{true, Key::KEY_ARROW_LEFT},  {true, Key::KEY_ARROW_DOWN},
                     {true, Key::KEY_ARROW_RIGHT}, {true, Key::KEY_ARROW_UP},
                     {true, Key::KEY_SPACE},       {false, Mouse::MOUSE_LEFT},
                     {false, Mouse::MOUSE_MIDDLE}, {false, Mouse::MOUSE_RIGHT}};
        float x = 90;
        for (const auto& p : panel)
        {
            Indicator in{p.keyboard ? KeyHeld : ButtonHeld,
                         p.keyboard ? KeyDown : ButtonDown,
                         p.keyboard ? KeyUp : ButtonUp,
                         p.code,
                         nullptr,
                         nullptr,
                         nullptr};
            const float h = 22;
            in.square = std::make_unique<aocSpriteQuad>(
                aocVec2D(x - h, 60 - h), aocVec2D(x + h, 60 - h), aocVec2D(x + h, 60 + h),
                aocVec2D(x - h, 60 + h), aocVec2D(x, 60), aocColor());
            in.downFlash = std::make_unique<aocSpriteWireBox>(
                aocRect(x, 60, 56, 56), aocVec2D(x, 60), aocColor(1, 0.8f, 0.3f, 1));
            in.upFlash = std::make_unique<aocSpriteWireCircle>(aocVec2D(x, 60), 34.0f,
                                                               aocColor(0.3f, 0.9f, 1, 1));
            indicators.push_back(std::move(in));
            x += p.keyboard && p.code == Key::KEY_SPACE ? 180 : 80;
        }
        mouse = std::make_unique<aocMouse>(this);
        if (limit == 1)
            Quit(); // taken by the first frame's pump: that frame is the only one
    }

    void Update() override
    {
        const float dt = limit > 0 ? 1.0f / 60.0f : GetFrameTime();

        // Held: the bunny moves as long as an arrow is down.
        const float step = 300.0f * dt;
        if (Key::KeyPressed(Key::KEY_ARROW_LEFT))
            bunny->pos.x -= step;
        if (Key::KeyPressed(Key::KEY_ARROW_RIGHT))
            bunny->pos.x += step;
        if (Key::KeyPressed(Key::KEY_ARROW_UP))
            groundY = std::min(groundY + step, 250.0f);
        if (Key::KeyPressed(Key::KEY_ARROW_DOWN))
            groundY = std::max(groundY - step, 170.0f);
        bunny->pos.x = std::clamp(bunny->pos.x, 48.0f, 752.0f);

        // Edge: one jump per press of Space; holding it does not jump again.
        if (Key::KeyWentDown(Key::KEY_SPACE) && height <= 0)
            rise = 520.0f;
        rise -= 1400.0f * dt;
        height = std::max(0.0f, height + rise * dt);
        bunny->pos.y = groundY + 48 + height;
        bunny->sy = height > 0 ? 1.08f : 1.0f;
        bunny->Update();
        floor->Update();

        // The cursor, and a ring for every press of the left button.
        aocVec2D at;
        const bool inside = Mouse::GetCursorPosition(at);
        if (inside)
            cursor->pos = at;
        cursor->scale = Mouse::KeyPressed(Mouse::MOUSE_RIGHT) ? 2.0f : 1.0f;
        cursor->Update();
        if (inside && Mouse::KeyWentDown(Mouse::MOUSE_LEFT))
        {
            rings[next]->pos = at;
            ringAge[next] = 0;
            next = (next + 1) % rings.size();
        }
        for (std::size_t i = 0; i < rings.size(); ++i)
        {
            ringAge[i] += dt;
            rings[i]->radius = 10.0f + 160.0f * ringAge[i];
            rings[i]->Update();
        }

        for (Indicator& in : indicators)
        {
            in.sinceDown = in.wentDown(in.code) ? 0.0f : in.sinceDown + dt;
            in.sinceUp = in.wentUp(in.code) ? 0.0f : in.sinceUp + dt;
            in.square->SwapColor(in.held(in.code) ? aocColor(0.4f, 1.0f, 0.5f, 1)
                                                  : aocColor(0.3f, 0.33f, 0.45f, 1));
            in.square->Update();
            in.downFlash->sx = in.downFlash->sy = 1.0f + 0.6f * std::max(0.0f, 0.3f - in.sinceDown);
            in.downFlash->Update();
            in.upFlash->scale = 1.0f + 1.5f * std::max(0.0f, 0.3f - in.sinceUp);
            in.upFlash->Update();
        }

        if (++frames == limit - 1)
            Quit(); // taken by the next frame's pump: frame N is the last
    }

    void Render() override
    {
        floor->Draw();
        for (std::size_t i = 0; i < rings.size(); ++i)
            if (ringAge[i] < 1.5f)
                rings[i]->Draw();
        bunny->Draw();
        for (Indicator& in : indicators)
        {
            in.square->Draw();
            if (in.sinceDown < 0.3f)
                in.downFlash->Draw();
            if (in.sinceUp < 0.3f)
                in.upFlash->Draw();
        }
        cursor->Draw();
    }

    void UnloadContent() override
    {
        indicators.clear();
        rings.clear();
        bunny.reset(), floor.reset(), cursor.reset(), sheet.reset(), mouse.reset();
    }

private:
    long limit, frames = 0;
    float groundY = 200, height = 0, rise = 0;
    std::unique_ptr<aocTexture> sheet;
    std::unique_ptr<aocSpriteGame> bunny;
    std::unique_ptr<aocSpriteQuad> floor;
    std::unique_ptr<aocSpriteWireCircle> cursor;
    std::vector<std::unique_ptr<aocSpriteWireCircle>> rings;
    std::vector<float> ringAge;
    std::size_t next = 0;
    std::vector<Indicator> indicators;
    std::unique_ptr<aocMouse> mouse;
};

} // namespace

int main(int argc, char** argv)
{
    // --frames N: N frames, each 1/60 s of game time. Without a display: 120 frames.
    const char* display = std::getenv("DISPLAY");
    const char* headless = std::getenv("VEKO_PLATFORM_HEADLESS");
    long frames =
        (!display || !*display || (headless && std::strcmp(headless, "1") == 0)) ? 120 : 0;
    char* end = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--frames") == 0)
        frames = std::strtol(argv[2], &end, 10);
    if ((argc != 1 && argc != 3) || (argc == 3 && (end == argv[2] || *end != '\0' || frames < 1)))
    {
        std::fprintf(stderr, "usage: %s [--frames N]   (N: a whole number above 0)\n", argv[0]);
        return 2;
    }
    InputExample(frames).Run();
    return 0;
}
