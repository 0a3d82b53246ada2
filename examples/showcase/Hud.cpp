/*
 * Keeps panels, a progress bar, a minimap and a zoom dial fixed to the window although they are
 * drawn in world space, and adds a marker and highlights that sit in the world. The constructor
 * builds the shapes with placeholder positions; Update converts window pixels through the view
 * each frame and cancels the zoom. Update also decides whether the selection and each burst ring
 * show, and Draw follows those flags. Update therefore has to come first, with the view and actors
 * already moved for the frame.
 */
#include "Hud.h"

#include <algorithm>
#include <cmath>

namespace showcase
{

using namespace Veko;

namespace
{

constexpr float kPi = 3.14159265f;
const aocColor kLine(0.85f, 0.95f, 1.0f, 1), kAccent(0.35f, 0.95f, 1.0f, 1);
const aocColor kGold(1.0f, 0.82f, 0.3f, 1), kDim(0.12f, 0.12f, 0.25f, 1);

// The progress bar and the minimap, in window pixels.
constexpr float kBarLeft = 62, kBarBottom = 556, kBarTop = 578, kSegment = 17;
// kMapX and kMapY are the middle of the minimap, unlike the bar's values above, which are its
// edges.
constexpr float kMapX = 690, kMapY = 566, kMapW = 180, kMapH = 44;
constexpr float kMapWorldLeft = -700, kMapWorldWidth = 2400; // what the minimap spans
constexpr float kDialX = 748, kDialY = 52, kDialR = 30;

// The result is opaque whatever the alpha of a and b. t is not clamped, so callers keep it within
// 0 to 1.
aocColor Mix(const aocColor& a, const aocColor& b, float t)
{
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
            a.blue + (b.blue - a.blue) * t, 1};
}

// Places a quad by window corners.
void PinQuad(aocSpriteQuad& quad, const View& view, float x0, float y0, float x1, float y1)
{
    // The corners go round the outline in order. They are converted one by one, so the quad
    // follows both pan and zoom and needs no scale.
    quad.corner0 = view.ToWorld(x0, y0);
    quad.corner1 = view.ToWorld(x1, y0);
    quad.corner2 = view.ToWorld(x1, y1);
    quad.corner3 = view.ToWorld(x0, y1);
    quad.pos = quad.corner0;
    quad.Update();
}

// The pivot is the middle of the base, so turning the arrow swings its tip round that point.
std::unique_ptr<aocSpriteWireTri> Arrow(float length, float half, const aocColor& color)
{
    // Pointing along +x from the origin, which is its pivot.
    return std::make_unique<aocSpriteWireTri>(aocVec2D(length, 0), aocVec2D(0, half),
                                              aocVec2D(0, -half), aocVec2D(0, 0), color);
}

} // namespace

// gems must not exceed the actors' gem count, because Update asks the actors about each index
// below it.
Hud::Hud(aocTexture* sheet, int gems)
{
    const auto box = [&](float x, float y, float w, float h, const aocColor& c)
    {
        // The window position is stored beside the shape, because Update overwrites the shape's
        // pos with a world position.
        boxes.push_back({std::make_unique<aocSpriteWireBox>(aocRect(x, y, w, h), aocVec2D(x, y), c),
                         aocVec2D(x, y)});
    };
    box(400, 300, 784, 584, kLine);                   // round the window
    box(134, 567, 236, 34, kLine);                    // the progress panel
    box(kMapX, kMapY, kMapW, kMapH, kLine);           // the minimap
    box(kMapX, kMapY, kMapW + 6, kMapH + 6, kAccent); // its double edge
    const aocVec2D zero;
    for (int i = 0; i < 10; ++i)
        segments.push_back(std::make_unique<aocSpriteQuad>(zero, zero, zero, zero, zero, kDim));
    // One more dot than there are gems: the last one is the bunny's.
    for (int i = 0; i <= gems; ++i) // the gems and the bunny
        dots.push_back(std::make_unique<aocSpriteQuad>(zero, zero, zero, zero, zero, kLine));
    gemIcon = std::make_unique<aocSpriteGame>(sheet, CellRect(kGem), aocRect(0, 0, 30, 30),
                                              aocVec2D(0, 0));
    // A box of 1 by 1 lets Update use sx and sy directly as its width and height.
    viewBox = std::make_unique<aocSpriteWireBox>(aocRect(0, 0, 1, 1), zero, kGold);

    dial = std::make_unique<aocSpriteWireCircle>(zero, kDialR, kLine);
    hub = std::make_unique<aocSpriteWireCircle>(zero, 4.0f, kAccent);
    needle = Arrow(24.0f, 5.0f, kGold);
    for (int i = 0; i < 2; ++i)
        ticks.push_back(Arrow(7.0f, 4.0f, kAccent));

    markerGlow = std::make_unique<aocSpriteGame>(sheet, CellRect(kGlow), aocRect(0, 0, 70, 70),
                                                 zero, aocColor(0.6f, 0.95f, 1.0f, 0.7f));
    markerRing = std::make_unique<aocSpriteWireCircle>(zero, 15.0f, kLine);
    // The points lie 20 to 30 units from the pivot with the tip on the near side, so an arrow
    // placed at the marker points at it and circles it when turned.
    for (int i = 0; i < 3; ++i)
        markerArrows.push_back(std::make_unique<aocSpriteWireTri>(
            aocVec2D(-20, 0), aocVec2D(-30, 6), aocVec2D(-30, -6), zero, kAccent));
    selectBox = std::make_unique<aocSpriteWireBox>(aocRect(0, 0, 58, 58), zero, kGold);
    selectRing = std::make_unique<aocSpriteWireCircle>(zero, 38.0f, kGold);
    for (int i = 0; i < gems; ++i)
        rings.push_back(std::make_unique<aocSpriteWireCircle>(zero, 1.0f, kLine));
    // With no flag set, no burst ring is drawn until Update has given it a place and radius.
    ringShown.assign(rings.size(), false);
}

