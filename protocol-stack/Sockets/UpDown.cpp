/*
 * Runs HTTP uploads and downloads on background threads and reports through IUpdownCallback.
 * UploadFile and DownloadFile copy their arguments and hand a worker to StartThread, which records
 * each thread with its done flag; StopTransfers sets g_stopping, interrupts the workers' sockets,
 * then joins or detaches them. Both workers resolve the host with u2ip and fall back on the last
 * address that resolved. An upload sends one multipart POST and reads only the status line. A
 * download sends a GET, with a Range when the URL's temporary file already holds bytes, and feeds
 * the answer to CHttpResponse, which parses the head and routes the body to a FileSink or to
 * memory.
 */
#include "protocol-stack/Sockets/UpDown.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <optional>
#include <thread>
#include <vector>

#include "platform/AppHome.h"
#include "platform/Crypto.h"
#include "platform/ThreadSafety.h"
#include "protocol-stack/Sockets/TmtpChannel.h"
#include "protocol-stack/Sockets/TransportUtil.h"
#include "protocol-stack/Sockets/detail/BlockingSocket.h"

namespace {
// Delimiter lines in the body use this text as is; the Content-Type boundary parameter is it
// without its first two dashes, since multipart delimiters are "--" plus the parameter.
const char* kBoundary = "----HYJA7712C1F664E4851AC95F3B87BEDACF0";

platform::Mutex g_cacheMutex;
// 0 means that no upload host has resolved yet in this process.
uint32_t g_uploadAddr GUARDED_BY(g_cacheMutex) = 0;
// The last address that resolved for each download host name, used when a later lookup fails.
std::map<std::string, uint32_t> g_downloadAddrs GUARDED_BY(g_cacheMutex);

// The transfers' threads, joined when they are stopped (StopTransfers), or,
// once finished, when the next one starts. `g_stopping` cancels their
// sockets while StopTransfers runs.
struct Transfer {
    std::thread thread;
    // Shared so that the worker thread can still set it after the Transfer entry has been moved or
    // swapped out of the list.
    std::shared_ptr<std::atomic<bool>> done;
};
// At the process's exit the finished ones are joined (a thread still
// running then is left to the exit, as StopTransfers leaves one).
struct TransferList : std::vector<Transfer> {
    ~TransferList() {
        // A joinable std::thread must be joined or detached before it is destroyed, or the process
        // terminates; only finished threads are joined, so exit never waits on a transfer.
        for (auto& t : *this) t.done->load() ? t.thread.join() : t.thread.detach();
    }
};
platform::Mutex g_transfersMutex;
TransferList g_transfers GUARDED_BY(g_transfersMutex);
std::atomic<bool> g_stopping{false};

void reapFinished(std::vector<Transfer>& transfers) {
    for (auto it = transfers.begin(); it != transfers.end();) {
        // erase returns the next valid iterator, which keeps the walk correct after removal.
        if (it->done->load()) {
            it->thread.join();
            it = transfers.erase(it);
        } else {
            ++it;
        }
    }
}

template <class F>
void StartThread(F f) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Finished threads are reaped on each start, so the list only holds threads that may still be
    // running, plus those finished since the last start.
    platform::MutexLock g(g_transfersMutex);
    reapFinished(g_transfers);
    g_transfers.push_back({std::thread([f = std::move(f), done]() mutable {
                               f();
                               // The flag is set only after f returns, so a done transfer has
                               // already made its last callback.
                               done->store(true);
                           }),
                           done});
}

int percent(double done, double total) {
    // Maps the done share onto 2..100, leaving 1 and 2 for "connected" and "request built"; for
    // example, half of the total gives 2 + 49 = 51, truncated toward zero.
    return static_cast<int>(2.0f + 98.0f * static_cast<float>(done / total));
}
}  // namespace

// ---------------------------------------------------------------- upload

