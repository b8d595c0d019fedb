// Reading, judging and writing the Dock's hide settings, and the keeper.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "native/dock/dock.h"
#include "native/dock/plist_json.h"
#include "support/dock_fakes.h"

namespace tabulo::dock {
namespace {

using nlohmann::json;
using testing::DockHome;
using testing::FakeRestarter;
using testing::FlakyDomain;

// Expected when the restart ran but returned a status other than 0; by then the values are already
// in the file.
const std::string restartFailed = "设置已保存，但 Dock 未能刷新。请注销后重新登录。";

// Takes a copy, so the caller's contents stay whole. What remains is the part of the file that a
// write must not touch.
json withoutHideKeys(json contents)
{
    contents.erase("autohide");
    contents.erase("autohide-delay");
    return contents;
}

// Shared by reads, writes and the keeper: a file that can't be read is refused with the same text
// by all three.
const std::string unreadableDock = "未能读取当前 Dock 配置，原设置保持不变。";

// Three outcomes must stay apart: a stored value is passed on with its type, an unset key reads as
// null, and a file that can't be understood is an error.
TEST(DockRead, ReportsStoredValuesNullWhenUnsetAndRefusesWhatCannotBeRead)
{
    struct Case {
        const char* name;
        const char* fixture; // nullptr: no file at all
        std::optional<json> expected; // nothing: refused as unreadable
        bool hidden;
    };
    // The last column is what the hide check makes of the settings read. Texts are handed on
    // unchanged but never count as hidden, and a delay that JSON can't express leaves autohide
    // readable.
    const Case cases[] = {
        {"binary hidden state", "hidden.plist", json {{"autohide", true}, {"autohide-delay", 315360000.0}}, true},
        {"delay never set", "shown.xml", json {{"autohide", false}, {"autohide-delay", nullptr}}, false},
        {"integer delay", "integer-delay.xml", json {{"autohide", true}, {"autohide-delay", 315360000}}, true},
        {"texts are passed on as they are", "wrong-types.xml",
         json {{"autohide", "yes"}, {"autohide-delay", "315360000"}}, false},
        {"no file", nullptr, json {{"autohide", nullptr}, {"autohide-delay", nullptr}}, false},
        // Unknown values are not unset ones: a backup of them would delete the user's own.
        {"truncated binary file", "truncated.plist", std::nullopt, false},
        {"broken XML", "broken.xml", std::nullopt, false},
        {"root is not a dictionary", "array-root.xml", std::nullopt, false},
        // libplist cuts such texts short or aborts on them.
        {"binary key holding a NUL", "nul-key.plist", std::nullopt, false},
        {"binary text holding a NUL", "nul-text.plist", std::nullopt, false},
        {"XML text holding a NUL", "nul-text.xml", std::nullopt, false},
        // 26 arrays each holding the next one twice: 579 bytes that read as 3.4 GB.
        {"shared references expanding past the limit", "shared-references.plist", std::nullopt, false},
        // JSON has no such numbers: they read as absent rather than fail the whole read.
        {"delay not a number", "nan-delay.xml", json {{"autohide", true}, {"autohide-delay", nullptr}}, false},
        {"infinite delay", "inf-delay.xml", json {{"autohide", true}, {"autohide-delay", nullptr}}, false},
        {"negative infinite delay", "negative-inf-delay.xml", json {{"autohide", true}, {"autohide-delay", nullptr}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockHome home;
        // Without a fixture no preferences file exists, which is a valid state: both keys read as
        // unset.
        if (c.fixture)
            home.install(c.fixture);
        auto settings = dockRead();
        if (!c.expected) {
            ASSERT_FALSE(settings);
            EXPECT_EQ(settings.error().description, unreadableDock);
            continue;
        }
        ASSERT_TRUE(settings) << settings.error().description;
        // JSON equality treats the integer and the floating-point delay as equal, so this does not
        // prove which number type was read.
        EXPECT_EQ(*settings, *c.expected);
        // Dumping throws on text that is not UTF-8, so this proves the settings can be sent on.
        EXPECT_NO_THROW(settings->dump());
        EXPECT_EQ(dockIsHidden(*settings), c.hidden);
    }
}

// A path that exists but can't be read must not be mistaken for a missing file, since a write
// would then replace it with a new one.
TEST(DockRead, AFileThatCannotBeOpenedIsRefusedAndNeverWritten)
{
    struct Case {
        const char* name;
        // Plain function pointers are enough, as the lambdas capture nothing. They return void
        // because the ASSERT macros leave a function with a bare return.
        void (*make)(const std::string& path);
    };
    // Opening a FIFO for reading normally waits for a writer, so a careless read would hang the
    // test instead of failing it.
    const Case cases[] = {
        {"a FIFO, which must not block either",
         [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"a file of mode 000",
         [](const std::string& path) {
             testing::writeText(path, testing::readText(testing::dataPath("dock/shown.xml")));
             ::chmod(path.c_str(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockHome home;
        // Each case creates only the last part of the path, so the folder above it has to exist
        // first.
        std::filesystem::create_directories(std::filesystem::path(home.plistPath()).parent_path());
        c.make(home.plistPath());
        // Root reads a mode-000 file anyway; that case then proves nothing.
        if (::geteuid() == 0 && std::string(c.name).find("000") != std::string::npos)
            continue;
        // Remembered because a save that puts a new file in place of the old one would turn the
        // FIFO or the folder into a regular file.
        const auto before = std::filesystem::status(home.plistPath()).type();
        auto read = dockRead();
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().description, unreadableDock);

        FlakyDomain domain(home.plistPath());
        FakeRestarter restarter;
        auto written = dockWrite({{"autohide", true}, {"autohide-delay", 315360000.0}}, domain, restarter);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().description, unreadableDock);
        // A restart would interrupt the user for nothing, as no value was saved.
        EXPECT_EQ(restarter.calls, 0);

        // The keeper reports it once and writes nothing.
        std::string dockError;
        std::vector<std::string> events;
        // The error text lives outside the loop and carries over to the second pass. That pass
        // fails with the same text and so adds no event.
        for (int pass = 0; pass < 2; ++pass)
            maintainDock(
                true, false, dockError, [&](const std::string& e) { events.push_back(e); }, domain, restarter);
        EXPECT_EQ(events, std::vector<std::string> {"Dock 隐藏校准失败：" + unreadableDock});
        EXPECT_EQ(restarter.calls, 0);
        EXPECT_EQ(std::filesystem::status(home.plistPath()).type(), before);
    }
}

// Builds the given number of arrays inside each other, the innermost one empty. The dictionary
// around them adds one more level to the file.
std::string nestedArrays(int depth, PlistFormat format)
{
    json value = json::array();
    // Starts at 1 because the empty array above is already the first level: a depth of 200 wraps
    // it 199 times.
    for (int i = 1; i < depth; ++i)
        value = json::array({value});
    PlistNode root = jsonToPlist({{"autohide", true}, {"deep", value}});
    return serializePlist(root.node, format);
}

// The arrays are left open, so the file is both malformed and very deep. A parser that goes down
// one call per tag would run out of stack before it noticed the missing ends.
std::string unclosedXmlArrays(int depth)
{
    std::string bytes = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < depth; ++i)
        bytes += "<array>";
    return bytes + "</plist>";
}

// libplist parses recursively: a file nested deep enough would overflow the stack.
TEST(DockRead, DeeplyNestedOrCyclicFilesAreRefusedBeforeParsing)
{
    // One array whose only item is itself: header, object, offset table, 32-byte trailer.
    std::string cycle("bplist00\xA1\x00\x08", 11);
    // The 32-byte trailer starts here, in four groups of 8 bytes. Before it come 8 header bytes,
    // the array at byte 8, its reference to object 0 at byte 9, and the one-entry offset table at
    // byte 10. The length of 11 above is spelled out because the literal contains a NUL.
    cycle += std::string(6, '\0') + "\x01\x01"; // offset and reference sizes
    cycle += std::string(7, '\0') + "\x01"; // one object
    cycle += std::string(8, '\0'); // the top object is object 0
    cycle += std::string(7, '\0') + "\x0A"; // the offset table starts at byte 10
    // A flat file with many values, so that the count is tested apart from the nesting depth.
    const auto xmlOfTrues = [](int count) {
        std::string bytes =
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>autohide</key><true/><key>a</key><array>";
        for (int i = 0; i < count; ++i)
            bytes += "<true/>";
        return bytes + "</array></dict></plist>";
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
    };
    // The cases close in on the limits from both sides: nesting between 200 and 300 levels, and
    // values between 19,990 and 20,001. The two text cases differ by 16,384 bytes, which is 2 more
    // bytes in each of 8,192 uses (13 doublings), so a small file is judged by its expanded size.
    const Case cases[] = {
        {"binary, 200 levels", nestedArrays(200, PlistFormat::Binary), true},
        {"XML, 200 levels", nestedArrays(200, PlistFormat::Xml), true},
        {"binary, 300 levels", nestedArrays(300, PlistFormat::Binary), false},
        {"XML, 300 levels", nestedArrays(300, PlistFormat::Xml), false},
        {"XML, 100000 unclosed levels", unclosedXmlArrays(100000), false},
        {"array holding itself", cycle, false},
        // Counted as read, every shared reference once per use: values, and bytes of texts.
        {"shared references, 16,387 values and 2,088,983 text bytes", testing::sharedReferenceChain(13, 255), true},
        {"shared references, one level more: 32,771 values", testing::sharedReferenceChain(14, 8), false},
        {"shared references, 2,105,367 text bytes", testing::sharedReferenceChain(13, 257), false},
        {"XML, 19,990 values", xmlOfTrues(19990), true},
        {"XML, 20,001 values", xmlOfTrues(20001), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockHome home;
        home.installBytes(c.bytes);
        auto read = dockRead();
        // Refusal is the expected result for half of the cases, and reaching this line at all
        // shows that the stack held.
        EXPECT_EQ(bool(read), c.read);
        // The value may be looked at only after a successful read. The check proves that the
        // accepted files were really parsed, not just let through.
        if (read) {
            EXPECT_EQ((*read)["autohide"], true);
        }
    }
}

// A value the reader would refuse must never reach the file: from then on every read would give
// nulls and every write fail, so the Dock could be neither hidden nor restored.
TEST(DockWrite, RefusesValuesTheReaderCouldNotReadBack)
{
    // Wraps a single true in the given number of arrays, so the value itself forms a level of its
    // own.
    const auto nested = [](int levels) {
        json value = true;
        for (int i = 0; i < levels; ++i)
            value = json::array({value});
        return value;
    };
    struct Case {
        const char* name;
        json delay;
        bool written;
    };
    // With 254 arrays, the dictionary and the value make 256 levels, the deepest that is still
    // accepted. One array more gives 257 and is refused.
    const Case cases[] = {
        // The file's dictionary, the arrays and the value each count as one level.
        {"256 levels", nested(254), true},
        {"257 levels", nested(255), false},
        {"300 levels", nested(298), false},
        {"1,000 levels", nested(998), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockHome home;
        // Starts from a hidden Dock, so the checks below can tell that the old state survived a
        // refused write.
        home.install("hidden.plist");
        const std::string before = home.bytes();
        FlakyDomain domain(home.plistPath());
        FakeRestarter restarter;
        auto written = dockWrite({{"autohide", false}, {"autohide-delay", c.delay}}, domain, restarter);
        EXPECT_EQ(bool(written), c.written);
        if (c.written) {
            // Reads the file anew, which proves that the deepest value accepted by the writer is
            // accepted by the reader too.
            EXPECT_EQ(dockRead().value()["autohide-delay"], c.delay);
            continue;
        }
        // The refusal is reported as a failed save, not as an unreadable file, because the file on
        // disk is still good.
        EXPECT_EQ(written.error().description, "无法保存 Dock 设置");
        EXPECT_EQ(home.bytes(), before);
        EXPECT_EQ(restarter.calls, 0);
        EXPECT_TRUE(dockIsHidden(dockRead().value()));
        // Uses the same domain again: if the refused delay were still pending, this save would
        // fail as well and the Dock could not be restored.
        EXPECT_TRUE(dockWrite({{"autohide", false}, {"autohide-delay", nullptr}}, domain, restarter));
    }
}

// Writes cut short leave ".com.apple.dock-<digits>" beside the file; the first read removes
// them, however fresh, and so does every save.
TEST(DockWrite, RemovesTemporaryFilesOfInterruptedSaves)
{
    // Each way gets its own home, since the cleanup of one would hide a missing cleanup in the
    // other.
    for (const bool bySave : {false, true}) {
        SCOPED_TRACE(bySave ? "by a save" : "by the first read");
        DockHome home;
        home.install("shown.xml");
        const std::string folder = std::filesystem::path(home.plistPath()).parent_path();
        // The first two names fit the pattern of a leftover. The other two come close but belong
        // to the user or to another application, so they must stay.
        for (const char* name :
             {".com.apple.dock-4711", ".com.apple.dock-12", "com.apple.dock.plist.bak", ".com.apple.finder-1"})
            testing::writeText(folder + "/" + name, "partial");
        FlakyDomain domain(home.plistPath());
        FakeRestarter restarter;
        if (bySave)
            ASSERT_TRUE(dockWrite({{"autohide", true}, {"autohide-delay", 315360000.0}}, domain, restarter));
        else
            ASSERT_TRUE(dockRead(domain));
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename());
        // Directory order is not fixed, so the names are sorted to compare them as a list.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(
            names,
            (std::vector<std::string> {".com.apple.finder-1", "com.apple.dock.plist", "com.apple.dock.plist.bak"}));
    }
}

// The delay is counted in seconds: 10 × 365 × 86,400 = 315,360,000. Hidden means both that
// autohide is on and that the delay reaches this value.
TEST(DockIsHidden, OnlyTrueWithTenYearsDelay)
{
    struct Case {
        const char* name;
        json settings;
        bool hidden;
    };
    // Types are strict for autohide, where 1 is not true, and loose between the two number types
    // of the delay. A text is no number, even with the right digits, and a missing key or a value
    // that is no object gives false instead of an exception.
    const Case cases[] = {
        {"floating delay", {{"autohide", true}, {"autohide-delay", 315360000.0}}, true},
        {"integer delay", {{"autohide", true}, {"autohide-delay", 315360000}}, true},
        {"one second shorter", {{"autohide", true}, {"autohide-delay", 315359999}}, false},
        {"autohide off", {{"autohide", false}, {"autohide-delay", 315360000.0}}, false},
        {"autohide as number", {{"autohide", 1}, {"autohide-delay", 315360000.0}}, false},
        {"delay as text", {{"autohide", true}, {"autohide-delay", "315360000"}}, false},
        {"delay null", {{"autohide", true}, {"autohide-delay", nullptr}}, false},
        {"delay missing", {{"autohide", true}}, false},
        {"empty object", json::object(), false},
        {"not an object", json::array({true, 315360000.0}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dockIsHidden(c.settings), c.hidden) << c.name;
}

// The file belongs to the user's Dock and holds far more than the two hide keys, so a write may
// change only those and must leave an XML file XML and a binary one binary.
TEST(DockWrite, KeepsEveryOtherKeyAndTheFileFormat)
{
    for (const char* fixture : {"hidden.plist", "shown.xml"}) {
        SCOPED_TRACE(fixture);
        DockHome home;
        home.install(fixture);
        // Taken before the write, as the write replaces the contents that are compared later.
        const bool wasBinary = home.isBinary();
        const json before = *home.contents();
        FlakyDomain domain(home.plistPath());
        FakeRestarter restarter;

        auto written = dockWrite({{"autohide", false}, {"autohide-delay", 0.5}}, domain, restarter);

        ASSERT_TRUE(written) << written.error().description;
        // The result carries the values now stored, so a caller need not read them again.
        EXPECT_EQ(*written, json({{"autohide", false}, {"autohide-delay", 0.5}}));
        EXPECT_EQ(home.isBinary(), wasBinary);
        // The two written keys differ on purpose and are removed from both sides; whatever else
        // differs is damage done by the write.
        EXPECT_EQ(withoutHideKeys(*home.contents()), withoutHideKeys(before));
        EXPECT_EQ(restarter.calls, 1);
    }
}

// Null in a backup means that the key was not set. Restoring it has to delete the key, because a
// stored 0 would be a delay chosen by the user rather than the system's default.
TEST(DockWrite, NullRemovesTheKeyInsteadOfWritingZero)
{
    DockHome home;
    home.install("hidden.plist");
    FlakyDomain domain(home.plistPath());
    FakeRestarter restarter;

    auto written = dockWrite({{"autohide", false}, {"autohide-delay", nullptr}}, domain, restarter);

    ASSERT_TRUE(written);
    EXPECT_EQ(*written, json({{"autohide", false}, {"autohide-delay", nullptr}}));
    // Looks at the file itself, as the settings show null both for a missing key and for an
    // unusable number.
    EXPECT_FALSE(home.contents()->contains("autohide-delay"));
    EXPECT_TRUE(home.contents()->contains("persistent-others"));
}

// A key with null is a valid backup of an unset value, but an absent key is not. Treating it as
// null would delete a setting that was never backed up.
TEST(DockWrite, MissingBackupFieldChangesNothing)
{
    // Nested braces with a text first become JSON objects, so the second and third entries each
    // have exactly one of the two keys. The last two are no objects at all and must be refused the
    // same way.
    const json incomplete[] = {json::object(), {{"autohide", true}}, {{"autohide-delay", 1.0}}, json::array(), nullptr};
    for (const auto& settings : incomplete) {
        SCOPED_TRACE(settings.dump());
        DockHome home;
        home.install("shown.xml");
        const std::string before = home.bytes();
        FlakyDomain domain(home.plistPath());
        FakeRestarter restarter;

        auto written = dockWrite(settings, domain, restarter);

        ASSERT_FALSE(written);
        // Code 1 marks settings that are refused before anything is touched, while a save that
        // fails gives code 2.
        EXPECT_EQ(written.error().code, 1);
        EXPECT_EQ(written.error().description, "Dock 设置缺少备份字段");
        EXPECT_EQ(restarter.calls, 0);
        // Nothing was left pending either: a later save writes nothing of it.
        EXPECT_TRUE(domain.synchronize());
        EXPECT_EQ(home.bytes(), before);
    }
}

// The order of a write is save first, restart second. A failed save must stop there, since a
// restarted Dock would only read the old values again.
TEST(DockWrite, FailedSaveIsReportedAndTheDockIsNotRestarted)
{
    const json hidden = {{"autohide", true}, {"autohide-delay", 315360000.0}};
    {
        SCOPED_TRACE("synchronise fails");
        DockHome home;
        home.install("shown.xml");
        FlakyDomain domain(home.plistPath());
        // Makes saving fail while reading still works, so the failure comes after the new values
        // have been handed to the domain.
        domain.failSaves = true;
        FakeRestarter restarter;
        auto written = dockWrite(hidden, domain, restarter);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, 2);
        EXPECT_EQ(written.error().description, "无法保存 Dock 设置");
        EXPECT_EQ(restarter.calls, 0);
        // Reads through the same domain, not a new one, because values left in its memory would
        // show up only there.
        EXPECT_EQ(dockRead(domain).value()["autohide"], false) << "the failed values must not linger";
    }
    // One file is cut short, the other parses but has an array at its root. Neither can be merged
    // with new keys, so writing would destroy what the user has.
    for (const char* corrupt : {"truncated.plist", "array-root.xml"}) {
        SCOPED_TRACE(std::string("a file that is not a dictionary is never overwritten: ") + corrupt);
        DockHome home;
        home.install(corrupt);
        const std::string before = home.bytes();
        FlakyDomain domain(home.plistPath());
        FakeRestarter restarter;
        auto written = dockWrite(hidden, domain, restarter);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().description, unreadableDock);
        EXPECT_EQ(home.bytes(), before);
        EXPECT_EQ(restarter.calls, 0);
    }
}

// The save can't be taken back by a failing restart: the caller gets an error, yet the new values
// are on disk.
TEST(DockWrite, RestartFailuresAfterTheValuesAreSaved)
{
    struct Case {
        const char* name;
        int exitStatus;
        std::optional<std::string> launchError;
        std::string description;
    };
    // In the second case the exit status is 0, so the error can come only from the launch, and its
    // text is passed on unchanged instead of the general restart message.
    const Case cases[] = {
        {"killall exits 1", 1, std::nullopt, restartFailed},
        {"killall cannot start", 0, "无法启动 /usr/bin/killall：No such file or directory",
         "无法启动 /usr/bin/killall：No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockHome home;
        home.install("shown.xml");
        FlakyDomain domain(home.plistPath());
        FakeRestarter restarter;
        restarter.exitStatus = c.exitStatus;
        restarter.launchError = c.launchError;

        auto written = dockWrite({{"autohide", true}, {"autohide-delay", 315360000.0}}, domain, restarter);

        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().description, c.description);
        // Read from the file after the error, to show that the message "saved, but not refreshed"
        // is true.
        EXPECT_TRUE(dockIsHidden(dockRead().value()));
    }
}

// Starts without a file or a folder. With no format to keep, the new file is binary.
TEST(DockWrite, CreatesAPrivatePreferencesFolderAndABinaryFile)
{
    DockHome home;
    FlakyDomain domain(home.plistPath());
    FakeRestarter restarter;

    ASSERT_TRUE(dockWrite({{"autohide", true}, {"autohide-delay", 315360000.0}}, domain, restarter));

    EXPECT_TRUE(home.isBinary());
    struct stat info { };
    ASSERT_EQ(::stat(std::filesystem::path(home.plistPath()).parent_path().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: only the owner may enter the
    // folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(dockIsHidden(dockRead().value()));
}

// Users may keep their preferences elsewhere and link to them. A save that simply renamed a new
// file over the path would replace the link and leave the target stale.
TEST(DockWrite, WritesThroughASymlinkedPreferencesFile)
{
    DockHome home;
    testing::ScratchDir elsewhere;
    const std::string target = elsewhere / "dock.plist";
    testing::writeText(target, testing::readText(testing::dataPath("dock/shown.xml")));
    // The link needs its folder, which the code under test would otherwise create only on saving.
    std::filesystem::create_directories(std::filesystem::path(home.plistPath()).parent_path());
    std::filesystem::create_symlink(target, home.plistPath());
    FlakyDomain domain(home.plistPath());
    FakeRestarter restarter;

    ASSERT_TRUE(dockWrite({{"autohide", true}, {"autohide-delay", 315360000.0}}, domain, restarter));

    EXPECT_TRUE(std::filesystem::is_symlink(home.plistPath()));
    // The target is still XML, so the save both followed the link and kept the format found there.
    EXPECT_TRUE(testing::readText(target).starts_with("<?xml"));
    EXPECT_TRUE(dockIsHidden(dockRead().value()));
}

// No Dock runs on this machine, so the real restart finds nothing to signal: the next
// Dock to start reads the saved values, and hiding can be switched off again.
TEST(DockWrite, RealRestartWithoutARunningDockCountsAsDone)
{
    DockHome home;
    home.install("shown.xml");

    // This form takes neither a domain nor a restarter and so uses the real ones, unlike the other
    // write tests.
    auto written = dockWrite({{"autohide", true}, {"autohide-delay", 315360000.0}});
    ASSERT_TRUE(written) << written.error().description;
    EXPECT_TRUE(dockIsHidden(*written));

    // Restores a backup in which the delay was never set; afterwards the delay has to read as null
    // again.
    auto restored = dockWrite({{"autohide", false}, {"autohide-delay", nullptr}});
    ASSERT_TRUE(restored) << restored.error().description;
    EXPECT_EQ(dockRead().value(), json({{"autohide", false}, {"autohide-delay", nullptr}}));
}

// Holds the state that lives on between two passes of the keeper: the file, the domain, the last
// error and the events reported so far. Tests change the file between ticks and watch what the
// next tick does.
class Keeper : public ::testing::Test {
protected:
    // One pass of the keeper. The defaults describe the normal case in which it is switched on and
    // no acceptance run is active.
    void tick(bool persistent = true, bool qaMode = false)
    {
        maintainDock(
            persistent, qaMode, dockError, [this](const std::string& text) { events.push_back(text); }, domain,
            restarter);
    }
    // Must be declared before the domain, which takes its path from it while the members are
    // initialised in order.
    DockHome home;
    FlakyDomain domain {home.plistPath()};
    FakeRestarter restarter;
    // Starts with a text so that tests can tell a pass that clears the error from one that doesn't
    // touch it.
    std::string dockError = "earlier failure";
    std::vector<std::string> events;
};

// Acceptance mode wins over the switch. In such a pass even the old error stays, as nothing was
// checked that could disprove it.
TEST_F(Keeper, DoesNothingWhenOffOrInAcceptanceMode)
{
    home.install("shown.xml");
    const std::string before = home.bytes();
    tick(false, false);
    tick(true, true);
    tick(false, true);
    EXPECT_EQ(home.bytes(), before);
    EXPECT_EQ(restarter.calls, 0);
    EXPECT_EQ(dockError, "earlier failure");
    EXPECT_TRUE(events.empty());
}

// The second tick finds the Dock hidden and must do nothing; otherwise the Dock would restart on
// each pass.
TEST_F(Keeper, HidesTheDockOnceWithAFloatingPointDelay)
{
    home.install("shown.xml");
    tick();
    tick();
    EXPECT_EQ(restarter.calls, 1);
    EXPECT_EQ(dockError, "");
    EXPECT_TRUE(events.empty());
    auto file = parsePlist(home.bytes());
    ASSERT_TRUE(file);
    // Checks the stored node type, because a comparison in JSON would accept an integer as well.
    EXPECT_EQ(plist_get_node_type(plist_dict_get_item(file->root.node, "autohide-delay")), PLIST_REAL);
    EXPECT_EQ((*home.contents())["orientation"], "bottom");
}

// An integer of the right size already counts as hidden. Rewriting it as a floating-point number
// would cost the user a needless restart. The pass still succeeds, so the old error is cleared.
TEST_F(Keeper, LeavesAnIntegerDelayAlone)
{
    home.install("integer-delay.xml");
    tick();
    EXPECT_EQ(restarter.calls, 0);
    EXPECT_EQ(dockError, "");
}

TEST_F(Keeper, UndoesAHandMadeChangeWithOneRestart)
{
    home.install("hidden.plist");
    tick();
    EXPECT_EQ(restarter.calls, 0);

    // The file is replaced behind the back of the domain, which must notice this on the next tick
    // instead of trusting what it read before.
    home.install("shown.xml"); // the user switched hiding off by hand
    tick();
    tick();
    EXPECT_EQ(restarter.calls, 1);
    EXPECT_TRUE(dockIsHidden(dockRead().value()));
}

// The last error doubles as the memory of what was reported: an event is sent only when the new
// text differs from it. Three failing ticks therefore give one event.
TEST_F(Keeper, ReportsARepeatingFailureOnceAndAgainAfterASuccess)
{
    const std::string failure = "Dock 隐藏校准失败：无法保存 Dock 设置";
    home.install("shown.xml");
    domain.failSaves = true;
    tick();
    tick();
    tick();
    EXPECT_EQ(events, std::vector<std::string> {failure});
    EXPECT_EQ(dockError, failure);

    domain.failSaves = false;
    // The success hides the Dock and empties the stored error, which makes the same failure news
    // again.
    tick();
    EXPECT_EQ(dockError, "");

    // Needed because the tick before has hidden the Dock; without a visible Dock the keeper would
    // have nothing to save and could not fail.
    home.install("shown.xml");
    domain.failSaves = true;
    tick();
    EXPECT_EQ(events, (std::vector<std::string> {failure, failure}));
}

// A failed restart is not tried again, since the keeper judges only the stored values. The call
// count of 1 after two ticks shows this.
TEST_F(Keeper, ReportsARestartThatWillNotRun)
{
    home.install("shown.xml");
    restarter.exitStatus = 1;
    tick();
    EXPECT_EQ(events, std::vector<std::string> {"Dock 隐藏校准失败：" + restartFailed});
    // The values were saved, so the next tick finds the Dock hidden and clears the error.
    tick();
    EXPECT_EQ(dockError, "");
    EXPECT_EQ(restarter.calls, 1);
}

} // namespace
} // namespace tabulo::dock
