// Reading the preferences file with its defaults, migration and validation; the atomic save.
#include "config/preferences.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "config/json_text.h"
#include "config/preferences_json.h"

namespace config {
namespace {

// Deeper than any real file; bounds the recursion of decoding and writing the backup.
constexpr int maxDepth = 1000;

std::string osError(const std::string& op, const std::string& path, int err) {
    return op + " " + path + ": " + std::strerror(err);
}

// Reads the whole file; a missing file is reported through `missing`, not as an error.
Status readFile(const std::string& path, std::string& bytes, bool& missing) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return {};
        }
        return osError("open", path, errno);
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return osError("read", path, err);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return {};
}

Status parseBytes(const std::string& bytes, nlohmann::json& out) {
    try {
        bool tooDeep = false;
        // Stray bytes in a hand-edited file read as U+FFFD instead of failing the whole file.
        out = nlohmann::json::parse(validUtf8(bytes), [&](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > maxDepth) tooDeep = true;
            return !tooDeep;
        });
        if (tooDeep) return "json: exceeded max depth";
        return {};
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
}

Status makeDirs(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.empty()) return {};
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return {};
        return osError("mkdir", dir, ENOTDIR);
    }
    const auto slash = dir.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (auto err = makeDirs(dir.substr(0, slash)); !err.empty()) return err;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return osError("mkdir", dir, errno);
    return {};
}

// Removes the temporary file on every way out; after the rename it is gone and this quietly fails.
struct TempFile {
    std::string path;
    int fd = -1;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

Status createTemp(const std::string& dir, TempFile& temp) {
    std::random_device seed;
    std::mt19937_64 rng(seed());
    std::uniform_int_distribution<uint64_t> digits(0, 9'999'999'999ULL);
    const std::string prefix = (dir.empty() ? std::string() : dir + "/") + ".config-";
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string name = prefix + std::to_string(digits(rng));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temp.path = name;
            temp.fd = fd;
            return {};
        }
        if (errno != EEXIST) return osError("open", name, errno);
    }
    return osError("open", prefix + "*", EEXIST);
}

Status writeAll(int fd, const std::string& bytes, const std::string& path) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return osError("write", path, errno);
        }
        done += static_cast<size_t>(n);
    }
    return {};
}

} // namespace

std::pair<Preferences, Status> Load(const std::string& path) {
    Preferences p = Default();
    std::string bytes;
    bool missing = false;
    if (auto err = readFile(path, bytes, missing); !err.empty()) return {p, err};
    if (missing) return {p, {}};

    nlohmann::json raw;
    Status err = parseBytes(bytes, raw);
    if (err.empty()) err = decodePreferences(raw, p);
    if (!err.empty()) return {p, "配置文件无法读取，原文件已保留：" + err};

    // Files from before the flag existed kept the Dock hidden whenever a backup existed.
    const bool flagPresent = raw.is_object() && raw.contains("dockPersistent");
    if (!flagPresent && p.DockBackup) p.DockPersistent = true;
    if (p.DockPersistent && !p.DockBackup) return {p, "Dock 隐藏缺少原设置备份，已停止加载以保留恢复能力"};
    if (p.Version != 1) return {p, "不支持配置版本 " + std::to_string(p.Version)};

    if (p.MaxIcons < 2 || p.MaxIcons > 12) p.MaxIcons = 5;
    for (auto& app : p.Pinned) {
        if (app.Policy != "always" && app.Policy != "running") app.Policy = "auto";
    }
    return {p, {}};
}

Status Save(const std::string& path, const Preferences& p) {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : (slash == 0 ? "/" : path.substr(0, slash));
    if (auto err = makeDirs(dir); !err.empty()) return err;

    const std::string bytes = Encode(p, 2);

    TempFile temp;
    if (auto err = createTemp(dir, temp); !err.empty()) return err;
    Status err;
    if (::fchmod(temp.fd, 0600) != 0) err = osError("chmod", temp.path, errno);
    if (err.empty()) err = writeAll(temp.fd, bytes, temp.path);
    if (err.empty() && ::fsync(temp.fd) != 0) err = osError("sync", temp.path, errno);
    const int closeResult = ::close(temp.fd);
    const int closeErrno = errno;
    temp.fd = -1;
    if (err.empty() && closeResult != 0) err = osError("close", temp.path, closeErrno);
    if (!err.empty()) return err;

    if (::rename(temp.path.c_str(), path.c_str()) != 0) return "rename " + temp.path + " " + path + ": " + std::strerror(errno);
    return {};
}

} // namespace config
