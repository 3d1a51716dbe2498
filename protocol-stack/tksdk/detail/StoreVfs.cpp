#include "protocol-stack/tksdk/detail/StoreVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/ThreadSafety.h"

namespace tksdk::detail {
namespace {

// A log frame's header: page number, database size after a commit (zero in
// every frame but a commit's last), salts and checksums.
constexpr int kFrameHeaderSize = 24;
// At most this many bytes are held (a transaction spilling its pages goes out
// in slices). The system layer writes less than 128 KiB per call.
constexpr std::size_t kMaxHeld = 64 * 1024;

sqlite3_vfs* Base(sqlite3_vfs* vfs) {
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

// ---- Log files ----------------------------------------------------------------------------

// One mutex guards every log file's held bytes and the list of holders
// below (a shared-memory call of one connection may write what another
// holds); calls that only pass on run outside it.
platform::Mutex g_logMutex;

// The log file as SQLite sees it; the system's file follows it in the same
// allocation, at kRealOffset.
struct LogFile {
    sqlite3_file base;
    sqlite3_file* real = nullptr;
    std::string held GUARDED_BY(g_logMutex);  // bytes written but not yet in the file, from heldAt on
    sqlite3_int64 heldAt GUARDED_BY(g_logMutex) = 0;
    sqlite3_int64 next GUARDED_BY(g_logMutex) = -1;   // the offset just past the last write
    bool commitFrame GUARDED_BY(g_logMutex) = false;  // the last frame header written was a commit's
};
constexpr std::size_t kRealOffset = (sizeof(LogFile) + 15) / 16 * 16;

LogFile* AsLog(sqlite3_file* file) {
    return reinterpret_cast<LogFile*>(file);
}

const sqlite3_io_methods* Real(LogFile* f) {
    return f->real->pMethods;
}

// The log files holding bytes, so that a call on a database's shared memory
// (taking or releasing the log's locks, publishing frames) first writes
// them: held bytes never outlive the write lock they were written under, and
// no frame is published before it is in the file.
std::vector<LogFile*> g_holders GUARDED_BY(g_logMutex);
std::atomic<bool> g_holding{false};

int FlushLocked(LogFile* f) REQUIRES(g_logMutex) {
    if (f->held.empty()) return SQLITE_OK;
    int rc = Real(f)->xWrite(f->real, f->held.data(), static_cast<int>(f->held.size()), f->heldAt);
    f->held.clear();
    g_holders.erase(std::remove(g_holders.begin(), g_holders.end(), f), g_holders.end());
    g_holding.store(!g_holders.empty());
    return rc;
}

void FlushAllHolders() {
    if (!g_holding.load()) return;
    platform::MutexLock g(g_logMutex);
    while (!g_holders.empty()) FlushLocked(g_holders.back());
}

int LogClose(sqlite3_file* file) {
    LogFile* f = AsLog(file);
    int rc;
    {
        platform::MutexLock g(g_logMutex);
        rc = FlushLocked(f);
    }
    int closed = Real(f)->xClose(f->real);
    f->~LogFile();
    return rc != SQLITE_OK ? rc : closed;
}

int LogWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    LogFile* f = AsLog(file);
    platform::MutexLock g(g_logMutex);
    const char* bytes = static_cast<const char*>(data);
    bool header = amount == kFrameHeaderSize;
    bool endsCommit = !header && f->commitFrame;
    if (header) f->commitFrame = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    bool sequential = offset == f->next;
    f->next = offset + amount;
    if (!sequential || f->held.size() + static_cast<std::size_t>(amount) > kMaxHeld) {
        // The log's header, a frame rewritten in place, a checksum rewrite,
        // a long run: what is held goes first, then this write as it is.
        int rc = FlushLocked(f);
        g.unlock();
        return rc != SQLITE_OK ? rc : Real(f)->xWrite(f->real, data, amount, offset);
    }
    if (f->held.empty()) {
        f->heldAt = offset;
        g_holders.push_back(f);
        g_holding.store(true);
    }
    f->held.append(bytes, static_cast<std::size_t>(amount));
    if (endsCommit) return FlushLocked(f);
    return SQLITE_OK;
}

// Every other call sees the file as if nothing were held.
template <typename Call>
int Flushed(sqlite3_file* file, Call call) {
    LogFile* f = AsLog(file);
    int rc;
    {
        platform::MutexLock g(g_logMutex);
        rc = FlushLocked(f);
    }
    return rc != SQLITE_OK ? rc : call(f);
}

int LogRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xRead(f->real, data, amount, offset); });
}
int LogTruncate(sqlite3_file* file, sqlite3_int64 size) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xTruncate(f->real, size); });
}
int LogSync(sqlite3_file* file, int flags) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xSync(f->real, flags); });
}
int LogFileSize(sqlite3_file* file, sqlite3_int64* size) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xFileSize(f->real, size); });
}
int LogLock(sqlite3_file* file, int level) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xLock(f->real, level); });
}
int LogUnlock(sqlite3_file* file, int level) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xUnlock(f->real, level); });
}
int LogCheckReservedLock(sqlite3_file* file, int* out) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xCheckReservedLock(f->real, out); });
}
int LogFileControl(sqlite3_file* file, int op, void* arg) {
    return Flushed(file, [&](LogFile* f) { return Real(f)->xFileControl(f->real, op, arg); });
}
int LogSectorSize(sqlite3_file* file) {
    LogFile* f = AsLog(file);
    return Real(f)->xSectorSize(f->real);
}
int LogDeviceCharacteristics(sqlite3_file* file) {
    LogFile* f = AsLog(file);
    return Real(f)->xDeviceCharacteristics(f->real);
}
int LogShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out) {
    LogFile* f = AsLog(file);
    return Real(f)->iVersion >= 2 ? Real(f)->xShmMap(f->real, page, size, extend, out) : SQLITE_IOERR;
}
int LogShmLock(sqlite3_file* file, int offset, int n, int flags) {
    LogFile* f = AsLog(file);
    return Real(f)->iVersion >= 2 ? Real(f)->xShmLock(f->real, offset, n, flags) : SQLITE_IOERR;
}
void LogShmBarrier(sqlite3_file* file) {
    LogFile* f = AsLog(file);
    if (Real(f)->iVersion >= 2) Real(f)->xShmBarrier(f->real);
}
int LogShmUnmap(sqlite3_file* file, int deleteFlag) {
    LogFile* f = AsLog(file);
    return Real(f)->iVersion >= 2 ? Real(f)->xShmUnmap(f->real, deleteFlag) : SQLITE_OK;
}
int LogFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
    *out = nullptr;
    return Flushed(file, [&](LogFile* f) {
        return Real(f)->iVersion >= 3 ? Real(f)->xFetch(f->real, offset, amount, out) : SQLITE_OK;
    });
}
int LogUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    LogFile* f = AsLog(file);
    return Real(f)->iVersion >= 3 ? Real(f)->xUnfetch(f->real, offset, page) : SQLITE_OK;
}

