#include "protocol-stack/tksdk/detail/SendResultLog.h"

#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

namespace tksdk::detail {

namespace {

constexpr uint32_t kMagic = 0x52534B54;  // "TKSR"
constexpr std::size_t kHeadSize = 16;
constexpr std::size_t kRecordSize = 24;
constexpr std::size_t kFileSize = kHeadSize + SendResultLog::kCapacity * kRecordSize;
static_assert(kFileSize == 64 * 1024);
static_assert(kHeadSize % 8 == 0 && kRecordSize % 8 == 0);

// Loads and stores through the mapping go word by word in our own code, not
// through a library copy (a sanitizer's copy routine faulting inside its own
// runtime is not a fault the guard below may take over). `to` and `from`
// are 8-byte aligned; `bytes` is a multiple of 8.
void CopyWords(void* to, const void* from, std::size_t bytes) {
    auto* out = static_cast<volatile uint64_t*>(to);
    const auto* in = static_cast<const volatile uint64_t*>(from);
    for (std::size_t i = 0; i < bytes / 8; ++i) out[i] = in[i];
}

void ZeroWords(void* to, std::size_t bytes) {
    auto* out = static_cast<volatile uint64_t*>(to);
    for (std::size_t i = 0; i < bytes / 8; ++i) out[i] = 0;
}

uint64_t Mix(uint64_t a, uint64_t b, uint64_t c) {
    uint64_t h = 0x544B41434B53524Cull;
    for (uint64_t v : {a, b, c}) {
        h ^= v;
        h *= 0x9E3779B97F4A7C15ull;
        h ^= h >> 31;
    }
    return h;
}

// The generation in an intact head.
bool DecodeHead(const unsigned char* head, uint32_t& generation) {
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

bool EmptySlot(const unsigned char* in) {
    for (std::size_t i = 0; i < kRecordSize; ++i) {
        if (in[i] != 0) return false;
    }
    return true;
}

// The intact records of the head's generation in `data` (`size` bytes of a
// log file), in the order written; nothing when the head is not intact.
// Records are written one after the other from the head on, so only the last
// one can be cut short: a damaged record in the middle (a flipped byte) is
// passed over, and the intact records after it still count. The list ends
// at the first empty slot or the end of the file; whatever follows the last
// intact record (a record cut short, leftovers of earlier generations) is no
// record. `end`, when given, is where the next record goes.
std::vector<SendResult> ReadRecords(const unsigned char* data, std::size_t size, uint32_t generation,
                                    std::size_t* end = nullptr) {
    std::vector<SendResult> results;
    std::size_t next = kHeadSize;
    for (std::size_t at = kHeadSize; at + kRecordSize <= size && !EmptySlot(data + at); at += kRecordSize) {
        SendResult result;
        if (!Decode(data + at, generation, result)) continue;
        results.push_back(result);
        next = at + kRecordSize;
    }
    if (end) *end = next;
    return results;
}

// Stores into the mapping run under this guard: another process may shrink
// the file between the check of its size and the store, and a store into a
// page the file no longer has raises SIGBUS. The guard's handler turns that
// fault, and only a fault inside the guarded mapping on the guarded thread,
// into a failed store; any other SIGBUS goes to the handler that was there
// before (by default, the end of the process). Entering and leaving the
// guard make no system call.
struct GuardFrame {
    sigjmp_buf jump;
    const unsigned char* begin;
    const unsigned char* end;
};

// Initial-exec: the handler reads it without allocating. Only the handler
// reads it, so to the compiler setting it before the guarded loads and
// stores and clearing it after them is a store nobody reads, which the
// optimiser drops (it did, at -O2, wherever the guarded code was inlined):
// volatile keeps both stores, and the signal fences around the guarded code
// keep its loads and stores between them.
__attribute__((tls_model("initial-exec"))) thread_local GuardFrame* volatile tGuard = nullptr;
struct sigaction gPreviousSigbus {};

void OnSigbus(int signal, siginfo_t* info, void* context) {
    GuardFrame* frame = tGuard;
    auto* address = static_cast<const unsigned char*>(info ? info->si_addr : nullptr);
    if (frame && address >= frame->begin && address < frame->end) siglongjmp(frame->jump, 1);
    if (gPreviousSigbus.sa_flags & SA_SIGINFO) {
        gPreviousSigbus.sa_sigaction(signal, info, context);
        return;
    }
    if (gPreviousSigbus.sa_handler != SIG_DFL && gPreviousSigbus.sa_handler != SIG_IGN) {
        gPreviousSigbus.sa_handler(signal);
        return;
    }
    // The default action: the faulting store runs again on return and ends
    // the process; a SIGBUS sent by another process is raised again.
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void InstallSigbusGuard() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_sigaction = OnSigbus;
        // Not blocked while it runs: the handler leaves through siglongjmp
        // (the guard unblocks it all the same).
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &gPreviousSigbus);
    });
}

// Runs `touch` (loads and stores within `size` bytes at `map`); false when
// the file was shrunk under it.
template <typename Touch>
bool Guarded(const unsigned char* map, std::size_t size, Touch&& touch) {
    GuardFrame frame;
    frame.begin = map;
    frame.end = map + size;
    if (sigsetjmp(frame.jump, 0) != 0) {
        tGuard = nullptr;
        // Left the handler by a jump: SIGBUS may still be blocked on this
        // thread (a handler in between, such as a sanitizer's, may block it
        // whatever our flags), and a fault while it is blocked ends the
        // process.
        sigset_t bus;
        sigemptyset(&bus);
        sigaddset(&bus, SIGBUS);
        pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
        return false;
    }
    tGuard = &frame;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::forward<Touch>(touch)();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    tGuard = nullptr;
    return true;
}

