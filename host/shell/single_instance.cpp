// One instance per user: a locked file plus a Unix socket receiving later launches.
#include "host/shell/single_instance.h"
#include "base/i18n.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "host/log.h"

namespace host {

namespace {

constexpr size_t maxMessageBytes = 1 << 20;

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

base::Result<> systemFailure(int code) { return base::fail(std::strerror(code), code); }

// The socket's address; false when the path does not fit one.
bool socketAddress(const std::string& path, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

struct SingleInstance::Peer {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* silence = nullptr;
    std::string buffer;
};

SingleInstance::SingleInstance(std::string directory, QObject* parent)
    : QObject(parent)
    , directory_(std::move(directory))
{
}

SingleInstance::~SingleInstance()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
    if (listenFd_ < 0)
        return;
    delete listener_;
    ::close(listenFd_);
    ::unlink((directory_ + "/tolvane.sock").c_str());
}

namespace {

// The user's runtime folder as the system makes it: this user's own and closed to everyone else.
bool usableRuntime(const std::string& path, uid_t uid)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

} // namespace

std::string SingleInstance::lockDirectory(const char* instanceDir, uid_t uid, const std::string& runUser,
                                          const std::string& tmp)
{
    std::string folder = instanceDir ? instanceDir : "";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // Only an absolute folder: a relative one would follow the working directory, and two
    // launches from different folders would each run.
    if (folder.starts_with('/'))
        return folder;
    // Not $XDG_RUNTIME_DIR: a start from a shell without it and one with a private one set
    // must still meet in the same folder.
    const std::string derived = runUser + "/" + std::to_string(uid);
    if (usableRuntime(derived, uid))
        return derived + "/tolvane";
    return tmp + "/tolvane-" + std::to_string(uid);
}

std::string SingleInstance::defaultDirectory()
{
    return lockDirectory(std::getenv("TABULO_INSTANCE_DIR"), ::geteuid());
}

base::Result<> SingleInstance::privateFolder(const std::string& path)
{
    const uid_t me = ::geteuid();
    // Someone who may rename entries of the parent could swap our folder for theirs after the
    // checks: the parent must be ours or root's, and sticky when others may write to it.
    struct stat parent { };
    if (::stat(parentOf(path).c_str(), &parent) != 0)
        return systemFailure(errno);
    if (!S_ISDIR(parent.st_mode) || (parent.st_uid != me && parent.st_uid != 0)
        || ((parent.st_mode & 022) && !(parent.st_mode & S_ISVTX)))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "上级文件夹可被其他用户改动")));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return systemFailure(errno);
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0)
        return systemFailure(errno);
    if (S_ISLNK(st.st_mode))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "是符号链接")));
    if (!S_ISDIR(st.st_mode))
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "不是文件夹")));
    if (st.st_uid != me)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "属于其他用户")));
    if (st.st_mode & 077)
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "其他用户可以进入")));
    return {};
}

base::Result<SingleInstance::LockResult> SingleInstance::acquire(const std::vector<std::string>& args,
                                                                 const std::string& cwd)
{
    if (auto checked = privateFolder(directory_); !checked)
        return base::fail(directory_ + "：" + checked.error().description, checked.error().code);
    // The kernel lets go of the lock when the process ends, however it ends, so a lock file left
    // behind never holds anyone out; and unlike a lock file of Qt's it is not synced to disk.
    const std::string path = directory_ + "/tolvane.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int code = errno;
        return base::fail(path + "："
                              + (code == EACCES || code == EPERM
                                     ? base::translated(QT_TRANSLATE_NOOP("Tolvane", "没有权限"))
                                     : base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法创建"))),
                          code);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) {
            handOver(args, cwd);
            return LockResult::handedOver;
        }
        return base::fail(path + "：" + std::strerror(why), why);
    }
    lockFd_ = fd;
    // Neither failure costs the lock: the process still runs as the one instance.
    if (auto written = writeHolder(path); !written)
        logError(written.error());
    if (auto listening = listen(); !listening)
        logError(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法接收后续启动：")) + listening.error().description);
    return LockResult::acquired;
}

