// One instance per user: a lock file plus a local socket on which later launches hand over
// their arguments and working directory.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include <sys/types.h>

#include "base/result.h"

class QSocketNotifier;

namespace host {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

    enum class LockResult {
        acquired, // this process is the first instance and listens for later launches
        handedOver // another instance runs and has been given `args` and `cwd`
    };

    // `directory` is this user's private folder for "tolvane.lock" and "tolvane.sock"; it is
    // made when missing and must then be a real folder of this user that nobody else can enter.
    explicit SingleInstance(std::string directory, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Fails when there is no safe place for the lock, saying why.
    base::Result<LockResult> acquire(const std::vector<std::string>& args, const std::string& cwd);
    // Called on this object's thread for each later launch.
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // How long a connection may stay silent before it is dropped (a later launch sends at once).
    void setPeerSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }
    // Connections accepted and not yet closed.
    int openPeers() const { return openPeers_; }

    // The one folder for this user's lock, so that launches from any environment meet: derived
    // from the uid alone, "tolvane" in "<runUser>/<uid>" when that folder is this user's and
    // closed to others, else "<tmp>/tolvane-<uid>" (made and checked on acquiring). There is no
    // second choice: a folder that is not private refuses the lock rather than let a second one
    // run. `instanceDir` (TABULO_INSTANCE_DIR), when absolute, is the folder itself: tests and
    // side-by-side runs keep apart with it.
    static std::string lockDirectory(const char* instanceDir, uid_t uid, const std::string& runUser = "/run/user",
                                     const std::string& tmp = "/tmp");
    static std::string defaultDirectory();
    // Makes `path` when missing and checks it; fails with the reason when it is not a folder of
    // this user closed to everyone else. Never changes a folder that exists.
    static base::Result<> privateFolder(const std::string& path);

private:
    base::Result<> writeHolder(const std::string& path);
    base::Result<> listen();
    void accept();
    struct Peer;
    void receive(const std::shared_ptr<Peer>& peer);
    void drop(const std::shared_ptr<Peer>& peer);
    bool handOver(const std::vector<std::string>& args, const std::string& cwd);

    std::string directory_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    QSocketNotifier* listener_ = nullptr;
    Handler handler_;
    std::chrono::milliseconds silenceLimit_ {5000};
    int openPeers_ = 0;
};

} // namespace host
