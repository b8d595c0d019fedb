// One instance per user: QLockFile plus a QLocalServer receiving later launches.
#include "host/shell/single_instance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <nlohmann/json.hpp>

#include "host/log.h"

namespace host {

namespace {

constexpr qint64 kMaxMessage = 1 << 20;

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

SingleInstance::SingleInstance(std::string directory, QObject* parent)
    : QObject(parent), directory_(std::move(directory))
{
}

SingleInstance::~SingleInstance() = default;

std::vector<std::string> SingleInstance::defaultDirectories()
{
    std::vector<std::string> folders;
    std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    while (runtime.size() > 1 && runtime.back() == '/')
        runtime.pop_back();
    if (runtime.starts_with('/'))
        folders.push_back((runtime == "/" ? "" : runtime) + "/tolvane");
    folders.push_back(QDir::tempPath().toStdString() + "/tolvane-" + std::to_string(::geteuid()));
    return folders;
}

bool SingleInstance::privateFolder(const std::string& path, std::string* why)
{
    const uid_t me = ::geteuid();
    // Someone who may rename entries of the parent could swap our folder for theirs after the
    // checks: the parent must be ours or root's, and sticky when others may write to it.
    struct stat parent {};
    if (::stat(parentOf(path).c_str(), &parent) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(parent.st_mode) || (parent.st_uid != me && parent.st_uid != 0) ||
        ((parent.st_mode & 022) && !(parent.st_mode & S_ISVTX))) {
        *why = "上级文件夹可被其他用户改动";
        return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode))
        *why = "是符号链接";
    else if (!S_ISDIR(st.st_mode))
        *why = "不是文件夹";
    else if (st.st_uid != me)
        *why = "属于其他用户";
    else if (st.st_mode & 077)
        *why = "其他用户可以进入";
    else
        return true;
    return false;
}

SingleInstance::LockResult SingleInstance::acquire(const std::vector<std::string>& args, const std::string& cwd)
{
    if (std::string why; !privateFolder(directory_, &why)) {
        error_ = directory_ + "：" + why;
        return LockResult::unavailable;
    }
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(directory_ + "/tolvane.lock"));
    // Age alone never makes the lock stale: a running instance holds it for days.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            handOver(args, cwd);
            return LockResult::handedOver;
        }
        error_ = directory_ + "/tolvane.lock：" +
                 (lock_->error() == QLockFile::PermissionError ? "没有权限" : "无法创建");
        lock_.reset();
        return LockResult::unavailable;
    }
    const QString socketPath = QString::fromStdString(directory_ + "/tolvane.sock");
    // We hold the lock, so a socket file left there belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath))
        logError("无法接收后续启动：" + server_->errorString().toStdString());
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return LockResult::acquired;
}

bool SingleInstance::handOver(const std::vector<std::string>& args, const std::string& cwd)
{
    nlohmann::json message = {{"args", args}, {"cwd", cwd}};
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const QString socketPath = QString::fromStdString(directory_ + "/tolvane.sock");
    // The first instance takes the lock a moment before it listens; retry for a short while.
    for (int attempt = 0; attempt < 30; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(200)) {
            socket.write(text.data(), qint64(text.size()));
            socket.flush();
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessage)
                socket->abort();
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > kMaxMessage)
                return;
            const auto message = nlohmann::json::parse(buffer->begin(), buffer->end(), nullptr, false);
            std::vector<std::string> args;
            std::string cwd;
            if (message.is_object()) {
                if (auto it = message.find("args"); it != message.end() && it->is_array())
                    for (const auto& a : *it)
                        if (a.is_string())
                            args.push_back(a.get<std::string>());
                if (auto it = message.find("cwd"); it != message.end() && it->is_string())
                    cwd = it->get<std::string>();
            }
            // Any connection on our private socket is a later launch, even a garbled one.
            if (handler_)
                handler_(args, cwd);
        });
    }
}

} // namespace host
