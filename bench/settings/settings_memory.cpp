// Resident memory of a shown settings window under a steady stream of changing payloads:
// settings_memory <seconds> <changes per second>; prints the resident size each minute and the growth.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "native/settings/settings_controller.h"
#include "native/settings/settings_model.h"

using nlohmann::json;

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Each change moves what the pinned rows show: a policy, a status, a name, and the counts.
json payload(int step)
{
    static const char* policyChoices[] = {"auto", "always", "running"};
    json pinned = json::array();
    json installed = json::array();
    json detections = json::object();
    for (int i = 0; i < 1000; ++i) {
        const std::string id = "org.example.App" + std::to_string(i) + ".desktop";
        json app = {{"id", id},
                    {"name", "应用 Example " + std::to_string(i) + (i == step % 10 ? " ·" : "")},
                    {"path", "/usr/share/applications/" + id},
                    {"policy", policyChoices[(i + step) % 3]}};
        if (i < 10) {
            pinned.push_back(app);
            if ((i + step) % 2 == 0)
                detections[id] = "present";
        }
        installed.push_back(app);
    }
    json visible = json::array();
    for (int i = 0; i < step % 7; ++i)
        visible.push_back("org.example.App" + std::to_string(i) + ".desktop");
    return {{"preferences", {{"pinned", pinned}, {"maxIcons", 6}, {"hasUndo", step % 2 == 0}}},
            {"state",
             {{"trusted", step % 5 != 0}, {"visible", visible}, {"hidden", json::array()}, {"detections", detections}}},
            {"installed", installed},
            {"message", step % 3 == 0 ? "已导入 " + std::to_string(step) + " 个 Dock 应用" : ""},
            {"login", step % 2 == 1}};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 30;
    if (seconds <= 10 || rate <= 0) {
        std::fprintf(stderr, "usage: settings_memory <seconds, more than 10> <changes per second>\n");
        return 2;
    }
    // The payloads are made up front so that only the window's own memory is measured.
    std::vector<json> payloads;
    for (int step = 0; step < 42; ++step)
        payloads.push_back(payload(step));
    tabulo::SettingsController settings;
    settings.update(payloads[0]);
    settings.show();

    int step = 0;
    long baseline = -1;
    long peak = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        settings.update(payloads[++step % payloads.size()]);
        const qint64 elapsed = clock.elapsed();
        const long rss = residentKiB();
        peak = std::max(peak, rss);
        // The first ten seconds settle caches and the allocator; growth is counted from there.
        if (baseline < 0 && elapsed >= 10'000) {
            baseline = rss;
            std::printf("baseline after 10 s: %ld KiB\n", baseline);
        }
        if (step % (rate * 60) == 0)
            std::printf("%lld s: %ld KiB, %d changes\n", elapsed / 1000, rss, step);
        std::fflush(stdout);
        if (elapsed >= seconds * 1000LL)
            app.quit();
    });
    tick.start(1000 / rate);
    app.exec();
    const long end = residentKiB();
    std::printf("changes: %d in %lld s (%.1f/s)\nresident at end: %ld KiB; peak %ld KiB; growth since 10 s: %ld KiB\n",
                step, clock.elapsed() / 1000, step * 1000.0 / clock.elapsed(), end, peak, end - baseline);
    return 0;
}