// Opens an existing regular file (or creates one with `flags` | O_CREAT)
// without following a link and without waiting: a FIFO in the log's place
// would otherwise block the opening until a writer came. Anything but a
// regular file is no log: left as it is, -1.
int OpenRegular(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Takes the log's lock, trying again until `wait` has passed.
bool LockWithin(int fd, std::chrono::milliseconds wait) {
    constexpr std::chrono::milliseconds kStep{2};
    for (auto waited = std::chrono::milliseconds{0};; waited += kStep) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK || waited >= wait) return false;
        // Real time, not the process clock: this waits for another process.
        timespec step{0, static_cast<long>(std::chrono::nanoseconds(kStep).count())};
        nanosleep(&step, nullptr);
    }
}

}  // namespace

bool SendResultLog::Open(const std::string& path, std::chrono::milliseconds lockWait) {
    Close();
    int fd = OpenRegular(path, O_RDWR | O_CREAT);
    if (fd < 0) return false;
    if (!LockWithin(fd, lockWait)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Every block of the file is reserved before the mapping touches it: a
    // page with no block behind it (a file extended sparse on a full file
    // system) would kill the process on its first store instead of failing
    // here.
    if (posix_fallocate(fd_, 0, static_cast<off_t>(kFileSize)) != 0) {
        Close();
        return false;
    }
    InstallSigbusGuard();
    void* map = mmap(nullptr, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (map == MAP_FAILED) {
        Close();
        return false;
    }
    map_ = static_cast<unsigned char*>(map);
    std::vector<unsigned char> data(kFileSize);
    if (!Guarded(map_, kFileSize, [&] { CopyWords(data.data(), map_, kFileSize); })) {
        Close();
        return false;
    }
    uint32_t generation = 0;
    bool newHead = false;
    if (DecodeHead(data.data(), generation)) {
        generation_ = generation;
        ReadRecords(data.data(), kFileSize, generation_, &size_);
    } else {
        // A new file, or one without an intact head: nothing in it is a
        // record.
        generation_ = 1;
        size_ = kHeadSize;
        newHead = true;
    }
    alignas(8) unsigned char head[kHeadSize];
    EncodeHead(generation_, head);
    // Whatever follows the last intact record (earlier generations, a record
    // cut short) goes, so that no record written from now on is followed by
    // one that would be read again.
    bool whole = Guarded(map_, kFileSize, [&] {
        if (newHead) CopyWords(map_, head, kHeadSize);
        ZeroWords(map_ + size_, kFileSize - size_);
    });
    if (!whole) {
        Close();
        return false;
    }
    return true;
}

std::vector<SendResult> SendResultLog::ReadUnowned(const std::string& path) {
    int fd = OpenRegular(path, O_RDONLY);
    if (fd < 0) return {};
    // Read, not mapped: the owner may shrink or rewrite the file meanwhile.
    std::vector<unsigned char> data(kFileSize);
    std::size_t size = 0;
    while (size < kFileSize) {
        ssize_t got = pread(fd, data.data() + size, kFileSize - size, static_cast<off_t>(size));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    uint32_t generation = 0;
    if (size < kHeadSize || !DecodeHead(data.data(), generation)) return {};
    return ReadRecords(data.data(), size, generation);
}

bool SendResultLog::Whole() const {
    struct stat st {};
    return fstat(fd_, &st) == 0 && st.st_size >= static_cast<off_t>(kFileSize);
}

std::vector<SendResult> SendResultLog::ReadAll() const {
    if (!map_ || cleared_) return {};
    std::vector<unsigned char> data(kFileSize);
    if (!Guarded(map_, kFileSize, [&] { CopyWords(data.data(), map_, kFileSize); })) return {};
    return ReadRecords(data.data(), kFileSize, generation_);
}

bool SendResultLog::Append(const SendResult& result) {
    if (!map_ || size_ + kRecordSize > kFileSize) return false;
    // The one system call of the log: a log shrunk under the store is given
    // up. Another process may still shrink it before the store below; the
    // guard turns that into a failed append.
    if (!Whole()) {
        Close();
        return false;
    }
    // A record cut short (the process killed while writing it) fails its
    // check and is no record.
    alignas(8) unsigned char record[kRecordSize];
    Encode(result, cleared_ ? generation_ + 1 : generation_, record);
    bool stored = Guarded(map_, kFileSize, [&] {
        WriteHeadIfCleared();
        CopyWords(map_ + size_, record, kRecordSize);
    });
    if (!stored) {
        Close();
        return false;
    }
    size_ += kRecordSize;
    return true;
}

bool SendResultLog::Clear() {
    if (!map_) return false;
    if (size_ == kHeadSize) return true;
    // The head is written by the next append (or by closing), after its
    // check of the file: the thread that commits the results makes no system
    // call for the log. Until then the file still holds the committed
    // records; an opening after a kill applies them again, in order, which
    // changes nothing: each ends its message as the database has it.
    cleared_ = true;
    size_ = kHeadSize;
    return true;
}

void SendResultLog::WriteHeadIfCleared() {
    if (!cleared_) return;
    ++generation_;
    alignas(8) unsigned char head[kHeadSize];
    EncodeHead(generation_, head);
    CopyWords(map_, head, kHeadSize);
    cleared_ = false;
}

void SendResultLog::Close() {
    if (map_) {
        if (cleared_ && Whole()) Guarded(map_, kFileSize, [this] { WriteHeadIfCleared(); });
        munmap(map_, kFileSize);
    }
    map_ = nullptr;
    if (fd_ >= 0) ::close(fd_);  // releases the lock
    fd_ = -1;
    generation_ = 0;
    size_ = 0;
    cleared_ = false;
}

}  // namespace tksdk::detail
