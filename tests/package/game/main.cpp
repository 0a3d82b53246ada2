// A game as a user writes one, with the installed package only: it shows a sprite cut from the
// default texture (read from the installed data folder, whatever the working directory), asks
// to quit in its third frame and quits the way any Win32 game may, by posting the quit message.
#include <spryte/Spryte.h>
#include <spryte/render/igpTexture.h>
#include <spryte/Platform.h>

#include <cstdio>
#include <cstring>

namespace
{

class OutsideGame : public Veko::aocGame
{
public:
    int frames = 0;
    bool unloaded = false;
    unsigned textureWidth = 0;

    void Initialize() override
    {
        SetWindowName("Outside game");
        SetWidthHeight(320, 200);
    }
    void LoadContent() override
    {
        texture = new Veko::docTexture();
        textureWidth = texture->GetIGP()->width;
        Veko::aocRect source(0.0f, 0.0f, 16.0f, 16.0f);
        Veko::aocRect box(160.0f, 100.0f, 64.0f, 64.0f);
        Veko::aocVec2D pivot(160.0f, 100.0f);
        sprite = new Veko::aocSpriteGame(texture, source, box, pivot);
    }
    void Update() override
    {
        // The math library through the engine's umbrella header.
        const float shade = Veko::Trig::sin(static_cast<float>(frames)) * 0.5f + 0.5f;
        SetClearColor(shade, 0.2f, 0.4f, 1.0f);
        sprite->angle = 0.1f * static_cast<float>(frames);
        sprite->Update();
        // Asked in the third frame, the quit is taken by the fourth frame's pump, and that
        // frame still runs to its end.
        if (++frames == 3)
            PostQuitMessage(0);
    }
    void Render() override { sprite->Draw(); }
    void UnloadContent() override
    {
        delete sprite;
        delete texture;
        unloaded = true;
    }

private:
    Veko::docTexture* texture = nullptr;
    Veko::aocSpriteGame* sprite = nullptr;
};

} // namespace

int main()
{
    OutsideGame game;
    game.Run();
    std::printf("outside game: %d frames, unloaded %s, default texture %u pixels wide\n",
                game.frames, game.unloaded ? "yes" : "no", game.textureWidth);
    // The library loaded is the one the headers describe.
    const bool sameVersion = std::strcmp(Veko::SpryteVersion(), SPRYTE_VERSION_STRING) == 0;
    std::printf("outside game: library %s, headers %d.%d.%d\n", Veko::SpryteVersion(),
                SPRYTE_VERSION_MAJOR, SPRYTE_VERSION_MINOR, SPRYTE_VERSION_PATCH);
    return game.frames == 4 && game.unloaded && game.textureWidth == 16 && sameVersion ? 0 : 1;
}
