// Arbitrary bytes as shader bytecode: the parser must reject or accept without reading out of
// bounds; whatever it accepts must disassemble and assemble back to a module that encodes to
// the same bytes, and must run through the rasterizer on a tiny target.
#include "raster/raster.h"
#include "shader/bytecode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size)
{
    // Every other input gets a correct size and checksum, so that mutations reach the checks
    // behind them.
    std::vector<std::uint8_t> bytes(input, input + size);
    // An odd last byte asks for the repair. Below 16 bytes the two header fields written here
    // would not fit.
    if (size >= 16 && (input[size - 1] & 1))
    {
        // The size field at bytes 8 to 11 counts the whole input, header included.
        const auto total = static_cast<std::uint32_t>(size);
        std::memcpy(bytes.data() + 8, &total, 4);
        // FNV-1a over the bytes from 16 on. The checksum itself sits at 12 to 15, outside the
        // hashed range, so storing it does not change the hash. With exactly 16 bytes the loop is
        // empty and the start value is stored.
        std::uint32_t h = 2166136261u;
        for (std::size_t i = 16; i < size; ++i)
            h = (h ^ bytes[i]) * 16777619u;
        std::memcpy(bytes.data() + 12, &h, 4);
    }
    shader::Module m;
    if (!shader::Parse(bytes.data(), bytes.size(), m))
        return 0;
    shader::Module again;
    std::string errors;
    // The modules are compared in serialized form; abort makes the fuzzer keep the input.
    if (!shader::Assemble(shader::Disassemble(m), again, errors) ||
        shader::Serialize(again) != shader::Serialize(m))
        std::abort();

    const auto program = raster::Program::Create(m);
    static std::vector<std::uint8_t> target(8 * 8 * 4), constants(4096, 0);
    // Three xyzw vertices, 16 bytes each. The triangle (-1,-1), (3,-1), (-1,3) covers the whole
    // clip square, so its pixels fill the target.
    static const float positions[] = {-1, -1, 0.5f, 1, 3, -1, 0.5f, 1, -1, 3, 0.5f, 1};
    raster::PipelineState s;
    // A vertex module is drawn without a pixel program; any other module runs as the pixel program
    // behind a pass-through vertex shader.
    if (m.stage == shader::Stage::Vertex)
        s.vertexProgram = program.get();
    else
    {
        // Assembled once and kept for later inputs, since the pipeline state holds only a raw
        // pointer to it.
        static const auto passVs = []
        {
            shader::Module vs;
            std::string e;
            shader::Assemble("vs_4_0\ninput POSITION 0 v0 xyzw float\n"
                             "output SV_Position 0 o0 xyzw float position\nmov o0, v0\n",
                             vs, e);
            return raster::Program::Create(vs);
        }();
        s.vertexProgram = passVs.get();
        s.pixelProgram = program.get();
    }
    // The elements borrow their name pointers from m, so m must outlive both draws.
    for (const auto& in : m.inputs)
        if (s.inputElementCount < raster::kMaxInputElements)
            s.inputElements[s.inputElementCount++] = {in.semanticName.c_str(),
                                                      in.semanticIndex,
                                                      raster::format::R32G32B32A32_FLOAT,
                                                      0,
                                                      0,
                                                      false};
    s.inputElements[s.inputElementCount++] = {"POSITION", 0, raster::format::R32G32B32A32_FLOAT,
                                              0,          0, false};
    s.streams[0] = {reinterpret_cast<const std::uint8_t*>(positions), sizeof positions, 16, 0};
    for (auto& cb : s.vs.constantBuffers)
        cb = {constants.data(), constants.size()};
    for (auto& cb : s.ps.constantBuffers)
        cb = {constants.data(), constants.size()};
    s.ps.textures[0] = {target.data(), 8, 8, 32, raster::format::R8G8B8A8_UNORM};
    s.viewport = {0, 0, 8, 8, 0, 1};
    s.raster.cullMode = 1;
    // A row is 8 pixels of 4 bytes, hence the pitch of 32.
    s.target = {target.data(), 8, 8, 32, raster::format::R8G8B8A8_UNORM};
    raster::Rasterizer r;
    for (std::uint32_t topology : {4u, 3u})
    {
        s.topology = topology;
        r.Draw(s, raster::DrawCall{false, 3, 0, 0});
    }
    return 0;
}
