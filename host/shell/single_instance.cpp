// One instance per user: QLockFile plus a QLocalServer receiving later launches.
#include "host/shell/single_instance.h"

#include <cstdlib>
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

// A folder in a shared temporary directory could be planted by another user: accept it
// only when it is a real directory of ours that nobody else can enter.
bool privateFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

} // namespace

SingleInstance::SingleInstance(std::string directory, QObject* parent)
    : QObject(parent), directory_(std::move(directory))
{
}

SingleInstance::~SingleInstance() = default;

std::string SingleInstance::defaultDirectory()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/' && QDir(runtime).exists())
        return runtime;
    return QDir::tempPath().toStdString() + "/tolvane-" + std::to_string(::getuid());
}

bool SingleInstance::acquire(const std::vector<std::string>& args, const std::string& cwd)
{
    if (!privateFolder(directory_)) {
        // Without a safe place for the lock the program still runs, as the only instance it knows of.
        logError("单实例锁不可用：" + directory_);
        return true;
    }
    lock_ = std::make_unique<QLockFile>(QString::fromStdString(directory_ + "/tolvane.lock"));
    // Age alone never makes the lock stale: a running instance holds it for days.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            handOver(args, cwd);
            return false;
        }
        logError("单实例锁不可用：" + directory_);
        return true;
    }
    const QString socketPath = QString::fromStdString(directory_ + "/tolvane.sock");
    // We hold the lock, so a socket file left there belongs to an instance that is gone.
    QLocalServer::removeServer(socketPath);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath))
        logError("无法接收后续启动：" + server_->errorString().toStdString());
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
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
