// The desktop application shell realised with Qt Widgets and X11.
#include "host/shell/qt_shell.h"
#include "base/i18n.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "host/log.h"
#include "host/shell/accelerator.h"
#include "host/shell/autostart.h"
#include "host/shell/bus_name_watch.h"
#include "host/shell/display_platform.h"
#include "host/shell/global_shortcut.h"
#include "host/shell/main_queue.h"
#include "host/shell/message_box.h"
#include "host/shell/running_executable.h"
#include "host/shell/single_instance.h"

namespace host {

namespace {

int signalPipe[2] = {-1, -1};
int watchdogPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    // Only async-signal-safe work here: the loop picks the byte up and quits normally; the
    // watchdog makes sure the process ends even when the loop is held elsewhere.
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
    [[maybe_unused]] ssize_t m = ::write(watchdogPipe[1], &byte, 1);
}

// A signal to end must end the process within a second, whatever the main thread waits on (a
// session bus that never answers, a hung file system): the normal quit gets 800 ms, then the
// signal's default action ends the process.
void startTerminationWatchdog()
{
    if (::pipe2(watchdogPipe, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        char byte = 0;
        ssize_t n = 0;
        while ((n = ::read(watchdogPipe[0], &byte, 1)) < 0 && errno == EINTR) { }
        if (n != 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        ::signal(SIGTERM, SIG_DFL);
        ::kill(::getpid(), SIGTERM);
    }).detach();
}

// The standard Edit menu: each entry replays its standard key on the focused widget, so
// every text field handles it as if typed.
struct EditEntry {
    const char* label;
    QKeySequence::StandardKey key;
};
constexpr EditEntry editEntries[] = {
    {QT_TRANSLATE_NOOP("Tolvane", "撤销"), QKeySequence::Undo},
    {QT_TRANSLATE_NOOP("Tolvane", "重做"), QKeySequence::Redo},
    {nullptr, QKeySequence::UnknownKey},
    {QT_TRANSLATE_NOOP("Tolvane", "剪切"), QKeySequence::Cut},
    {QT_TRANSLATE_NOOP("Tolvane", "拷贝"), QKeySequence::Copy},
    {QT_TRANSLATE_NOOP("Tolvane", "粘贴"), QKeySequence::Paste},
    {QT_TRANSLATE_NOOP("Tolvane", "删除"), QKeySequence::Delete},
    {QT_TRANSLATE_NOOP("Tolvane", "全选"), QKeySequence::SelectAll},
};

void replayKey(QKeySequence::StandardKey key)
{
    QWidget* target = QApplication::focusWidget();
    const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
    if (!target || bindings.isEmpty())
        return;
    const QKeyCombination combo = bindings.first()[0];
    QKeyEvent press(QEvent::KeyPress, combo.key(), combo.keyboardModifiers());
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, combo.key(), combo.keyboardModifiers());
    QApplication::sendEvent(target, &release);
}

class TimerTicker final : public Ticker {
public:
    TimerTicker(QObject* owner, int periodMs, std::function<void()> tick)
        : timer_(new QTimer(owner))
    {
        // Coarse, like any idle program's timer, so its wake-ups can share the loop's others.
        timer_->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer_, &QTimer::timeout, std::move(tick));
        timer_->start(periodMs);
    }
    ~TimerTicker() override
    {
        // The ticker may be dropped from inside its own tick: the timer goes once that returned.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

} // namespace

QtShell::QtShell(int& argc, char** argv)
{
    onlyX11Programs_ = chooseDisplayPlatform().onlyX11Programs;
    app_ = std::make_unique<QApplication>(argc, argv);
    // Before anything is shown; the library draws with the same application and translator.
    base::installTranslator();
    mainQueue_ = std::make_unique<MainQueue>();
    app_->installEventFilter(this);
    connect(app_.get(), &QGuiApplication::applicationStateChanged, this, &QtShell::onApplicationStateChanged);
    installSignalHandlers();
}

QtShell::~QtShell()
{
    mainQueue_->close();
    joinBackground();
    globalShortcuts_.clear();
    delete menuBar_;
    delete globalMenu_;
    if (app_)
        app_->removeEventFilter(this);
}

void QtShell::setApplicationName(const std::string& name)
{
    QCoreApplication::setApplicationName(QString::fromStdString(name));
}

void QtShell::setActivationPolicy(const std::string& policy)
{
    // The strip lives for the whole session; closing the settings window must not end it.
    if (policy == "accessory")
        QApplication::setQuitOnLastWindowClosed(false);
}

base::Result<bool> QtShell::requestSingleInstanceLock(const std::vector<std::string>& args, const std::string& cwd)
{
    auto instance = std::make_unique<SingleInstance>(SingleInstance::defaultDirectory());
    const auto result = instance->acquire(args, cwd);
    // Running unguarded, or guarded by a second lock elsewhere, would let two instances save
    // over each other and both keep the Dock.
    if (!result)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "单实例锁不可用："))
                              + result.error().description,
                          result.error().code);
    if (*result == SingleInstance::LockResult::handedOver)
        return false;
    singleInstance_ = instance.release();
    singleInstance_->setParent(this);
    singleInstance_->setHandler([this](const std::vector<std::string>& a, const std::string& d) {
        // A launch that arrives before the ready handler finished is answered after it.
        if (!readyDone_) {
            QTimer::singleShot(50, this, [this, a, d] {
                if (handlers_.secondInstance && !quitting_)
                    handlers_.secondInstance(a, d);
            });
            return;
        }
        if (handlers_.secondInstance && !quitting_)
            handlers_.secondInstance(a, d);
    });
    return true;
}

