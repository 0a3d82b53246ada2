// Stowly's File: open, seek, tell, read, write and close, and missing files.

#include <spryte/stowly/File.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Veko::File;
namespace fs = std::filesystem;

// Gives each test a folder of its own, removed afterwards with all it holds. The path to
// sample.bin is only a name at first: the file appears when WriteSample or an open for writing
// creates it.
class FileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests running at the same time out of each
        // other's folders.
        folder = fs::temp_directory_path() /
                 ("stowly_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        path = (folder / "sample.bin").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes with the C library and not with File, so the reading tests do not depend on
    // File::Write.
    void WriteSample(const std::string& bytes)
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // A failure here leaves only this helper; the calling test carries on.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    fs::path folder;
    std::string path;
};

// Finds the size by seeking to the end and asking for the position, then goes back and reads
// everything in one call.
TEST_F(FileTest, TheTextureLoaderSequence)
{
    // Header and pixels, as a texture file would hold them.
    const std::string bytes = "0123456789abcdefghij" + std::string(8, '\x7f');
    WriteSample(bytes);

    File::Handle fh = nullptr;
    ASSERT_EQ(File::Open(fh, path.c_str(), File::Mode::READ), File::Error::SUCCESS);
    ASSERT_NE(fh, nullptr);
    EXPECT_EQ(File::Seek(fh, File::Position::END, 0), File::Error::SUCCESS);
    unsigned long size = 0;
    EXPECT_EQ(File::Tell(fh, size), File::Error::SUCCESS);
    // 20 header characters and 8 pixel bytes make 28.
    EXPECT_EQ(size, bytes.size());
    // Without this step the read would start at the end of the file, where there is nothing left
    // to read.
    EXPECT_EQ(File::Seek(fh, File::Position::BEGIN, 0), File::Error::SUCCESS);
    std::vector<char> buffer(size);
    EXPECT_EQ(File::Read(fh, buffer.data(), size), File::Error::SUCCESS);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes);
    EXPECT_EQ(File::Close(fh), File::Error::SUCCESS);
    // Close takes the handle by reference and clears it, so a second Close would get a null
    // handle.
    EXPECT_EQ(fh, nullptr);
}

TEST_F(FileTest, SeekPositionsAndShortReads)
{
    WriteSample("abcdefgh");
    File::Handle fh = nullptr;
    ASSERT_EQ(File::Open(fh, path.c_str(), File::Mode::READ), File::Error::SUCCESS);

    struct Case
    {
        File::Position from;
        long offset;
        unsigned long expect;
    };
    // The rows share one handle and depend on their order: 3 from the start, 3 + 2 = 5, 5 - 4 = 1,
    // then 8 - 2 = 6 and 8 from the end.
    const Case cases[] = {
        {File::Position::BEGIN, 3, 3},    {File::Position::CURRENT, 2, 5},
        {File::Position::CURRENT, -4, 1}, {File::Position::END, -2, 6},
        {File::Position::END, 0, 8},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(File::Seek(fh, c.from, c.offset), File::Error::SUCCESS);
        // 99 lies beyond the eight bytes of the file, so a Tell that stored nothing would not
        // pass.
        unsigned long at = 99;
        ASSERT_EQ(File::Tell(fh, at), File::Error::SUCCESS);
        EXPECT_EQ(at, c.expect);
    }
    // A position before the start is refused. The next seek counts from the end, so it does not
    // matter where this one leaves the position.
    EXPECT_EQ(File::Seek(fh, File::Position::BEGIN, -1), File::Error::SEEK_FAIL);

    char two[2];
    ASSERT_EQ(File::Seek(fh, File::Position::END, -2), File::Error::SUCCESS);
    EXPECT_EQ(File::Read(fh, two, 2), File::Error::SUCCESS);
    EXPECT_EQ(std::string(two, 2), "gh");
    // The previous read ended at position 8; asking for a byte that is not there is a failure, not
    // a success with fewer bytes.
    EXPECT_EQ(File::Read(fh, two, 1), File::Error::READ_FAIL); // at the end
    EXPECT_EQ(File::Close(fh), File::Error::SUCCESS);
}

TEST_F(FileTest, WriteThenReadBack)
{
    File::Handle fh = nullptr;
    // The folder is still empty, so this open also has to create the file.
    ASSERT_EQ(File::Open(fh, path.c_str(), File::Mode::WRITE), File::Error::SUCCESS);
    EXPECT_EQ(File::Write(fh, "hello", 5), File::Error::SUCCESS);
    EXPECT_EQ(File::Flush(fh), File::Error::SUCCESS);
    EXPECT_EQ(File::Close(fh), File::Error::SUCCESS);

    // READ_WRITE keeps the contents; otherwise the "h" and "lo" expected below would be gone.
    ASSERT_EQ(File::Open(fh, path.c_str(), File::Mode::READ_WRITE), File::Error::SUCCESS);
    EXPECT_EQ(File::Seek(fh, File::Position::BEGIN, 1), File::Error::SUCCESS);
    EXPECT_EQ(File::Write(fh, "EL", 2), File::Error::SUCCESS);
    // The write ended at position 3, so the full text can only be read after going back.
    EXPECT_EQ(File::Seek(fh, File::Position::BEGIN, 0), File::Error::SUCCESS);
    char text[5];
    EXPECT_EQ(File::Read(fh, text, 5), File::Error::SUCCESS);
    EXPECT_EQ(std::string(text, 5), "hELlo");
    EXPECT_EQ(File::Close(fh), File::Error::SUCCESS);
}

