// Bounded non-blocking reads, the atomic write through a temporary file, and tidying up after
// writes that were interrupted.
#include "base/file_io.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

constexpr int maxLinkHops = 40;

std::unexpected<Error> osError(const std::string& op, const std::string& path, int err)
{
    return fail(op + " " + path + ": " + std::strerror(err), err);
}

// "" for a bare name (the current folder), "/" for a file in the root.
std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string_view stemOf(std::string_view name)
{
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// Closes and removes the temporary file on every way out; after the rename it is gone and the
// removal quietly fails.
struct TempFile {
    std::string path;
    int fd = -1;
    ~TempFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

Result<> createTemp(const std::string& dir, const std::string& finalName, TempFile& temp)
{
    thread_local std::mt19937_64 rng {std::random_device {}()};
    std::uniform_int_distribution<uint64_t> digits(0, 9'999'999'999ULL);
    const std::string prefix = (dir.empty()      ? std::string()
                                    : dir == "/" ? dir
                                                 : dir + "/")
        + "." + std::string(stemOf(finalName)) + "-";
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string name = prefix + std::to_string(digits(rng));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Held from here until the rename is done, so tidying up never takes a file that is
            // being written. A tidy-up may have taken the name between the open and the lock:
            // then the file is no longer there and another name is tried.
            struct stat opened { };
            struct stat named { };
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0
                && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
                temp.path = name;
                temp.fd = fd;
                return {};
            }
            ::close(fd);
            continue;
        }
        if (errno != EEXIST)
            return osError("open", name, errno);
    }
    return osError("open", prefix + "*", EEXIST);
}

int writeAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

namespace {

std::unexpected<Error> tooLarge(const std::string& path)
{
    Error error = osError("read", path, EFBIG).error();
    error.description += " (over " + std::to_string(maxFileBytes >> 20) + " MiB)";
    return std::unexpected(std::move(error));
}

// Closes the descriptor on every way out of a read.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

} // namespace

Result<std::string> readRegularFile(const std::string& path, uint64_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return osError("read", path, errno);
    const Descriptor opened {fd};
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return osError("read", path, errno);
    if (S_ISDIR(info.st_mode))
        return osError("read", path, EISDIR);
    if (!S_ISREG(info.st_mode))
        return fail("read " + path + ": not a regular file", notRegularFile);
    if (static_cast<uint64_t>(info.st_size) > maxBytes)
        return tooLarge(path);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return osError("read", path, errno);
        if (n == 0)
            return bytes;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes)
            return tooLarge(path);
        bytes.append(chunk, static_cast<size_t>(n));
    }
}

Result<> makeDirectories(const std::string& path)
{
    std::string dir = path;
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (dir.empty())
        return {};
    struct stat info { };
    if (::stat(dir.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? Result<>() : osError("mkdir", dir, ENOTDIR);
    if (const auto slash = dir.rfind('/'); slash != std::string::npos && slash > 0) {
        if (auto made = makeDirectories(dir.substr(0, slash)); !made)
            return made;
    }
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return osError("mkdir", dir, errno);
    return {};
}

Result<std::string> followLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n < 0 || static_cast<size_t>(n) >= sizeof buffer)
            return current; // not a link (or one we cannot read): this is the file
        std::string target(buffer, static_cast<size_t>(n));
        if (!target.starts_with('/')) {
            const std::string dir = parentOf(current);
            target = dir.empty() ? target : (dir == "/" ? dir : dir + "/") + target;
        }
        current = std::move(target);
    }
    return osError("open", path, ELOOP);
}

Result<> writeFileAtomically(const std::string& path, std::string_view bytes, AtomicWriteOptions options)
{
    if (bytes.size() > maxFileBytes)
        return osError("write", path, EFBIG);
    const Result<std::string> followed = followLinks(path);
    if (!followed)
        return std::unexpected(followed.error());
    const std::string& target = *followed;
    const std::string dir = parentOf(target);
    if (auto made = makeDirectories(dir); !made)
        return made;
    mode_t mode = options.mode;
    if (struct stat existing {}; options.keepExistingMode && ::stat(target.c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;

    TempFile temp;
    if (auto created = createTemp(dir, nameOf(target), temp); !created)
        return created;
    if (::fchmod(temp.fd, mode) != 0)
        return osError("chmod", temp.path, errno);
    if (const int code = writeAll(temp.fd, bytes); code != 0)
        return osError("write", temp.path, code);
    if (::fsync(temp.fd) != 0)
        return osError("sync", temp.path, errno);
    // Renamed while still open and locked: closed first, the file would look abandoned to a
    // tidy-up starting at that moment. The bytes are synced already, so closing cannot lose them.
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        const int code = errno;
        return fail("rename " + temp.path + " " + target + ": " + std::strerror(code), code);
    }
    ::close(temp.fd);
    temp.fd = -1;
    // The rename itself must survive a crash too.
    if (const int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

bool isTemporaryName(std::string_view name, std::string_view finalName)
{
    const std::string_view stem = stemOf(finalName);
    if (name.size() < stem.size() + 3 || name[0] != '.' || name.substr(1, stem.size()) != stem
        || name[stem.size() + 1] != '-')
        return false;
    const std::string_view digits = name.substr(stem.size() + 2);
    if (digits.size() > 20)
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

int removeStaleTemporaries(const std::string& path)
{
    const Result<std::string> target = followLinks(path);
    if (!target)
        return 0;
    const std::string dir = parentOf(*target);
    const std::string finalName = nameOf(*target);
    DIR* folder = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!folder)
        return 0;
    const int dirFd = ::dirfd(folder);
    const uid_t me = ::geteuid();
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (!isTemporaryName(name, finalName))
            continue;
        struct stat info { };
        // No age rule: the writer holds the lock from creation to rename, so a free lock means
        // the write is over, whichever way it ended.
        if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) || info.st_uid != me)
            continue;
        const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened { };
        // The lock is free once the writer closed the file or died.
        if (::fstat(fd, &opened) == 0 && opened.st_ino == info.st_ino && opened.st_dev == info.st_dev
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dirFd, name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}

} // namespace base