std::string BuildUploadRequest(const std::string& host, int port, const std::string& token, const std::string& key,
                               const std::string& contentType, const void* data, uint64_t length) {
    const std::string B = kBoundary;
    // The parts are the token and key fields followed by the file part's head; the file bytes
    // follow the last of them directly.
    std::string parts = B + "\r\n" + "Content-Disposition: form-data; name=\"token\"\r\n\r\n" + token + "\r\n" + B +
                        "\r\n" + "Content-Disposition: form-data; name=\"key\"\r\n\r\n" + key + "\r\n" + B + "\r\n" +
                        "Content-Disposition: form-data; name=\"file\"; filename=\"" + key + "\"\r\n" +
                        "Content-Type: " + contentType + "\r\n\r\n";
    // The closing delimiter ends in "--", which marks the last part.
    std::string closing = "\r\n" + B + "--";
    std::string req = "POST / HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                      "\r\nContent-Type: multipart/form-data; boundary=" + B.substr(2) +
                      "\r\nContent-Length: " + std::to_string(parts.size() + length + closing.size()) + "\r\n\r\n";
    req += parts;
    // Appended with an explicit length, so binary data with zero bytes is kept whole.
    req.append(static_cast<const char*>(data), static_cast<std::size_t>(length));
    req += closing;
    return req;
}

namespace {
void UploadThread2(std::string token, std::string key, std::string data, std::string contentType, IUpdownCallback* cb) {
    // Empty data fails with 4001 before any lookup or connection.
    if (data.empty()) {
        cb->OnResult(4001, "data size is 0");
        return;
    }
    std::string host = tmtp_state::uploadHost();
    int port = tmtp_state::uploadPort();
    uint32_t addr = 0;
    // A successful lookup refreshes the cache; a failed one uses the last address that worked, if
    // any.
    if (u2ip(host, addr)) {
        platform::MutexLock g(g_cacheMutex);
        g_uploadAddr = addr;
    } else {
        TMTP_LOG("query DNS fail, for %s. (%s)", host.c_str(), tmtp_detail::errnoText().c_str());
        platform::MutexLock g(g_cacheMutex);
        addr = g_uploadAddr;
    }
    // 0 is both "failed now and never resolved before" and the cache's unset value.
    if (addr == 0) {
        TMTP_LOG("dns not cache");
        cb->OnResult(3001, ("host not found: " + host).c_str());
        return;
    }
    tmtp_detail::BlockingSocket s;
    // The socket gets g_stopping so that StopTransfers can cancel a blocked send or receive.
    if (!s.Create(60, &g_stopping)) {
        TMTP_LOG("create sokcet fail.(%s)", tmtp_detail::errnoText().c_str());
        cb->OnResult(3001, "could not create socket");
        return;
    }
    if (!s.Connect(addr, port)) {
        TMTP_LOG("connect failed to %s, (%s)", host.c_str(), tmtp_detail::errnoText().c_str());
        cb->OnResult(3001, ("can not connect to " + host).c_str());
        return;
    }
    TMTP_LOG("connect success, to: %s", host.c_str());
    cb->OnProgress(1);
    std::string req = BuildUploadRequest(host, port, token, key, contentType, data.data(), data.size());
    cb->OnProgress(2);
    std::size_t sent = 0;
    // The request goes out in 4096-byte pieces so that progress can be reported between them.
    while (sent < req.size()) {
        std::size_t piece = std::min<std::size_t>(4096, req.size() - sent);
        if (!s.SendAll(req.data() + sent, piece)) {
            TMTP_LOG("upload send error: %s", tmtp_detail::errnoText().c_str());
            // After a send error the loop ends but the answer is still read, so a server's error
            // status can be reported.
            break;
        }
        sent += piece;
        int p = percent(static_cast<double>(sent), static_cast<double>(req.size()));
        // The last piece always computes 100 (2 + 98), which is held back; 100 is reported only
        // after a 200 status.
        if (p < 100) cb->OnProgress(p);
    }
    // The status line may come in more than one piece.
    std::string answer;
    char buf[2048];
    // Reading stops at the first line end or 8192 bytes; only the status line is used.
    while (answer.find('\n') == std::string::npos && answer.size() < 8192) {
        long n = s.Recv(buf, sizeof buf);
        if (n <= 0) break;
        answer.append(buf, static_cast<std::size_t>(n));
    }
    if (answer.empty()) {
        TMTP_LOG("upload recv error (%s)", tmtp_detail::errnoText().c_str());
        cb->OnResult(3001, "recv data error.");
        return;
    }
    TMTP_LOG("upload socket recv data (%d):\n%s", static_cast<int>(answer.size()), answer.c_str());
    auto sp = answer.find(' ');
    // The status is the number after the first space, as in "HTTP/1.1 200 OK"; with no space, or
    // no number, it is 0.
    int status = sp == std::string::npos ? 0 : std::atoi(answer.c_str() + sp + 1);
    if (status == 200) {
        cb->OnProgress(100);
        cb->OnResult(0, "success");
        return;
    }
    std::string text;
    if (sp != std::string::npos) {
        auto sp2 = answer.find(' ', sp + 1);
        auto lf = answer.find('\n');
        // The reason text lies between the second space and the line end, so it may keep a
        // trailing '\r'.
        if (sp2 != std::string::npos && sp2 < lf) text = answer.substr(sp2 + 1, lf - sp2 - 1);
    }
    // A malformed answer is never reported as success.
    cb->OnResult(status != 0 ? status : 3001, text.c_str());
}
}  // namespace

