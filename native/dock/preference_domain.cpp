// The Dock's preference domain kept in a property-list file, saved atomically.
#include "native/dock/preference_domain.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulo::dock {

namespace {

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string parentOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates missing folders of `dir` private to the user, as the system does for ~/Library/Preferences.
bool ensureDirectory(const std::string& dir)
{
    struct stat info {};
    if (::stat(dir.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    if (errno != ENOENT)
        return false;
    std::string parent = parentOf(dir);
    if (parent != dir && !ensureDirectory(parent))
        return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A symlinked preferences file (dotfile managers do this) is written through, not replaced.
std::string resolvedTarget(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

bool writeAtomically(const std::string& path, const std::string& bytes)
{
    const std::string target = resolvedTarget(path);
    const std::string dir = parentOf(target);
    if (!ensureDirectory(dir))
        return false;
    mode_t mode = 0600;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;

    std::string temp = target + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself must survive a crash too.
    if (int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

} // namespace

PlistFileDomain::PlistFileDomain(std::string path) : path_(std::move(path)) {}

void PlistFileDomain::load()
{
    loaded_ = true;
    dirty_ = false;
    unreadable_ = false;
    format_ = PlistFormat::Binary;
    root_ = PlistNode(plist_new_dict());

    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        // Missing means empty; anything else (no permission, a broken mount) must not be clobbered.
        unreadable_ = errno != ENOENT;
        return;
    }
    auto bytes = readWholeFile(path_);
    if (bytes && bytes->empty())
        return; // an empty file holds nothing to keep
    auto file = bytes ? parsePlist(*bytes) : std::nullopt;
    if (!file || plist_get_node_type(file->root.node) != PLIST_DICT) {
        unreadable_ = true;
        return;
    }
    format_ = file->format;
    root_ = std::move(file->root);
}

std::optional<nlohmann::json> PlistFileDomain::copyValue(const std::string& key)
{
    if (!loaded_)
        load();
    plist_t value = plist_dict_get_item(root_.node, key.c_str());
    if (!value)
        return std::nullopt;
    return plistToJson(value);
}

void PlistFileDomain::setValue(const std::string& key, const nlohmann::json& value)
{
    if (!loaded_)
        load();
    if (value.is_null()) {
        if (plist_dict_get_item(root_.node, key.c_str()))
            plist_dict_remove_item(root_.node, key.c_str());
    } else {
        PlistNode node = jsonToPlist(value);
        plist_dict_set_item(root_.node, key.c_str(), node.release());
    }
    dirty_ = true;
}

bool PlistFileDomain::save()
{
    if (unreadable_)
        return false;
    return writeAtomically(path_, serializePlist(root_.node, format_));
}

bool PlistFileDomain::synchronize()
{
    bool ok = true;
    if (loaded_ && dirty_)
        ok = save();
    // Re-reading drops changes that could not be saved, so the cache never runs ahead of the file.
    load();
    return ok;
}

std::string dockPreferencesPath()
{
    return homeDirectory() + "/Library/Preferences/com.apple.dock.plist";
}

std::unique_ptr<PreferenceDomain> openDockDomain()
{
    return std::make_unique<PlistFileDomain>(dockPreferencesPath());
}

} // namespace tabulo::dock
