// A program translated into GLSL: the parts made once at shader creation, composed into whole
// shaders when a vertex and a pixel program are first drawn together (executor.cpp).
#pragma once

#include "gl/executor.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::gl
{

struct Program
{
    shader::Module module;   // the signatures and resources (for linking and binding)
    std::string declaration; // uniform blocks and samplers
    std::string body;        // main's statements, up to the first ret
    // The (texture, sampler) pairs the program samples, each a GLSL sampler of its own.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> samplePairs;
    std::uint64_t serial = 0; // never reused: keys the linked pairs
};

// Names of the parts in GLSL.
std::string BlockName(shader::Stage stage, std::uint32_t reg); // uniform block of cb#
std::string SamplerName(shader::Stage stage, std::uint32_t texture, std::uint32_t sampler);

} // namespace platform::gl