void QtShell::setHandlers(ShellHandlers handlers) { handlers_ = std::move(handlers); }

base::Result<> QtShell::run()
{
    // A loop ended by other means (the session ending) still goes through the quit handlers.
    connect(app_.get(), &QCoreApplication::aboutToQuit, this, &QtShell::quitSequence);
    // Before the loop, like any program that shows its window first: the loop's first pass waits
    // on the session bus for the accessibility bridge. A quit asked for here is queued, so the
    // loop still carries it out.
    if (handlers_.ready)
        handlers_.ready();
    readyDone_ = true;
    const int code = app_->exec();
    quitSequence();
    mainQueue_->close();
    joinBackground();
    if (code != 0)
        return base::fail(
            base::translated(QT_TRANSLATE_NOOP("Tolvane", "主循环异常结束，退出码 ")) + std::to_string(code), code);
    return {};
}

void QtShell::requestQuit()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            quitSequence();
            QCoreApplication::quit();
        },
        Qt::QueuedConnection);
}

void QtShell::quitSequence()
{
    if (quitting_)
        return;
    quitting_ = true;
    if (handlers_.beforeQuit)
        handlers_.beforeQuit();
    if (handlers_.willQuit)
        handlers_.willQuit();
    // Background tasks waiting for the main thread are released now; they see the stop signal.
    mainQueue_->close();
}

void QtShell::onApplicationStateChanged(Qt::ApplicationState state)
{
    const bool active = state == Qt::ApplicationActive;
    if (active && !wasActive_ && readyDone_ && !quitting_ && handlers_.activate)
        handlers_.activate(hasVisibleWindows());
    wasActive_ = active;
}

std::string QtShell::sessionNotice()
{
    if (!onlyX11Programs_)
        return {};
    return base::translated(QT_TRANSLATE_NOOP(
        "Tolvane", "此桌面的合成器不向其他程序提供窗口列表与面板：应用栏经 XWayland 运行，只列出 X11 程序。"));
}

bool QtShell::hasVisibleWindows() const
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = w->type();
        if (w->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop)
            return true;
    }
    // On Wayland the strip's windows are drawn into the compositor's panels by the library, not
    // shown by Qt: they count as on screen all the same.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && w->testAttribute(Qt::WA_DontShowOnScreen) && type != Qt::Popup && type != Qt::ToolTip)
            return true;
    }
    return false;
}

