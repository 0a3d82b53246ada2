// vksasm and vksdis report every failed file operation as "<tool>: cannot read|write <path>:
// <reason>" and exit non-zero, leave no half-written output behind, and answer --help with
// their usage and exit 0.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

// Runs the real vksasm and vksdis programs through the shell and checks their exit status, their
// messages and the files they leave. Execute starts a command and returns an Outcome that holds
// the status and both output streams. The ToolFiles fixture gives each test a fresh folder, and
// Fill puts that folder into the command and message templates of the failure table. Good bytecode
// has to be assembled before the case that lists it.
struct Outcome
{
    // Stays -1 when the command could not be started, a value no exit code can have.
    int status = -1;
    std::string out; // standard output and standard error, in that order
};

// Runs a command line through the shell with standard error sent to a file of its own.
Outcome Execute(const std::string& command)
{
    // The process id keeps test processes that run side by side from sharing this file.
    const fs::path errors =
        fs::temp_directory_path() / ("tool_tests_" + std::to_string(::getpid()));
    Outcome run;
    // Only standard output comes through the pipe. Standard error goes to a file, so the tool
    // cannot block on a second pipe that nobody reads.
    std::FILE* pipe = ::popen((command + " 2>" + errors.string()).c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    // Reads to the end before pclose; closing earlier could stop a tool that is still writing.
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        run.out.append(chunk.data(), got);
    // pclose waits for the shell to end, so the error file is complete when it is opened below.
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code, so it has to be decoded; an abnormal end
    // becomes -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::FILE* err = std::fopen(errors.c_str(), "rb"))
    {
        while ((got = std::fread(chunk.data(), 1, chunk.size(), err)) > 0)
            run.out.append(chunk.data(), got);
        std::fclose(err);
    }
    fs::remove(errors);
    return run;
}

class ToolFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("tool_files_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since a stale output
        // would break the checks that a file does not exist.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    fs::path dir;
};

struct FailureCase
{
    const char* what;
    std::string command;  // with @ for the case's own folder
    std::string message;  // the same
    std::string leftOver; // a file that must not exist afterwards, or empty
};

// Replaces each @ with the folder: with /tmp/a, "cannot read @/none.vksh" becomes "cannot read
// /tmp/a/none.vksh".
std::string Fill(std::string text, const std::string& folder)
{
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at))
    {
        text.replace(at, 1, folder);
        // Continues after the inserted text, so an @ inside the folder name is not replaced again,
        // which would never end.
        at += folder.size();
    }
    return text;
}

TEST_F(ToolFiles, EveryFailedFileOperationIsNamedWithItsReason)
{
    const std::string src = SHADER_SOURCE;
    const std::string asmTool = VKSASM, disTool = VKSDIS;
    // The rows share one folder, so files from one row are still there for the next. When the
    // embedded source cannot be written, the header must be absent too, although its own path is
    // good.
    const FailureCase cases[] = {
        {"missing source", asmTool + " @/none.vksh",
         "vksasm: cannot read @/none.vksh: No such file or directory\n", ""},
        {"source is a folder", asmTool + " -o @/out.vksb @",
         "vksasm: cannot read @: Is a directory\n", "@/out.vksb"},
        {"output folder missing", asmTool + " -o @/no/out.vksb " + src,
         "vksasm: cannot write @/no/out.vksb: No such file or directory\n", ""},
        {"output device full", asmTool + " -o /dev/full " + src,
         "vksasm: cannot write /dev/full: No space left on device\n", ""},
        {"embedded source folder missing",
         asmTool + " --embed flat --header @/flat.h -o @/no/flat.cpp " + src,
         "vksasm: cannot write @/no/flat.cpp: No such file or directory\n", "@/flat.h"},
        {"embedded header folder missing",
         asmTool + " --embed flat --header @/no/flat.h -o @/flat.cpp " + src,
         "vksasm: cannot write @/no/flat.h: No such file or directory\n", ""},
        {"missing bytecode", disTool + " @/none.vksb",
         "vksdis: cannot read @/none.vksb: No such file or directory\n", ""},
        {"bytecode is a folder", disTool + " @", "vksdis: cannot read @: Is a directory\n", ""},
        {"listing to a full device", disTool + " @/flat.vksb >/dev/full",
         "vksdis: cannot write standard output: No space left on device\n", ""},
    };
    // The listing case reads good bytecode.
    ASSERT_EQ(Execute(asmTool + " -o " + Path("flat.vksb") + " " + src).status, 0);
    // The device must survive the tool's clean-up of a failed write.
    struct stat full
    {
    };
    // Only a character device counts; an ordinary file of that name would accept the data and the
    // expected error would not appear.
    const bool haveFullDevice = stat("/dev/full", &full) == 0 && S_ISCHR(full.st_mode);
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.command.find("/dev/full") != std::string::npos && !haveFullDevice)
        {
            continue; // the machine has no full device to write to
        }
        const Outcome run = Execute(Fill(c.command, dir.string()));
        EXPECT_NE(run.status, 0);
        // Compares the whole output, so a second message or stray text on standard output also
        // fails.
        EXPECT_EQ(run.out, Fill(c.message, dir.string()));
        if (haveFullDevice)
        {
            // Looked up again after each row, because a tool that deletes its failed output by
            // path could take the device with it.
            EXPECT_EQ(stat("/dev/full", &full), 0);
            EXPECT_TRUE(S_ISCHR(full.st_mode)) << "the tool removed the device it wrote to";
        }
        if (!c.leftOver.empty())
        {
            EXPECT_FALSE(fs::exists(Fill(c.leftOver, dir.string())));
        }
    }
}

TEST_F(ToolFiles, WrittenFilesAreComplete)
{
    const std::string src = SHADER_SOURCE;
    ASSERT_EQ(Execute(std::string(VKSASM) + " -o " + Path("flat.vksb") + " " + src).status, 0);
    const Outcome listing = Execute(std::string(VKSDIS) + " " + Path("flat.vksb"));
    EXPECT_EQ(listing.status, 0);
    EXPECT_NE(listing.out.find("ps_"), std::string::npos) << listing.out;
    const Outcome embedded = Execute(std::string(VKSASM) + " --embed flat --header " +
                                     Path("flat.h") + " -o " + Path("flat.cpp") + " " + src);
    EXPECT_EQ(embedded.status, 0) << embedded.out;
    // file_size throws when the file is missing, so that fails the test as well.
    EXPECT_GT(fs::file_size(Path("flat.cpp")), fs::file_size(Path("flat.vksb")));
    EXPECT_GT(fs::file_size(Path("flat.h")), 0u);
}

TEST(ToolHelp, HelpPrintsTheUsageAndSucceeds)
{
    for (const char* tool : {VKSASM, VKSDIS})
    {
        SCOPED_TRACE(tool);
        const Outcome help = Execute(std::string(tool) + " --help");
        EXPECT_EQ(help.status, 0);
        // rfind with position 0 can match only at the start, so this means "begins with". Standard
        // output comes first in out.
        EXPECT_EQ(help.out.rfind("usage: ", 0), 0u) << help.out;
        // A wrong command line still fails, with the usage on standard error.
        const Outcome wrong = Execute(std::string(tool) + " --no-such-option");
        // Status 2 marks a wrong command line; vksdis uses 1 for a failed file operation.
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.out.rfind("usage: ", 0), 0u) << wrong.out;
    }
}

} // namespace
