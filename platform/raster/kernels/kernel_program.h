// A pixel program in the form the fused kernels run: per-component operations on value slots,
// built once from the decoded program, and per draw the same with every operation whose
// sources are uniform over the draw folded into a constant.
#pragma once

#include "kernels/kernel.h"
#include "raster/raster.h"

#include <cstdint>
#include <vector>

namespace platform::raster
{
struct Reg;
}

namespace platform::raster::kernels
{

// Built from programs of mov, add, mul, mad, min, max, dp2-dp4 and sample on plain frame
// registers (no modifiers, no relative rows, no discard); `usable` is false for the rest.
// Each operation writes a slot of its own, so slots are never overwritten.
struct KernelProgram
{
    bool usable = false;
    std::uint32_t slotCount = 0;
    std::vector<KernelOp> ops; // sampling ops name an entry of `sampling` in `sampler`
    struct Source
    {
        std::uint32_t reg; // frame register
        std::uint8_t comp;
        std::uint16_t slot;
    };
    std::vector<Source> inputs;             // components of input registers
    std::vector<Source> uniforms;           // components of constant rows and immediates
    std::vector<std::uint16_t> zeros;       // components no instruction writes before they are read
    std::uint16_t colour[4] = {0, 0, 0, 0}; // the target output's components
    struct Sampling
    {
        std::uint8_t texture, sampler;
    };
    std::vector<Sampling> sampling;
};

// The kernel form of a decoded pixel program (its code, frame layout and outputs).
KernelProgram BuildKernelProgram(const Program::Impl& p);

// A kernel program resolved for one draw. `inputAttr[j]` says where input j of the program
// comes from (an index the caller gives meaning to; -1: nowhere, it reads as zero).
struct ResolvedKernel
{
    std::vector<KernelOp> ops;
    std::vector<std::uint16_t> constSlots;
    std::vector<float> constValues;
    std::vector<std::uint16_t> inputSlots;
    std::vector<std::int32_t> inputAttr; // per entry of inputSlots
    bool colourConstant = false;         // the colour is the same at every pixel
    float colour[4] = {0, 0, 0, 0};      // then this one
    std::uint16_t colourSlots[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> samplingUsed; // entries of KernelProgram::sampling the ops use
};

// Folds `p` for a draw whose frame holds the constant rows and immediates (`frame`, read at
// lane 0). `inputAttr` has one entry per p.inputs.
void ResolveKernel(const KernelProgram& p, const Reg* frame, const std::int32_t* inputAttr,
                   ResolvedKernel& out);

// The kernels' sampler for texture `ti` through sampler `si` of `b`, and whether it filters
// linearly; false where the kernels do not sample as the interpreter's 8-bit fast paths do
// on 2 x 2 quads (border texels, a filter that depends on the footprint) or byte offsets into
// the texture do not fit in 31 bits.
bool MakeKernelSampler(const StageBindings& b, std::uint32_t ti, std::uint32_t si,
                       KernelSampler& out, bool& linear);

} // namespace platform::raster::kernels
