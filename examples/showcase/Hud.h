// The HUD and the marks, all wire shapes and quads, no text: a frame round the window, a
// progress bar of burst gems, a minimap with the camera's view, a zoom dial, the marker at the
// mouse, a selection mark on the gem it is near and rings round bursting gems. HUD pieces stay
// put on the window whatever the camera does.
#pragma once

#include "Actors.h"
#include "Sheet.h"
#include "View.h"

#include <memory>
#include <vector>

namespace showcase
{

class Hud
{
public:
    Hud(Veko::aocTexture* sheet, int gems);

    // marker: the world point of the mouse (or of the scripted pointer).
    void Update(const View& view, const Actors& actors, const Veko::aocVec2D& marker, float time);
    int Draw();

private:
    // A wire shape kept at a window position and size whatever the camera's pan and zoom.
    template <typename Shape>
    struct Pinned
    {
        std::unique_ptr<Shape> shape;
        Veko::aocVec2D at; // window pixels
    };

    std::vector<Pinned<Veko::aocSpriteWireBox>> boxes;
    std::vector<std::unique_ptr<Veko::aocSpriteQuad>> segments, dots;
    std::unique_ptr<Veko::aocSpriteGame> gemIcon, markerGlow;
    std::unique_ptr<Veko::aocSpriteWireBox> viewBox, selectBox;
    std::unique_ptr<Veko::aocSpriteWireCircle> dial, hub, markerRing, selectRing;
    std::unique_ptr<Veko::aocSpriteWireTri> needle;
    std::vector<std::unique_ptr<Veko::aocSpriteWireTri>> markerArrows, ticks;
    std::vector<std::unique_ptr<Veko::aocSpriteWireCircle>> rings;
    std::vector<bool> ringShown;
    bool selecting = false;
};

} // namespace showcase
