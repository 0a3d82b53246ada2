// Whole-frame scenes: a game run headless that builds its sprites at LoadContent, updates and
// draws them for a few frames and takes the last presented frame, whose pixels are then
// checked at chosen points in the sprites' coordinates (pixels from the bottom-left corner).
#pragma once

#include "AppTestSupport.h"

#include <spryte/sprites/aocColor.h>
#include <spryte/sprites/aocRect.h>
#include <spryte/render/aocTexture.h>
#include <spryte/sprites/aocVec2D.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace frames_test
{

namespace ut = platform::testing;

// One presented colour, red, green, blue bytes (the presented alpha is not looked at).
using Rgb = std::array<int, 3>;

// The clear colour of every scene, (0, 0, 0.4, 1), as presented.
inline constexpr Rgb kClear = {0, 0, 102};
inline constexpr Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255};
inline constexpr Rgb kWhite = {255, 255, 255}, kYellow = {255, 255, 0}, kCyan = {0, 255, 255};

// A colour of a texel, channel bytes as they mean (the file order follows the kind).
struct Texel
{
    std::uint8_t r, g, b, a;
};

// Four texels that tell the corners apart: red, green on the top row; blue, white below.
inline const std::vector<Texel> kQuadrants = {
    {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// What a scene's game holds: its sprites (updated and drawn in the order they were added), its
// textures (written to a scratch folder as texture files and loaded from there), the game.
class Stage
{
public:
    explicit Stage(spryte_test::ScriptedGame& g);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    spryte_test::ScriptedGame& game;

    // A sprite (or any object with Update and Draw), kept until the game unloads.
    template <class T, class... Args>
    T& Add(Args&&... args)
    {
        auto sprite = std::make_shared<T>(std::forward<Args>(args)...);
        T* raw = sprite.get();
        items.push_back({sprite, [raw] { raw->Update(); }, [raw] { raw->Draw(); }});
        return *raw;
    }
    // The index-th object added, as the type it was added as.
    template <class T>
    T& Get(std::size_t index)
    {
        return *static_cast<T*>(items.at(index).keep.get());
    }

    // A texture file of the kind with the texels, rows top to bottom, loaded point-sampled.
    Veko::aocTexture& Texture(std::int32_t kind, std::uint32_t width, std::uint32_t height,
                              const std::vector<Texel>& texels);

    // A PNG file of these bytes, loaded point-sampled.
    Veko::aocTexture& PngTexture(const std::vector<std::uint8_t>& png);

    void UpdateAll();
    void DrawAll();
    // Sprites first, then the textures they show.
    void Clear();

private:
    struct Item
    {
        std::shared_ptr<void> keep;
        std::function<void()> update, draw;
    };
    std::vector<Item> items;
    std::vector<std::unique_ptr<Veko::aocTexture>> textures;
    std::filesystem::path folder;
};

// A point to look at: the pixel whose lower-left corner is (x, y). A line probe passes when
// any pixel of the 3 x 3 block around it has the colour (the edges of wire shapes fall on
// pixel boundaries, where either neighbour may take the line).
struct Probe
{
    int x, y;
    Rgb want;
    bool line = false;
};

inline Probe On(int x, int y, Rgb want)
{
    return {x, y, want, true};
}

struct Scene
{
    const char* name;
    // Given to LoadContent: makes the sprites, sets the camera, scripts the input.
    std::function<void(Stage&)> build;
    // Each frame before the sprites' Update; may be empty.
    std::function<void(Stage&)> step;
    std::vector<Probe> probes;
    // Frames drawn; the last one is checked.
    int frames = 1;
    // 0 keeps the game's default size (400 x 300).
    int width = 800, height = 600;
};

std::ostream& operator<<(std::ostream& out, const Scene& scene);

// The probes of a followed by those of b.
std::vector<Probe> Join(std::vector<Probe> a, const std::vector<Probe>& b);

// Runs the scene in this process (call it inside RUN_ISOLATED) and checks its probes. Where a
// probe fails, the frame is written as a PPM image into the test's temporary folder.
void CheckScene(const Scene& scene);

// Test names from the scene names.
std::string SceneName(const ::testing::TestParamInfo<Scene>& info);

} // namespace frames_test
