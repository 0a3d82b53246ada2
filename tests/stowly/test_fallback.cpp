// Stowly's fallback for plain relative names, on a build of the library whose installed share
// folder (probe/share/spryte beside probe/lib) and build-tree asset folder (probe/assets) the
// test fills itself; the folder of this test program comes before both.

#include <spryte/stowly/File.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

using Veko::File;
namespace fs = std::filesystem;

const fs::path kRoot = STOWLY_PROBE_ROOT;
const fs::path kShare = kRoot / "share" / "spryte";
const fs::path kAssets = kRoot / "assets";
// Beside this program; the names carry the process so that other programs of the folder are
// not disturbed.
const fs::path kProgramFolder = fs::read_symlink("/proc/self/exe").parent_path();
const std::string kBeside = "stowly_beside_" + std::to_string(getpid()) + ".bin";
const std::string kBesideOnly = "stowly_beside_only_" + std::to_string(getpid()) + ".bin";

void Put(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// What a name opens to, or "" when it does not open.
std::string ContentOf(const char* name, File::Mode mode = File::Mode::READ)
{
    File::Handle fh = nullptr;
    if (File::Open(fh, name, mode) != File::Error::SUCCESS)
        return "";
    File::Seek(fh, File::Position::END, 0);
    unsigned long size = 0;
    File::Tell(fh, size);
    File::Seek(fh, File::Position::BEGIN, 0);
    std::string text(size, '\0');
    File::Read(fh, text.data(), size);
    File::Close(fh);
    return text;
}

class Fallback : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        fs::remove_all(kShare.parent_path());
        fs::remove_all(kAssets);
        fs::remove_all(kRoot / "w");
        // The folders must exist before the library first looks for them.
        Put(kShare / "both.bin", "share");
        Put(kAssets / "both.bin", "assets");
        Put(kShare / "sub" / "deep.bin", "deep");
        Put(kAssets / "assets-only.bin", "assets only");
        Put(kAssets / "outside.bin", "outside");
        // Deep enough that no escaping name below reaches a file from here.
        work = kRoot / "w" / "x" / "y";
        fs::create_directories(work);
        Put(work / "both.bin", "current directory");
        Put(kRoot / "escaped.bin", "escaped");
        Put(kShare.parent_path() / "escaped.bin", "escaped");
        Put(kProgramFolder / kBeside, "beside the program");
        Put(kShare / kBeside, "share");
        Put(kProgramFolder / kBesideOnly, "beside the program only");
        previous = fs::current_path();
        fs::current_path(work);
    }
    static void TearDownTestSuite()
    {
        fs::current_path(previous);
        fs::remove(kProgramFolder / kBeside);
        fs::remove(kProgramFolder / kBesideOnly);
    }

    static fs::path work;
    static fs::path previous;
};
fs::path Fallback::work;
fs::path Fallback::previous;

TEST_F(Fallback, NameIsFirstOpenedAsGiven)
{
    EXPECT_EQ(ContentOf("both.bin"), "current directory");
    EXPECT_EQ(ContentOf((kAssets / "outside.bin").c_str()), "outside"); // absolute, as given
}

TEST_F(Fallback, InstalledShareFolderComesBeforeTheBuildTree)
{
    fs::remove(work / "both.bin");
    EXPECT_EQ(ContentOf("both.bin"), "share");
    EXPECT_EQ(ContentOf("sub/deep.bin"), "deep");
    EXPECT_EQ(ContentOf("assets-only.bin"), "assets only");
    Put(work / "both.bin", "current directory");
    ASSERT_NE(File::DataFolder(), nullptr);
    EXPECT_TRUE(fs::equivalent(File::DataFolder(), kShare));
}

TEST_F(Fallback, BesideTheProgramComesAfterTheWorkingDirectoryAndBeforeTheDataFolder)
{
    EXPECT_EQ(ContentOf(kBeside.c_str()), "beside the program");
    EXPECT_EQ(ContentOf(kBesideOnly.c_str()), "beside the program only");
    Put(work / kBeside, "current directory");
    EXPECT_EQ(ContentOf(kBeside.c_str()), "current directory");
    fs::remove(work / kBeside);
    // Writing never looks there.
    EXPECT_EQ(ContentOf(kBesideOnly.c_str(), File::Mode::READ_WRITE), "");
}

TEST_F(Fallback, OnlyPlainRelativeNamesFallBack)
{
    // Each of these would reach a file through the data folders if the names were joined.
    const char* names[] = {
        "../escaped.bin",        // from assets
        "../../escaped.bin",     // from share/spryte
        "sub/../../escaped.bin", // a ".." in the middle, from share/spryte
        "/assets-only.bin",      // absolute names are taken as given only
    };
    for (const char* name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_EQ(ContentOf(name), "");
    }
    // Names that merely contain dots are plain.
    Put(kAssets / "a..b.bin", "dots");
    EXPECT_EQ(ContentOf("a..b.bin"), "dots");
    EXPECT_EQ(ContentOf("./assets-only.bin"), "assets only");
}

TEST_F(Fallback, WritingNeverFallsBack)
{
    fs::remove(work / "both.bin");
    EXPECT_EQ(ContentOf("both.bin", File::Mode::READ_WRITE), "");
    EXPECT_EQ(ContentOf("assets-only.bin", File::Mode::READ_WRITE), "");
    Put(work / "both.bin", "current directory");
}

} // namespace
