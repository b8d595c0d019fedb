// FolderWatch on inotify: one descriptor, every event counted as a change.
#include "native/platform/folder_watch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

namespace tabulo {
namespace {

// Our own reads (open, access, close without writing) are not in the mask, so a walk never
// reports itself as a change.
constexpr uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

class InotifyFolderWatch final : public FolderWatch {
public:
    InotifyFolderWatch()
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Without an application object nothing delivers notices; changes() still counts them.
        if (fd_ < 0 || !QCoreApplication::instance())
            return;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            if (drain() && observer_)
                observer_();
        });
    }

    ~InotifyFolderWatch() override
    {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool watch(const std::string& path) override
    {
        return fd_ >= 0 && !path.empty() && inotify_add_watch(fd_, path.c_str(), watchedEvents) >= 0;
    }

    uint64_t changes() override
    {
        drain();
        return changes_;
    }

    void setObserver(std::function<void()> changed) override { observer_ = std::move(changed); }

private:
    // True when anything was read. An overflow or a removed watch is a change like any other.
    bool drain()
    {
        if (fd_ < 0)
            return false;
        bool any = false;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                ++changes_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
            any = true;
        }
        return any;
    }

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    uint64_t changes_ = 0;
    std::function<void()> observer_;
};

} // namespace

std::unique_ptr<FolderWatch> makeFolderWatch() { return std::make_unique<InotifyFolderWatch>(); }

} // namespace tabulo
