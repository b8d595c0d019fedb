// Showing a file selected in the desktop's file viewer.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tabulo {

// The desktop's file manager as the session bus offers it.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Asks the manager to show the file at `fileUrl` selected and returns at once. `answered` runs
    // later on the main thread: true when the manager showed it, false when none could (no bus, no
    // manager, an error, no answer in time). It may also run before this returns.
    virtual void showItems(const std::string& fileUrl, std::function<void(bool shown)> answered) = 0;
};

// org.freedesktop.FileManager1 on the session bus; a manager that is not running is started by the bus.
std::unique_ptr<FileManager> makeSessionFileManager();

// Shows `path` in `manager`; where it cannot, `openFolder` opens the file's folder instead. Never
// waits for the manager. Nothing happens for a path that does not exist.
void revealInFileViewer(const std::string& path, FileManager& manager,
                        const std::function<void(const std::string& folder)>& openFolder);

// The same with the session's manager, folders opened with their default handler.
void revealInFileViewer(const std::string& path);

} // namespace tabulo
