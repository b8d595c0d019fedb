// The one index of installed applications: read on the worker, never answering before it is,
// and read again when the folders change.
#include <filesystem>
#include <fstream>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "native/platform/app_catalog.h"
#include "native/platform/desktop_index.h"
#include "native/platform/folder_watch.h"
#include "support/fake_windows.h"

namespace tabulo {
namespace {
namespace fs = std::filesystem;

void writeEntry(const fs::path& file, const std::string& name)
{
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=true\n";
}

TEST(AppCatalog, AnswersNothingBeforeItsFirstReadingAndFollowsTheFolders)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("catalog-" + std::to_string(getpid())) / "applications";
    fs::create_directories(dir);
    writeEntry(dir / "first.desktop", "First");

    testing::ManualWorker worker;
    AppCatalog::Services services;
    services.folders = [&] { return std::vector<std::string> {dir.string()}; };
    services.read = [](const std::vector<std::string>& folders) {
        AppCatalog::Reading r;
        r.entries =
            readDesktopEntries(folders, programInstalled, [&](const std::string& f) { r.folders.push_back(f); });
        return r;
    };
    services.watch = makeFolderWatch();
    services.worker = &worker;
    services.settleMs = 0;
    AppCatalog catalog(services);
    int changes = 0;
    catalog.addObserver([&] { ++changes; });
    int ready = 0;
    catalog.whenLoaded([&] { ++ready; });

    // Nothing read yet: no answer, and whoever asks waits.
    EXPECT_EQ(catalog.index(), nullptr);
    EXPECT_EQ(ready, 0);
    worker.drain();
    ASSERT_NE(catalog.index(), nullptr);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(catalog.index()->byId("first.desktop"), nullptr);
    EXPECT_EQ(catalog.index()->byPath((dir / "first.desktop").string())->name, "First");
    catalog.whenLoaded([&] { ++ready; });
    EXPECT_EQ(ready, 2);

    // A program installed now is known after one more reading, on the worker.
    writeEntry(dir / "second.desktop", "Second");
    QElapsedTimer clock;
    clock.start();
    while (worker.queue.empty() && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(worker.queue.empty());
    EXPECT_EQ(catalog.index()->byId("second.desktop"), nullptr);
    worker.drain();
    EXPECT_NE(catalog.index()->byId("second.desktop"), nullptr);
    EXPECT_EQ(catalog.index()->generation(), 2u);
    EXPECT_EQ(changes, 2);
    fs::remove_all(dir.parent_path());
}

// A caller that must answer at once gets a reading made in place, never an empty index; the
// worker's reading, when it arrives with the same entries, changes nothing.
TEST(AppCatalog, AnswersAtOnceFromAReadingInPlaceBeforeTheWorkersIsIn)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("catalog-now-" + std::to_string(getpid())) / "applications";
    fs::create_directories(dir);
    writeEntry(dir / "first.desktop", "First");
    testing::ManualWorker worker;
    AppCatalog::Services services;
    services.folders = [&] { return std::vector<std::string> {dir.string()}; };
    services.read = readDesktopEntryFolders;
    services.worker = &worker;
    AppCatalog catalog(services);
    int changes = 0;
    catalog.addObserver([&] { ++changes; });
    int ready = 0;
    catalog.whenLoaded([&] { ++ready; });

    const std::shared_ptr<const AppIndex> now = catalog.indexNow();
    ASSERT_NE(now, nullptr);
    ASSERT_NE(now->byId("first.desktop"), nullptr);
    EXPECT_EQ(catalog.index(), now);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(changes, 1);
    worker.drain();
    EXPECT_EQ(catalog.index(), now);
    EXPECT_EQ(changes, 1);
    fs::remove_all(dir.parent_path());
}

} // namespace
} // namespace tabulo
