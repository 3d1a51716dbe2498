// The store's log of send results not yet written into its database: the
// file "<store file>-acks" beside the store, 64 KiB mapped into memory. A
// 16-byte head holds the log's generation; fixed-size records follow
// (message id, server time, generation, check word). Emptying the log writes
// the next generation into the head, which turns every record after it into
// a leftover; the records of the head's generation are read from the head
// on, and opening clears whatever follows them.
//
// A send result goes into this file on the transport's thread and into
// TKT_MESSAGE later, by the store's next write on whatever thread makes it;
// the log is emptied once its results are committed there. Writing a record
// or the head is a store into the shared mapping, no system call: the page
// belongs to the system's file cache from then on, so it survives the
// application's crash or kill as a write would (and, like the database's
// own log, may be lost with a power loss). Opening the store applies what a
// killed process left in the log. Records are read from the head up to the
// first empty slot; one damaged (the check word does not match), cut short
// or of another generation is no record, and the intact records of the
// head's generation after a damaged one still count (only the last record
// can be cut short by a kill, so damage in the middle is damage, not an
// end).
//
// One connection owns the log at a time (an advisory lock on the file, held
// while it is open); a second connection to the same store gets no log and
// writes its send results straight into the database, as the owner does
// with a result that finds the log full. A connection that finds the log
// owned still reads it (ReadUnowned): the lock of a killed process may
// outlive it by some milliseconds, and what a live owner holds are results
// the server gave all the same.
//
// The file is reserved in full before it is mapped (a sparse page on a full
// file system would kill the process on its first store), and every store
// through the mapping first checks that the file was not shrunk under it (a
// page past the end of the file would do the same; one fstat per append, the
// emptying's head written with the next append); a shrunk log is closed.
// Another process may still shrink the file between that check and the
// store: every access to the mapping runs under a guard (a SIGBUS handler
// installed once per process, passing on every other SIGBUS to the handler
// before it) that turns the fault into a failed append, and the log is
// closed. Only a regular file is a log: the file is opened without
// following a link and without waiting (a FIFO in its place would block),
// and anything else in its place is left alone and counts as no log.
//
// Thread contract: used under the store mutex only.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tksdk::detail {

struct SendResult {
    int64_t messageId = 0;
    int64_t serverTime = 0;  // 0: failed
    bool operator==(const SendResult&) const = default;
};

class SendResultLog {
public:
    SendResultLog() = default;
    ~SendResultLog() { Close(); }
    SendResultLog(const SendResultLog&) = delete;
    SendResultLog& operator=(const SendResultLog&) = delete;

    // Records the log holds at most.
    static constexpr std::size_t kCapacity = 2730;

    // Opens (creating, owner-only), locks, reserves and maps the log at
    // `path`, waiting up to `lockWait` for the lock. False when the file
    // cannot be opened, reserved (a full file system) or mapped or another
    // connection holds it; the log is then closed.
    bool Open(const std::string& path, std::chrono::milliseconds lockWait = std::chrono::milliseconds{0});
    bool IsOpen() const { return map_ != nullptr; }
    // Every whole, intact record from the start, in the order written.
    std::vector<SendResult> ReadAll() const;
    // Appends one record; false when the log is full (or closed). A log
    // whose file was shrunk is closed and takes nothing.
    bool Append(const SendResult& result);
    // Empties the log (in the file: with the next append, or on closing);
    // false when it is closed.
    bool Clear();
    void Close();

    static std::string PathFor(const std::string& storePath) { return storePath + "-acks"; }
    // The records of the log at `path` without owning it: read with system
    // calls, nothing written. Nothing when there is no readable log.
    static std::vector<SendResult> ReadUnowned(const std::string& path);

private:
    // The file still holds every mapped page.
    bool Whole() const;
    // Writes the next generation into the head after a Clear.
    void WriteHeadIfCleared();

    int fd_ = -1;
    unsigned char* map_ = nullptr;
    uint32_t generation_ = 0;
    std::size_t size_ = 0;  // where the next record goes
    bool cleared_ = false;  // emptied; the head not yet written
};

}  // namespace tksdk::detail
