// textures: images on sprites. One sprite sheet (examples/sheet.png, 256 x 256, sixteen cells
// of 64 x 64) loaded twice, with point and with bilinear filtering, and cut into sprites:
//
//   top left     the bunny cell four times enlarged: point filtering (hard texels) beside
//                bilinear (smooth)
//   top right    the moon, turning, swapping between the two textures every second
//                (SwapTexture): watch its edge
//   middle       the four frames of the gem (regions of the sheet) and one gem animated by
//                picking its region from the time (SwapTextureRect)
//   below        one gem tinted five ways (the colour multiplies the texture)
//   bottom       stars fading from opaque to clear over stripes (alpha blending)
//
//   spryte_textures [--frames N]      N frames and then quit (without a display: 120)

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

// The region of a cell of the sheet: top-left corner and size in texels, y downwards.
aocRect Cell(int index)
{
    return {float(index % 4 * 64), float(index / 4 * 64), 64.0f, 64.0f};
}

class TexturesExample : public aocGame
{
public:
    explicit TexturesExample(long frameLimit) : limit(frameLimit) {}

    void Initialize() override
    {
        SetWindowName("Spryte textures - regions, filters, tint, alpha");
        SetWidthHeight(800, 600);
        SetClearColor(0.16f, 0.14f, 0.22f, 1.0f);
    }

    void LoadContent() override
    {
        // PNG images load directly; a missing file shows the hot-pink default and warns.
        point = std::make_unique<aocTexture>("examples/sheet.png", aocTexture::MIN_MAG_MIP_POINT);
        smooth = std::make_unique<aocTexture>("examples/sheet.png", aocTexture::MIN_MAG_MIP_LINEAR);

        const auto add = [&](aocTexture* t, int cell, float x, float y, float size,
                             const aocColor& tint = aocColor(1, 1, 1, 1))
        {
            sprites.push_back(std::make_unique<aocSpriteGame>(
                t, Cell(cell), aocRect(x, y, size, size), aocVec2D(x, y), tint));
            return sprites.back().get();
        };
        add(point.get(), 7, 130, 450, 240);
        add(smooth.get(), 7, 380, 450, 240);
        moon = add(smooth.get(), 10, 640, 450, 200);
        for (int f = 0; f < 4; ++f)
            add(smooth.get(), f, 90.0f + 110.0f * float(f), 250, 96);
        gem = add(smooth.get(), 0, 560, 250, 128);
        const aocColor tints[] = {{1, 1, 1, 1},
                                  {1, 0.45f, 0.8f, 1},
                                  {1, 0.85f, 0.3f, 1},
                                  {0.45f, 1, 0.5f, 1},
                                  {0.75f, 0.55f, 1, 1}};
        for (int i = 0; i < 5; ++i)
            add(smooth.get(), 0, 460.0f + 70.0f * float(i), 150, 64, tints[i]);
        // Stripes under the fading stars: blending shows the stripes through them.
        for (int i = 0; i < 8; ++i)
        {
            const float x0 = 30.0f + 50.0f * float(i);
            stripes.push_back(std::make_unique<aocSpriteQuad>(
                aocVec2D(x0, 40), aocVec2D(x0 + 25, 40), aocVec2D(x0 + 25, 190), aocVec2D(x0, 190),
                aocVec2D(x0, 40), aocColor(0.9f, 0.9f, 0.95f, 1)));
        }
        for (int i = 0; i < 5; ++i)
        {
            const float alpha = 1.0f - 0.2f * float(i);
            add(smooth.get(), 4, 60.0f + 80.0f * float(i), 115, 72, aocColor(1, 1, 1, alpha));
        }
        if (limit == 1)
            Quit(); // taken by the first frame's pump: that frame is the only one
    }

    void Update() override
    {
        time += limit > 0 ? 1.0f / 60.0f : GetFrameTime();
        moon->angle = 0.4f * time;
        // Both textures are the same size, so the region stays right across the swap.
        moon->SwapTexture(int(time) % 2 == 0 ? point.get() : smooth.get());
        gem->SwapTextureRect(Cell(int(time * 8.0f) % 4));
        for (auto& s : sprites)
            s->Update();
        for (auto& s : stripes)
            s->Update();
        if (++frames == limit - 1)
            Quit(); // taken by the next frame's pump: frame N is the last
    }

    void Render() override
    {
        for (auto& s : stripes)
            s->Draw();
        for (auto& s : sprites)
            s->Draw();
    }

    void UnloadContent() override
    {
        // The sprites go before their textures.
        sprites.clear(), stripes.clear();
        point.reset(), smooth.reset();
    }

private:
    long limit, frames = 0;
    float time = 0;
    std::unique_ptr<aocTexture> point, smooth;
    std::vector<std::unique_ptr<aocSpriteGame>> sprites;
    std::vector<std::unique_ptr<aocSpriteQuad>> stripes;
    aocSpriteGame* moon = nullptr;
    aocSpriteGame* gem = nullptr;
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
    TexturesExample(frames).Run();
    return 0;
}
