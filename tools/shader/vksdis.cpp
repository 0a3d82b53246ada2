// vksdis: prints shader bytecode as source text (which vksasm assembles back to the same bytes).
//
//   vksdis in.vksb
#include "shader/bytecode.h"
#include "tool_files.h"

#include <cstdio>
#include <cstring>
#include <string>

// Reads the one file named on the command line, parses it into a Module and writes its disassembly
// to standard output. Each step runs only if the one before succeeded. The exit status is 0 for
// success or help, 1 for a failed read, parse or write, and 2 for a wrong command line.
int main(int argc, char** argv)
{
    constexpr const char* usage = "usage: vksdis in.vksb\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-')
    {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string bytes;
    if (!tools::ReadWholeFile("vksdis", argv[1], bytes))
        return 1;
    platform::shader::Module module;
    std::string error;
    if (!platform::shader::Parse(bytes.data(), bytes.size(), module, &error))
    {
        std::fprintf(stderr, "vksdis: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::string text = platform::shader::Disassemble(module);
    // Output is buffered, so a full device may show up only at the flush; without it the tool
    // could report success.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    {
        tools::ReportFailure("vksdis", "write", "standard output", errno);
        return 1;
    }
    return 0;
}