const sqlite3_io_methods kLogMethods = {
    3,  // iVersion
    LogClose,
    LogRead,
    LogWrite,
    LogTruncate,
    LogSync,
    LogFileSize,
    LogLock,
    LogUnlock,
    LogCheckReservedLock,
    LogFileControl,
    LogSectorSize,
    LogDeviceCharacteristics,
    LogShmMap,
    LogShmLock,
    LogShmBarrier,
    LogShmUnmap,
    LogFetch,
    LogUnfetch,
};

// ---- Database files ---------------------------------------------------------------------

// A database file is the system's own, with its shared-memory lock and
// barrier calls first writing what log files hold.
struct DbMethods {
    sqlite3_io_methods methods;
    const sqlite3_io_methods* real;
};

const sqlite3_io_methods* RealDb(sqlite3_file* file) {
    return reinterpret_cast<const DbMethods*>(file->pMethods)->real;
}

int DbShmLock(sqlite3_file* file, int offset, int n, int flags) {
    FlushAllHolders();
    return RealDb(file)->xShmLock(file, offset, n, flags);
}
void DbShmBarrier(sqlite3_file* file) {
    FlushAllHolders();
    RealDb(file)->xShmBarrier(file);
}

platform::Mutex g_dbMethodsMutex;
// One per method table of the system layer, kept for ever.
std::vector<std::unique_ptr<DbMethods>> g_dbMethods GUARDED_BY(g_dbMethodsMutex);