void Hud::Update(const View& view, const Actors& actors, const aocVec2D& marker, float time)
{
    // At zoom 2 this is 0.5, so the 30 pixel gem icon becomes 15 world units and still covers 30
    // pixels. The zoom must not be 0.
    const float unit = 1.0f / view.zoom; // one window pixel in the world
    for (auto& pinned : boxes)
    {
        pinned.shape->pos = view.ToWorld(pinned.at);
        pinned.shape->sx = pinned.shape->sy = unit;
        pinned.shape->Update();
    }

    // Progress: a segment lights for each burst gem, from cyan to magenta, ten to a round.
    const int lit =
        actors.Collected() % 10 == 0 && actors.Collected() > 0 ? 10 : actors.Collected() % 10;
    // 13 gems light 3 segments. At 10 or 20 the remainder is 0 but all ten are lit, so a full bar
    // stays until the next gem; only a count of 0 leaves it dark.
    for (int i = 0; i < 10; ++i)
    {
        const float x0 = kBarLeft + kSegment * float(i);
        // Each segment stops 3 pixels short of the next, which leaves the gaps.
        PinQuad(*segments[std::size_t(i)], view, x0, kBarBottom, x0 + kSegment - 3, kBarTop);
        segments[std::size_t(i)]->SwapColor(
            i < lit ? Mix(aocColor(0.3f, 0.95f, 1, 1), aocColor(1, 0.4f, 0.85f, 1), float(i) / 9.0f)
                    : kDim);
    }
    gemIcon->pos = view.ToWorld(36, 567);
    gemIcon->sx = gemIcon->sy = unit;
    gemIcon->angle = 0.2f * std::sin(2.0f * time);
    gemIcon->SwapTextureRect(CellRect(kGem + int(std::floor(time * 6.0f)) % 4));
    gemIcon->Update();

    // The minimap: the world's stretch scaled into the box, a dot per gem and one for the
    // bunny, and the camera's view as a box.
    const auto mapPoint = [&](const aocVec2D& w)
    {
        // World x 500 is 1200 into the 2400 span, so it lands 90 pixels in, at the middle, 690.
        // Height is clamped to 0 to 600, but x is not.
        return aocVec2D(kMapX - kMapW / 2 + (w.x - kMapWorldLeft) / kMapWorldWidth * kMapW,
                        kMapY - kMapH / 2 + std::clamp(w.y / 600.0f, 0.0f, 1.0f) * kMapH);
    };
    for (std::size_t i = 0; i < dots.size(); ++i)
    {
        const bool bunny = i + 1 == dots.size();
        // The bunny has to be picked out first, since its index is one past the last gem.
        const aocVec2D at = mapPoint(bunny ? actors.BunnyPosition() : actors.GemPosition(int(i)));
        const float r = bunny ? 3.5f : 2.5f;
        aocSpriteQuad& dot = *dots[i];
        // A diamond: the four free corners on the axes.
        dot.corner0 = view.ToWorld(at.x, at.y - r);
        dot.corner1 = view.ToWorld(at.x + r, at.y);
        dot.corner2 = view.ToWorld(at.x, at.y + r);
        dot.corner3 = view.ToWorld(at.x - r, at.y);
        dot.pos = view.ToWorld(at);
        // A gem that is bursting, gone or fading back in shows as a dim dot.
        dot.SwapColor(bunny                     ? aocColor(1, 1, 1, 1)
                      : actors.GemShown(int(i)) ? actors.GemTint(int(i))
                                                : kDim);
        dot.Update();
    }
    // Two opposite window corners give the stretch of world in view. Only their x is used: the box
    // keeps a fixed height of 36 pixels, and a view 1200 units wide makes it 90 pixels wide.
    const aocVec2D low = view.ToWorld(0, 0), high = view.ToWorld(view.width, view.height);
    const aocVec2D mapLow = mapPoint(low), mapHigh = mapPoint(high);
    viewBox->pos = view.ToWorld((mapLow.x + mapHigh.x) * 0.5f, kMapY);
    viewBox->sx = (mapHigh.x - mapLow.x) * unit;
    viewBox->sy = (kMapH - 8) * unit;
    viewBox->Update();

    // The zoom dial: the needle turns from -120 degrees (zoomed out) to +120 (zoomed in).
    const float turn = std::clamp(std::log2(view.zoom), -1.0f, 1.0f) * (2.0f * kPi / 3.0f);
    // The logarithm behind turn makes doubling and halving the zoom equal swings; beyond 2 or 0.5
    // the needle stays at its end. It needs a zoom above 0.
    for (auto* circle : {dial.get(), hub.get()})
    {
        circle->pos = view.ToWorld(kDialX, kDialY);
        circle->scale = unit;
        circle->Update();
    }
    needle->pos = view.ToWorld(kDialX, kDialY);
    needle->sx = needle->sy = unit;
    // Zoom 1 points straight up at 90 degrees, zoom 2 at -30 and zoom 0.5 at 210.
    needle->angle = kPi / 2 - turn;
    needle->Update();
    for (std::size_t i = 0; i < ticks.size(); ++i)
    {
        // These are the needle's two end angles: 210 degrees for the first tick and -30 for the
        // second, so a change to the needle's range must be made here too.
        const float a = kPi / 2 + (i == 0 ? 1.0f : -1.0f) * (2.0f * kPi / 3.0f);
        ticks[i]->pos = view.ToWorld(kDialX + (kDialR + 10) * std::cos(a),
                                     kDialY + (kDialR + 10) * std::sin(a));
        ticks[i]->sx = ticks[i]->sy = unit;
        ticks[i]->angle = a + kPi; // pointing at the dial
        ticks[i]->Update();
    }

    // The marker: a glow, a breathing ring and three arrows turning round it.
    markerGlow->pos = marker;
    markerGlow->sx = markerGlow->sy = unit * (1.0f + 0.12f * std::sin(5.0f * time));
    markerGlow->Update();
    markerRing->pos = marker;
    markerRing->scale = unit * (1.0f + 0.15f * std::sin(5.0f * time));
    markerRing->Update();
    for (std::size_t i = 0; i < markerArrows.size(); ++i)
    {
        aocSpriteWireTri& arrow = *markerArrows[i];
        arrow.pos = marker;
        arrow.sx = arrow.sy = unit;
        // The arrows stay a third of a turn apart.
        arrow.angle = 1.3f * time + float(i) * 2.0f * kPi / 3.0f;
        arrow.Update();
    }

    // The gem the marker is near gets a turning box and a ring in its colour.
    const int near = actors.NearestGem(marker, 80.0f * unit);
    // The reach is 80 window pixels at any zoom. The flag guards the lookups below against index
    // -1 and tells Draw whether to show the selection.
    selecting = near >= 0;
    if (selecting)
    {
        const aocVec2D at = actors.GemPosition(near);
        selectBox->pos = at;
        // There is no unit here: the selection keeps a world size and so grows with the gem as the
        // view zooms in.
        selectBox->sx = selectBox->sy = 1.0f + 0.08f * std::sin(6.0f * time);
        selectBox->angle = 0.8f * time;
        selectBox->SwapColor(actors.GemTint(near));
        selectBox->Update();
        selectRing->pos = at;
        selectRing->angle = -0.8f * time;
        selectRing->SwapColor(actors.GemTint(near));
        selectRing->Update();
    }

    for (std::size_t i = 0; i < rings.size(); ++i)
    {
        aocVec2D centre;
        // centre is filled in only for a bursting gem, hence the test before it is used. The
        // radius is in world units, like the gem.
        const float radius = actors.BurstRing(int(i), centre);
        ringShown[i] = radius > 0;
        if (ringShown[i])
        {
            rings[i]->pos = centre;
            rings[i]->radius = radius;
            rings[i]->SwapColor(Mix(actors.GemTint(int(i)), aocColor(1, 1, 1, 1), 0.5f));
            rings[i]->Update();
        }
    }
}

int Hud::Draw()
{
    int drawn = 0;
    // The parameter is auto because quads, sprites and wire shapes all pass through here, which
    // keeps the count in step with the drawing.
    const auto draw = [&](auto& sprite)
    {
        sprite.Draw();
        ++drawn;
    };
    // Rings, selection and marker are drawn before the panels, so the fixed parts of the HUD come
    // out on top of them.
    for (std::size_t i = 0; i < rings.size(); ++i)
        if (ringShown[i])
            draw(*rings[i]);
    if (selecting)
    {
        draw(*selectBox);
        draw(*selectRing);
    }
    draw(*markerGlow);
    draw(*markerRing);
    for (auto& arrow : markerArrows)
        draw(*arrow);
    for (auto& pinned : boxes)
        draw(*pinned.shape);
    for (auto& segment : segments)
        draw(*segment);
    for (auto& dot : dots)
        draw(*dot);
    draw(*gemIcon);
    draw(*viewBox);
    draw(*dial);
    draw(*hub);
    draw(*needle);
    for (auto& tick : ticks)
        draw(*tick);
    // With nine gems this is 36, plus 2 while a gem is selected and 1 for each burst ring.
    return drawn;
}

} // namespace showcase
