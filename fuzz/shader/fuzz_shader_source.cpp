// Arbitrary text as shader source: the assembler reports errors or produces bytecode that the
// parser accepts.
#include "shader/bytecode.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> code;
    std::string errors;
    if (!shader::Assemble(std::string_view(reinterpret_cast<const char*>(data), size), code,
                          errors))
        return 0;
    shader::Module m;
    if (!shader::Parse(code.data(), code.size(), m))
        std::abort();
    return 0;
}
