// What the file helpers give back when they fail: the system's error number and a text naming the path.
#include "base/file_io.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Owns one temporary directory per test. The destructor removes the whole tree, also when an
// ASSERT leaves the test early.
struct Scratch {
    fs::path root;
    Scratch()
    {
        // mkdtemp writes the unique name over the trailing X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char name[] = "/tmp/file-io-XXXXXX";
        root = ::mkdtemp(name);
    }
    ~Scratch() { fs::remove_all(root); }
    std::string file(const std::string& name) const { return (root / name).string(); }
};

TEST(ReadRegularFile, FailsWithTheErrorNumberCallersTellApartAndATextNamingThePath)
{
    Scratch dir;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> plant;
        int code;
        std::string text; // the start of what follows "read <path>: "
    };
    // Each row plants one obstacle at the path. The read limit below is 4 bytes, so the five bytes
    // of "12345" are one too many.
    const Case cases[] = {
        {"a missing file", [](auto&) {}, ENOENT, "No such file or directory"},
        {"a folder", [](auto& p) { fs::create_directory(p); }, EISDIR, "Is a directory"},
        {"a FIFO", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, base::notRegularFile,
         "not a regular file"},
        {"a file over the limit", [](auto& p) { std::ofstream(p) << "12345"; }, EFBIG, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, so the rows need distinct names to stay apart in
        // the shared directory.
        const std::string path = dir.file(c.name);
        c.plant(path);
        const base::Result<std::string> read = base::readRegularFile(path, 4);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, c.code);
        // Only the start is compared, so the description may go on after the expected text.
        EXPECT_TRUE(read.error().description.starts_with("read " + path + ": " + c.text)) << read.error().description;
    }
    // Exactly 4 bytes still pass: the limit is inclusive. The temporary stream closes at the end
    // of the statement, so the content is written out before the read.
    std::ofstream(dir.file("small")) << "1234";
    EXPECT_EQ(base::readRegularFile(dir.file("small"), 4), "1234");
}

TEST(WriteFileAtomically, FailsWithTheStepThatFailedAndLeavesNothingBehind)
{
    Scratch dir;
    std::ofstream(dir.file("plain")) << "x";
    // The two links name each other, relative to their own directory, so resolving either one
    // never reaches a file and ends in ELOOP.
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));

    // "plain" is a regular file, so the write already fails at preparing the parent directory, and
    // the error names that parent rather than config.json.
    const auto underAFile = base::writeFileAtomically(dir.file("plain/config.json"), "{}");
    ASSERT_FALSE(underAFile);
    EXPECT_EQ(underAFile.error().code, ENOTDIR);
    EXPECT_EQ(underAFile.error().description, "mkdir " + dir.file("plain") + ": Not a directory");

    const auto looping = base::writeFileAtomically(dir.file("loop-a"), "{}");
    ASSERT_FALSE(looping);
    EXPECT_EQ(looping.error().code, ELOOP);
    EXPECT_FALSE(base::followLinks(dir.file("loop-a")));

    const auto tooLarge = base::writeFileAtomically(dir.file("big"), std::string(base::maxFileBytes + 1, ' '));
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().code, EFBIG);

    EXPECT_TRUE(base::writeFileAtomically(dir.file("new/deeper/config.json"), "{}"));
    EXPECT_EQ(base::readRegularFile(dir.file("new/deeper/config.json")), "{}");
    // The iterator doesn't descend, so new/deeper/config.json counts once, as "new", and each
    // looping link counts as itself. A leftover "big" or temporary file beside them would make it
    // five.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.root))
        ++entries;
    EXPECT_EQ(entries, 4) << "plain, loop-a, loop-b and new; no temporary file";
}

} // namespace
