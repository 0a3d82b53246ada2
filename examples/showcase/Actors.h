// What lives in the scene: gems that burst when clicked, a hopping bunny that leaps when
// clicked, birds, balloons, fireflies and a saucer. Everything moves by the frame's time.
#pragma once

#include "Sheet.h"
#include "View.h"

#include <functional>
#include <memory>
#include <vector>

namespace showcase
{

class Actors
{
public:
    Actors(Veko::aocTexture* sheet, const std::function<float(float)>& groundAt);

    void Update(const View& view, float time, float dt);
    // Returns how many sprites it drew.
    int Draw();

    // A click at a world point: a gem under it bursts, or the bunny leaps. True when something
    // was hit.
    bool Click(const Veko::aocVec2D& at);

    // The gem nearest a world point within `reach`, or -1; and where it is.
    int NearestGem(const Veko::aocVec2D& at, float reach) const;
    Veko::aocVec2D GemPosition(int gem) const;
    bool GemShown(int gem) const;
    int GemCount() const { return int(gems.size()); }
    const Veko::aocColor& GemTint(int gem) const;
    // How many gems were burst so far.
    int Collected() const { return collected; }
    Veko::aocVec2D BunnyPosition() const { return bunny->pos; }

    // Bursting gems' rings, drawn with the HUD's wire shapes: centre and radius, radius 0 when
    // the gem is not bursting.
    float BurstRing(int gem, Veko::aocVec2D& centre) const;

private:
    enum class GemState
    {
        Shown,
        Bursting,
        Gone,
        Appearing
    };
    struct Gem
    {
        std::unique_ptr<Veko::aocSpriteGame> sprite;
        Veko::aocVec2D home;
        Veko::aocColor tint;
        float phase;
        GemState state = GemState::Shown;
        float clock = 0; // seconds in the current state
        int frame = 0;
    };
    struct Flyer
    {
        std::unique_ptr<Veko::aocSpriteGame> sprite;
        Veko::aocVec2D home;
        float speed, phase;
        int frame = 0;
    };

    std::function<float(float)> groundAt;
    std::vector<Gem> gems;
    std::unique_ptr<Veko::aocSpriteGame> bunny;
    float bunnyX = 420, bunnyDir = 1, hopClock = 0, leapClock = -1;
    std::vector<Flyer> birds, balloons, fireflies;
    std::unique_ptr<Veko::aocSpriteGame> saucer, beam;
    int collected = 0;
};

} // namespace showcase
