/*
 * Resolves the application's home and resources directories. Each is computed once, cached under
 * one mutex, and can be replaced through its setter. The standard subfolders are joined under home
 * and created again on every request. fs_util wraps std::filesystem with error_code calls, so
 * failures come back as false or nullopt and never as exceptions. It also provides an atomic file
 * write, a path join and a check for a single path component.
 */
#include "platform/AppHome.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/ThreadSafety.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
Mutex g_mutex;
std::string g_home GUARDED_BY(g_mutex);
std::string g_resources GUARDED_BY(g_mutex);

std::string defaultHome() {
    // An unset or empty variable falls through, so the order is ZORVO_HOME, XDG_DATA_HOME/zorvo,
    // HOME/.local/share/zorvo, then /tmp/zorvo.
    if (const char* h = std::getenv("ZORVO_HOME"); h && *h) return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/zorvo";
    if (const char* u = std::getenv("HOME"); u && *u) return std::string(u) + "/.local/share/zorvo";
    return "/tmp/zorvo";
}

std::string sub(const char* rel) {
    // home() takes and releases the lock before this point. The result of createDirectories is
    // ignored, so the path is returned even when it could not be created.
    std::string p = fs_util::join(AppHome::home(), rel);
    fs_util::createDirectories(p);
    return p;
}
}  // namespace

std::string AppHome::home() {
    MutexLock g(g_mutex);
    // An empty string means unset, so setHome("") makes the next call work out the default again.
    if (g_home.empty()) g_home = defaultHome();
    return g_home;
}

void AppHome::setHome(const std::string& path) {
    MutexLock g(g_mutex);
    g_home = path;
}

std::string AppHome::documents() {
    return sub("Documents");
}
std::string AppHome::library() {
    return sub("Library");
}
std::string AppHome::caches() {
    return sub("Library/Caches");
}
std::string AppHome::preferences() {
    return sub("Library/Preferences");
}
std::string AppHome::tmp() {
    return sub("tmp");
}

std::string AppHome::resources() {
    MutexLock g(g_mutex);
    if (g_resources.empty()) {
        const char* r = std::getenv("ZORVO_RESOURCES");
        // ZORVO_SOURCE_RESOURCES is a build-time macro, used when the variable is unset or empty.
        g_resources = (r && *r) ? r : ZORVO_SOURCE_RESOURCES;
    }
    return g_resources;
}

void AppHome::setResources(const std::string& path) {
    MutexLock g(g_mutex);
    g_resources = path;
}

std::optional<std::string> AppHome::resourcePath(std::string_view name) {
    // Any name containing "..", even "a..b", is refused. join strips leading slashes, so an
    // absolute name still resolves under resources.
    if (name.empty() || name.find("..") != std::string_view::npos) return std::nullopt;
    std::string p = fs_util::join(resources(), name);
    if (!fs_util::exists(p)) return std::nullopt;
    return p;
}

namespace fs_util {

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool createDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // Success is judged by whether a directory exists afterwards, so a directory that was already
    // there counts as true.
    return isDirectory(path);
}

bool removeAll(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    // A path that does not exist removes nothing and raises no error, so the result is true.
    return !ec;
}

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    // Only a stream error counts as a failure; an empty file still yields "".
    if (in.bad()) return std::nullopt;
    return ss.str();
}

bool writeFileAtomically(const std::string& path, std::string_view data, bool ownerOnly) {
    fs::path target(path);
    if (target.has_parent_path()) createDirectories(target.parent_path().string());
    // The temporary file sits beside the target, so the rename below stays on one filesystem.
    std::string tmp = path + ".tmp-" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0) return false;
    // The mode given to open is reduced by the umask; fchmod sets exactly 0600.
    if (ownerOnly) ::fchmod(fd, 0600);
    const char* p = data.data();
    std::size_t left = data.size();
    // Writes may be partial, so the loop advances by the count written and retries after EINTR.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    // rename replaces the target in one step, so a reader sees either the old file or the whole
    // new one.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

std::string join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    std::string s(a);
    // join("a", "/b") and join("a/", "b") both give "a/b"; an empty first part returns the second
    // part unchanged.
    if (s.back() != '/') s.push_back('/');
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    s.append(b);
    return s;
}

bool isSafePathComponent(std::string_view name) {
    // 255 is the usual limit for one name. The checks refuse slashes, control characters and DEL,
    // so the name stays a single path component.
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace fs_util

}  // namespace platform
