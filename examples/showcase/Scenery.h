// The backdrop: a sky of gradient bands that stays on the window, twinkling stars, the moon,
// two mountain ranges, drifting clouds, wooded hills and the ground, each layer moving at its
// own fraction of the camera's pan (parallax).
#pragma once

#include "Sheet.h"
#include "View.h"

#include <functional>
#include <memory>
#include <vector>

namespace showcase
{

// A height field drawn as vertical strips, each strip one quad per band whose top and bottom
// follow the heights at the strip's two edges: the quads' free corners make the slopes.
class Ridge
{
public:
    struct Band
    {
        float top, bottom; // below the height field, pixels
        Veko::aocColor color;
        float capAbove = 0; // > 0: a cap as thick as half of (height - capAbove), for snow
    };

    Ridge(float depth, float stripWidth, float widest, std::function<float(float)> height,
          std::vector<Band> bands);

    void Update(const View& view);
    int Draw();
    // The ground height at a layer x.
    float Height(float x) const { return height(x); }

private:
    float depth, stripWidth;
    int strips, shown = 0;
    std::function<float(float)> height;
    std::vector<Band> bands;
    std::vector<std::unique_ptr<Veko::aocSpriteQuad>> quads; // strip-major
};

class Scenery
{
public:
    explicit Scenery(Veko::aocTexture* sheet);

    void Update(const View& view, float time);
    // Returns how many sprites it drew.
    int Draw();

    // The near ground's height at a world x: where things stand.
    float GroundAt(float x) const { return ground.Height(x); }

private:
    struct Twinkle
    {
        std::unique_ptr<Veko::aocSpriteGame> sprite;
        Veko::aocVec2D home;
        float phase, speed;
        Veko::aocColor tint;
    };
    struct Drifter
    {
        std::unique_ptr<Veko::aocSpriteGame> sprite;
        Veko::aocVec2D home;
        float speed;
    };

    std::vector<std::unique_ptr<Veko::aocSpriteQuad>> sky;
    std::vector<Twinkle> stars;
    std::unique_ptr<Veko::aocSpriteGame> moonGlow, moon;
    Ridge farRange, nearRange;
    std::vector<Drifter> clouds;
    Ridge hills;
    std::vector<std::unique_ptr<Veko::aocSpriteGame>> trees;
    Ridge ground;
};

} // namespace showcase
