/*
 * Builds the backdrop's sprites once, then moves them each frame to suit the camera. Shapes, sizes
 * and colours come from Noise with fixed seeds, so they repeat on every run. Update works out
 * positions in a layer's own coordinates and adds View::LayerShift for that layer's depth, while
 * the sky bands are pinned to window pixels instead. Draw goes from the sky to the ground and
 * counts the sprites. Update has to come before Draw, because a Ridge shows no strips until it has
 * been given a view.
 */
#include "Scenery.h"

#include <algorithm>
#include <cmath>

namespace showcase
{

using namespace Veko;

namespace
{

// Each depth is the share of the camera's pan that a layer appears to follow. At 0.2, a pan of 100
// shifts the layer by 80 in the world, so it slides only 20 across the view.
constexpr float kFarDepth = 0.2f, kNearDepth = 0.35f, kCloudDepth = 0.45f, kHillDepth = 0.65f;
constexpr float kStarDepth = 0.04f, kMoonDepth = 0.08f;
constexpr int kSkyBands = 40;
constexpr float kTreeSpacing = 95.0f;
// Clouds wrap round after this distance. It must stay wider than the widest view plus the 150
// pixel margins: at zoom 0.6 that is about 1333 + 300, so a cloud jumps only while out of sight.
constexpr float kCloudPeriod = 2600.0f;

// The sky from the bottom of the window (0) to its top (1).
aocColor SkyColor(float t)
{
    struct Stop
    {
        float at, r, g, b;
    };
    static const Stop stops[] = {{0.00f, 1.00f, 0.66f, 0.40f},
                                 {0.22f, 0.98f, 0.47f, 0.42f},
                                 {0.45f, 0.62f, 0.30f, 0.58f},
                                 {0.75f, 0.20f, 0.15f, 0.42f},
                                 {1.00f, 0.05f, 0.05f, 0.20f}};
    // Blends the two stops on either side of t, so the stops must rise in order. For t = 0.6 they
    // are 0.45 and 0.75, f is 0.5 and red comes to 0.41. Starting at 1 keeps stops[i - 1] in
    // range.
    for (std::size_t i = 1; i < std::size(stops); ++i)
        if (t <= stops[i].at)
        {
            const Stop &a = stops[i - 1], &b = stops[i];
            const float f = (t - a.at) / (b.at - a.at);
            return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, 1.0f};
        }
    return {stops[4].r, stops[4].g, stops[4].b, 1.0f};
}

// Jagged peaks: straight slopes between summits every `spacing` pixels; every other summit
// is a dip.
std::function<float(float)> Peaks(float base, float rise, float spacing, std::uint32_t seed)
{
    // The values are captured by copy because the function outlives this call: a Ridge keeps it.
    return [=](float x)
    {
        const float at = x / spacing;
        const float k = std::floor(at);
        const auto summit = [&](float i)
        {
            // The offset keeps the seed's sum positive for summits left of zero. Even summits
            // reach up to base + rise, odd ones up to 35% of the rise: with 290 and 190, at most
            // 480 and 356.5.
            const auto n = std::int32_t(i);
            const float high = n % 2 == 0 ? 1.0f : 0.35f;
            return base + rise * high * Noise(seed + std::uint32_t(n + 100000));
        };
        return summit(k) + (summit(k + 1) - summit(k)) * (at - k);
    };
}

float HillHeight(float x)
{
    // Stays between 145 and 265. The two wavelengths differ, so the slopes do not look like one
    // repeated wave.
    return 205.0f + 38.0f * std::sin(x / 140.0f) + 22.0f * std::sin(x / 61.0f + 1.3f);
}

float GroundHeight(float x)
{
    return 118.0f + 16.0f * std::sin(x / 95.0f + 0.4f) + 7.0f * std::sin(x / 37.0f);
}

std::unique_ptr<aocSpriteGame> Sprite(aocTexture* sheet, int cell, float x, float y, float size,
                                      const aocColor& tint = aocColor(1, 1, 1, 1))
{
    return std::make_unique<aocSpriteGame>(sheet, CellRect(cell), aocRect(x, y, size, size),
                                           aocVec2D(x, y), tint);
}

} // namespace

