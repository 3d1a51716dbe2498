/*
 * Gathers small process-wide helpers: a debug-log switch with a formatted printer, folder creation
 * and listing, string splitting and replacing, fixed media and category words with upload keys
 * built from them, a millisecond clock and sleep over platform::clock(), an owned NUL-terminated
 * text buffer, a one-shot MD5 hex digest and a detached thread wrapper. TkLog reads the atomic
 * switch on each call, so flipping it affects the next message. MakeFileKey builds on MimeTypeOf
 * and NowMs, and CThread::Start hands the object to a static entry that runs Run() then
 * Finished().
 */
#include "protocol-stack/tksdk/CoreUtils.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Crypto.h"

namespace {
// Atomic so the switch can be flipped and read from any thread without a lock; 0 means off.
std::atomic<uint8_t> g_debugLog{0};
}

void TkSetDebugLog(bool on) {
    g_debugLog.store(on ? 1 : 0);
}

bool TkDebugLogOn() {
    return g_debugLog.load() != 0;
}

void TkLog(int site, const char* format, ...) {
    // With the switch off nothing is formatted or printed, so the arguments are evaluated but
    // unused.
    if (!TkDebugLogOn()) return;
    std::printf("[%d] ", site);
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Flushing after each message keeps output in order and visible even when stdout is fully
    // buffered.
    std::fflush(stdout);
}

bool MakeDirs(const std::string& path, unsigned mode) {
    if (path.empty() || path.size() > 1023) return false;
    // The search starts at index 1 so a leading "/" never yields an empty prefix; only text before
    // a "/" is created, e.g. "a/b/c" creates "a" and "a/b" but not "c".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string prefix = path.substr(0, slash);
        struct stat st;
        // Any existing entry at the prefix is accepted and skipped.
        if (stat(prefix.c_str(), &st) == 0) continue;
        if (errno != ENOENT && errno != ENOTDIR) return false;
        // EEXIST is tolerated so a folder created by someone else between the stat and the mkdir
        // does not count as a failure.
        if (mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            TkLog(1, "create directory error,%s\n", std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool ListUserDirs(const std::string& folder, std::vector<std::string>& out) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    // Matches are appended to `out` without clearing it first.
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string sub = folder + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link to a folder is listed like a folder.
        if (stat(sub.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (PathExists(sub + "/storage")) out.push_back(name);
    }
    closedir(dir);
    return true;
}

void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& separator) {
    if (text.empty()) return;
    // `separator` is used here as a set of characters, but below as a whole string: for text
    // ",,a,,b" and separator "," the start is 2, the pieces are "a", "" and "b", and only "a" and
    // "b" are appended.
    size_t start = text.find_first_not_of(separator);
    if (start == std::string::npos) return;
    // An empty separator would never advance the loop, so the whole rest of the text is one piece.
    if (separator.empty()) {
        out.push_back(text.substr(start));
        return;
    }
    while (true) {
        size_t at = text.find(separator, start);
        std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        if (!piece.empty()) out.push_back(piece);
        if (at == std::string::npos) break;
        start = at + separator.size();
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return;
    // Searching again from after the inserted text means it is never rescanned: "aa" with "a" to
    // "aa" becomes "aaaa" and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string MimeTypeOf(int mediaType) {
    switch (mediaType) {
        case 1:
            return "image/jpeg";
        case 2:
            return "audio/amr";
        case 3:
            return "video/3gpp";
        default:
            return "text/plain";
    }
}

std::string MediaTypeName(int mediaType) {
    switch (mediaType) {
        case 2:
            return "video";
        case 3:
            return "audio";
        case 4:
            return "file";
        default:
            return "image";
    }
}

std::string CategoryName(int category) {
    switch (category) {
        case 2:
            return "discussion";
        case 3:
            return "group";
        case 4:
            return "chatroom";
        case 5:
            return "reception";
        default:
            return "private";
    }
}

std::string MakeFileKey(int mediaType) {
    // Whole seconds only; the same seconds value feeds both the local date and the trailing
    // number.
    time_t seconds = static_cast<time_t>(NowMs() / 1000);
    struct tm local;
    localtime_r(&seconds, &local);
    char key[160];
    // snprintf truncates to 159 bytes plus NUL if the MIME word were long. With mediaType 1 and a
    // draw of 42 the key looks like "image/jpeg/TK-2000-01-31_42_<seconds>".
    std::snprintf(key, sizeof key, "%s/TK-%04d-%02d-%02d_%d_%ld", MimeTypeOf(mediaType).c_str(), local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, std::rand() % 888, static_cast<long>(seconds));
    return key;
}

int64_t NowMs() {
    // Whole microseconds first, as the system's time of day gives them.
    double now = platform::clock().now();
    // Rounds to the nearest microsecond, away from zero at half. E.g. now = 1.2345678 s gives
    // 1234568 µs, and the next line gives 1*1000 + 234 = 1234 ms.
    int64_t micros = static_cast<int64_t>(now * 1e6 + (now >= 0 ? 0.5 : -0.5));
    return micros / 1000000 * 1000 + (micros % 1000000) / 1000;
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate is always false and the local condition variable is never notified, so the
    // wait lasts the full time; 250 ms becomes 0.25 s.
    platform::clock().waitFor(lock, cv, ms / 1000.0, [] { return false; });
}

void CTextBuffer::Free() {
    delete[] data_;
    // Resetting to null after delete[] lets Free run again, e.g. from the destructor, without
    // freeing twice.
    Clear();
}

void CTextBuffer::Set(const char* bytes, int32_t length) {
    // Old data is released first, so Set always ends with a freshly allocated buffer.
    Free();
    if (length < 0) length = 0;
    // One extra byte for the terminating NUL; a zero length still allocates, so Data() is non-null
    // after any Set of length 0.
    data_ = new char[static_cast<size_t>(length) + 1];
    if (length > 0 && bytes) std::memcpy(data_, bytes, static_cast<size_t>(length));
    data_[length] = '\0';
    length_ = length;
}

void CTextBuffer::Set(const char* text) {
    // A null text keeps whatever data the buffer already held.
    if (!text) return;
    Set(text, static_cast<int32_t>(std::strlen(text)));
}

CMd5::CMd5(const std::string& text) : text_(text) {}

const std::string& CMd5::HexDigest() {
    // The digest is computed once; clearing the text afterwards drops the copy, so later calls
    // only return the cached digest.
    if (!finished_) {
        digest_ = platform::md5Hex(text_);
        finished_ = true;
        text_.clear();
    }
    return digest_;
}

// Static trampoline with the pthread signature; `self` is the object passed by Start.
void* CThread::Entry(void* self) {
    auto* thread = static_cast<CThread*>(self);
    thread->Run();
    // After Finished returns, only the local pointer remains and nothing reads through it.
    thread->Finished();  // may delete the object
    return nullptr;
}

int CThread::Start() {
    // The new thread may finish and delete the object at once: nothing of the
    // object is touched after a successful creation.
    startResult_ = 0;
    pthread_t thread;
    int result = pthread_create(&thread, nullptr, &CThread::Entry, this);
    if (result != 0) {
        startResult_ = result;
        return result;
    }
    // Detached so the thread's resources are released when it ends and no join is needed.
    pthread_detach(thread);
    return 0;
}
