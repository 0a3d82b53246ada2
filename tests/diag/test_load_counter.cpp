// The load counter and the banner, observed through the real shared libraries loaded by a
// separate program in a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

struct Spawned
{
    pid_t pid = 0;
    fs::path outFile, errFile;
};

// Starts the probe in `dir` with its output in files beside the directory (`tag` tells several
// probes of one directory apart).
Spawned SpawnProbe(const fs::path& dir, const std::vector<std::string>& options,
                   const std::string& tag = "")
{
    Spawned probe;
    probe.outFile = dir.parent_path() / (dir.filename().string() + tag + ".out");
    probe.errFile = dir.parent_path() / (dir.filename().string() + tag + ".err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, probe.outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, probe.errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {DIAG_PROBE, dir.string()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&probe.pid, DIAG_PROBE, &actions, nullptr, argv.data(), environ) != 0)
        probe.pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return probe;
}

// Waits for the probe; one still running after 30 s hangs and is killed (status -1).
ProbeRun CollectProbe(const Spawned& probe)
{
    ProbeRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (probe.pid > 0)
    {
        const pid_t done = waitpid(probe.pid, &run.status, WNOHANG);
        if (done == probe.pid)
            break;
        if (done < 0 || std::chrono::steady_clock::now() > deadline)
        {
            kill(probe.pid, SIGKILL);
            waitpid(probe.pid, nullptr, 0);
            run.status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    run.out = Slurp(probe.outFile);
    const std::string err = Slurp(probe.errFile);
    fs::remove(probe.outFile);
    fs::remove(probe.errFile);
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

ProbeRun RunProbe(const fs::path& dir, const std::vector<std::string>& options)
{
    return CollectProbe(SpawnProbe(dir, options));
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
        std::string name = info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("veko_diag_" + std::to_string(getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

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

// What may stand at the counter file's place instead of a regular file.
enum class Stand
{
    Pipe,
    Folder,
    Socket,
    Device,
    LinkToFile
};

struct StandCase
{
    const char* what;
    Stand kind;
};

class CounterNotARegularFile : public LoadCounter, public ::testing::WithParamInterface<StandCase>
{
};

// A pipe once blocked every program before main; none of these is read, written or deleted:
// the count is skipped, no banner, no clean-up.
TEST_P(CounterNotARegularFile, IsSkippedWithoutBlocking)
{
    fs::create_directories(Folder());
    const fs::path outside = dir / "outside.bin";
    WriteBytes(outside, {5, 0, 0, 0});
    WriteBytes(Folder() / "other.bin", {1});
    switch (GetParam().kind)
    {
    case Stand::Pipe:
        ASSERT_EQ(mkfifo(Counter().c_str(), 0644), 0);
        break;
    case Stand::Folder:
        fs::create_directory(Counter());
        break;
    case Stand::Socket:
    {
        // Bound under a short name (socket paths are short), then moved into place.
        std::string shortName = (fs::temp_directory_path() / "vdsock").string();
        shortName += std::to_string(getpid());
        const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(sock, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", shortName.c_str());
        unlink(shortName.c_str());
        ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(sock);
        fs::rename(shortName, Counter());
        break;
    }
    case Stand::Device:
        // The null device's numbers; only a privileged user may make a device node.
        if (mknod(Counter().c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "no permission to make a device node here";
        break;
    case Stand::LinkToFile:
        fs::create_symlink(outside, Counter());
        break;
    }
    const fs::file_status before = fs::symlink_status(Counter());

    ProbeRun run = RunProbe(dir, both);
    ASSERT_EQ(run.status, 0) << "the probe hung or failed";
    EXPECT_GT(run.trackers, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.debug, "");
    EXPECT_EQ(fs::symlink_status(Counter()).type(), before.type());
    EXPECT_EQ(ReadCount(outside), 5);
    EXPECT_TRUE(fs::exists(Folder() / "other.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CounterNotARegularFile,
    ::testing::Values(StandCase{"Pipe", Stand::Pipe}, StandCase{"Folder", Stand::Folder},
                      StandCase{"Socket", Stand::Socket}, StandCase{"Device", Stand::Device},
                      StandCase{"LinkToFile", Stand::LinkToFile}),
    [](const ::testing::TestParamInfo<StandCase>& param) { return param.param.what; });

// "./Veko" a link to another folder: nothing in that folder is counted, created or deleted,
// whether or not it holds a counter file of its own.
TEST_F(LoadCounter, LinkedFolderIsNeverFollowed)
{
    for (const bool withCounter : {false, true})
    {
        SCOPED_TRACE(withCounter ? "the other folder holds a counter file" : "no counter file");
        const fs::path elsewhere = dir / "elsewhere";
        fs::remove_all(elsewhere);
        fs::remove(Folder());
        fs::create_directories(elsewhere);
        WriteBytes(elsewhere / "save.bin", {1, 2, 3});
        if (withCounter)
            WriteBytes(elsewhere / "DLL_COUNT.bin", {0, 0, 0, 0});
        fs::create_directory_symlink(elsewhere, Folder());

        ProbeRun run = RunProbe(dir, both);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(fs::is_symlink(Folder()));
        EXPECT_EQ(Slurp(elsewhere / "save.bin"), std::string("\x01\x02\x03"));
        EXPECT_EQ(fs::exists(elsewhere / "DLL_COUNT.bin"), withCounter);
        if (withCounter)
        {
            EXPECT_EQ(ReadCount(elsewhere / "DLL_COUNT.bin"), 0);
        }
    }
}

// The clean-up deletes the folder's own regular ".bin" files only: a link named ".bin" stays,
// and so does the file it points to; a folder named ".bin" stays too.
TEST_F(LoadCounter, CleanUpLeavesLinksAndFoldersAlone)
{
    fs::create_directories(Folder());
    WriteBytes(Counter(), {0, 0, 0, 0});
    WriteBytes(Folder() / "plain.bin", {1});
    WriteBytes(dir / "outside.bin", {7});
    fs::create_symlink(dir / "outside.bin", Folder() / "link.bin");
    fs::create_directory(Folder() / "sub.bin");
    WriteBytes(Folder() / "sub.bin" / "inner.bin", {2});

    ProbeRun run = RunProbe(dir, both);
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(fs::exists(Counter()));
    EXPECT_FALSE(fs::exists(Folder() / "plain.bin"));
    EXPECT_TRUE(fs::is_symlink(Folder() / "link.bin"));
    EXPECT_EQ(Slurp(dir / "outside.bin"), "\x07");
    EXPECT_TRUE(fs::exists(Folder() / "sub.bin" / "inner.bin"));
}

struct TogetherCase
{
    const char* what;
    long leftBehind; // count in a file from an earlier run, or -1 for none
};

class GamesStartedTogether : public LoadCounter, public ::testing::WithParamInterface<TogetherCase>
{
};

// Eight games in one folder, started at the same moment, each loading and unloading the
// libraries a few times: once all of them are loaded the file holds every tracker of all,
// and when the last one is gone the count is back where it started (no file, or the count
// left behind).
TEST_P(GamesStartedTogether, ShareTheCounterWithoutLosingCounts)
{
    constexpr int games = 8;
    const TogetherCase& c = GetParam();
    if (c.leftBehind >= 0)
    {
        fs::create_directories(Folder());
        const auto v = static_cast<unsigned char>(c.leftBehind);
        WriteBytes(Counter(), {v, 0, 0, 0});
    }
    const fs::path start = dir / "start", hold = dir / "hold";
    std::vector<Spawned> probes;
    for (int g = 0; g < games; ++g)
        probes.push_back(SpawnProbe(dir,
                                    {"--start-at", start.string(), "--cycles", "10", "--hold",
                                     hold.string(), TENSEL_LIB, SPRYTE_LIB},
                                    std::to_string(g)));
    WriteBytes(start, {});

    // Wait until every game reports being loaded (or gives up).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int trackers = -1;
    for (const Spawned& probe : probes)
    {
        while (Slurp(probe.errFile).find("RESULT ") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::sscanf(Slurp(probe.errFile).c_str() + Slurp(probe.errFile).find("RESULT "),
                    "RESULT trackers=%d", &trackers);
    }
    const long base = c.leftBehind >= 0 ? c.leftBehind : 0;
    const long allLoaded = ReadCount(Counter());
    WriteBytes(hold, {});

    std::vector<ProbeRun> runs;
    for (const Spawned& probe : probes)
        runs.push_back(CollectProbe(probe));
    for (const ProbeRun& run : runs)
    {
        ASSERT_EQ(run.status, 0);
        ASSERT_EQ(run.trackers, trackers);
        EXPECT_GE(run.countAfterLoad, base + run.trackers);
        EXPECT_LE(run.countAfterLoad, base + games * run.trackers);
    }
    EXPECT_EQ(allLoaded, base + games * trackers);
    if (c.leftBehind >= 0)
    {
        EXPECT_EQ(ReadCount(Counter()), c.leftBehind);
    }
    else
    {
        EXPECT_FALSE(fs::exists(Counter()));
        for (const fs::directory_entry& entry : fs::directory_iterator(Folder()))
            ADD_FAILURE() << "left behind: " << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, GamesStartedTogether,
                         ::testing::Values(TogetherCase{"FreshFolder", -1},
                                           TogetherCase{"CountLeftBehind", 5}),
                         [](const ::testing::TestParamInfo<TogetherCase>& param)
                         { return param.param.what; });

} // namespace
