// bunnymark: how many alpha-blended textured sprites the engine keeps moving. N bunnies of
// 32 x 32 pixels, cut from the examples' sprite sheet, fall, bounce and turn; once a second
// the program prints the frames per second, the milliseconds per frame and the sprites drawn.
//
//   Up, Space or +     1000 more bunnies         left click   1000 more at the cursor
//   Down or -          1000 fewer                Escape       quit
//
//   bunnymark [N] [--frames F] [--seconds S]
//
// N bunnies to start with (1000 when not given). --frames F runs exactly F frames, each 1/60 s
// of game time (the same motion on every machine); --seconds S ends after S seconds. Without a
// display it runs 300 frames unless told otherwise. The last line sums the whole run up.

#include <spryte/Spryte.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace
{

using namespace Veko;
using Key = aocKeyboard;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 800, kHeight = 600;
constexpr float kSize = 32.0f, kGravity = -900.0f; // pixels, pixels per second squared
constexpr int kStep = 1000;                        // bunnies per key press or click

struct Settings
{
    long bunnies = 1000;
    long frames = 0;
    double seconds = 0.0;
};

// A small repeatable generator: every run starts the same.
struct Random
{
    std::uint32_t state = 12345;
    float Next(float lo, float hi)
    {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1u << 24);
    }
};

struct Bunny
{
    std::unique_ptr<aocSpriteGame> sprite;
    float vx, vy, spin;
};

class Bunnymark : public aocGame
{
public:
    explicit Bunnymark(const Settings& s) : settings(s) {}

    void Initialize() override
    {
        SetWindowName("bunnymark - Up/Space/+ or click: 1000 more, Down/-: 1000 fewer");
        SetWidthHeight(kWidth, kHeight);
        SetClearColor(0.16f, 0.18f, 0.26f, 1.0f);
    }

    void LoadContent() override
    {
        // The bunny is cell 7 of the sheet (64 x 64 texels, shown at 32 x 32: bilinear
        // filtering keeps it smooth). Its alpha channel makes every draw alpha-blended.
        sheet = std::make_unique<aocTexture>("examples/sheet.png");
        // The first ones start anywhere in the window's upper half.
        Add(settings.bunnies, aocVec2D(-1, -1));
        mouse = std::make_unique<aocMouse>(this);
        started = lastReport = lastFrame = Clock::now();
        if (settings.frames == 1)
            Quit(); // taken by the first frame's pump: that frame is the only one
    }

    void Update() override
    {
        const auto now = Clock::now();
        if (frames > 0)
        {
            const double ms = std::chrono::duration<double, std::milli>(now - lastFrame).count();
            windowMs += ms;
            totalMs += ms;
            ++windowFrames;
        }
        lastFrame = now;
        ++frames;

        if (Key::KeyWentDown(Key::KEY_ARROW_UP) || Key::KeyWentDown(Key::KEY_SPACE) ||
            Key::KeyWentDown(Key::KEY_EQUALS) || Key::KeyWentDown(Key::KEY_NUMPAD_ADD))
            Add(kStep, aocVec2D(60.0f, kHeight - 60.0f));
        if (Key::KeyWentDown(Key::KEY_ARROW_DOWN) || Key::KeyWentDown(Key::KEY_MINUS) ||
            Key::KeyWentDown(Key::KEY_NUMPAD_SUBTRACT))
            bunnies.resize(bunnies.size() - std::min<std::size_t>(kStep, bunnies.size()));
        aocVec2D at;
        if (aocMouse::KeyWentDown(aocMouse::MOUSE_LEFT) && aocMouse::GetCursorPosition(at))
            Add(kStep, at);

        // Fixed steps under --frames; otherwise the time the last frame took.
        const float dt = settings.frames > 0 ? 1.0f / 60.0f : std::min(GetFrameTime(), 0.05f);
        for (Bunny& b : bunnies)
        {
            aocSpriteGame& s = *b.sprite;
            b.vy += kGravity * dt;
            s.pos.x += b.vx * dt;
            s.pos.y += b.vy * dt;
            s.angle += b.spin * dt;
            if (s.pos.x < kSize / 2 || s.pos.x > kWidth - kSize / 2)
            {
                b.vx = -b.vx;
                s.pos.x = std::clamp(s.pos.x, kSize / 2, kWidth - kSize / 2);
            }
            if (s.pos.y < kSize / 2)
            {
                // A bounce loses some height, and sometimes gets a kick.
                b.vy = -b.vy * 0.85f + random.Next(0, 400);
                s.pos.y = kSize / 2;
                b.spin = -b.spin;
            }
            else if (s.pos.y > kHeight - kSize / 2)
            {
                b.vy = 0;
                s.pos.y = kHeight - kSize / 2;
            }
            s.Update();
        }

        const double sinceReport = std::chrono::duration<double>(now - lastReport).count();
        if (sinceReport >= 1.0 && windowFrames > 0)
        {
            Report("", windowFrames, windowMs);
            windowFrames = 0;
            windowMs = 0;
            lastReport = now;
        }
        const double elapsed = std::chrono::duration<double>(now - started).count();
        if ((settings.frames > 1 && frames == settings.frames - 1) ||
            (settings.seconds > 0 && elapsed >= settings.seconds && !quitting))
        {
            Quit(); // frame N - 1: its close is taken by frame N's pump, which still runs
            quitting = true;
        }
    }

