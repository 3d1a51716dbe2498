// The store's log of send results not yet written into its database: the
// file "<store file>-acks" beside the store. A 16-byte head holds the log's
// generation; fixed-size records follow (message id, server time,
// generation, check word), appended one write each. Emptying the log writes
// the next generation into the head, which turns every record after it into
// a leftover; the records of the head's generation are read from the head
// on, and opening cuts off whatever follows them.
//
// A send result goes into this file (one small write, safe from the
// application's crash once it returns) on the transport's thread, and into
// TKT_MESSAGE later, by the store's next write on whatever thread makes it;
// the log is emptied once its results are committed there. Opening the store
// applies what a killed process left in it. A record cut short, damaged (the
// check word does not match) or of another generation ends the list:
// everything before it is read.
//
// One connection owns the log at a time (an advisory lock on the file, held
// while it is open); a second connection to the same store gets no log and
// writes its send results straight into the database.
//
// Thread contract: used under the store mutex only.
#pragma once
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

    // Opens (creating, owner-only) and locks the log at `path`. False when
    // the file cannot be opened or another connection holds it; the log is
    // then closed.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Every whole, intact record from the start, in the order written.
    std::vector<SendResult> ReadAll() const;
    // Appends one record in one write; false when it did not reach the file
    // whole (what was written is cut off again).
    bool Append(const SendResult& result);
    // Empties the log (one write of the head); false when it could not.
    bool Clear();
    void Close();

    static std::string PathFor(const std::string& storePath) { return storePath + "-acks"; }

private:
    bool WriteHead(uint32_t generation);
    int fd_ = -1;
    uint32_t generation_ = 0;
    int64_t size_ = 0;  // where the next record goes
};

}  // namespace tksdk::detail