// Allocates quads for the widest view once, so Update never has to. The two extra strips cover the
// partly shown ones at the ends: 1700 / 85 gives 20, so 22 strips, and with two bands 44 quads.
// The order, all bands of a strip before the next strip, is the one Update and Draw count on, and
// a quad's colour is fixed here by its band.
Ridge::Ridge(float depth_, float stripWidth_, float widest, std::function<float(float)> height_,
             std::vector<Band> bands_)
    : depth(depth_), stripWidth(stripWidth_), strips(int(std::ceil(widest / stripWidth_)) + 2),
      height(std::move(height_)), bands(std::move(bands_))
{
    const aocVec2D zero;
    for (int s = 0; s < strips; ++s)
        for (const Band& band : bands)
            quads.push_back(
                std::make_unique<aocSpriteQuad>(zero, zero, zero, zero, zero, band.color));
}

void Ridge::Update(const View& view)
{
    float left = 0, right = 0;
    view.LayerSpan(depth, left, right);
    const aocVec2D shift = view.LayerShift(depth);
    // Strips start at whole multiples of stripWidth, not at the window's edge, so heights are
    // sampled at the same places while the camera pans and the outline does not ripple. The ranges
    // use their summit spacing as strip width, which puts every summit on a strip edge.
    const float first = std::floor(left / stripWidth);
    std::size_t q = 0;
    // Only the strips the window shows are placed and drawn.
    shown = std::min(strips, int(std::ceil((right - first * stripWidth) / stripWidth)) + 1);
    // For left 130, right 930 and strips of 40, first is 3 and shown is 22, covering 120 to 1000.
    for (int s = 0; s < shown; ++s)
    {
        const float x0 = (first + float(s)) * stripWidth, x1 = x0 + stripWidth;
        const float h0 = height(x0), h1 = height(x1);
        for (const Band& band : bands)
        {
            float top0 = h0 - band.top, top1 = h1 - band.top;
            float bottom0 = h0 - band.bottom, bottom1 = h1 - band.bottom;
            if (band.capAbove > 0)
            {
                // The cap replaces band.bottom. With capAbove 400, a height of 480 gives a bottom
                // of 440, a cap 40 thick; at 400 or lower the bottom meets the height and the edge
                // has no thickness.
                bottom0 = h0 - 0.5f * std::max(0.0f, h0 - band.capAbove);
                bottom1 = h1 - 0.5f * std::max(0.0f, h1 - band.capAbove);
            }
            aocSpriteQuad& quad = *quads[q++];
            // The corners run bottom left, bottom right, top right, top left. Neighbouring strips
            // compute the same height at their common edge, so the slopes join.
            quad.corner0.set(x0 + shift.x, bottom0 + shift.y);
            quad.corner1.set(x1 + shift.x, bottom1 + shift.y);
            quad.corner2.set(x1 + shift.x, top1 + shift.y);
            quad.corner3.set(x0 + shift.x, top0 + shift.y);
            quad.pos = quad.corner0;
            quad.Update();
        }
    }
}

int Ridge::Draw()
{
    // Quads past this count still hold corners from an earlier, wider view and must not be drawn.
    const std::size_t count = std::size_t(shown) * bands.size();
    for (std::size_t q = 0; q < count; ++q)
        quads[q]->Draw();
    return int(count);
}

