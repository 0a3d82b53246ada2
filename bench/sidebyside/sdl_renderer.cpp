// The SDL2 software renderer as the anchor: a renderer on an 800 x 600 surface, the sprite a
// static texture with blending on, each sprite one SDL_RenderCopyExF with linear scale quality.
// The renderer runs on the calling thread only.

#include "renderer.h"

#include <SDL.h>

#include <stdexcept>

namespace sidebyside
{

namespace
{

// Owns the surface, the renderer that draws into it and the texture that belongs to that renderer.
// Frame draws through SDL, while ReadBack takes the pixels straight from the surface's memory.
class SdlRenderer final : public Renderer
{
public:
    SdlRenderer()
    {
        // SDL reads this hint when a texture is created, so it must be set before
        // SDL_CreateTexture.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!surface_)
            throw std::runtime_error(std::string("SDL_CreateRGBSurfaceWithFormat: ") +
                                     SDL_GetError());
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        if (!renderer_)
            throw std::runtime_error(std::string("SDL_CreateSoftwareRenderer: ") + SDL_GetError());
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     kTextureSide, kTextureSide);
        if (!texture_)
            throw std::runtime_error(std::string("SDL_CreateTexture: ") + SDL_GetError());
        const std::vector<std::uint8_t> texels = SpriteTexels();
        std::vector<std::uint32_t> argb(texels.size() / 4);
        for (std::size_t i = 0; i < argb.size(); ++i)
        {
            const std::uint8_t* t = &texels[i * 4];
            // ARGB8888 is a packed 32-bit value with alpha in the top byte, so the bytes are
            // placed by shifts, whatever the machine's byte order. The first texel (200, 120, 255,
            // alpha 0) becomes 0x00C878FF.
            argb[i] = std::uint32_t(t[3]) << 24 | std::uint32_t(t[0]) << 16 |
                      std::uint32_t(t[1]) << 8 | std::uint32_t(t[2]);
        }
        // The last argument is the length of a row in bytes, 32 * 4 = 128; the null rectangle
        // means the whole texture.
        if (SDL_UpdateTexture(texture_, nullptr, argb.data(), kTextureSide * 4) != 0 ||
            SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND) != 0)
            throw std::runtime_error(std::string("SDL texture setup: ") + SDL_GetError());
    }

    ~SdlRenderer() override
    {
        // Dependants go first: the texture needs its renderer, and the renderer draws into the
        // surface.
        SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }

    std::string Describe() const override
    {
        SDL_version v;
        SDL_GetVersion(&v);
        // Zeroed so that the name is null if the query fails, and the text then shows "?".
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer_, &info);
        return "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
               std::to_string(v.patch) + " renderer \"" + (info.name ? info.name : "?") +
               "\" on a surface, SDL_RenderCopyExF, linear scale quality";
    }

    // Nothing is built ahead, since Frame reads position, scale and angle from the sprites
    // themselves.
    void Prepare(const std::vector<Sprite>&) override {}

    void Frame(std::vector<Sprite>& sprites) override
    {
        SDL_SetRenderDrawColor(renderer_, kClear[0], kClear[1], kClear[2], kClear[3]);
        SDL_RenderClear(renderer_);
        for (Sprite& s : sprites)
        {
            // Turns the caller's sprite before drawing it, so the first frame already shows the
            // angle plus one turn.
            Advance(s);
            const float side = Side(s);
            // SDL wants the top-left corner: a sprite at (100, 100) with scale 0.5 has side 16 and
            // its box starts at (92, 92). The null centre below makes SDL turn it about the middle
            // of the box, and SDL's positive angles are clockwise like the scene's.
            const SDL_FRect box{s.x - 0.5f * side, s.y - 0.5f * side, side, side};
            SDL_RenderCopyExF(renderer_, texture_, nullptr, &box, double(s.angle), nullptr,
                              SDL_FLIP_NONE);
        }
        // Runs the queued commands; on a surface there is nothing else to present.
        SDL_RenderFlush(renderer_);
        SDL_RenderPresent(renderer_);
    }

    bool ReadBack(std::vector<std::uint8_t>& rgba) override
    {
        // On a failed lock rgba is left as it was.
        if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0)
            return false;
        rgba.resize(std::size_t(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
        {
            // The pitch counts bytes and may exceed 800 * 4, so the row is found on a byte pointer
            // before the cast to pixels.
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch);
            for (int x = 0; x < kWidth; ++x)
            {
                std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
                // Undoes the packing of the constructor; each cast keeps the low 8 bits of the
                // shifted pixel.
                p[0] = std::uint8_t(row[x] >> 16);
                p[1] = std::uint8_t(row[x] >> 8);
                p[2] = std::uint8_t(row[x]);
                p[3] = std::uint8_t(row[x] >> 24);
            }
        }
        if (SDL_MUSTLOCK(surface_))
            SDL_UnlockSurface(surface_);
        return true;
    }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

} // namespace

int RunSdlSoftware(const Serve& serve)
{
    // The renderer lives until serve returns, and an exception from its constructor passes to the
    // caller before serve is called.
    SdlRenderer renderer;
    return serve(renderer);
}

} // namespace sidebyside