int StopTransfers(double seconds) {
    // Setting the flag before interrupting means a socket created after this point also sees the
    // stop.
    g_stopping = true;
    tmtp_detail::InterruptSockets(&g_stopping);
    std::vector<Transfer> transfers;
    {
        platform::MutexLock g(g_transfersMutex);
        // The list is swapped out under the lock, so the waits and joins below run without it; a
        // transfer started meanwhile goes into the emptied list and is not waited on.
        transfers.swap(static_cast<std::vector<Transfer>&>(g_transfers));
    }
    // Each ends at once once its socket is shut down (its callback's
    // OnResult runs last on it); the wait is bounded all the same.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto finished = [&] {
        return std::all_of(transfers.begin(), transfers.end(), [](const Transfer& t) { return t.done->load(); });
    };
    while (!finished() && std::chrono::steady_clock::now() < until) {
        tmtp_detail::InterruptSockets(&g_stopping);  // one that opened its socket meanwhile
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int left = 0;
    for (auto& t : transfers) {
        if (t.done->load()) {
            t.thread.join();
        } else {
            TMTP_LOG("a transfer did not end in time");
            // Detaching lets this Transfer be destroyed without terminating the process while its
            // thread still runs.
            t.thread.detach();
            ++left;
        }
    }
    // Cleared afterwards so later transfers are not cancelled; the result is the number of threads
    // still running.
    g_stopping = false;
    return left;
}

int RunningTransfers() {
    platform::MutexLock g(g_transfersMutex);
    // Only threads whose done flag is unset are counted; finished but unreaped entries are not.
    return static_cast<int>(
        std::count_if(g_transfers.begin(), g_transfers.end(), [](const Transfer& t) { return !t.done->load(); }));
}

int UploadFile(const std::string& token, const std::string& key, const void* data, uint64_t length,
               const std::string& contentType, IUpdownCallback* callback) {
    TMTP_LOG("upload to cloud: %s, %s, %s, %ld", token.c_str(), key.c_str(), contentType.c_str(),
             static_cast<long>(length));
    // Without a callback nothing is started, and the result is still 0.
    if (!callback) return 0;
    // The worker gets its own copy, so the caller's buffer need not outlive this call; null data
    // or zero length gives an empty copy, which the worker rejects with 4001.
    std::string copy(data && length ? std::string(static_cast<const char*>(data), length) : std::string());
    // The callback pointer is captured as is and is used until the worker's final OnResult.
    StartThread([=] { UploadThread2(token, key, copy, contentType, callback); });
    return 0;
}

