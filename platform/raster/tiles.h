// Internal to the rasterizer: deferred draws, shaded and binned, then drawn tile by tile.
#pragma once

#include "exec.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::raster
{

// Tiles are squares of kTileSize pixels from the target's top-left corner. The size is a
// multiple of 4, so neither a 2 x 2 quad nor a 4 x 2 block straddles two tiles, and the blocks
// of a tile are those the whole target would have.
inline constexpr std::int32_t kTileSize = 128;

// Tiles [x0, x1] x [y0, y1]; empty when x0 > x1.
struct TileBox
{
    std::uint16_t x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Empty() const { return x0 > x1; }
    bool Holds(std::uint32_t tx, std::uint32_t ty) const
    {
        return tx >= x0 && tx <= x1 && ty >= y0 && ty <= y1;
    }
};

// Memory handed out in pieces and taken back all at once; its blocks are kept, so a steady
// stream of frames does not allocate.
class Arena
{
public:
    // Aligned to 32 bytes. Inline: a recorded draw takes a piece or two.
    void* Alloc(std::size_t bytes)
    {
        bytes = (bytes + 31) & ~std::size_t{31};
        if (bytes > room_)
            return AllocFromBlocks(bytes);
        void* p = next_;
        next_ += bytes;
        room_ -= bytes;
        used_ += bytes;
        return p;
    }
    void Reset();
    // The bytes handed out since the last Reset (with the ends of blocks left unused), and room
    // for at least `bytes` in all (another block when the blocks hold less).
    std::size_t Used() const;
    void Reserve(std::size_t bytes);

private:
    struct Block
    {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };
    void* AllocFromBlocks(std::size_t bytes); // bytes: a multiple of 32
    std::vector<Block> blocks_;
    std::size_t current_ = 0, used_ = 0;
    // The rest of the current block (none after Reset: the next piece finds its block).
    std::uint8_t* next_ = nullptr;
    std::size_t room_ = 0;
};

// One recorded draw.
struct DeferredDraw
{
    const PipelineState* state = nullptr;
    std::uint64_t stateSerial = 0; // unique per recorded state, for the threads' caches
    // The constant buffers' views up to the last bound one (the rest are unbound).
    const ConstantBufferView* vsConstants = nullptr;
    const ConstantBufferView* psConstants = nullptr;
    std::uint8_t vsCount = 0, psCount = 0;
    DrawCall call;
    // A fill instead of a draw: every 32-bit texel of `fillTarget` set to `fillValue`.
    bool fill = false;
    RenderTarget fillTarget;
    std::uint32_t fillValue = 0;
    std::size_t shadedAt = 0; // where its shaded vertices go in the batch's memory
    // Filled by ShadeDeferred (for fills, the tiles of the target).
    const float* records = nullptr; // the shaded vertices
    std::uint32_t vertices = 0;     // trimmed to whole primitives
    const TileBox* prims = nullptr; // the tiles each primitive may touch
    TileBox box;                    // the tiles any primitive may touch (empty: nothing drawn)
    // Every vertex lies inside every clip plane, with a finite position: no tile clips.
    bool inside = false;
};

// Both run on the calling thread's own rasterizer. ShadeDeferred runs the draw's vertex
// program into `arena` and finds the tiles its primitives may touch; DrawDeferredTile draws
// the part of a shaded draw that lies in tile (tx, ty), exactly as the whole draw would.
// `memory`: ShadedBytes(d) bytes, aligned to 32, for the draw's shaded vertices and tiles.
std::size_t ShadedBytes(const DeferredDraw& d);
void ShadeDeferred(DeferredDraw& d, std::uint8_t* memory);
void DrawDeferredTile(const DeferredDraw& d, std::uint32_t tx, std::uint32_t ty);

} // namespace platform::raster
