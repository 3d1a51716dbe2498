// Small helpers shared by the messaging core, its store and its file
// commands: the debug log switch, the core mutex, folder creation and listing,
// text splitting and replacing, media and category words, upload keys, the
// millisecond clock, the owned text buffer of the entry functions, an MD5
// digest object and a thread wrapper.
//
// Thread contract: the free functions are reentrant and may be called from any
// thread. A CTextBuffer, CMd5 or CThread object is used by one thread at a
// time. The debug switch may be flipped from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// ---- Debug log -------------------------------------------------------------

// The process-wide debug switch, off at start. While it is on, TkLog prints to
// standard output; logging never changes behaviour.
void TkSetDebugLog(bool on);
bool TkDebugLogOn();
// Prints "[site] " followed by the formatted text while the switch is on.
void TkLog(int site, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- Core mutex ------------------------------------------------------------

// A plain, non-recursive mutex. Locking it twice from one thread deadlocks:
// code that already holds it must call the "no lock" forms of operations.
class TkMutex {
public:
    virtual ~TkMutex() = default;
    virtual void lock() { mutex_.lock(); }
    virtual void unlock() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

// ---- Files and folders -----------------------------------------------------

// Creates every prefix of `path` that is followed by a "/" (so a path ending
// with "/" creates its last component too). False for an empty path, a path
// longer than 1023 bytes, or a prefix that cannot be tested or created.
bool MakeDirs(const std::string& path, unsigned mode);
// Appends the names of the sub-folders of `folder` that hold an entry named
// "storage" (one per messaging user), in directory order. False when the
// folder cannot be opened.
bool ListUserDirs(const std::string& folder, std::vector<std::string>& out);
// True when `path` exists in the file system.
bool PathExists(const std::string& path);

// ---- Text --------------------------------------------------------------------

// Skips leading characters of `text` that occur in `separator`, then cuts at
// each occurrence of the whole separator and appends the non-empty pieces.
void SplitString(const std::string& text, std::vector<std::string>& out, const std::string& separator);
// Replaces every occurrence of `from` by `to`, left to right, continuing after
// each inserted text. An empty `from` changes nothing.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

// ---- Words for media and categories ----------------------------------------

std::string MimeTypeOf(int mediaType);     // 1 image/jpeg, 2 audio/amr, 3 video/3gpp, else text/plain
std::string MediaTypeName(int mediaType);  // 1 image, 2 video, 3 audio, 4 file, else image
std::string CategoryName(int category);    // 1 private ... 5 reception, else private
// The object key of an upload: "<mime>/TK-yyyy-mm-dd_<0..887>_<seconds>".
std::string MakeFileKey(int mediaType);

// ---- Time ------------------------------------------------------------------

// Milliseconds since 1970 on the process clock (platform::clock()).
int64_t NowMs();
// Blocks the calling thread for `ms` milliseconds of the process clock
// without busy-waiting (under a manual clock, until a test advances it).
void SleepMs(int ms);

// ---- Owned text buffer -----------------------------------------------------

// The owned result text of the entry functions: NUL-terminated bytes, null
// when empty. Copying is not allowed; the buffer frees its data on destruction.
class CTextBuffer {
public:
    CTextBuffer() = default;
    ~CTextBuffer() { Free(); }
    CTextBuffer(const CTextBuffer&) = delete;
    CTextBuffer& operator=(const CTextBuffer&) = delete;

    // Forgets the data without freeing it (the caller has taken it over).
    void Clear() {
        data_ = nullptr;
        length_ = 0;
    }
    void Free();
    // Replaces the data by a copy of `length` bytes and a terminating NUL.
    void Set(const char* bytes, int32_t length);
    // A null text changes nothing.
    void Set(const char* text);
    void Set(const std::string& text) { Set(text.data(), static_cast<int32_t>(text.size())); }

    const char* Data() const { return data_; }
    int32_t Length() const { return length_; }
    std::string Text() const { return data_ ? std::string(data_, static_cast<size_t>(length_)) : std::string(); }

private:
    char* data_ = nullptr;
    int32_t length_ = 0;
};

// ---- MD5 ---------------------------------------------------------------------

// MD5 (RFC 1321) of one text; HexDigest() gives 32 lower-case hex digits and
// the same text on every call.
class CMd5 {
public:
    explicit CMd5(const std::string& text);
    const std::string& HexDigest();

private:
    std::string text_;
    std::string digest_;
    bool finished_ = false;
};

// ---- Threads -----------------------------------------------------------------

// A thread that calls Run() and then Finished() on the object and ends.
// Finished() may delete the object: nothing touches it afterwards. The thread
// is detached; the object must outlive Run() and Finished().
class CThread {
public:
    virtual ~CThread() = default;
    // Creates the thread; returns and keeps the creation result (0 on
    // success). On failure Run and Finished are not called.
    int Start();
    int StartResult() const { return startResult_; }

protected:
    virtual void Run() = 0;
    virtual void Finished() {}

private:
    static void* Entry(void* self);
    int startResult_ = -1;
};