TEST_F(FileTest, MissingFilesAndBadHandles)
{
    // A made-up non-null value, so the null check below proves that a failed Open clears the
    // handle.
    File::Handle fh = reinterpret_cast<File::Handle>(0x1);
    EXPECT_EQ(File::Open(fh, (folder / "absent.bin").c_str(), File::Mode::READ),
              File::Error::OPEN_FAIL);
    EXPECT_EQ(fh, nullptr);
    // A plain relative name may also be looked up beside the program and in the data folder, so
    // this one must exist in none of those places.
    EXPECT_EQ(File::Open(fh, "no-such-file.t.veko", File::Mode::READ), File::Error::OPEN_FAIL);
    // Unlike WRITE, READ_WRITE does not create a file that is absent.
    EXPECT_EQ(File::Open(fh, (folder / "absent.bin").c_str(), File::Mode::READ_WRITE),
              File::Error::OPEN_FAIL);
    EXPECT_EQ(File::Open(fh, "", File::Mode::READ), File::Error::OPEN_FAIL);
    EXPECT_EQ(File::Open(fh, nullptr, File::Mode::READ), File::Error::OPEN_FAIL);
    EXPECT_EQ(File::Open(fh, folder.c_str(), File::Mode::WRITE), File::Error::OPEN_FAIL);
    // A folder, or a device, is not a file: opening it to read fails as well (a folder would
    // open and tell the largest offset there is as its size).
    for (const char* notAFile : {folder.c_str(), ".", "/dev/null"})
    {
        EXPECT_EQ(File::Open(fh, notAFile, File::Mode::READ), File::Error::OPEN_FAIL) << notAFile;
        EXPECT_EQ(fh, nullptr) << notAFile;
    }

    char byte;
    unsigned long at;
    EXPECT_EQ(File::Read(nullptr, &byte, 1), File::Error::BAD_HANDLE);
    EXPECT_EQ(File::Seek(nullptr, File::Position::BEGIN, 0), File::Error::BAD_HANDLE);
    EXPECT_EQ(File::Tell(nullptr, at), File::Error::BAD_HANDLE);
    // fh is null here because the last failed Open cleared it.
    EXPECT_EQ(File::Close(fh), File::Error::BAD_HANDLE);
}

// Only regular files open, and telling the kind never waits: a named pipe without a writer
// would block a plain open for ever (this test then never ends). Why a name fails is told.
TEST_F(FileTest, NamesThatAreNoFilesFailAtOnceWithTheirReason)
{
    const fs::path pipe = folder / "pipe.bin";
    // The owner may read and write the pipe, so a refusal comes from its kind and not from its
    // permissions.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path socketPath = folder / "socket.bin";
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and the copy leaves its last byte alone, so the path stays
    // terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct
    {
        // Holds its own copy, since several rows build their path in a temporary that is gone once
        // the table is initialised.
        std::string name;
        File::Mode mode;
        // Compared as text. The absent file expects the system's message for ENOENT, the other
        // rows fixed wordings.
        const char* reason;
    } cases[] = {
        {pipe.string(), File::Mode::READ, "a named pipe, not a file"},
        {pipe.string(), File::Mode::READ_WRITE, "a named pipe, not a file"},
        {folder.string(), File::Mode::READ, "a folder, not a file"},
        {"/dev/null", File::Mode::READ, "a device, not a file"},
        {"/dev/null", File::Mode::WRITE, "a device, not a file"},
        {(folder / "absent.bin").string(), File::Mode::READ, std::strerror(ENOENT)},
        {"", File::Mode::READ, "no file name"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        File::Handle fh = reinterpret_cast<File::Handle>(0x1);
        EXPECT_EQ(File::Open(fh, c.name.c_str(), c.mode), File::Error::OPEN_FAIL);
        EXPECT_EQ(fh, nullptr);
        // Read straight after the failed Open, before another row's failure can take its place.
        EXPECT_STREQ(File::LastOpenFailure(), c.reason);
    }
    // A socket cannot be opened at all; that it fails is enough.
    File::Handle fh = nullptr;
    EXPECT_EQ(File::Open(fh, socketPath.c_str(), File::Mode::READ), File::Error::OPEN_FAIL);
    // Closing the descriptor leaves the entry in the folder, which TearDown removes.
    close(sock);
    EXPECT_TRUE(fs::is_fifo(pipe)) << "the pipe is still there";
}

// A file opened to be written is emptied only once it is known to be a regular file, and a
// regular file opened for writing starts empty.
TEST_F(FileTest, WritingEmptiesRegularFilesOnly)
{
    WriteSample("old contents");
    File::Handle fh = nullptr;
    ASSERT_EQ(File::Open(fh, path.c_str(), File::Mode::WRITE), File::Error::SUCCESS);
    EXPECT_EQ(File::Write(fh, "new", 3), File::Error::SUCCESS);
    EXPECT_EQ(File::Close(fh), File::Error::SUCCESS);
    // The old text has 12 bytes, so without emptying the file the size would still be 12 after
    // writing 3.
    EXPECT_EQ(fs::file_size(path), 3u);

    const fs::path pipe = folder / "pipe.bin";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Nobody reads from this pipe, so a plain blocking open for writing would wait here as well.
    EXPECT_EQ(File::Open(fh, pipe.c_str(), File::Mode::WRITE), File::Error::OPEN_FAIL);
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST(FileDataFolder, BuildTreeAssetFolderIsTheFallback)
{
    // Stops the test on null, which must not reach the path conversion in the next line.
    ASSERT_NE(File::DataFolder(), nullptr);
    // Compares which folder the two paths lead to, not their spelling.
    EXPECT_TRUE(fs::equivalent(File::DataFolder(), SPRYTE_DATA_SOURCE_DIR));
}

} // namespace
