// One instance per user: a lock file plus a local socket on which later launches hand over
// their arguments and working directory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

class QLocalServer;
class QLockFile;

namespace host {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

    // `directory` is a private folder of this user holding "tolvane.lock" and "tolvane.sock".
    explicit SingleInstance(std::string directory, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (it then listens for later launches).
    // False when another instance runs: `args` and `cwd` have been handed to it.
    bool acquire(const std::vector<std::string>& args, const std::string& cwd);
    // Called on this object's thread for each later launch.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // $XDG_RUNTIME_DIR when set, else a private folder of this user in the temporary folder.
    static std::string defaultDirectory();

private:
    void accept();
    bool handOver(const std::vector<std::string>& args, const std::string& cwd);

    std::string directory_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    Handler handler_;
};

} // namespace host
