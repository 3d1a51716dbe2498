// Media file transfers to and from the cloud storage over plain HTTP/1.1:
// UploadFile posts one file as a multipart form to the upload server (from
// discovery); DownloadFile fetches one "http://host[:port]/path" URL with a
// resumable GET. The body is written to a ".tmp" file of the transport
// folder as it arrives (memory holds one read buffer whatever the announced
// size); OnData then hands the file's content mapped read-only, and a broken
// transfer leaves the file for the next try. A URL with blanks or control
// characters (CR, LF: header injection) or a port outside 1..65535 is
// refused with 3001 "invalid url" before anything is sent.
//
// Thread contract: each call returns at once and runs the transfer on its own
// thread; every IUpdownCallback call happens on that thread, and OnResult
// comes exactly once, last. The callback must outlive the transfer.
// StopTransfers() ends every transfer in progress (its socket is shut down:
// OnResult reports the failure) and joins their threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol-stack/Sockets/HeaderList.h"

class IUpdownCallback {
public:
    virtual ~IUpdownCallback() = default;
    virtual void OnProgress(int percent) = 0;
    virtual void OnResult(int code, const char* text) = 0;
    // The downloaded content; valid only during the call.
    virtual void OnData(int64_t length, const char* bytes) = 0;
};

int UploadFile(const std::string& token, const std::string& key, const void* data, uint64_t length,
               const std::string& contentType, IUpdownCallback* callback);
void DownloadFile(const std::string& url, IUpdownCallback* callback);
// Ends the transfers in progress and joins their threads, waiting at most
// `seconds` (real time) for them; the number that did not end in time
// (their threads are then left to finish alone). Transfers started while
// it runs fail at once.
int StopTransfers(double seconds);
// The transfers whose threads are still running.
int RunningTransfers();

// The object key of a storage URL: the path after the host up to "?", with
// every "%2F" made "_"; at most 63 characters. Nothing without "://" or a
// path.
std::optional<std::string> ParseKeyFromUrl(const std::string& url);
// The temporary file that keeps a broken download of `url`.
std::string TempFilePathForUrl(const std::string& url);
// Reads and deletes the kept bytes of `url` (empty when none).
std::string GetCacheDataAndDeleteFile(const std::string& url);
void SaveDataToFile(const std::string& url, std::string_view data);

// The whole upload request, as sent.
std::string BuildUploadRequest(const std::string& host, int port, const std::string& token, const std::string& key,
                               const std::string& contentType, const void* data, uint64_t length);

namespace Tokalo {
// The download's answer reader. The body goes to a sink as it arrives (the
// download's ".tmp" file), or, without one, into `body`, which grows only by
// the bytes received: an announced length never allocates anything.
class CHttpResponse {
public:
    // Content larger than this is refused.
    static constexpr int64_t kMaxTotal = 256ll * 1024 * 1024;
    static constexpr std::size_t kMaxHead = 4096;

    // Where body bytes go. Write appends (false: it could not); Restart
    // drops what was kept before.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual bool Write(const char* data, std::size_t n) = 0;
        virtual bool Restart() = 0;
    };

    // In memory, after the kept bytes of an earlier try.
    CHttpResponse(std::string kept = {}) : kept_(std::move(kept)), keptLength_(static_cast<int64_t>(kept_.size())) {}
    // Into `sink`, which already holds `keptLength` bytes of an earlier try.
    CHttpResponse(int64_t keptLength, Sink* sink) : keptLength_(keptLength), sink_(sink) {}
    virtual ~CHttpResponse() = default;

    // Adds received bytes. False when the answer cannot be read (a head over
    // 4096 bytes) or the sink refused the bytes (writeFailed).
    bool AddBytes(const char* data, std::size_t n);
    void Parse();

    int status = 0;
    std::vector<char> body;  // without a sink: the content so far
    std::string head;
    int64_t received = 0;
    CHeaderList headers;
    int64_t total = 0;
    bool headerRead = false;
    bool complete = false;
    // The kept prefix was dropped: the server answered 200 to a ranged
    // request and sends the whole content again.
    bool restarted = false;
    bool tooLarge = false;
    bool writeFailed = false;

private:
    bool Take(const char* data, std::size_t n);
    std::string kept_;
    int64_t keptLength_ = 0;
    Sink* sink_ = nullptr;
};
}  // namespace Tokalo
