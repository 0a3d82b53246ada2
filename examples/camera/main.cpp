// camera: moving the standard 2D camera with aocCamera, and finding the world point under the
// cursor when the camera is panned, zoomed and turned.
//
//   arrows   pan           Q / E   turn           Z / X   zoom in / out
//   Space    back home     click   a star at the world point under the cursor
//   Escape   quit
//
// The four stars at the start are placed through ScreenToWorld at 70 pixels from the window's
// corners, so they sit there whatever the camera's start. A pan or a turn moves them with the
// world.
//
//   spryte_camera [--frames N]      N frames and then quit (without a display: 120)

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

namespace
{

constexpr float kWidth = 800, kHeight = 600;

class CameraExample : public aocGame
{
public:
    explicit CameraExample(long frameLimit) : limit(frameLimit) {}

    void Initialize() override
    {
        SetWindowName("Spryte camera - arrows pan, Q/E turn, Z/X zoom, click drops a star");
        SetWidthHeight(int(kWidth), int(kHeight));
        SetClearColor(0.08f, 0.08f, 0.12f, 1.0f);
    }

    void LoadContent() override
    {
        sheet = std::make_unique<aocTexture>("examples/sheet.png");
        // A floor of tiles, 100 pixels each, around the window.
        for (int row = -2; row < 8; ++row)
            for (int col = -3; col < 11; ++col)
            {
                const float tx = col * 100.0f, ty = row * 100.0f;
                const bool dark = (row + col) % 2 != 0;
                const aocColor c =
                    dark ? aocColor(0.20f, 0.24f, 0.36f, 1) : aocColor(0.28f, 0.34f, 0.50f, 1);
                tiles.push_back(std::make_unique<aocSpriteQuad>(
                    aocVec2D(tx, ty), aocVec2D(tx + 100, ty), aocVec2D(tx + 100, ty + 100),
                    aocVec2D(tx, ty + 100), aocVec2D(tx, ty), c));
            }
        // What the camera looks at when it is home: the window's own view.
        home = std::make_unique<aocSpriteWireBox>(aocRect(400, 300, 800, 600), aocVec2D(400, 300),
                                                  aocColor(1, 0.8f, 0.3f, 1));
        north = std::make_unique<aocSpriteWireTri>(aocVec2D(400, 360), aocVec2D(370, 260),
                                                   aocVec2D(430, 260), aocVec2D(400, 300),
                                                   aocColor(1, 1, 1, 1));
        moon = std::make_unique<aocSpriteGame>(sheet.get(), aocRect(128, 128, 64, 64),
                                               aocRect(650, 470, 120, 120), aocVec2D(650, 470));
        camera = std::make_unique<aocCamera>(this);
        mouse = std::make_unique<aocMouse>(this);

        // A turned, zoomed start, so the first frame already shows the camera at work.
        angle = 0.25f, zoom = 1.2f, x = 40, y = -20;
        for (const auto& corner :
             {aocVec2D(70, 70), aocVec2D(730, 70), aocVec2D(730, 530), aocVec2D(70, 530)})
            AddStar(ScreenToWorld(corner));
        if (limit == 1)
            Quit(); // taken by the first frame's pump: that frame is the only one
    }

    // The world point under a window pixel: undo the zoom, then the turn, then the pan. The
    // camera's up is (-sin a, cos a), its right (cos a, sin a).
    aocVec2D ScreenToWorld(const aocVec2D& s) const
    {
        const float dx = (s.x - kWidth / 2) / zoom, dy = (s.y - kHeight / 2) / zoom;
        const float c = std::cos(angle), n = std::sin(angle);
        return {x + kWidth / 2 + dx * c - dy * n, y + kHeight / 2 + dx * n + dy * c};
    }

    void Update() override
    {
        const float dt = limit > 0 ? 1.0f / 60.0f : GetFrameTime();
        // Panning follows the turned axes, so "up" is always up on the window.
        const float c = std::cos(angle), n = std::sin(angle), step = 300.0f * dt / zoom;
        const float right = float(Key::KeyPressed(Key::KEY_ARROW_RIGHT)) -
                            float(Key::KeyPressed(Key::KEY_ARROW_LEFT));
        const float up =
            float(Key::KeyPressed(Key::KEY_ARROW_UP)) - float(Key::KeyPressed(Key::KEY_ARROW_DOWN));
        x += (right * c - up * n) * step;
        y += (right * n + up * c) * step;
        if (Key::KeyPressed(Key::KEY_Q))
            angle += 1.2f * dt;
        if (Key::KeyPressed(Key::KEY_E))
            angle -= 1.2f * dt;
        if (Key::KeyPressed(Key::KEY_Z))
            zoom = std::min(zoom * std::exp(1.5f * dt), 4.0f);
        if (Key::KeyPressed(Key::KEY_X))
            zoom = std::max(zoom * std::exp(-1.5f * dt), 0.25f);
        if (Key::KeyWentDown(Key::KEY_SPACE))
            angle = 0, zoom = 1, x = 0, y = 0;

        // The camera looks down -z at (x, y); the orthographic box sets the zoom.
        const float hw = kWidth / 2 / zoom, hh = kHeight / 2 / zoom;
        camera->setOrthographic(-hw, hw, -hh, hh, 0.0f, 1000.0f);
        camera->setOrientAndPosition(Vec3(-n, c, 0.0f), Vec3(x, y, -1.0f), Vec3(x, y, 0.0f));
        camera->Update();

        aocVec2D at;
        if (aocMouse::KeyWentDown(aocMouse::MOUSE_LEFT) && aocMouse::GetCursorPosition(at))
            AddStar(ScreenToWorld(at));

        for (auto& tile : tiles)
            tile->Update();
        home->Update();
        north->Update();
        moon->Update();
        const float t = float(frames) / 60.0f;
        for (std::size_t i = 0; i < stars.size(); ++i)
        {
            stars[i]->angle = t + float(i);
            stars[i]->Update();
        }
        if (++frames == limit - 1)
            Quit(); // taken by the next frame's pump: frame N is the last
    }

    void Render() override
    {
        for (auto& tile : tiles)
            tile->Draw();
        home->Draw();
        north->Draw();
        moon->Draw();
        for (auto& star : stars)
            star->Draw();
    }

    void UnloadContent() override
    {
        tiles.clear(), stars.clear();
        home.reset(), north.reset(), moon.reset(), sheet.reset(), camera.reset(), mouse.reset();
    }

private:
    void AddStar(const aocVec2D& at)
    {
        stars.push_back(std::make_unique<aocSpriteGame>(sheet.get(), aocRect(0, 64, 64, 64),
                                                        aocRect(at.x, at.y, 48, 48), at));
    }

    long limit, frames = 0;
    float x = 0, y = 0, angle = 0, zoom = 1;
    std::unique_ptr<aocTexture> sheet;
    std::vector<std::unique_ptr<aocSpriteQuad>> tiles;
    std::vector<std::unique_ptr<aocSpriteGame>> stars;
    std::unique_ptr<aocSpriteWireBox> home;
    std::unique_ptr<aocSpriteWireTri> north;
    std::unique_ptr<aocSpriteGame> moon;
    std::unique_ptr<aocCamera> camera;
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
    CameraExample(frames).Run();
    return 0;
}
