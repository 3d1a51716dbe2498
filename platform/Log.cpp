/*
 * Appends timestamped diagnostic lines to standard error or to a log file in the library's Logs
 * folder. stamped() builds each full line outside the lock, with UTC time to the millisecond.
 * log() holds logMutex only for the write, so lines from concurrent callers go out whole. The file
 * is reopened for each line, so a deleted log is created again.
 */
#include "platform/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/AppHome.h"
#include "platform/ThreadSafety.h"

namespace platform {

namespace {
std::atomic<bool> toStandardError{false};
Mutex logMutex;

std::string stamped(std::string_view line) {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    // gmtime_r is the reentrant form, so concurrent callers do not share a static tm.
    gmtime_r(&seconds, &parts);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
    std::string out = stamp;
    out.append(line);
    out.push_back('\n');
    return out;
}
}  // namespace

std::string logFilePath() {
    return fs_util::join(fs_util::join(AppHome::library(), "Logs"), "zorvo.log");
}

void logToStandardError(bool on) {
    toStandardError = on;
}

void log(std::string_view line) {
    std::string text = stamped(line);
    MutexLock lock(logMutex);
    if (toStandardError) {
        (void)!::write(STDERR_FILENO, text.data(), text.size());
        return;
    }
    std::string path = logFilePath();
    fs_util::createDirectories(fs_util::join(AppHome::library(), "Logs"));
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // When the file cannot be opened, the line is dropped without notice.
    if (fd < 0) return;
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

}  // namespace platform