// ---------------------------------------------------------------- temporary files

std::optional<std::string> ParseKeyFromUrl(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return std::nullopt;
    auto slash = url.find('/', scheme + 3);
    if (slash == std::string::npos) return std::nullopt;
    std::string key = url.substr(slash + 1);
    // The query part after '?' is dropped before the key is built.
    key = key.substr(0, key.find('?'));
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (key.compare(i, 3, "%2F") == 0) {
            out += '_';
            i += 2;
        } else {
            out += key[i];
        }
    }
    // Keys longer than 63 characters are cut to 63.
    if (out.size() > 63) out.resize(63);
    return out;
}

std::string TempFilePathForUrl(const std::string& url) {
    std::string folder = tmtp_state::folderPath();
    // Without a transport folder there is no temporary file; callers treat the empty path as
    // "none".
    if (folder.empty()) return {};
    // Keyed by the whole URL (host and query included), and never a path
    // that a network value could steer out of the folder.
    return folder + "/" + platform::md5Hex(url) + ".tmp";
}

std::string GetCacheDataAndDeleteFile(const std::string& url) {
    std::string path = TempFilePathForUrl(url);
    if (path.empty()) return {};
    // A missing or unreadable file returns empty, the same as an empty file.
    auto data = platform::fs_util::readFile(path);
    if (!data) return {};
    // The file is removed once read, so its data is handed out only once.
    std::remove(path.c_str());
    return *data;
}

void SaveDataToFile(const std::string& url, std::string_view data) {
    std::string path = TempFilePathForUrl(url);
    if (path.empty()) return;
    platform::fs_util::writeFileAtomically(path, data, true);
}

// ---------------------------------------------------------------- answer reader

