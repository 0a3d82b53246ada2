#include "Showcase.h"

#include <algorithm>
#include <cmath>

namespace showcase
{

using namespace Veko;
using Key = aocKeyboard;

namespace
{

constexpr float kStep = 1.0f / 60.0f; // the game time of a frame under --frames
constexpr float kClickEvery = 1.0f;   // seconds between the scripted pointer's clicks

bool Down(Key::VEKO_KEY key, Key::VEKO_KEY other)
{
    return Key::KeyPressed(key) || Key::KeyPressed(other);
}

} // namespace

Showcase::Showcase(const Options& options_) : options(options_) {}

void Showcase::Initialize()
{
    SetWindowName("Spryte showcase - arrows pan, Q/E zoom, click the gems and the bunny");
    SetWidthHeight(800, 600);
    SetClearColor(0.05f, 0.05f, 0.2f, 1.0f);
}

void Showcase::LoadContent()
{
    // Bilinear filtering: turned and scaled sprites keep smooth edges.
    // The examples' sheet is Spryte data: the plain name finds it in the installed data folder.
    sheet = std::make_unique<aocTexture>("examples/sheet.png", aocTexture::MIN_MAG_MIP_LINEAR);
    scenery = std::make_unique<Scenery>(sheet.get());
    actors =
        std::make_unique<Actors>(sheet.get(), [this](float x) { return scenery->GroundAt(x); });
    hud = std::make_unique<Hud>(sheet.get(), actors->GemCount());
    camera = std::make_unique<aocCamera>(this);
    mouse = std::make_unique<aocMouse>(this);
    started = lastFrame = std::chrono::steady_clock::now();
    // Asked now, the quit ends the run after the first frame.
    if (options.frames == 1)
    {
        Quit();
        quitAsked = true;
    }
}

void Showcase::Update()
{
    const auto now = std::chrono::steady_clock::now();
    if (frames > 0)
        frameMs.push_back(std::chrono::duration<double, std::milli>(now - lastFrame).count());
    lastFrame = now;
    ++frames;

    // Under --frames every frame is 1/60 s of game time, so a run shows the same pictures on
    // any machine; otherwise the game moves by the time the frame really took.
    // (A long stall, a dragged window say, counts as a tenth of a second.)
    const float dt = options.frames > 0 ? kStep : std::min(GetFrameTime(), 0.1f);
    time += dt;

    Steer(dt);
    if (attract)
        PlayByItself(time, dt);
    marker = view.ToWorld(pointer);

    view.Apply(*camera);
    scenery->Update(view, time);
    actors->Update(view, time, dt);
    hud->Update(view, *actors, marker, time);
    EndWhenDue(time);
}

void Showcase::Steer(float dt)
{
    // The person takes over with the first key or the first cursor over the window.
    aocVec2D at;
    if (aocMouse::GetCursorPosition(at))
    {
        pointer = at;
        attract = false;
    }
    const bool keys[] = {
        Down(Key::KEY_ARROW_LEFT, Key::KEY_A), Down(Key::KEY_ARROW_RIGHT, Key::KEY_D),
        Down(Key::KEY_ARROW_UP, Key::KEY_W),   Down(Key::KEY_ARROW_DOWN, Key::KEY_S),
        Down(Key::KEY_Q, Key::KEY_PAGE_UP),    Down(Key::KEY_E, Key::KEY_PAGE_DOWN),
        Key::KeyPressed(Key::KEY_SPACE)};
    if (std::find(std::begin(keys), std::end(keys), true) != std::end(keys))
        attract = false;
    if (attract)
        return;

    // Panning runs at 360 window pixels a second whatever the zoom.
    const float pan = 360.0f * dt / view.zoom;
    view.x += (keys[1] ? pan : 0.0f) - (keys[0] ? pan : 0.0f);
    view.y += (keys[2] ? pan : 0.0f) - (keys[3] ? pan : 0.0f);
    if (keys[4])
        view.zoom *= std::exp(1.2f * dt);
    if (keys[5])
        view.zoom *= std::exp(-1.2f * dt);
    if (keys[6]) // back home, eased
    {
        const float k = std::min(1.0f, 8.0f * dt);
        view.x -= view.x * k, view.y -= view.y * k;
        view.zoom += (1.0f - view.zoom) * k;
    }
    view.x = std::clamp(view.x, -700.0f, 700.0f);
    view.y = std::clamp(view.y, -120.0f, 220.0f);
    view.zoom = std::clamp(view.zoom, 0.6f, 2.0f);

    // A click is the press, not the holding: one burst per press.
    if (aocMouse::KeyWentDown(aocMouse::MOUSE_LEFT))
        actors->Click(view.ToWorld(pointer));
}

void Showcase::PlayByItself(float t, float dt)
{
    view.x = 170.0f * std::sin(0.21f * t);
    view.y = 25.0f * std::sin(0.33f * t);
    view.zoom = 1.0f + 0.22f * std::sin(0.37f * t + 0.5f);

    // Each period the pointer picks the shown gem nearest to it on the window, glides there
    // and clicks it; with none in sight it wanders.
    const auto onWindow = [&](const aocVec2D& w)
    {
        // The inverse of View::ToWorld.
        return aocVec2D((w.x - view.x - view.width * 0.5f) * view.zoom + view.width * 0.5f,
                        (w.y - view.y - view.height * 0.5f) * view.zoom + view.height * 0.5f);
    };
    const int period = int(std::floor(t / kClickEvery));
    const float phase = t / kClickEvery - float(period);
    if (period != targetPeriod)
    {
        targetPeriod = period;
        target = -1;
        float best = 1e30f;
        for (int i = 0; i < actors->GemCount(); ++i)
        {
            const aocVec2D at = onWindow(actors->GemPosition(i));
            const aocVec2D d = at - pointer;
            const bool inside = at.x > 60 && at.x < 740 && at.y > 60 && at.y < 520;
            if (actors->GemShown(i) && inside && d.x * d.x + d.y * d.y < best)
                best = d.x * d.x + d.y * d.y, target = i;
        }
    }
    const aocVec2D goal = target >= 0 ? onWindow(actors->GemPosition(target))
                                      : aocVec2D(400.0f + 250.0f * std::sin(0.9f * t),
                                                 300.0f + 120.0f * std::sin(1.3f * t));
    const float ease = std::min(1.0f, 7.0f * dt);
    pointer.set(pointer.x + (goal.x - pointer.x) * ease, pointer.y + (goal.y - pointer.y) * ease);
    if (phase >= 0.8f && period != clickedPeriod)
    {
        clickedPeriod = period;
        actors->Click(view.ToWorld(pointer));
    }
}

void Showcase::EndWhenDue(float t)
{
    // The frame after the one that asked to quit is the last: that one is saved.
    if (quitAsked)
    {
        if (!options.lastFrame.empty())
            aocGame::SaveNextFrame(options.lastFrame.c_str());
        return;
    }
    // Quit in frame N - 1: its close is taken by frame N's pump, and frame N still runs.
    const bool due = options.frames > 0 ? frames == options.frames - 1
                                        : options.seconds > 0 && t >= options.seconds;
    if (due)
    {
        Quit();
        quitAsked = true;
    }
}

void Showcase::Render()
{
    // Back to front: later sprites cover earlier ones.
    spritesDrawn = scenery->Draw() + actors->Draw() + hud->Draw();
}

void Showcase::UnloadContent()
{
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The sprites go before their texture.
    hud.reset(), actors.reset(), scenery.reset(), sheet.reset();
    camera.reset(), mouse.reset();
}

} // namespace showcase
