/*
 * Builds the scene's sprites once in the constructor, then places, recolours and draws them each
 * frame. Update works in two ways: gems and the bunny carry clocks advanced by dt, while the other
 * sprites get their place straight from the total time, so they hold no motion state. Click only
 * changes a state or clock, and the next Update plays the burst or leap from it. The queries read
 * positions and states left by the last Update, so they belong after it in a frame.
 */
#include "Actors.h"

#include <algorithm>
#include <cmath>

namespace showcase
{

using namespace Veko;

namespace
{

constexpr float kPi = 3.14159265f;
constexpr float kBurst = 0.55f, kGone = 1.3f, kAppear = 0.45f; // seconds
constexpr float kHop = 0.55f, kRest = 0.5f, kLeap = 1.1f;
constexpr float kBirdDepth = 0.8f, kSaucerDepth = 0.5f;

std::unique_ptr<aocSpriteGame> Sprite(aocTexture* sheet, int cell, float size,
                                      const aocColor& tint = aocColor(1, 1, 1, 1))
{
    return std::make_unique<aocSpriteGame>(sheet, CellRect(cell), aocRect(0, 0, size, size),
                                           aocVec2D(0, 0), tint);
}

// Wraps x into [left, left + period).
float Wrap(float x, float left, float period)
{
    // fmod keeps the sign of its first argument, so a point left of the range needs one period
    // added. With left -400 and period 2400, x = -500 gives -100, then 2300, and so 1900.
    float w = std::fmod(x - left, period);
    if (w < 0)
        w += period;
    return left + w;
}

// Steps an animation's frame from the time, not the frame count: the same speed at any rate.
int FrameAt(float time, float perSecond, float phase, int count)
{
    // Time 1, 7 frames per second and phase 2.5 give 9.5, floored to 9, so frame 1 of 4. The phase
    // keeps sprites of one kind out of step.
    return int(std::floor(time * perSecond + phase)) % count;
}

} // namespace

Actors::Actors(aocTexture* sheet, const std::function<float(float)>& groundAt_)
    : groundAt(groundAt_)
{
    const aocColor tints[] = {
        {1.0f, 1.0f, 1.0f, 1},  {1.0f, 0.55f, 0.9f, 1}, {1.0f, 0.85f, 0.35f, 1},
        {0.55f, 1.0f, 0.6f, 1}, {0.8f, 0.6f, 1.0f, 1},  {1.0f, 0.6f, 0.5f, 1},
        {0.6f, 0.95f, 1.0f, 1}, {1.0f, 1.0f, 0.6f, 1},  {0.5f, 0.7f, 1.0f, 1}};
    // The tint table sets the number of gems. Noise is indexed from 400, 410 and 420, so nine gems
    // use separate indices for x, height and phase; a tenth would still fit, an eleventh would
    // share.
    for (std::uint32_t i = 0; i < std::size(tints); ++i)
    {
        const float x = -440.0f + 165.0f * float(i) + 40.0f * Noise(i + 400);
        const aocVec2D home(x, groundAt(x) + 70.0f + 60.0f * Noise(i + 410));
        Gem gem{Sprite(sheet, kGem, 44.0f, tints[i]), home, tints[i], 4.0f * Noise(i + 420)};
        gems.push_back(std::move(gem));
    }
    bunny = Sprite(sheet, kBunny, 64.0f);

    for (std::uint32_t i = 0; i < 4; ++i)
        birds.push_back({Sprite(sheet, kBird, 44.0f + 14.0f * Noise(i + 500)),
                         aocVec2D(600.0f * float(i), 390.0f + 120.0f * Noise(i + 510)),
                         60.0f + 50.0f * Noise(i + 520), 4.0f * Noise(i + 530)});
    const aocColor balloonTints[] = {
        {1, 1, 1, 1}, {1.0f, 0.75f, 0.2f, 1}, {0.9f, 0.5f, 1.0f, 1}, {1.0f, 1.0f, 0.4f, 1}};
    // Only home.x places a balloon, since Update works out its height from the time. The table
    // above needs a tint for each pass of this loop.
    for (std::uint32_t i = 0; i < 4; ++i)
        balloons.push_back(
            {Sprite(sheet, kBalloon, 46.0f + 16.0f * Noise(i + 600), balloonTints[i]),
             aocVec2D(-150.0f + 330.0f * float(i), 0), 28.0f + 18.0f * Noise(i + 610),
             8.0f * Noise(i + 620)});
    for (std::uint32_t i = 0; i < 26; ++i)
        fireflies.push_back(
            {Sprite(sheet, kGlow, 14.0f + 14.0f * Noise(i + 700),
                    i % 2 ? aocColor(0.75f, 1.0f, 0.35f, 1) : aocColor(1.0f, 0.85f, 0.35f, 1)),
             aocVec2D(-400.0f + 1600.0f * Noise(i + 710), 150.0f + 90.0f * Noise(i + 720)),
             0.4f + 0.6f * Noise(i + 730), 6.28f * Noise(i + 740)});
    saucer = Sprite(sheet, kSaucer, 86.0f);
    beam = Sprite(sheet, kGlow, 120.0f, aocColor(0.5f, 1.0f, 1.0f, 0.6f));
}

void Actors::Update(const View& view, float time, float dt)
{
    // Gems bob and turn; a burst one swells and fades, stays away a while, then fades back.
    for (Gem& gem : gems)
    {
        // The clock runs on in Shown too, but nothing reads it there, and Click zeroes it before a
        // burst starts.
        gem.clock += dt;
        float scale = 1.0f, alpha = 1.0f;
        switch (gem.state)
        {
        case GemState::Shown:
            break;
        case GemState::Bursting:
            // Halfway, at 0.275 s, the gem is 1.8 times its size at half alpha; it ends at 2.6
            // times and alpha 0.
            scale = 1.0f + 1.6f * gem.clock / kBurst;
            alpha = 1.0f - gem.clock / kBurst;
            if (gem.clock >= kBurst)
                gem.state = GemState::Gone, gem.clock = 0;
            break;
        case GemState::Gone:
            alpha = 0;
            if (gem.clock >= kGone)
                gem.state = GemState::Appearing, gem.clock = 0;
            break;
        case GemState::Appearing:
            scale = 0.3f + 0.7f * gem.clock / kAppear;
            alpha = gem.clock / kAppear;
            if (gem.clock >= kAppear)
                gem.state = GemState::Shown, gem.clock = 0;
            break;
        }
        // The frame that ends a state runs a little past its length: a burst clock of 0.56 gives
        // alpha -0.018, and a fade-in can pass 1.
        alpha = std::clamp(alpha, 0.0f, 1.0f);
        aocSpriteGame& s = *gem.sprite;
        s.pos.set(gem.home.x, gem.home.y + 9.0f * std::sin(2.2f * time + gem.phase));
        s.sx = s.sy = scale;
        s.angle = 0.12f * std::sin(1.7f * time + gem.phase);
        // Built from the stored tint each time, so the fade never eats into the gem's own colour.
        s.SwapColor(aocColor(gem.tint.red, gem.tint.green, gem.tint.blue, alpha));
        const int frame = FrameAt(time, 7.0f, gem.phase, 4);
        // The texture rect is swapped only when the frame changes. The stored frame starts at 0,
        // matching the kGem cell the sprite was built with.
        if (frame != gem.frame)
        {
            gem.frame = frame;
            s.SwapTextureRect(CellRect(kGem + frame));
        }
        s.Update();
    }

    // The bunny hops to and fro along the ground; a leap is higher and turns it over once.
    float lift = 0.0f, squash = 0.0f, spin = 0.0f;
    // A leapClock of -1 means no leap; from 0 up it holds the seconds since the leap began.
    if (leapClock >= 0)
    {
        leapClock += dt;
        // Capping p at 1 makes the last frame land at ground height after a whole turn, which
        // looks the same as no turn, so the spin can drop to 0 afterwards.
        const float p = std::min(leapClock / kLeap, 1.0f);
        lift = 150.0f * std::sin(kPi * p);
        spin = 2.0f * kPi * p * (bunnyDir > 0 ? -1.0f : 1.0f);
        bunnyX += bunnyDir * 90.0f * dt;
        // Starting the hop cycle at kHop puts the bunny at the beginning of its rest, where the
        // squash is still 0.
        if (p >= 1.0f)
            leapClock = -1, hopClock = kHop;
    }
    else
    {
        hopClock += dt;
        if (hopClock >= kHop + kRest)
            hopClock -= kHop + kRest;
        // The cycle lasts 1.05 s: 0.55 s in the air, covering about 66 units, then 0.5 s at rest,
        // when the squash swells to 0.18 and goes back to 0.
        if (hopClock < kHop)
        {
            const float p = hopClock / kHop;
            lift = 34.0f * std::sin(kPi * p);
            bunnyX += bunnyDir * 120.0f * dt;
        }
        else
            squash = std::sin(kPi * (hopClock - kHop) / kRest) * 0.18f;
    }
    // The direction is set, not flipped, so a bunny still beyond the limit on the next frame keeps
    // heading back.
    if (bunnyX > 900.0f)
        bunnyDir = -1;
    if (bunnyX < -150.0f)
        bunnyDir = 1;
    // Squashing also lowers pos, by up to about 4.7 units, so the flattened bunny stays down on
    // the ground.
    bunny->pos.set(bunnyX, groundAt(bunnyX) + 26.0f - 26.0f * squash + lift);
    // A negative sx mirrors the sprite when it heads left.
    bunny->sx = (1.0f + squash) * (bunnyDir > 0 ? 1.0f : -1.0f);
    bunny->sy = 1.0f - squash;
    bunny->angle = spin;
    bunny->Update();

    const aocVec2D birdShift = view.LayerShift(kBirdDepth);
    float left = 0, right = 0;
    view.LayerSpan(kBirdDepth, left, right);
    for (Flyer& bird : birds)
    {
        // Wrapping happens in the layer's own coordinates, and the shift is added afterwards. With
        // left -400, a bird that has flown to 3000 is placed at 600.
        const float x = Wrap(bird.home.x + bird.speed * time, left - 100.0f, 2400.0f);
        bird.sprite->pos.set(x + birdShift.x, bird.home.y +
                                                  14.0f * std::sin(1.5f * time + bird.phase) +
                                                  birdShift.y);
        const int frame = FrameAt(time, 9.0f, bird.phase, 4);
        if (frame != bird.frame)
        {
            bird.frame = frame;
            bird.sprite->SwapTextureRect(CellRect(kBird + frame));
        }
        bird.sprite->Update();
    }

    // Balloons rise, sway and fade out high up, then start again from the ground.
    for (Flyer& balloon : balloons)
    {
        // With speed 30, phase 4 and time 20 the sum is 960, so the balloon is 260 up its second
        // climb.
        const float rise = std::fmod(balloon.speed * time + 90.0f * balloon.phase, 700.0f);
        aocSpriteGame& s = *balloon.sprite;
        s.pos.set(balloon.home.x + 24.0f * std::sin(0.8f * time + balloon.phase), 110.0f + rise);
        s.angle = 0.12f * std::sin(0.8f * time + balloon.phase + 0.6f);
        aocColor c;
        s.GetColor(c);
        // Alpha is 0 at rise 0 and from 680 on, which hides the jump from 700 back to the ground.
        // At 570 it is 0.5.
        c.alpha =
            std::clamp((680.0f - rise) / 220.0f, 0.0f, 1.0f) * std::clamp(rise / 40.0f, 0.0f, 1.0f);
        s.SwapColor(c);
        s.Update();
    }

    for (Flyer& fly : fireflies)
    {
        const float t = time * fly.speed + fly.phase;
        aocSpriteGame& s = *fly.sprite;
        s.pos.set(fly.home.x + 40.0f * std::sin(1.3f * t),
                  fly.home.y + 25.0f * std::sin(2.1f * t + 1.0f));
        aocColor c;
        s.GetColor(c);
        c.alpha = 0.35f + 0.65f * (0.5f + 0.5f * std::sin(3.0f * t));
        s.SwapColor(c);
        s.Update();
    }

    const aocVec2D saucerShift = view.LayerShift(kSaucerDepth);
    view.LayerSpan(kSaucerDepth, left, right);
    const float sx = Wrap(-200.0f + 45.0f * time, left - 120.0f, 1900.0f);
    saucer->pos.set(sx + saucerShift.x, 430.0f + 18.0f * std::sin(1.1f * time) + saucerShift.y);
    saucer->angle = 0.15f * std::sin(1.6f * time);
    saucer->Update();
    // The saucer's pos already includes the layer shift, so the beam must be placed after it and
    // adds no shift of its own.
    beam->pos.set(saucer->pos.x, saucer->pos.y - 12.0f);
    beam->sx = 1.0f + 0.15f * std::sin(5.0f * time);
    beam->sy = 0.5f;
    beam->Update();
}

int Actors::Draw()
{
    // The 3 stands for beam, saucer and bunny; gems are counted as they are drawn, because a gone
    // one is skipped.
    int drawn = int(3 + birds.size() + balloons.size() + fireflies.size());
    beam->Draw();
    saucer->Draw();
    for (Flyer& bird : birds)
        bird.sprite->Draw();
    for (Flyer& balloon : balloons)
        balloon.sprite->Draw();
    for (Flyer& fly : fireflies)
        fly.sprite->Draw();
    bunny->Draw();
    for (Gem& gem : gems)
        if (gem.state != GemState::Gone)
            gem.sprite->Draw(), ++drawn;
    return drawn;
}

bool Actors::Click(const aocVec2D& at)
{
    // Gems come before the bunny. Only shown gems are found, so a second click on a bursting one
    // cannot count it twice.
    const int gem = NearestGem(at, 30.0f);
    if (gem >= 0)
    {
        gems[std::size_t(gem)].state = GemState::Bursting;
        gems[std::size_t(gem)].clock = 0;
        ++collected;
        return true;
    }
    const aocVec2D d = at - bunny->pos;
    // The hit area is an upright square of 64 units, even in mid-turn. A click during a leap does
    // not restart it.
    if (leapClock < 0 && std::abs(d.x) < 32.0f && std::abs(d.y) < 32.0f)
    {
        leapClock = 0;
        return true;
    }
    return false;
}

int Actors::NearestGem(const aocVec2D& at, float reach) const
{
    int best = -1;
    // Distances stay squared to save the root. With reach 30, an offset of (18, 24) gives 900 and
    // still counts; on a tie the later gem wins.
    float bestDistance = reach * reach;
    for (std::size_t i = 0; i < gems.size(); ++i)
    {
        if (gems[i].state != GemState::Shown)
            continue;
        const aocVec2D d = at - gems[i].sprite->pos;
        const float distance = d.x * d.x + d.y * d.y;
        if (distance <= bestDistance)
            best = int(i), bestDistance = distance;
    }
    return best;
}

aocVec2D Actors::GemPosition(int gem) const
{
    // The index is not checked, so a caller must rule out NearestGem's -1 first.
    return gems[std::size_t(gem)].sprite->pos;
}

bool Actors::GemShown(int gem) const
{
    return gems[std::size_t(gem)].state == GemState::Shown;
}

const aocColor& Actors::GemTint(int gem) const
{
    return gems[std::size_t(gem)].tint;
}

float Actors::BurstRing(int gem, aocVec2D& centre) const
{
    const Gem& g = gems[std::size_t(gem)];
    // centre is left untouched unless the gem is bursting, so test the radius before using it. At
    // 0.275 s the radius is 49.
    if (g.state != GemState::Bursting)
        return 0.0f;
    centre = g.sprite->pos;
    return 14.0f + 70.0f * g.clock / kBurst;
}

} // namespace showcase