const sqlite3_io_methods* DbMethodsFor(const sqlite3_io_methods* real) {
    platform::MutexLock g(g_dbMethodsMutex);
    for (const auto& m : g_dbMethods)
        if (m->real == real) return &m->methods;
    auto m = std::make_unique<DbMethods>();
    m->methods = *real;
    m->methods.xShmLock = DbShmLock;
    m->methods.xShmBarrier = DbShmBarrier;
    m->real = real;
    g_dbMethods.push_back(std::move(m));
    return &g_dbMethods.back()->methods;
}

// ---- The layer ----------------------------------------------------------------------------

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    sqlite3_vfs* base = Base(vfs);
    if (flags & SQLITE_OPEN_WAL) {
        auto* f = new (file) LogFile();
        f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset);
        f->real->pMethods = nullptr;
        int rc = base->xOpen(base, name, f->real, flags, outFlags);
        if (rc != SQLITE_OK || !f->real->pMethods) {
            if (f->real->pMethods) f->real->pMethods->xClose(f->real);
            f->~LogFile();
            file->pMethods = nullptr;
            return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
        }
        f->base.pMethods = &kLogMethods;
        return SQLITE_OK;
    }
    int rc = base->xOpen(base, name, file, flags, outFlags);
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && file->pMethods && file->pMethods->iVersion >= 2 &&
        file->pMethods->xShmLock && file->pMethods->xShmBarrier)
        file->pMethods = DbMethodsFor(file->pMethods);
    return rc;
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    return Base(vfs)->xDelete(Base(vfs), name, syncDir);
}
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    return Base(vfs)->xAccess(Base(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    return Base(vfs)->xFullPathname(Base(vfs), name, size, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) {
    return Base(vfs)->xDlOpen(Base(vfs), name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
    Base(vfs)->xDlError(Base(vfs), size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    return Base(vfs)->xDlSym(Base(vfs), handle, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* handle) {
    Base(vfs)->xDlClose(Base(vfs), handle);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
    return Base(vfs)->xRandomness(Base(vfs), size, out);
}
int Sleep(sqlite3_vfs* vfs, int micros) {
    return Base(vfs)->xSleep(Base(vfs), micros);
}
int CurrentTime(sqlite3_vfs* vfs, double* out) {
    return Base(vfs)->xCurrentTime(Base(vfs), out);
}
int GetLastError(sqlite3_vfs* vfs, int size, char* out) {
    return Base(vfs)->xGetLastError ? Base(vfs)->xGetLastError(Base(vfs), size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    return Base(vfs)->xCurrentTimeInt64(Base(vfs), out);
}

sqlite3_vfs g_vfs;

}  // namespace

const char* StoreVfsName() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        g_vfs = sqlite3_vfs{};
        g_vfs.iVersion = std::min(base->iVersion, 2);
        g_vfs.szOsFile = static_cast<int>(kRealOffset) + base->szOsFile;
        g_vfs.mxPathname = base->mxPathname;
        g_vfs.zName = "tksdk-store";
        g_vfs.pAppData = base;
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        if (base->iVersion >= 2 && base->xCurrentTimeInt64)
            g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        else
            g_vfs.iVersion = 1;
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

}  // namespace tksdk::detail