namespace Tokalo {

bool CHttpResponse::Take(const char* data, std::size_t n) {
    // An empty chunk succeeds without touching the sink.
    if (n == 0) return true;
    if (sink_) {
        if (!sink_->Write(data, n)) {
            // writeFailed lets the caller tell a disk write failure from a bad answer head.
            writeFailed = true;
            return false;
        }
    } else {
        body.insert(body.end(), data, data + n);
    }
    // Only bytes actually stored are counted, so received matches what the sink or body holds.
    received += static_cast<int64_t>(n);
    return true;
}

bool CHttpResponse::AddBytes(const char* data, std::size_t n) {
    if (!headerRead) {
        // The check looks only at the first kMaxHead + 4 new bytes, enough to find a blank line
        // that ends the head within the limit; body bytes after it do not count.
        if (head.size() + n > kMaxHead) {
            // Only the head itself may not pass the limit: a body that came
            // in the same chunk is fine.
            std::string probe = head + std::string(data, std::min(n, kMaxHead + 4));
            auto end = probe.find("\r\n\r\n");
            if (end == std::string::npos || end + 4 > kMaxHead) return false;
        }
        head.append(data, n);
        // Parse reruns on the whole head for each chunk until the blank line arrives and
        // headerRead becomes true.
        Parse();
        return !writeFailed;
    }
    // With no usable length or too large a length, body bytes are ignored; the download loop ends
    // on those states.
    if (total < 1 || tooLarge) return true;
    int64_t room = total - received;
    // Bytes beyond total are dropped, so complete is set exactly when total bytes are held.
    if (room > 0 && !Take(data, static_cast<std::size_t>(std::min<int64_t>(room, static_cast<int64_t>(n)))))
        return false;
    complete = received >= total;
    return true;
}

void CHttpResponse::Parse() {
    if (head.compare(0, 5, "HTTP/") != 0) {
        TMTP_LOG("Parse error: response formats incorrect!");
        return;
    }
    auto sp = head.find(' ');
    if (sp == std::string::npos) {
        TMTP_LOG("Parse error: not found space character!");
        return;
    }
    // Status is set as soon as the first space is seen, even before the head is complete.
    status = std::atoi(head.c_str() + sp + 1);
    auto end = head.find("\r\n\r\n", sp);
    if (end == std::string::npos) {
        TMTP_LOG("Parse error: not found CLRFs!");
        return;
    }
    headerRead = true;
    auto lineStart = head.find("\r\n", sp);
    // Each pass takes the line after the previous "\r\n" up to the next one, stopping at the blank
    // line at end.
    while (lineStart != std::string::npos && lineStart < end) {
        lineStart += 2;
        auto lineEnd = head.find("\r\n", lineStart);
        std::string line = head.substr(lineStart, lineEnd - lineStart);
        auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::size_t vs = colon + 1;
            while (vs < line.size() && line[vs] == ' ') ++vs;
            headers.AddHeader(line.substr(0, colon), line.substr(vs));
        }
        lineStart = lineEnd;
    }
    if (auto range = headers.GetHeader("Content-Range")) {
        auto slash = range->find('/');
        // Content-Range's figure after '/' is the whole resource size: "bytes 100-999/1000" gives
        // total 1000, not this answer's 900.
        total = slash == std::string::npos ? 0 : std::atoll(range->c_str() + slash + 1);
    } else if (auto len = headers.GetHeader("Content-Length")) {
        total = std::atoll(len->c_str());
    }
    // No usable length leaves total at 0 and parsing stops here; the download reports a size of 0.
    if (total < 1) return;
    if (total > kMaxTotal) {
        tooLarge = true;
        return;
    }
    // A 200 answer carries the whole content: the kept prefix must not be
    // spliced in front of it.
    if (keptLength_ > 0 && status == 200) {
        restarted = true;
        keptLength_ = 0;
        kept_.clear();
        if (sink_ && !sink_->Restart()) {
            writeFailed = true;
            return;
        }
    }
    int64_t keep = std::min<int64_t>(keptLength_, total);
    if (sink_) {
        // With a sink, the kept bytes are already in the file and are only counted. For kept 100
        // and total 1000, counting starts at 100.
        received = keep;
    } else {
        // Without a sink, the kept bytes are copied in front of the body.
        Take(kept_.data(), static_cast<std::size_t>(keep));
    }
    // Bytes after the blank line that arrived with the head are the body's first bytes.
    std::string rest = head.substr(end + 4);
    std::size_t take = std::min<std::size_t>(rest.size(), static_cast<std::size_t>(total - received));
    if (!Take(rest.data(), take)) return;
    complete = received >= total;
}

}  // namespace Tokalo

// ---------------------------------------------------------------- download