void QtShell::installSignalHandlers()
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        logError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法安装退出信号处理")));
        return;
    }
    if (watchdogPipe[0] < 0)
        startTerminationWatchdog();
    signalNotifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(signalNotifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        while (::read(signalPipe[0], buf, sizeof buf) > 0) { }
        requestQuit();
    });
    struct sigaction sa { };
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

std::optional<int> QtShell::showMessageBox(const MessageDialog& dialog)
{
    auto box = buildMessageBox(dialog);
    return runMessageBox(*box, dialog);
}

void QtShell::setApplicationMenu(const std::vector<MenuItem>& menu)
{
    menu_ = menu;
    // The accelerators are matched application-wide in eventFilter, with or without a menu to show.
    accelerators_.clear();
    std::function<void(const std::vector<MenuItem>&)> collect = [&](const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            collect(item.submenu);
            if (auto combo = parseAccelerator(item.accelerator); combo && item.action)
                accelerators_.emplace_back(*combo, item.action);
        }
    };
    collect(menu);
    // Qt shows a parentless menu bar only through a global menu, which a desktop offers by running
    // this registrar; elsewhere the bar and its icons would be built and never seen. The bar is
    // built once the bus has said so, and whenever a registrar comes or goes.
    if (!globalMenu_)
        globalMenu_ = new BusNameWatch(
            QDBusConnection::sessionBus(), QStringLiteral("com.canonical.AppMenu.Registrar"),
            [this](bool) { buildMenuBar(); }, this);
    buildMenuBar();
}

void QtShell::buildMenuBar()
{
    delete menuBar_;
    menuBar_ = nullptr;
    if (!globalMenu_ || !globalMenu_->owned().value_or(false))
        return;
    const std::vector<MenuItem>& menu = menu_;
    menuBar_ = new QMenuBar(nullptr);
    std::function<void(QMenu*, const std::vector<MenuItem>&)> fill = [&](QMenu* into,
                                                                         const std::vector<MenuItem>& items) {
        for (const MenuItem& item : items) {
            if (item.separator) {
                into->addSeparator();
                continue;
            }
            if (!item.submenu.empty()) {
                fill(into->addMenu(QString::fromStdString(item.label)), item.submenu);
                continue;
            }
            QAction* action = into->addAction(QString::fromStdString(item.label));
            if (auto combo = parseAccelerator(item.accelerator)) {
                action->setShortcut(QKeySequence(*combo));
                action->setShortcutContext(Qt::WidgetShortcut);
            }
            if (item.action)
                connect(action, &QAction::triggered, this, [run = item.action] { run(); });
        }
    };
    for (const MenuItem& top : menu) {
        if (top.role == "editMenu") {
            QMenu* edit = menuBar_->addMenu(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "编辑")));
            for (const EditEntry& entry : editEntries) {
                if (!entry.label) {
                    edit->addSeparator();
                    continue;
                }
                QAction* action = edit->addAction(base::qtr(entry.label));
                action->setShortcuts(entry.key);
                // Text fields already handle these keys; the entries are for the pointer.
                action->setShortcutContext(Qt::WidgetShortcut);
                const auto key = entry.key;
                connect(action, &QAction::triggered, this, [key] { replayKey(key); });
            }
            continue;
        }
        fill(menuBar_->addMenu(QString::fromStdString(top.label)), top.submenu);
    }
}