    void Render() override
    {
        for (Bunny& b : bunnies)
            b.sprite->Draw();
        drawn = long(bunnies.size());
    }

    void UnloadContent() override
    {
        if (frames > 1)
            Report("whole run: ", frames - 1, totalMs);
        else
            std::printf("bunnymark: %ld frame, %ld sprites drawn\n", frames, drawn);
        bunnies.clear();
        sheet.reset();
        mouse.reset();
    }

    long Frames() const { return frames; }

private:
    void Add(long count, const aocVec2D& at)
    {
        const aocColor tints[] = {{1, 1, 1, 1},
                                  {1.0f, 0.8f, 0.8f, 1},
                                  {0.8f, 1.0f, 0.85f, 1},
                                  {0.8f, 0.9f, 1.0f, 1},
                                  {1.0f, 0.95f, 0.7f, 1}};
        for (long i = 0; i < count; ++i)
        {
            const aocVec2D start = at.x >= 0 ? at
                                             : aocVec2D(random.Next(kSize, kWidth - kSize),
                                                        random.Next(kHeight / 2, kHeight - kSize));
            const aocRect box(start.x, start.y, kSize, kSize);
            Bunny b{std::make_unique<aocSpriteGame>(sheet.get(), aocRect(192, 64, 64, 64), box, at,
                                                    tints[bunnies.size() % 5]),
                    random.Next(-300, 300), random.Next(-150, 350), random.Next(-4, 4)};
            bunnies.push_back(std::move(b));
        }
    }

    void Report(const char* what, long reportFrames, double ms) const
    {
        const double perFrame = ms / double(reportFrames);
        std::printf("bunnymark: %s%.1f frames per second, %.2f ms per frame, %ld sprites drawn\n",
                    what, 1000.0 / perFrame, perFrame, drawn);
        std::fflush(stdout);
    }

    Settings settings;
    std::unique_ptr<aocTexture> sheet;
    std::unique_ptr<aocMouse> mouse;
    std::vector<Bunny> bunnies;
    Random random;
    long frames = 0, windowFrames = 0, drawn = 0;
    double windowMs = 0, totalMs = 0;
    bool quitting = false;
    Clock::time_point started, lastReport, lastFrame;
};

bool HasDisplay()
{
    const char* headless = std::getenv("VEKO_PLATFORM_HEADLESS");
    if (headless && std::strcmp(headless, "1") == 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

// The whole text must be a number above 0.
template <typename T>
bool Read(const char* text, T& out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !(value > 0) || !std::isfinite(value))
        return false;
    out = T(value);
    return T(value) == value || !std::is_integral_v<T>;
}

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i)
    {
        const char* name = argv[i];
        if (std::strcmp(name, "--frames") == 0 || std::strcmp(name, "--seconds") == 0)
        {
            const char* value = i + 1 < argc ? argv[++i] : "";
            ok = name[2] == 'f' ? Read(value, settings.frames) : Read(value, settings.seconds);
            if (!ok)
                std::fprintf(stderr, "%s: %s needs a number above 0, not '%s'\n", argv[0], name,
                             value);
        }
        else if (!(ok = name[0] != '-' && Read(name, settings.bunnies)))
            std::fprintf(stderr, "%s: '%s' is neither a bunny count nor an option\n", argv[0],
                         name);
    }
    if (!ok)
    {
        std::fprintf(stderr, "usage: %s [N] [--frames F] [--seconds S]\n", argv[0]);
        return 2;
    }
    if (!HasDisplay() && settings.frames == 0 && settings.seconds == 0)
        settings.frames = 300;

    Bunnymark game(settings);
    try
    {
        game.Run();
    }
    catch (std::exception* e)
    {
        std::fprintf(stderr, "bunnymark: %s\n", e->what());
        delete e;
        return 1;
    }
    return 0;
}
