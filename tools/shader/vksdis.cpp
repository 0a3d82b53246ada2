// vksdis: prints shader bytecode as source text (which vksasm assembles back to the same bytes).
//
//   vksdis in.vksb
#include "shader/bytecode.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vksdis in.vksb\n");
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    if (!f)
    {
        std::fprintf(stderr, "vksdis: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    platform::shader::Module module;
    std::string error;
    if (!platform::shader::Parse(bytes.data(), bytes.size(), module, &error))
    {
        std::fprintf(stderr, "vksdis: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::fputs(platform::shader::Disassemble(module).c_str(), stdout);
    return 0;
}
