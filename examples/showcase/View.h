// Where the camera looks: a pan in world pixels and a zoom, and the conversions between the
// window's pixels and the world that the HUD and the mouse need.
#pragma once

#include <spryte/Spryte.h>

namespace showcase
{

struct View
{
    float width = 800.0f, height = 600.0f;
    float x = 0.0f, y = 0.0f; // the camera's offset from the window's own view, world pixels
    float zoom = 1.0f;        // 2 shows everything twice as large

    // The world point under a window pixel (bottom-left origin, y up, as the mouse reports).
    Veko::aocVec2D ToWorld(float sx, float sy) const
    {
        return {(sx - width * 0.5f) / zoom + width * 0.5f + x,
                (sy - height * 0.5f) / zoom + height * 0.5f + y};
    }
    Veko::aocVec2D ToWorld(const Veko::aocVec2D& s) const { return ToWorld(s.x, s.y); }

    // A layer that moves at `depth` of the camera's speed (1 the ground, near 0 the sky) is
    // drawn shifted by this much.
    Veko::aocVec2D LayerShift(float depth) const
    {
        return {x * (1.0f - depth), y * (1.0f - depth)};
    }

    // The stretch of a layer's x that the window shows.
    void LayerSpan(float depth, float& left, float& right) const
    {
        const float half = width * 0.5f / zoom;
        left = x * depth + width * 0.5f - half;
        right = x * depth + width * 0.5f + half;
    }

    // Hands the pan and zoom to the camera.
    void Apply(Veko::aocCamera& camera) const
    {
        const float hw = width * 0.5f / zoom, hh = height * 0.5f / zoom;
        camera.setOrthographic(-hw, hw, -hh, hh, 0.0f, 1000.0f);
        camera.setOrientAndPosition(Veko::Vec3(0.0f, 1.0f, 0.0f), Veko::Vec3(x, y, -1.0f),
                                    Veko::Vec3(x, y, 0.0f));
        camera.Update();
    }
};

} // namespace showcase
