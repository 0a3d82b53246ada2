// What the tests of the rasterizer's internal interface share: programs assembled from
// source, a float's bits, and random texture coordinates that hit the edge cases.
#pragma once

#include "colour_programs.h"
#include "raster/raster.h"
#include "shader/bytecode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>

namespace rastertest
{

// The rasterizer's program for an assembly listing; a listing that does not assemble fails the
// test, with the assembler's errors and the listing.
inline std::shared_ptr<const platform::raster::Program> Program(const std::string& source)
{
    platform::shader::Module m;
    std::string errors;
    EXPECT_TRUE(platform::shader::Assemble(source, m, errors)) << errors << "\n" << source;
    return platform::raster::Program::Create(m);
}

inline std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Coordinates that hit the edge cases of addressing and filtering: texel edges and centres,
// the ends of the texture and beyond, signed zeros, NaN, infinities and huge values.
inline float Coordinate(std::mt19937& rng, std::uint32_t size)
{
    const float inf = std::numeric_limits<float>::infinity();
    switch (rng() % 8)
    {
    case 0:
    {
        const float specials[] = {0.0f,  -0.0f,  1.0f, -1.0f, std::nanf(""), inf,   -inf,
                                  1e30f, -1e30f, 5e6f, -5e6f, 0.5f,          1e-40f};
        return specials[rng() % (sizeof specials / sizeof *specials)];
    }
    case 1: // texel edges
        return static_cast<float>(static_cast<int>(rng() % (4 * size)) - int(2 * size)) / size;
    case 2: // texel centres
        return (static_cast<float>(static_cast<int>(rng() % (4 * size)) - int(2 * size)) + 0.5f) /
               size;
    case 3: // just off a 1/256 sub-texel step
        return (std::floor(std::uniform_real_distribution<float>(-2, 3)(rng) * size * 256) + 0.5f) /
               (size * 256.0f);
    default:
        return std::uniform_real_distribution<float>(-3.0f, 4.0f)(rng);
    }
}

} // namespace rastertest
