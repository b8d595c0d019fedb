// The acceptance run: a fixed script of native commands with pauses, screenshots and a report.
#include "host/acceptance.h"
#include "base/i18n.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/dock_hidden.h"
#include "config/json_text.h"
#include "host/desktop.h"
#include "host/log.h"

namespace host {

namespace {

using nlohmann::json;

// An empty value counts as unset, but "0" counts as set.
bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

std::unexpected<base::Error> systemError(const std::string& what, const std::string& path)
{
    // Saved before the message is built, since building it can change errno.
    const int code = errno;
    return base::fail(what + " " + path + "：" + std::strerror(code), code);
}

// Creates `path` and its missing parents with 0700; the umask is undone on what was created
// here, and a directory that already existed keeps its permissions.
base::Result<> makeDirectory(const std::string& path)
{
    if (path.empty())
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收目录为空")));
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode)
            ? base::Result<>()
            : base::fail(path + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 不是目录")), ENOTDIR);
    // Parents come first: for "/a/b/c" this call makes "/a/b", which in turn makes "/a". It stops
    // at the root and at a relative name without a slash.
    if (const auto slash = path.find_last_of('/'); slash != std::string::npos && slash > 0)
        if (auto made = makeDirectory(path.substr(0, slash)); !made)
            return made;
    // An existing directory is no failure here: another process may have made it meanwhile, and
    // for "/a/b/" the parent step has already created "/a/b".
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return systemError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法创建目录")), path);
    if (::chmod(path.c_str(), 0700) != 0)
        return systemError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法设置目录权限")), path);
    return {};
}

// Written to a private temporary file and renamed over `path`, so a reader never sees half a
// report and a planted link at `path` is replaced rather than followed.
base::Result<> writePrivateFile(const std::string& path, const std::string& text)
{
    // The temporary file lies beside the target, so the rename stays within one file system. The
    // X's are replaced in place, and this string then holds the real name.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data()); // mkstemp creates the file with 0600
    if (fd < 0)
        return systemError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法写入")), path);
    size_t written = 0;
    // One write may take only part of the text, so the loop goes on from where it stopped and
    // repeats an interrupted call. Any other failure leaves the count short, which is detected
    // below.
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // The data is synced before the rename, so the final name is not given to content that is
    // still unwritten.
    const bool ok = written == text.size() && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    // The error is built before close, which could overwrite errno.
    base::Result<> result =
        ok ? base::Result<>() : systemError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法写入")), path);
    ::close(fd);
    if (result && ::rename(temp.c_str(), path.c_str()) != 0)
        result = systemError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法写入")), path);
    // After any failure the temporary file is removed, and a previous file at the target stays as
    // it was.
    if (!result)
        ::unlink(temp.c_str());
    return result;
}

// The steps the script is made of. Failed commands and writes are only logged; a false from
// onMain, pause or capture is what makes runQA stop. The wait callback is held by reference and
// has to outlive this object.
class Script {
public:
    Script(Desktop& desktop, const QaWait& wait)
        : d_(desktop)
        , wait_(wait)
    {
    }

    bool onMain(const std::function<void()>& work) { return d_.shell().runOnMainAndWait(work); }
    bool pause(double seconds) { return wait_(seconds); }
    // The run goes on past a failed step; the log says which one, for whoever reads the report.
    void send(const std::string& command, const json& args = nullptr)
    {
        if (auto result = d_.call(command, args); !result)
            logError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收步骤 ")) + command
                     + base::translated(QT_TRANSLATE_NOOP("Tolvane", " 失败：")) + result.error().description);
    }
    // The whole native snapshot as the library sent it; null when the exchange failed.
    json snapshot()
    {
        auto data = d_.call("snapshot");
        return data ? *data : json();
    }
    // The result is that of the closing pause, so false means the run has to end, not that the
    // screenshot failed. The pause happens even when the directory could not be made.
    bool capture(const std::string& name)
    {
        const std::string directory = d_.qaDir + "/" + name;
        if (auto made = makeDirectory(directory); !made)
            logError(made.error());
        else
            send("capture", json {{"directory", directory}});
        return pause(1);
    }
    void write(const std::string& name, const std::string& text)
    {
        if (auto written = writePrivateFile(d_.qaDir + "/" + name, text); !written)
            logError(written.error());
    }

private:
    Desktop& d_;
    const QaWait& wait_;
};

// Backwards when the card opened on the second window, so that stepping always lands on another one.
int previewStepFor(const json& selfPreview)
{
    // A failed snapshot is null and one without an open preview lacks the member; both fall back
    // to stepping forward.
    if (!selfPreview.is_object())
        return 1;
    const auto preview = selfPreview.find("preview");
    if (preview == selfPreview.end() || !preview->is_object())
        return 1;
    const auto index = preview->find("index");
    // The index counts from zero: 1 gives a step of -1, and 0 or 2 gives 1. Comparing as a double
    // accepts both 1 and 1.0.
    return index != preview->end() && index->is_number() && index->get<double>() == 1.0 ? -1 : 1;
}

} // namespace

