// The load counter and the banner, observed through the real shared libraries loaded by a
// separate program in a scratch directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
extern char** environ;

namespace
{

struct ProbeRun
{
    int status = -1;
    std::string out;   // standard output
    std::string debug; // debugger output, concatenated
    int trackers = -1;
    long countAfterLoad = -1;
};

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProbeRun RunProbe(const fs::path& dir, const std::vector<std::string>& libs)
{
    const fs::path outFile = dir.parent_path() / (dir.filename().string() + ".out");
    const fs::path errFile = dir.parent_path() / (dir.filename().string() + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> args = {DIAG_PROBE, dir.string()};
    args.insert(args.end(), libs.begin(), libs.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ProbeRun run;
    if (posix_spawn(&pid, DIAG_PROBE, &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &run.status, 0);
    posix_spawn_file_actions_destroy(&actions);

    run.out = Slurp(outFile);
    const std::string err = Slurp(errFile);
    const std::size_t result = err.find("RESULT ");
    if (result != std::string::npos)
        std::sscanf(err.c_str() + result, "RESULT trackers=%d count=%ld", &run.trackers,
                    &run.countAfterLoad);
    // Debugger texts are prefixed "DBG:"; a text may span several lines.
    for (std::size_t at = err.find("DBG:"); at != std::string::npos;)
    {
        const std::size_t next = err.find("DBG:", at + 4);
        const std::size_t stop = std::min(next, err.find("RESULT", at + 4));
        run.debug +=
            err.substr(at + 4, stop == std::string::npos ? std::string::npos : stop - at - 4);
        at = next;
    }
    return run;
}

void WriteBytes(const fs::path& path, std::vector<unsigned char> bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

long ReadCount(const fs::path& file)
{
    const std::string bytes = Slurp(file);
    if (bytes.size() != 4)
        return -static_cast<long>(bytes.size()) - 100;
    const auto b = [&](int i)
    { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    return static_cast<int>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
}

std::string ExpectedBannerLines1To9()
{
    const std::string compiler =
        "**   GCC: " +
        std::to_string(__GNUC__ * 10000 + __GNUC_MINOR__ * 100 + __GNUC_PATCHLEVEL__) +
        "          **\n";
    return "\n****************************************\n"
           "**      Framework: 4.16               **\n" +
           compiler + "**  Tools Version: " + std::to_string(__GNUC__) + "." +
           std::to_string(__GNUC_MINOR__) + "." + std::to_string(__GNUC_PATCHLEVEL__) +
           "        **\n"
           "**    Windows SDK: glibc " +
           std::to_string(__GLIBC__) + "." + std::to_string(__GLIBC_MINOR__) +
           "       **\n"
           "**   Mem Tracking: --> DISABLED <--   **\n"
#ifdef NDEBUG
           "**           Mode: x64 Release        **\n"
#else
           "**           Mode: x64 Debug        **\n"
#endif
           "****************************************\n";
}

std::size_t Occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class LoadCounter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("veko_diag_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        fs::remove(dir.parent_path() / (dir.filename().string() + ".out"));
        fs::remove(dir.parent_path() / (dir.filename().string() + ".err"));
    }

    fs::path Folder() const { return dir / "Veko"; }
    fs::path Counter() const { return Folder() / "DLL_COUNT.bin"; }

    const std::vector<std::string> both = {TENSEL_LIB, SPRYTE_LIB};
    fs::path dir;
};

TEST_F(LoadCounter, FreshDirectoryMakesFolderShowsOneBannerAndCleansUp)
{
    ProbeRun run = RunProbe(dir, both);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_GT(run.trackers, 2);
    EXPECT_EQ(run.countAfterLoad, run.trackers);

    // One banner in all, though two libraries came up: lines 1-9 on the debugger output,
    // lines 1-10 on standard output.
    const std::string banner = ExpectedBannerLines1To9();
    EXPECT_EQ(run.debug, banner);
    EXPECT_EQ(run.out, banner + "\n");

    // The last detach deleted the counter file; the folder stays.
    EXPECT_TRUE(fs::is_directory(Folder()));
    EXPECT_FALSE(fs::exists(Counter()));
}

TEST_F(LoadCounter, FileLeftBehindCountsOnWithoutBanner)
{
    fs::create_directories(Folder());
    WriteBytes(Counter(), {5, 0, 0, 0});
    ProbeRun run = RunProbe(dir, both);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.countAfterLoad, 5 + run.trackers);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.debug, "");
    EXPECT_EQ(ReadCount(Counter()), 5);
}

TEST_F(LoadCounter, LastUnloadDeletesEveryBinFileOnly)
{
    fs::create_directories(Folder());
    WriteBytes(Counter(), {0, 0, 0, 0});
    WriteBytes(Folder() / "other.bin", {1, 2, 3});
    WriteBytes(Folder() / "keep.txt", {1});
    ProbeRun run = RunProbe(dir, both);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.countAfterLoad, run.trackers);
    EXPECT_FALSE(fs::exists(Counter()));
    EXPECT_FALSE(fs::exists(Folder() / "other.bin"));
    EXPECT_TRUE(fs::exists(Folder() / "keep.txt"));
}

TEST_F(LoadCounter, ShortFileCountsFrom43981)
{
    fs::create_directories(Folder());
    WriteBytes(Counter(), {7, 7});
    ProbeRun run = RunProbe(dir, {TENSEL_LIB});
    ASSERT_EQ(run.status, 0);
    // The first attach writes 43981 + 1; every further tracker counts on from there.
    EXPECT_EQ(run.countAfterLoad, 43981 + run.trackers);
    EXPECT_EQ(ReadCount(Counter()), 43981);
    EXPECT_EQ(run.out, "");
}

// A counter file cut short while the libraries run: the first detach counts down from 43981.
TEST_F(LoadCounter, ShortFileAtUnloadCountsDownFrom43981)
{
    ProbeRun run = RunProbe(dir, {"--shorten", TENSEL_LIB});
    ASSERT_EQ(run.status, 0);
    ASSERT_GT(run.trackers, 0);
    EXPECT_EQ(ReadCount(Counter()), 43981 - run.trackers);
}

// The count is a 32-bit counter: from the largest value it wraps to the smallest on the way up
// and back on the way down, and nothing else happens (no banner, no clean-up).
TEST_F(LoadCounter, CountWrapsAtTheEndsOfItsRange)
{
    fs::create_directories(Folder());
    WriteBytes(Counter(), {0xFF, 0xFF, 0xFF, 0x7F});
    ProbeRun run = RunProbe(dir, {TENSEL_LIB});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.countAfterLoad, -2147483648L + run.trackers - 1);
    EXPECT_EQ(ReadCount(Counter()), 2147483647L);
    EXPECT_EQ(run.out, "");
}

TEST_F(LoadCounter, EachLibraryCountsItsOwnTrackers)
{
    ProbeRun tensel = RunProbe(dir, {TENSEL_LIB});
    ProbeRun spryte = RunProbe(dir, {SPRYTE_LIB});
    ProbeRun both_ = RunProbe(dir, both);
    ASSERT_EQ(both_.status, 0);
    // Spryte loads Tensel as its dependency, so its own handle reports only its own trackers
    // while the file counts both.
    EXPECT_GT(tensel.trackers, 0);
    EXPECT_EQ(spryte.countAfterLoad, spryte.trackers + tensel.trackers);
    EXPECT_EQ(Occurrences(spryte.out, "Framework: 4.16"), 1u);
}

} // namespace
