// shapes: the untextured sprites. Quads take four free corners (any four-sided shape, drawn as
// two triangles) and turn about their pos; wire boxes, circles and triangles are outlines one
// pixel wide that move, scale and turn by their fields.
//
//   left     a colour wheel of twelve quads turning about its centre, over a sky of quads
//   middle   nested wire boxes, each scaled and turned its own way
//   right    circles breathing by their scale, one orbiting
//   bottom   a ring of wire triangles squashed by sx and sy
//
//   spryte_shapes [--frames N]      N frames and then quit (without a display: 120)

#include <spryte/Spryte.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Veko;

namespace
{

constexpr float kPi = 3.14159265f;

// A colour of the wheel: hue 0..1 at full saturation.
aocColor Hue(float h)
{
    const float r = std::fabs(h * 6 - 3) - 1, g = 2 - std::fabs(h * 6 - 2),
                b = 2 - std::fabs(h * 6 - 4);
    const auto clamp = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    return {clamp(r), clamp(g), clamp(b), 1};
}

class ShapesExample : public aocGame
{
public:
    explicit ShapesExample(long frameLimit) : limit(frameLimit) {}

    void Initialize() override
    {
        SetWindowName("Spryte shapes - quads and wire shapes");
        SetWidthHeight(800, 600);
    }

    void LoadContent() override
    {
        // A sky of twelve bands, each a quad of its own colour.
        for (int i = 0; i < 12; ++i)
        {
            const float y0 = 50.0f * float(i), t = float(i) / 11.0f;
            quads.push_back(std::make_unique<aocSpriteQuad>(
                aocVec2D(0, y0), aocVec2D(800, y0), aocVec2D(800, y0 + 51), aocVec2D(0, y0 + 51),
                aocVec2D(0, y0), aocColor(0.95f - 0.8f * t, 0.55f - 0.4f * t, 0.45f, 1)));
        }
        // The wheel: each segment's corners are two points on the inner and two on the outer
        // circle; all turn about the wheel's centre, their common pos.
        const aocVec2D centre(190, 360);
        for (int i = 0; i < 12; ++i)
        {
            const float a0 = 2 * kPi * float(i) / 12, a1 = 2 * kPi * float(i + 1) / 12 - 0.04f;
            const auto at = [&](float a, float r)
            { return aocVec2D(centre.x + r * std::cos(a), centre.y + r * std::sin(a)); };
            wheel.push_back(std::make_unique<aocSpriteQuad>(
                at(a0, 40), at(a0, 140), at(a1, 140), at(a1, 40), centre, Hue(float(i) / 12)));
        }
        for (int i = 0; i < 6; ++i)
        {
            const float size = 60.0f + 40.0f * float(i);
            boxes.push_back(std::make_unique<aocSpriteWireBox>(
                aocRect(420, 360, size, size), aocVec2D(420, 360), Hue(float(i) / 6)));
        }
        for (int i = 0; i < 5; ++i)
            circles.push_back(std::make_unique<aocSpriteWireCircle>(
                aocVec2D(650, 380), 20.0f + 22.0f * float(i), Hue(0.5f + float(i) / 10)));
        orbit =
            std::make_unique<aocSpriteWireCircle>(aocVec2D(650, 380), 12.0f, aocColor(1, 1, 1, 1));
        for (int i = 0; i < 9; ++i)
        {
            const float x = 80.0f + 80.0f * float(i);
            tris.push_back(std::make_unique<aocSpriteWireTri>(
                aocVec2D(x, 125), aocVec2D(x - 26, 80), aocVec2D(x + 26, 80), aocVec2D(x, 95),
                Hue(float(i) / 9)));
        }
        if (limit == 1)
            Quit(); // taken by the first frame's pump: that frame is the only one
    }

    void Update() override
    {
        time += limit > 0 ? 1.0f / 60.0f : GetFrameTime();
        for (auto& q : quads)
            q->Update();
        for (auto& q : wheel)
        {
            q->angle = 0.5f * time;
            q->Update();
        }
        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            const float k = float(i);
            boxes[i]->angle = (i % 2 ? -0.3f : 0.4f) * time * (1 + 0.2f * k);
            boxes[i]->sx = 1.0f + 0.15f * std::sin(time + k);
            boxes[i]->sy = 1.0f + 0.15f * std::cos(1.3f * time + k);
            boxes[i]->Update();
        }
        for (std::size_t i = 0; i < circles.size(); ++i)
        {
            circles[i]->scale = 1.0f + 0.12f * std::sin(2.0f * time - 0.6f * float(i));
            circles[i]->Update();
        }
        orbit->pos.set(650 + 120 * std::cos(1.4f * time), 380 + 120 * std::sin(1.4f * time));
        orbit->Update();
        for (std::size_t i = 0; i < tris.size(); ++i)
        {
            const float k = float(i);
            tris[i]->angle = 0.8f * time + k;
            tris[i]->sx = 1.0f + 0.4f * std::sin(2.0f * time + k);
            tris[i]->sy = 1.0f - 0.3f * std::sin(2.0f * time + k);
            tris[i]->Update();
        }
        if (++frames == limit - 1)
            Quit(); // taken by the next frame's pump: frame N is the last
    }

    void Render() override
    {
        for (auto* list : {&quads, &wheel})
            for (auto& q : *list)
                q->Draw();
        for (auto& b : boxes)
            b->Draw();
        for (auto& c : circles)
            c->Draw();
        orbit->Draw();
        for (auto& t : tris)
            t->Draw();
    }

    void UnloadContent() override
    {
        quads.clear(), wheel.clear(), boxes.clear(), circles.clear(), tris.clear();
        orbit.reset();
    }

private:
    long limit, frames = 0;
    float time = 0;
    std::vector<std::unique_ptr<aocSpriteQuad>> quads, wheel;
    std::vector<std::unique_ptr<aocSpriteWireBox>> boxes;
    std::vector<std::unique_ptr<aocSpriteWireCircle>> circles;
    std::unique_ptr<aocSpriteWireCircle> orbit;
    std::vector<std::unique_ptr<aocSpriteWireTri>> tris;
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
    ShapesExample(frames).Run();
    return 0;
}
