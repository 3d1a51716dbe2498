// The media file commands of the messaging core and the entries that start
// them:
// - CSendFileCommand uploads one file to the cloud storage: it asks the
//   service for an upload token ("qnTkn"), uploads the data with the
//   transport's UploadFile, asks for the download address ("qnUrl") and keeps
//   a copy of the data in the transfer cache.
// - CDownFileCommand answers a download from the transfer cache when the file
//   is there, else downloads it with the transport's DownloadFile into the
//   cache.
// Both report progress and one result to an ImageListener, then retire
// themselves.
//
// Transfer cache path: <local path>/<user id>/Cache/<category name>/<target
// id>/<media type name>/<file name>. Every part taken from the network or the
// caller (user id, target id, file name) is one path component: "/" becomes
// "_", and "", "." and ".." are prefixed with "_", so no path can leave the
// cache folder.
//
// Thread contract: the entries may be called from any thread. Token and
// address answers arrive on the transport's channel thread, upload progress
// and result on the upload thread, download progress and data on the
// download thread, and a download's result (from the cache or the transfer)
// on the command's own thread; the listener hears on those threads. A command is driven by one thread at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "protocol-stack/Sockets/UpDown.h"
#include "protocol-stack/tksdk/CCommand.h"
#include "protocol-stack/tksdk/CoreUtils.h"
#include "protocol-stack/tksdk/Listeners.h"

namespace tk_code {
// The transfer cache could not be written: a download that cannot be kept is
// a failure, never a success without a file.
inline constexpr int kCacheWriteFailed = 4003;
}  // namespace tk_code

// One path component made of a value from the network or a caller.
std::string SafePathComponent(const std::string& name);
// The transfer cache path of a file; the folder is created (mode 0777).
// Empty when the folder cannot be made.
std::string TransferCachePath(const std::string& localPath, const std::string& userId, int32_t category,
                              const std::string& targetId, int32_t mediaType, const std::string& fileName);
// The cache file name of a download address: the last "/" segment without
// its query, "%2F" read as "/", every "/" made "_".
std::string CacheFileNameOfUrl(const std::string& url);

struct CSendFileArgs {
    std::string targetId;
    int32_t categoryId = 0;
    int32_t fileType = 0;
    std::string data;
    Answer<ImageListener> listener;
    std::string localPath;
};

class CSendFileCommand : public CCommand, public IUpdownCallback {
public:
    void SetArgs(std::unique_ptr<CSendFileArgs> args);
    void Encode() override;
    bool Decode() override;
    void Complete() override;

    // IUpdownCallback (the upload of step 1).
    void OnProgress(int percent) override;
    void OnResult(int code, const char* text) override;
    void OnData(int64_t, const char*) override {}

    const std::string& ObjectKey() const { return key_; }

private:
    std::string targetId_;
    int32_t categoryId_ = 0;
    int32_t fileType_ = 0;
    std::string data_;
    Answer<ImageListener> listener_;
    std::string token_;
    std::string mimeType_;
    std::string key_;
    std::string cachePath_;
    std::string resultText_;
    std::string localPath_;
    bool tokenReceived_ = false;
    // 0 asking for the token, 1 uploading, 2 asking for the address.
    int32_t step_ = 0;
};

class CDownFileCommand : public CCommand, public IUpdownCallback, public CThread {
public:
    void SetArgs(const std::string& targetId, int32_t categoryId, int32_t mediaType, const std::string& url,
                 Answer<ImageListener> listener, const std::string& localPath);
    void Encode() override;
    bool Decode() override { return true; }
    void Complete() override;

    void OnProgress(int percent) override;
    void OnResult(int code, const char* text) override;
    // Appends the bytes to the cache file.
    void OnData(int64_t length, const char* bytes) override;

    const std::string& CachePath() const { return cachePath_; }

protected:
    // Answers from the cache, or downloads and waits for the result.
    void Run() override;
    // Reports the result; the command retires.
    void Finished() override;

private:
    std::string targetId_;
    int32_t categoryId_ = 0;
    int32_t mediaType_ = 0;
    std::string url_;
    std::string fileName_;
    std::string cachePath_;
    std::string localPath_;
    std::string resultText_;
    bool alreadyCached_ = false;
    bool writeFailed_ = false;
    std::mutex resultMutex_;
    std::condition_variable resultCv_;
    bool resultReady_ = false;
    int resultCode_ = 0;
    Answer<ImageListener> listener_;
};

// ---- Entries -------------------------------------------------------------------

// Uploads `length` bytes as a file of type `mediaType` (1 image, 2 voice,
// 3 video) for the conversation (targetId, categoryId). The listener hears
// OnProgress and then OnComplete(0, download address) or OnComplete(code,
// cache path). Without a listener nothing happens; without a client
// OnComplete(10000, ""); without a target, data or length OnComplete(10002,
// "Parameter error!").
void SendFileWithUrl(const char* targetId, int categoryId, int mediaType, const char* data, int64_t length,
                     Answer<ImageListener> listener);
// Downloads `url` into the transfer cache (or answers from it): OnComplete(0,
// local path) or OnComplete(code, text). Without a listener nothing happens;
// without a client OnComplete(10000, ""); without url or target
// OnComplete(10002, "Parameter error!").
void DownFileWithUrl(const char* targetId, int categoryId, int mediaType, const char* url,
                     Answer<ImageListener> listener);