bool QtShell::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !accelerators_.empty()) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        for (const auto& [combo, action] : accelerators_) {
            if (combo == pressed) {
                auto run = action;
                run();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

bool QtShell::globalKeysGrabbable()
{
    // Keys are grabbed on the X server; on Qt's Wayland platform there is none to grab them on.
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool QtShell::registerGlobalShortcut(const std::string& accelerator, std::function<void()> action)
{
    const auto combo = parseAccelerator(accelerator);
    if (!combo)
        return false;
    // One grab for each combination; a combination registered again replaces its action.
    for (auto& shortcut : globalShortcuts_)
        if (shortcut->combination() == *combo)
            return shortcut->grab(*combo, std::move(action));
    auto shortcut = std::make_unique<GlobalShortcut>();
    if (!shortcut->grab(*combo, std::move(action)))
        return false;
    globalShortcuts_.push_back(std::move(shortcut));
    return true;
}

void QtShell::unregisterGlobalShortcut(const std::string& accelerator)
{
    const auto combo = parseAccelerator(accelerator);
    if (!combo)
        return;
    std::erase_if(globalShortcuts_, [&](const auto& shortcut) { return shortcut->combination() == *combo; });
}

bool QtShell::openAtLogin()
{
    return Autostart(Autostart::defaultDirectory(), executablePath().value_or("")).enabled();
}

base::Result<> QtShell::setOpenAtLogin(bool enabled)
{
    const auto exe = executablePath();
    if (!exe && enabled)
        return std::unexpected(exe.error());
    return Autostart(Autostart::defaultDirectory(), exe.value_or("")).setEnabled(enabled);
}

base::Result<> QtShell::openPath(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (!QFileInfo::exists(file))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "文件不存在：")) + path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法打开：")) + path);
    return {};
}

void QtShell::openExternal(const std::string& url)
{
    // Links into the original system's settings have no handler here: they open nothing.
    const QUrl link(QString::fromStdString(url));
    const QString scheme = link.scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "file")
        QDesktopServices::openUrl(link);
}

bool QtShell::runOnMainAndWait(const std::function<void()>& work) { return mainQueue_->runAndWait(work); }

struct QtShell::Background {
    struct Task {
        std::function<void()> work;
        std::function<void(const base::Result<>&)> done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    bool finished = false;
    std::thread thread;
    // Completions go to the main thread through the shell, which is read only until `stopping`:
    // the shell raises it before it goes.
    QObject* owner = nullptr;

    void run()
    {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty()) {
                    finished = true;
                    wake.notify_all();
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            base::Result<> ran;
            try {
                task.work();
            } catch (const std::exception& error) {
                ran = base::fail(std::string(base::translated(QT_TRANSLATE_NOOP("Tolvane", "后台任务失败：")))
                                 + error.what());
            } catch (...) {
                ran = base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "后台任务失败")));
            }
            std::lock_guard lock(mutex);
            // Once the shell stops joining, nothing is posted: the loop that would run it is gone.
            if (!stopping && task.done)
                QMetaObject::invokeMethod(
                    owner, [done = std::move(task.done), ran] { done(ran); }, Qt::QueuedConnection);
            else if (!ran)
                logError(ran.error().description);
        }
    }
};

void QtShell::runInBackground(std::function<void()> task, std::function<void(const base::Result<>&)> done)
{
    if (!background_) {
        background_ = std::make_shared<Background>();
        background_->owner = this;
        background_->thread = std::thread([state = background_] { state->run(); });
        pthread_setname_np(background_->thread.native_handle(), "tabulo-backgrnd");
    }
    {
        std::lock_guard lock(background_->mutex);
        if (background_->stopping)
            return;
        background_->tasks.push_back({std::move(task), std::move(done)});
    }
    background_->wake.notify_all();
}

std::unique_ptr<Ticker> QtShell::startTicker(int periodMs, std::function<void()> tick)
{
    return std::make_unique<TimerTicker>(this, periodMs, std::move(tick));
}

void QtShell::joinBackground()
{
    if (!background_)
        return;
    // Tasks wait only on the main queue (closed by now) or the stop signal (raised); the ones
    // queued behind still run, and see the same.
    std::unique_lock lock(background_->mutex);
    background_->stopping = true;
    background_->wake.notify_all();
    const bool done =
        background_->wake.wait_for(lock, std::chrono::seconds(5), [this] { return background_->finished; });
    lock.unlock();
    if (done) {
        background_->thread.join();
    } else {
        logError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "后台任务未能按时结束")));
        background_->thread.detach();
    }
    background_.reset();
}

base::Result<std::string> QtShell::executablePath() { return runningExecutable(); }

base::Result<> QtShell::startDetached(const std::string& program, const std::vector<std::string>& args)
{
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    process.setArguments(list);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return base::fail(program + "：" + process.errorString().toStdString());
    return {};
}

long QtShell::processId() { return long(::getpid()); }

} // namespace host