QaSwitches QaSwitches::fromEnvironment()
{
    QaSwitches s;
    s.exitDuringScroll = isSet("TABULO_QA_EXIT_DURING_SCROLL");
    s.animationHold = isSet("TABULO_QA_ANIMATION_HOLD");
    s.keepPreview = isSet("TABULO_QA_KEEP_PREVIEW");
    return s;
}

void runQA(Desktop& d, const QaSwitches& switches, const QaWait& wait)
{
    Script s(d, wait);
    if (auto made = makeDirectory(d.qaDir); !made) {
        logError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "验收运行无法开始：")) + made.error().description);
        return;
    }
    // Written before the first pause, so the process id is there even if the run is cut short
    // later.
    s.write("pid", std::to_string(d.shell().processId()));
    if (!s.pause(2))
        return;

    if (!s.onMain([&] {
            d.importDock();
            d.show();
        }))
        return;
    // The scroll and the quit request go out in one main-thread job, so the quit follows the
    // scroll without a pause. This variant ends here and leaves no report.
    if (switches.exitDuringScroll) {
        s.onMain([&] {
            s.send("scroll", json {{"step", 1}});
            d.closing = true;
            d.shell().requestQuit();
        });
        return;
    }
    if (!s.pause(1))
        return;

    json report = json::object();
    if (!s.onMain([&] {
            report["pinned"] = encodeApps(d.prefs.Pinned);
            // The count is taken before the second import, which is expected to add nothing: 8
            // apps before and 8 after give true. Only the number is compared, not the apps
            // themselves.
            const size_t count = d.prefs.Pinned.size();
            d.importDock();
            report["repeatImportCount"] = d.prefs.Pinned.size();
            report["repeatImportUnchanged"] = d.prefs.Pinned.size() == count;
            // Both snapshots are taken in the same main-thread job as the scroll between them.
            report["before"] = s.snapshot();
            s.send("scroll", json {{"step", 3}});
            report["afterScroll"] = s.snapshot();
        }))
        return;

    s.send("appearance", json {{"dark", false}});
    if (!s.pause(0.5) || !s.capture("light"))
        return;
    s.send("appearance", json {{"dark", true}});
    if (!s.pause(0.5) || !s.capture("dark"))
        return;
    // Back to light, so the remaining screenshots do not keep the dark appearance.
    s.send("appearance", json {{"dark", false}});

    s.send("settingsTab", json {{"tab", "settings"}});
    if (!s.pause(0.7) || !s.capture("preferences"))
        return;
    // This tab gets a longer pause than the settings tab, 1.5 seconds against 0.7, before it is
    // captured.
    s.send("settingsTab", json {{"tab", "add"}});
    if (!s.pause(1.5) || !s.capture("add"))
        return;
    s.send("settingsTab", json {{"tab", "apps"}});
    if (!s.pause(0.5))
        return;

    s.send("qaSelfPreview");
    if (!s.pause(3))
        return;
    // This snapshot is needed again below, where it decides the direction of the preview step.
    if (!s.onMain([&] { report["selfPreview"] = s.snapshot(); }) || !s.capture("preview"))
        return;
    // The file appears at the start of the five-second hold, while the preview has not been
    // stepped or closed, so a watcher of the directory can take it as its signal.
    if (switches.animationHold) {
        s.write("preview-ready.json", config::hostDump(report["selfPreview"]));
        if (!s.pause(5))
            return;
    }

    s.send("previewStep", json {{"step", previewStepFor(report["selfPreview"])}});
    if (!s.pause(2))
        return;
    if (!s.onMain([&] { report["nextPreview"] = s.snapshot(); }) || !s.capture("preview-next"))
        return;

    s.send("closeCard");
    if (!s.onMain([&] {
            report["afterClose"] = s.snapshot();
            // Without a native side the Dock write is not attempted and the report is left as it
            // is.
            if (!d.native)
                return;
            const json hidden = {{"autohide", true}, {"autohide-delay", base::dockHiddenDelay}};
            // Only a refused write leaves an entry. A missing dockWriteBlocked therefore means
            // that the write succeeded or was not attempted.
            if (auto written = d.call("dockWrite", hidden); !written)
                report["dockWriteBlocked"] = written.error().description;
        }))
        return;

    s.write("native-report.json", config::hostDump(report, 2));
    // The preview is opened again only after the report is written, so the report does not include
    // it.
    if (switches.keepPreview)
        s.send("qaSelfPreview");
}

void runQA(Desktop& d)
{
    // The wait is true when the stop signal came, and the script wants false for that, hence the
    // negation. Seconds become whole milliseconds, 0.5 giving 500; rounding keeps a product just
    // below a whole number from losing one.
    runQA(d, QaSwitches::fromEnvironment(),
          [&d](double seconds) { return !d.done.waitFor(static_cast<int>(std::lround(seconds * 1000))); });
}

} // namespace host
