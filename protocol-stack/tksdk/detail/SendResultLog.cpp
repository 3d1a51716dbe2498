#include "protocol-stack/tksdk/detail/SendResultLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tksdk::detail {

namespace {

constexpr uint32_t kMagic = 0x52534B54;  // "TKSR"
constexpr int64_t kHeadSize = 16;
constexpr std::size_t kRecordSize = 24;

uint64_t Mix(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t h = 0x544B41434B53524Cull;
    for (uint64_t v : {a, b, c}) {
        h ^= v;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
    }
    return h;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size, int64_t offset) {
    ssize_t n;
    do {
        n = pwrite(fd, data, size, offset);
    } while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(size);
}

ssize_t ReadSome(int fd, unsigned char* data, std::size_t size, int64_t offset) {
    ssize_t n;
    do {
        n = pread(fd, data, size, offset);
    } while (n < 0 && errno == EINTR);
    return n;
}

// The generation in an intact head.
bool ReadHead(int fd, uint32_t& generation) {
    unsigned char head[kHeadSize];
    if (ReadSome(fd, head, sizeof head, 0) != kHeadSize) return false;
    uint32_t magic = 0;
    uint64_t check = 0;
    std::memcpy(&magic, head, 4);
    std::memcpy(&generation, head + 4, 4);
    std::memcpy(&check, head + 8, 8);
    return magic == kMagic && check == Mix(magic, generation, 0);
}

void EncodeHead(uint32_t generation, unsigned char* out) {
    uint64_t check = Mix(kMagic, generation, 0);
    std::memcpy(out, &kMagic, 4);
    std::memcpy(out + 4, &generation, 4);
    std::memcpy(out + 8, &check, 8);
}

void Encode(const SendResult& result, uint32_t generation, unsigned char* out) {
    auto check = static_cast<uint32_t>(
        Mix(static_cast<uint64_t>(result.messageId), static_cast<uint64_t>(result.serverTime), generation));
    std::memcpy(out, &result.messageId, 8);
    std::memcpy(out + 8, &result.serverTime, 8);
    std::memcpy(out + 16, &generation, 4);
    std::memcpy(out + 20, &check, 4);
}

bool Decode(const unsigned char* in, uint32_t generation, SendResult& result) {
    uint32_t recorded = 0, check = 0;
    std::memcpy(&result.messageId, in, 8);
    std::memcpy(&result.serverTime, in + 8, 8);
    std::memcpy(&recorded, in + 16, 4);
    std::memcpy(&check, in + 20, 4);
    return recorded == generation && result.messageId >= 1 &&
           check == static_cast<uint32_t>(Mix(static_cast<uint64_t>(result.messageId),
                                              static_cast<uint64_t>(result.serverTime), generation));
}

// The intact records of `generation` after the head.
std::vector<SendResult> ReadRecords(int fd, uint32_t generation) {
    std::vector<SendResult> results;
    unsigned char buffer[kRecordSize * 256];
    int64_t offset = kHeadSize;
    for (;;) {
        ssize_t n = ReadSome(fd, buffer, sizeof buffer, offset);
        if (n <= 0) return results;
        auto whole = static_cast<std::size_t>(n) / kRecordSize;
        for (std::size_t i = 0; i < whole; ++i) {
            SendResult result;
            if (!Decode(buffer + i * kRecordSize, generation, result)) return results;
            results.push_back(result);
        }
        if (whole == 0) return results;
        offset += static_cast<int64_t>(whole * kRecordSize);
    }
}

}  // namespace

bool SendResultLog::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    uint32_t generation = 0;
    if (ReadHead(fd_, generation)) {
        generation_ = generation;
        size_ = kHeadSize + static_cast<int64_t>(ReadRecords(fd_, generation_).size() * kRecordSize);
    } else {
        // A new file, or one without an intact head: nothing in it is a
        // record.
        size_ = 0;
    }
    // Whatever follows the records (earlier generations, a damaged record
    // and what came after it) goes, so that no record written from now on
    // is followed by one that would be read again.
    struct stat st {};
    bool ok = fstat(fd_, &st) == 0 && (st.st_size == size_ || ftruncate(fd_, size_) == 0);
    if (ok && size_ == 0) ok = WriteHead(1);
    if (!ok) {
        Close();
        return false;
    }
    return true;
}

bool SendResultLog::WriteHead(uint32_t generation) {
    unsigned char head[kHeadSize];
    EncodeHead(generation, head);
    if (!WriteAll(fd_, head, sizeof head, 0)) return false;
    generation_ = generation;
    size_ = kHeadSize;
    return true;
}

std::vector<SendResult> SendResultLog::ReadAll() const {
    if (fd_ < 0) return {};
    return ReadRecords(fd_, generation_);
}

bool SendResultLog::Append(const SendResult& result) {
    if (fd_ < 0) return false;
    unsigned char record[kRecordSize];
    Encode(result, generation_, record);
    // A record cut short fails its check and ends the list; the next one
    // goes to the same place.
    if (!WriteAll(fd_, record, sizeof record, size_)) return false;
    size_ += kRecordSize;
    return true;
}

bool SendResultLog::Clear() {
    if (fd_ < 0) return false;
    if (size_ == kHeadSize) return true;
    return WriteHead(generation_ + 1);
}

void SendResultLog::Close() {
    if (fd_ < 0) return;
    ::close(fd_);  // releases the lock
    fd_ = -1;
    generation_ = 0;
    size_ = 0;
}

}  // namespace tksdk::detail