// Bands are drawn in the order listed, so the far range's snow has to follow its body to lie on
// top. The depth of 900 carries the lowest band of each ridge past the bottom of the window even
// when zoomed out.
Scenery::Scenery(aocTexture* sheet)
    : farRange(kFarDepth, 85.0f, 1700.0f, Peaks(290.0f, 190.0f, 85.0f, 11),
               {{0, 900, aocColor(0.36f, 0.27f, 0.52f, 1)},
                {0, 0, aocColor(0.88f, 0.82f, 0.94f, 1), 400.0f}}),
      nearRange(kNearDepth, 60.0f, 1700.0f, Peaks(220.0f, 120.0f, 60.0f, 57),
                {{0, 900, aocColor(0.24f, 0.19f, 0.40f, 1)}}),
      hills(kHillDepth, 40.0f, 1700.0f, HillHeight,
            {{0, 6, aocColor(0.22f, 0.50f, 0.40f, 1)}, {6, 900, aocColor(0.13f, 0.36f, 0.33f, 1)}}),
      ground(1.0f, 40.0f, 1700.0f, GroundHeight,
             {{0, 5, aocColor(0.62f, 0.86f, 0.36f, 1)},
              {5, 26, aocColor(0.33f, 0.66f, 0.29f, 1)},
              {26, 900, aocColor(0.40f, 0.27f, 0.19f, 1)}})
{
    const aocVec2D zero;
    // Each band takes the colour at its middle: band 0 uses 0.5 / 40 = 0.0125.
    for (int i = 0; i < kSkyBands; ++i)
        sky.push_back(std::make_unique<aocSpriteQuad>(
            zero, zero, zero, zero, zero, SkyColor((float(i) + 0.5f) / float(kSkyBands))));

    for (std::uint32_t i = 0; i < 44; ++i)
    {
        const aocVec2D home(-300.0f + 1400.0f * Noise(i * 3 + 1),
                            360.0f + 240.0f * Noise(i * 3 + 2));
        // The product of two noises favours small stars, within 7 to 19 pixels.
        const float size = 7.0f + 12.0f * Noise(i * 3 + 3) * Noise(i * 7 + 5);
        const float hue = Noise(i * 5 + 9);
        const aocColor tint = hue < 0.33f   ? aocColor(1.0f, 1.0f, 1.0f, 1)
                              : hue < 0.66f ? aocColor(0.75f, 0.85f, 1.0f, 1)
                                            : aocColor(1.0f, 0.9f, 0.7f, 1);
        stars.push_back({Sprite(sheet, kStar, home.x, home.y, size, tint), home,
                         6.28f * Noise(i + 77), 1.5f + 3.0f * Noise(i + 91), tint});
    }
    moonGlow = Sprite(sheet, kGlow, 640.0f, 470.0f, 300.0f, aocColor(1.0f, 0.85f, 0.7f, 0.55f));
    moon = Sprite(sheet, kMoon, 640.0f, 470.0f, 92.0f);

    for (std::uint32_t i = 0; i < 8; ++i)
    {
        // Clouds start 325 pixels apart, an eighth of the period, and then spread unevenly because
        // their speeds differ.
        const aocVec2D home(kCloudPeriod * float(i) / 8.0f, 330.0f + 190.0f * Noise(i + 300));
        const float size = 90.0f + 90.0f * Noise(i + 310);
        Drifter cloud{Sprite(sheet, kCloud, home.x, home.y, size,
                             aocColor(1.0f, 0.93f, 0.95f, 0.55f + 0.35f * Noise(i + 320))),
                      home, 12.0f + 22.0f * Noise(i + 330)};
        cloud.sprite->sy = 0.8f;
        clouds.push_back(std::move(cloud));
    }
    // Only a pool: position and scale are set on each Update, from the place on the hills a tree
    // stands for.
    for (int i = 0; i < 22; ++i)
        trees.push_back(Sprite(sheet, kTree, 0, 0, 64.0f));
}

