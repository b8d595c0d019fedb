// Revealing a file: the manager's answer decides whether the folder opens, and a session bus that
// stops answering holds neither the reveal nor the trust reading.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>

#include "base/utf8.h"
#include "native/platform/reveal.h"
#include "native/platform/tray_items.h"
#include "native/platform/worker.h"
#include "tests/support/private_bus.h"

namespace tabulo {
namespace {

namespace fs = std::filesystem;

// Keeps each request; answers only when the test says.
class HeldFileManager final : public FileManager {
public:
    void showItems(const std::string& fileUrl, std::function<void(bool)> answered) override
    {
        urls.push_back(fileUrl);
        answers.push_back(std::move(answered));
    }
    std::vector<std::string> urls;
    std::vector<std::function<void(bool)>> answers;
};

struct Scratch {
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "tabulo-reveal-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::ofstream(path / "app.desktop") << "[Desktop Entry]\n";
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
};

template <class F>
bool spinUntil(F done, int limitMs = 10'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(Reveal, TheFolderOpensOnlyWhenTheManagerCouldNotShowTheFile)
{
    Scratch scratch;
    const std::string file = (scratch.path / "app.desktop").string();
    struct Case {
        const char* name;
        std::optional<bool> answer; // none: the manager never answers
        bool folderOpens;
    };
    for (const Case& c :
         {Case {"shown by the manager", true, false}, Case {"the manager failed or is missing", false, true},
          Case {"no answer yet", std::nullopt, false}}) {
        HeldFileManager manager;
        std::vector<std::string> opened;
        revealInFileViewer(file, manager, [&](const std::string& folder) { opened.push_back(folder); });
        ASSERT_EQ(manager.urls, std::vector<std::string> {"file://" + file}) << c.name;
        EXPECT_TRUE(opened.empty()) << c.name << ": nothing opens before the answer";
        if (c.answer)
            manager.answers.front()(*c.answer);
        EXPECT_EQ(opened,
                  c.folderOpens ? std::vector<std::string> {scratch.path.string()} : std::vector<std::string> {})
            << c.name;
    }

    HeldFileManager manager;
    bool opened = false;
    revealInFileViewer((scratch.path / "gone").string(), manager, [&](const std::string&) { opened = true; });
    EXPECT_TRUE(manager.urls.empty()) << "a missing file is not asked for";
    EXPECT_FALSE(opened);
}

// A file whose name is not UTF-8 reaches the manager by its bytes, percent-encoded, whether the
// path came as bytes or as the text it is sent out as.
TEST(Reveal, ANameThatIsNotUtf8IsAskedForByItsBytes)
{
    Scratch scratch;
    const std::string file = (scratch.path / "caf\xe9.desktop").string();
    std::ofstream(file) << "x";
    for (const std::string& given : {file, base::pathText(file)}) {
        HeldFileManager manager;
        std::vector<std::string> opened;
        revealInFileViewer(given, manager, [&](const std::string& folder) { opened.push_back(folder); });
        ASSERT_EQ(manager.urls.size(), 1u);
        EXPECT_EQ(manager.urls.front().substr(manager.urls.front().rfind('/')), "/caf%E9.desktop");
        manager.answers.front()(false);
        EXPECT_EQ(opened, std::vector<std::string> {scratch.path.string()});
    }
}

// A private session bus that the test can freeze, as a hung bus daemon would be.
class FrozenBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing::PrivateBus::installed())
            GTEST_SKIP() << "dbus-daemon is not installed";
        const QByteArray address = bus.start();
        ASSERT_FALSE(address.isEmpty()) << "the bus did not start";
        // Each test runs in a process of its own, so nothing has connected to a session bus yet.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // In the program the first window has made the default connection by now.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
    void freeze() { ASSERT_TRUE(bus.freeze()); }
    void thaw() { ASSERT_TRUE(bus.thaw()); }

    testing::PrivateBus bus;
};

// One test: libdbus reads the session bus's address once per process.
TEST_F(FrozenBusTest, AFrozenBusHoldsNeitherARevealNorTheTrustReadingAndTheirAnswersComeWhenItThaws)
{
    Scratch scratch;
    std::shared_ptr<Worker> worker = makeThreadWorker("tabulo-test");
    std::unique_ptr<TrayItems> tray = makeTrayItems(worker);
    auto manager = makeSessionFileManager();
    freeze();

    // A call that waited would take the bus library's 25 seconds, or at least the trust bound.
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(tray->readable()) << "nothing known yet";
    std::vector<std::string> opened;
    revealInFileViewer((scratch.path / "app.desktop").string(), *manager,
                       [&](const std::string& folder) { opened.push_back(folder); });
    EXPECT_LT(took.elapsed(), 100) << "the main thread waited on the bus";
    EXPECT_TRUE(opened.empty());

    // No file manager runs on this bus: once it answers, the folder opens instead.
    thaw();
    EXPECT_TRUE(spinUntil([&] { return !opened.empty(); })) << "the folder never opened";
    EXPECT_EQ(opened, std::vector<std::string> {scratch.path.string()});
}

} // namespace
} // namespace tabulo