// Which process holds the lock, for whoever looks. Written over the last holder's number and
// cut only if that was longer: emptying the file first costs a journal commit on some disks.
base::Result<> SingleInstance::writeHolder(const std::string& path)
{
    const std::string pid = std::to_string(::getpid()) + "\n";
    struct stat st { };
    if (::pwrite(lockFd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()) || ::fstat(lockFd_, &st) != 0
        || (st.st_size > static_cast<off_t>(pid.size()) && ::ftruncate(lockFd_, static_cast<off_t>(pid.size())) != 0)) {
        const int code = errno;
        return base::fail(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无法写入锁文件：")) + path + "："
                              + std::strerror(code),
                          code);
    }
    return {};
}

// Qt's local sockets would bring its whole network library (and Kerberos) into the process
// for this one socket.
base::Result<> SingleInstance::listen()
{
    const std::string path = directory_ + "/tolvane.sock";
    sockaddr_un address;
    if (!socketAddress(path, &address))
        return base::fail(path + base::translated(QT_TRANSLATE_NOOP("Tolvane", "：路径过长")));
    // We hold the lock, so a socket file left there belongs to an instance that is gone.
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return systemFailure(errno);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::chmod(path.c_str(), 0600) != 0
        || ::listen(fd, 16) != 0) {
        const int code = errno;
        ::close(fd);
        return systemFailure(code);
    }
    listenFd_ = fd;
    listener_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listener_, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return {};
}

bool SingleInstance::handOver(const std::vector<std::string>& args, const std::string& cwd)
{
    nlohmann::json message = {{"args", args}, {"cwd", cwd}};
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    sockaddr_un address;
    if (!socketAddress(directory_ + "/tolvane.sock", &address))
        return false;
    // The first instance takes the lock a moment before it listens; retry for a short while.
    for (int attempt = 0; attempt < 30; ++attempt) {
        // Not blocking: with the first instance's queue full a blocking connect waits for good.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            const timeval limit {1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            size_t sent = 0;
            while (sent < text.size()) {
                const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::close(fd);
            return sent == text.size();
        }
        ::close(fd);
        ::usleep(100 * 1000);
    }
    return false;
}

void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The waiting launch stays queued; asking again at once would spin on it.
                listener_->setEnabled(false);
                QTimer::singleShot(1000, this, [this] {
                    if (listener_)
                        listener_->setEnabled(true);
                });
            }
            return;
        }
        // Only this user's launches may open the window; the folder keeps others out, this too.
        ucred credentials {};
        socklen_t size = sizeof credentials;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_shared<Peer>();
        peer->fd = fd;
        peer->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        ++openPeers_;
        connect(peer->notifier, &QSocketNotifier::activated, this, [this, peer] { receive(peer); });
        // A peer that connects and never sends or closes would hold a descriptor for good.
        peer->silence = new QTimer(this);
        peer->silence->setSingleShot(true);
        connect(peer->silence, &QTimer::timeout, this, [this, peer] { drop(peer); });
        peer->silence->start(silenceLimit_);
    }
}

void SingleInstance::drop(const std::shared_ptr<Peer>& peer)
{
    if (peer->fd < 0)
        return;
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    peer->silence->stop();
    peer->silence->deleteLater();
    ::close(peer->fd);
    peer->fd = -1;
    --openPeers_;
}

// Reads what a later launch sent; its closing the connection ends the message.
void SingleInstance::receive(const std::shared_ptr<Peer>& peer)
{
    if (peer->fd < 0)
        return;
    std::string& buffer = peer->buffer;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(peer->fd, chunk, sizeof chunk);
        if (n > 0) {
            buffer.append(chunk, size_t(n));
            if (buffer.size() <= maxMessageBytes)
                continue;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        break;
    }
    drop(peer);
    if (buffer.size() > maxMessageBytes)
        return;
    // Only what a later launch sends opens the window: {"args": [texts], "cwd": text}.
    const auto message = nlohmann::json::parse(buffer.begin(), buffer.end(), nullptr, false);
    if (!message.is_object())
        return;
    const auto argsIt = message.find("args");
    const auto cwdIt = message.find("cwd");
    if (argsIt == message.end() || !argsIt->is_array() || cwdIt == message.end() || !cwdIt->is_string())
        return;
    std::vector<std::string> args;
    for (const auto& a : *argsIt) {
        if (!a.is_string())
            return;
        args.push_back(a.get<std::string>());
    }
    if (handler_)
        handler_(args, cwdIt->get<std::string>());
}

} // namespace host