void Scenery::Update(const View& view, float time)
{
    // The sky stays on the window whatever the camera does.
    for (int i = 0; i < kSkyBands; ++i)
    {
        const float y0 = view.height * float(i) / kSkyBands;
        const float y1 = view.height * float(i + 1) / kSkyBands + 1.0f; // no gap between bands
        aocSpriteQuad& band = *sky[std::size_t(i)];
        // ToWorld undoes the pan and zoom, so the camera brings the band back to the same window
        // pixels.
        band.corner0 = view.ToWorld(0, y0);
        band.corner1 = view.ToWorld(view.width, y0);
        band.corner2 = view.ToWorld(view.width, y1);
        band.corner3 = view.ToWorld(0, y1);
        band.pos = band.corner0;
        band.Update();
    }

    const aocVec2D starShift = view.LayerShift(kStarDepth);
    for (Twinkle& star : stars)
    {
        aocSpriteGame& s = *star.sprite;
        s.pos.set(star.home.x + starShift.x, star.home.y + starShift.y);
        // glint runs from 0 to 1 and drives size (0.7 to 1.2) and opacity (0.45 to 1) together, so
        // a star is largest when brightest.
        const float glint = 0.5f + 0.5f * std::sin(time * star.speed + star.phase);
        s.sx = s.sy = 0.7f + 0.5f * glint;
        s.angle = 0.3f * time + star.phase;
        s.SwapColor(
            aocColor(star.tint.red, star.tint.green, star.tint.blue, 0.45f + 0.55f * glint));
        s.Update();
    }

    const aocVec2D moonShift = view.LayerShift(kMoonDepth);
    moonGlow->pos.set(640.0f + moonShift.x, 470.0f + moonShift.y);
    moonGlow->sx = moonGlow->sy = 1.0f + 0.04f * std::sin(1.3f * time);
    moonGlow->Update();
    moon->pos = moonGlow->pos;
    moon->Update();

    farRange.Update(view);
    nearRange.Update(view);

    // Clouds drift with the wind and come round again.
    float left = 0, right = 0;
    view.LayerSpan(kCloudDepth, left, right);
    const aocVec2D cloudShift = view.LayerShift(kCloudDepth);
    for (Drifter& cloud : clouds)
    {
        float x = cloud.home.x + cloud.speed * time;
        // Wraps x into one period starting 150 pixels left of the view. fmod keeps the sign of its
        // input, hence the correction below: with left 400 the start is 250, and x = 100 stays at
        // 100 until the added period makes it 2700.
        x = left - 150.0f + std::fmod(x - (left - 150.0f), kCloudPeriod);
        if (x < left - 150.0f)
            x += kCloudPeriod;
        cloud.sprite->pos.set(x + cloudShift.x, cloud.home.y + cloudShift.y);
        cloud.sprite->Update();
    }

    hills.Update(view);
    // The trees stand on the hills every kTreeSpacing pixels of the layer, some missing.
    view.LayerSpan(kHillDepth, left, right);
    const aocVec2D hillShift = view.LayerShift(kHillDepth);
    // One place further left, since a tree rooted just outside the view can still reach into it.
    const float first = std::floor(left / kTreeSpacing) - 1;
    for (std::size_t i = 0; i < trees.size(); ++i)
    {
        // k names a place on the hills, not a sprite. All of a tree's looks come from k, so when
        // the camera pans and another sprite takes over that place, the tree there stays the same.
        const float k = first + float(i);
        const auto seed = std::uint32_t(std::int32_t(k) + 50000);
        aocSpriteGame& tree = *trees[i];
        const float x = k * kTreeSpacing + 60.0f * Noise(seed);
        // A scale of 0 marks a gap, which Draw skips; other trees get 0.7 to 1.3.
        const float scale = Noise(seed + 7) < 0.3f ? 0.0f : 0.7f + 0.6f * Noise(seed + 13);
        tree.sx = tree.sy = scale;
        // The lift grows with the tree: 22 pixels above the slope at scale 1, 30.4 at 1.3.
        tree.pos.set(x + hillShift.x, HillHeight(x) + 28.0f * scale - 6.0f + hillShift.y);
        tree.angle = 0.03f * std::sin(0.9f * time + k);
        tree.Update();
    }
    // At depth 1 the shift is zero, so layer x equals world x and GroundAt can take world
    // positions directly.
    ground.Update(view);
}

int Scenery::Draw()
{
    // The 2 stands for the moon and its glow. Ridges and trees are added as they are drawn,
    // because their numbers change with the view.
    int drawn = int(sky.size() + stars.size() + clouds.size()) + 2;
    for (auto& band : sky)
        band->Draw();
    for (Twinkle& star : stars)
        star.sprite->Draw();
    moonGlow->Draw();
    moon->Draw();
    drawn += farRange.Draw() + nearRange.Draw();
    for (Drifter& cloud : clouds)
        cloud.sprite->Draw();
    drawn += hills.Draw();
    for (auto& tree : trees)
        if (tree->sx > 0) // a gap in the wood
            tree->Draw(), ++drawn;
    return drawn + ground.Draw();
}

} // namespace showcase