namespace {
struct UrlParts {
    std::string host, path;
    int port = 80;
};

// "http://host[:port][/path]"; nothing for a URL that cannot go into a
// request line (blanks, control characters) or whose port is not a port.
std::optional<UrlParts> SplitDownloadUrl(const std::string& url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
    UrlParts u;
    std::string rest = url.size() > 7 ? url.substr(7) : std::string();
    auto end = rest.find_first_of(":/");
    u.host = rest.substr(0, end);
    if (u.host.empty()) return std::nullopt;
    if (end != std::string::npos && rest[end] == ':') {
        auto slash = rest.find('/', end);
        auto port = ParsePort(
            std::string_view(rest).substr(end + 1, slash == std::string::npos ? std::string::npos : slash - end - 1));
        if (!port) return std::nullopt;
        u.port = *port;
        u.path.assign(slash == std::string::npos ? std::string_view("/") : std::string_view(rest).substr(slash));
    } else if (end != std::string::npos) {
        u.path.assign(std::string_view(rest).substr(end));
    } else {
        u.path.assign("/");
    }
    return u;
}

// The download's ".tmp" file, appended to as the body arrives.
class FileSink : public Tokalo::CHttpResponse::Sink {
public:
    explicit FileSink(std::string path) : path_(std::move(path)) {
        // O_APPEND puts every write after the bytes kept from a broken earlier transfer; 0600
        // keeps the file private to the user.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        struct stat st {};
        // The existing file size is where the download resumes.
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0) kept_ = st.st_size;
    }
    ~FileSink() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    int64_t kept() const { return kept_; }
    const std::string& path() const { return path_; }
    bool Write(const char* data, std::size_t n) override {
        while (n > 0) {
            ssize_t w = ::write(fd_, data, n);
            // A write interrupted by a signal is retried; a short write continues with the rest.
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            data += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    // After truncation, O_APPEND makes the next write land at the new end, offset 0.
    bool Restart() override { return ::ftruncate(fd_, 0) == 0; }
    // Hands the first `length` bytes of the file to `cb` (mapped, not read
    // into memory).
    bool Deliver(int64_t length, IUpdownCallback* cb) {
        // Called only with a positive total. The mapping lasts only during OnData, so the callback
        // must copy whatever it keeps.
        void* map = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_PRIVATE, fd_, 0);
        if (map == MAP_FAILED) return false;
        cb->OnData(length, static_cast<const char*>(map));
        ::munmap(map, static_cast<std::size_t>(length));
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    int64_t kept_ = 0;
};

void DownloadThread2(std::string url, IUpdownCallback* cb) {
    TMTP_LOG("Download: %s", url.c_str());
    std::optional<UrlParts> parts = SplitDownloadUrl(url);
    if (!parts) {
        cb->OnResult(3001, "invalid url");
        return;
    }
    UrlParts& u = *parts;
    uint32_t addr = 0;
    // A successful lookup refreshes this host's cached address; a failed one uses the cached one,
    // if any.
    if (u2ip(u.host, addr) && addr != 0) {
        platform::MutexLock g(g_cacheMutex);
        g_downloadAddrs[u.host] = addr;
    } else {
        TMTP_LOG("gethostbyname return null, %s", u.host.c_str());
        platform::MutexLock g(g_cacheMutex);
        auto it = g_downloadAddrs.find(u.host);
        addr = it == g_downloadAddrs.end() ? 0 : it->second;
    }
    if (addr == 0) {
        TMTP_LOG("dns not cache");
        cb->OnResult(3001, ("host not found: " + u.host).c_str());
        return;
    }
    tmtp_detail::BlockingSocket s;
    if (!s.Create(60, &g_stopping)) {
        TMTP_LOG("create socket fail, %s", tmtp_detail::errnoText().c_str());
        cb->OnResult(3001, tmtp_detail::errnoText().c_str());
        return;
    }
    if (!s.Connect(addr, u.port)) {
        std::string err = tmtp_detail::errnoText();
        TMTP_LOG("connect failed, %s", err.c_str());
        cb->OnResult(3001, err.c_str());
        return;
    }
    TMTP_LOG("down socket connect ok ");
    // The body goes to the resume file as it arrives; without a transport
    // folder it is held in memory as it arrives.
    std::optional<FileSink> file;
    // The file is keyed by the whole URL, so the same URL resumes into the same file.
    if (std::string path = TempFilePathForUrl(url); !path.empty()) {
        file.emplace(path);
        if (!file->ok()) {
            cb->OnResult(3001, "cannot write the download file");
            return;
        }
    }
    int64_t kept = file ? file->kept() : 0;
    cb->OnProgress(1);
    std::string req = "GET " + u.path + " HTTP/1.1\r\nHost: " + u.host +
                      "\r\nConnection: keep-alive\r\n"
                      "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8\r\n"
                      "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_9_3) AppleWebKit/537.36 (KHTML, like "
                      "Gecko) Chrome/35.0.1916.153 Safari/537.36\r\n"
                      // Bodies are stored as received: ask for them unencoded.
                      "Accept-Encoding: identity\r\n"
                      "Accept-Language: zh-CN,zh;q=0.8\r\n";
    // The Range asks only for bytes after those already kept; CHttpResponse handles a server that
    // answers 200 anyway.
    if (kept > 0) req += "Range: bytes=" + std::to_string(kept) + "-\r\n";
    req += "\r\n";
    TMTP_LOG("%s", req.c_str());
    cb->OnProgress(2);
    if (!s.SendAll(req.data(), req.size())) {
        std::string err = tmtp_detail::errnoText();
        TMTP_LOG("send error: %s", err.c_str());
        cb->OnResult(3001, err.c_str());
        return;
    }
    // resp keeps a pointer to *file; it is declared after file, so it is destroyed first.
    Tokalo::CHttpResponse resp = file ? Tokalo::CHttpResponse(kept, &*file) : Tokalo::CHttpResponse();
    char buf[4096];
    bool done = false;
    int code = 0;
    std::string text;
    for (;;) {
        long n = s.Recv(buf, sizeof buf);
        if (n <= 0) {
            text = n == 0 ? std::string("connection closed") : tmtp_detail::errnoText();
            TMTP_LOG("down socket recv fail, %s", text.c_str());
            code = 3001;
            break;
        }
        if (!resp.AddBytes(buf, static_cast<std::size_t>(n))) {
            code = 3001;
            text = resp.writeFailed ? "cannot write the download file" : "response header too large";
            break;
        }
        // Nothing is judged until the head is complete.
        if (!resp.headerRead) continue;
        // Only 200 and 206 carry content; any other status is reported as the result code.
        if (resp.status != 200 && resp.status != 206) {
            TMTP_LOG("server return error");
            code = resp.status;
            text = "HTTP status " + std::to_string(resp.status);
            break;
        }
        if (resp.tooLarge) {
            code = 5001;
            text = "out of memory";
            break;
        }
        if (resp.total <= 0) {
            TMTP_LOG("server return size is 0 !!!!");
            code = 4001;
            text = "size is 0";
            break;
        }
        // Progress counts kept bytes too, so a resumed download starts above 2.
        int p = percent(static_cast<double>(resp.received), static_cast<double>(resp.total));
        TMTP_LOG("down progress %d", p);
        cb->OnProgress(p);
        if (resp.complete) {
            TMTP_LOG("download success, notify biz");
            cb->OnProgress(100);
            if (file) {
                // The whole file is delivered, kept prefix included, since total is the whole
                // resource size.
                if (!file->Deliver(resp.total, cb)) {
                    code = 3001;
                    text = "cannot read the download file";
                    break;
                }
            } else {
                cb->OnData(resp.total, resp.body.data());
            }
            done = true;
            break;
        }
    }
    // A broken transfer keeps its bytes on disk (before the result is
    // reported, so a caller that retries at once resumes) when the server
    // can resume it; anything else leaves no file.
    if (file) {
        bool keep = false;
        // The file is kept only for a broken transfer that got some content and whose server
        // announced byte ranges.
        if (!done && (resp.status == 200 || resp.status == 206) && resp.total > 0 && resp.received > 0) {
            auto ranges = resp.headers.GetHeader("Accept-Ranges");
            keep = ranges && *ranges == "bytes";
        }
        if (!keep) std::remove(file->path().c_str());
    }
    // The result is always the worker's last callback, after the file has been kept or removed.
    if (done)
        cb->OnResult(0, "ok");
    else
        cb->OnResult(code, text.c_str());
}
}  // namespace

void DownloadFile(const std::string& url, IUpdownCallback* callback) {
    // A null callback starts nothing, since every result goes through the callback.
    if (!callback) {
        TMTP_LOG("download callback is null");
        return;
    }
    StartThread([=] { DownloadThread2(url, callback); });
}
