// The showcase game: the scenery, the actors and the HUD, the camera on the keys, the marker
// on the mouse. With nobody at the controls (no cursor over the window yet, no key pressed,
// always so without a display) it plays by itself: the camera drifts and zooms and a scripted
// pointer bursts the gems.
#pragma once

#include "Actors.h"
#include "Hud.h"
#include "Options.h"
#include "Scenery.h"
#include "View.h"

#include <chrono>
#include <memory>
#include <vector>

namespace showcase
{

class Showcase : public Veko::aocGame
{
public:
    explicit Showcase(const Options& options);

    void Initialize() override;
    void LoadContent() override;
    void Update() override;
    void Render() override;
    void UnloadContent() override;

    // What the run measured, for the figures printed at the end.
    long Frames() const { return frames; }
    double Seconds() const { return wallSeconds; }
    const std::vector<double>& FrameMilliseconds() const { return frameMs; }
    int SpritesPerFrame() const { return spritesDrawn; }

private:
    void Steer(float dt);
    void PlayByItself(float time, float dt);
    void EndWhenDue(float time);

    Options options;
    View view;
    std::unique_ptr<Veko::aocTexture> sheet;
    std::unique_ptr<Scenery> scenery;
    std::unique_ptr<Actors> actors;
    std::unique_ptr<Hud> hud;
    std::unique_ptr<Veko::aocCamera> camera;
    std::unique_ptr<Veko::aocMouse> mouse;

    float time = 0;
    bool attract = true, quitAsked = false;
    int clickedPeriod = -1, targetPeriod = -1, target = -1;
    Veko::aocVec2D marker, pointer{400, 300}; // world, window
    long frames = 0;
    int spritesDrawn = 0;
    std::chrono::steady_clock::time_point started, lastFrame;
    std::vector<double> frameMs;
    double wallSeconds = 0;
};

} // namespace showcase
