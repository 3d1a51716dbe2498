/*
 * Builds transfer-cache paths and runs the upload and download commands that the two entries
 * start. An upload is one command object that moves through three exchanges: a token query, an
 * upload through the transport, and an address query. Each Complete advances the step and calls
 * Encode again, and a success appends the data to the cache file. A download runs on its own
 * thread. Run answers from the cache, or starts DownloadFile and waits until OnResult, called from
 * the download thread, stores the code and text. Finished then hands that code to Error. Both
 * commands move the listener and text out before Retire and answer after it.
 */
#include "protocol-stack/tksdk/FileCommands.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "protocol-stack/tksdk/TokaloClient.h"
#include "protocol-stack/tksdk/Topics.h"
#include "protocol-stack/tksdk/WireCodec.h"

namespace sdk = com::tokalo::sdk;

// Each '/' or NUL byte becomes '_', and a result that is empty, "." or ".." gets a leading '_'. So
// "" gives "_", ".." gives "_..", and "a/b" gives "a_b". The value can never name the parent, the
// folder itself or a subfolder.
std::string SafePathComponent(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) out += (c == '/' || c == '\0') ? '_' : c;
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

// Only the user id, target id and file name pass through SafePathComponent; the category and media
// type become names through CategoryName and MediaTypeName. An empty result means no copy is kept:
// the upload skips its cache write, and the download ends in 4003.
std::string TransferCachePath(const std::string& localPath, const std::string& userId, int32_t category,
                              const std::string& targetId, int32_t mediaType, const std::string& fileName) {
    std::string folder = localPath + "/" + SafePathComponent(userId) + "/Cache/" + CategoryName(category) + "/" +
                         SafePathComponent(targetId) + "/" + MediaTypeName(mediaType) + "/";
    if (!MakeDirs(folder, 0777)) return {};
    return folder + SafePathComponent(fileName);
}

std::string CacheFileNameOfUrl(const std::string& url) {
    std::string name = url.substr(url.rfind('/') == std::string::npos ? 0 : url.rfind('/') + 1);
    name = name.substr(0, name.find('?'));
    ReplaceAll(name, "%2F", "/");
    ReplaceAll(name, "/", "_");
    return name;
}

namespace {
// Appends to a file (created when missing); false when it cannot be written.
bool AppendToFile(const std::string& path, const char* bytes, std::size_t length) {
    // Mode "ab" creates a missing file and adds to the end of an existing one, so a second write
    // to the same path grows the file rather than replacing it.
    FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) {
        TkLog(70, "open cache file [%s] failed [%d:%s]\n\n", path.c_str(), errno, std::strerror(errno));
        return false;
    }
    // With length 0 nothing is written, but the file is still created.
    bool ok = length == 0 || std::fwrite(bytes, 1, length, f) == length;
    // fclose is evaluated before ok, so it runs even after a short write; the result is true only
    // when both the write and the close succeeded.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
}  // namespace

// ---- Upload ------------------------------------------------------------------

void CSendFileCommand::SetArgs(std::unique_ptr<CSendFileArgs> args) {
    targetId_ = args->targetId;
    categoryId_ = args->categoryId;
    fileType_ = args->fileType;
    data_ = std::move(args->data);
    listener_ = std::move(args->listener);
    localPath_ = args->localPath;
    // The MIME type and the object key come from the file type, and the key with '/' made '_' is
    // also the cache file name.
    mimeType_ = MimeTypeOf(fileType_);
    key_ = MakeFileKey(fileType_);
    std::string fileName = key_;
    ReplaceAll(fileName, "/", "_");
    cachePath_ = TransferCachePath(localPath_, userId_, categoryId_, targetId_, fileType_, fileName);
    // Until the address query succeeds the result text is the cache path, so a failure at any step
    // reports that path.
    resultText_ = cachePath_;
}

void CSendFileCommand::Encode() {
    // step_ picks the exchange; Complete advances it and calls Encode again, so one command object
    // performs all three.
    switch (step_) {
        case 0: {
            sdk::GetQNupTokenInput body;
            body.set_type(static_cast<sdk::FileType>(fileType_));
            Query(topics::kQnTkn.name, "", topics::kQnTkn.qos, 1, body);
            break;
        }
        case 1:
            // The transfer is not answered through the channel: the command is
            // off the client's list (its token answer took it off) while it runs.
            UploadFile(token_, key_, data_.data(), data_.size(), mimeType_, this);
            break;
        default: {
            sdk::GetQNdownloadUrlInput body;
            body.set_type(static_cast<sdk::FileType>(fileType_));
            body.set_key(key_);
            Query(topics::kQnUrl.name, "", topics::kQnUrl.qos, 1, body);
            break;
        }
    }
}

bool CSendFileCommand::Decode() {
    // A payload that decodeBody cannot read makes steps 0 and 2 return false. Step 0 keeps the
    // token that step 1 uploads with, and step 2 replaces the result text with the download
    // address.
    if (step_ == 0) {
        sdk::GetQNupTokenOutput answer;
        if (!decodeBody(answer, PayloadData(), static_cast<std::size_t>(PayloadLength()))) return false;
        token_ = answer.token();
        tokenReceived_ = true;
        return true;
    }
    if (step_ == 2) {
        sdk::GetQNdownloadUrlOutput answer;
        if (!decodeBody(answer, PayloadData(), static_cast<std::size_t>(PayloadLength()))) return false;
        resultText_ = answer.downloadurl();
        return true;
    }
    return true;  // the upload's result has no payload
}

void CSendFileCommand::Complete() {
    int status = Status();
    // Trace: the token answer is 0 at step 0, so step 1 uploads; the upload result is 0, so step 2
    // asks for the address. When that answer is 0, step_ is 2 and the code falls through to write
    // the cache copy and answer 0 with the address. A nonzero status at any step skips the rest
    // and answers with that status.
    if (status == tk_code::kOk && step_ < 2) {
        ++step_;
        Encode();
        return;
    }
    // The cache copy is written only after the whole upload succeeds and only when the cache
    // folder exists. A failed write is logged by AppendToFile and does not change the status.
    if (status == tk_code::kOk && !cachePath_.empty()) AppendToFile(cachePath_, data_.data(), data_.size());
    // Retired before its answer is given: the listener may start another
    // transfer.
    Answer<ImageListener> answer = std::move(listener_);
    // The listener and text are moved out first, so the answer reads nothing of the command after
    // Retire.
    std::string text = resultText_;
    Retire();
    answer.answer(&ImageListener::OnComplete, status, text.c_str());
}

void CSendFileCommand::OnProgress(int percent) {
    if (ImageListener* l = listener_.target()) l->OnProgress(percent);
}

void CSendFileCommand::OnResult(int code, const char* text) {
    TkLog(71, "BizCallback:upload %d, %s \n\n", code, text ? text : "");
    // The upload's code is handed to Error; its text is only logged and never reaches the
    // listener.
    Error(code, nullptr);
}

// ---- Download ----------------------------------------------------------------

void CDownFileCommand::SetArgs(const std::string& targetId, int32_t categoryId, int32_t mediaType,
                               const std::string& url, Answer<ImageListener> listener, const std::string& localPath) {
    targetId_ = targetId;
    categoryId_ = categoryId;
    mediaType_ = mediaType;
    url_ = url;
    listener_ = std::move(listener);
    localPath_ = localPath;
    // The file name comes from the URL, so two URLs that map to the same name share one cache
    // file, and the second is answered from the cache.
    fileName_ = CacheFileNameOfUrl(url_);
    cachePath_ = TransferCachePath(localPath_, userId_, categoryId_, targetId_, mediaType_, fileName_);
    // Downloads never wait on the channel, so they never join the client's list.
}

void CDownFileCommand::Encode() {
    alreadyCached_ = false;
    // If the thread cannot start, the download fails at once with 901 and the text "thread
    // failed".
    if (Start() != 0) {
        resultText_ = "thread failed";
        Error(tk_code::kSendFail, nullptr);
    }
}

void CDownFileCommand::Run() {
    // A cache hit sets the result directly and returns without a transfer, so Finished reports 0
    // with the cache path.
    if (!cachePath_.empty() && PathExists(cachePath_)) {
        alreadyCached_ = true;
        resultCode_ = tk_code::kOk;
        resultText_ = cachePath_;
        return;
    }
    DownloadFile(url_, this);
    // The transfer runs on a thread of its own; this thread ends (and the
    // command completes) only after its result.
    std::unique_lock<std::mutex> lock(resultMutex_);
    // The predicate covers spurious wakeups and an OnResult that ran before the wait began,
    // because resultReady_ is set under the same mutex.
    resultCv_.wait(lock, [this] { return resultReady_; });
}

void CDownFileCommand::Finished() {
    Error(resultCode_, nullptr);
}

void CDownFileCommand::OnProgress(int percent) {
    if (ImageListener* l = listener_.target()) l->OnProgress(percent);
}

void CDownFileCommand::OnData(int64_t length, const char* bytes) {
    // No cache path, a negative length, or missing bytes for a positive length marks the download
    // failed instead of writing. OnResult then turns a reported success into 4003.
    if (cachePath_.empty() || length < 0 || (length > 0 && !bytes)) {
        writeFailed_ = true;
        return;
    }
    if (!AppendToFile(cachePath_, bytes, static_cast<std::size_t>(length))) writeFailed_ = true;
}

void CDownFileCommand::OnResult(int code, const char* text) {
    // Example: the transfer reports 0 but one chunk could not be appended. The code becomes 4003
    // with "cache file not written", the partial file is removed and the listener hears 4003.
    if (code == tk_code::kOk && (cachePath_.empty() || writeFailed_)) {
        code = tk_code::kCacheWriteFailed;
        text = "cache file not written";
    }
    std::lock_guard<std::mutex> g(resultMutex_);
    if (code != tk_code::kOk) {
        // A failed download leaves no partial file, so a later call for the same URL downloads
        // again instead of answering from a broken copy.
        if (!cachePath_.empty() && PathExists(cachePath_)) std::remove(cachePath_.c_str());
        resultText_ = text ? text : "";
    } else {
        resultText_ = cachePath_;
    }
    resultCode_ = code;
    resultReady_ = true;
    resultCv_.notify_all();
}

void CDownFileCommand::Complete() {
    Answer<ImageListener> answer = std::move(listener_);
    // The status is the code Finished passed on; the text is the cache path on success or the
    // failure text.
    int status = Status();
    std::string text = resultText_;
    Retire();
    answer.answer(&ImageListener::OnComplete, status, text.c_str());
}

// ---- Entries -------------------------------------------------------------------

void SendFileWithUrl(const char* targetId, int categoryId, int mediaType, const char* data, int64_t length,
                     Answer<ImageListener> listener) {
    TkLog(130, "CC-Biz:Call SendFileWithUrl() targetId[%s] categoryId[%d] nType[%d]  nl[%ld]\n\n",
          targetId ? targetId : "(null)", categoryId, mediaType, static_cast<long>(length));
    TokaloClient* client = TokaloClient::Instance();
    // Checks run in order: without a listener the call returns and nobody is answered, without a
    // client the answer is 10000, and without target or data, or with a length of 0 or less, it is
    // 10002.
    if (!listener) return;
    if (!client) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!targetId || !data || length <= 0) return AnswerRefusal(listener, tk_code::kParameterError);
    auto args = std::make_unique<CSendFileArgs>();
    args->targetId = targetId;
    args->categoryId = categoryId;
    args->fileType = mediaType;
    // The bytes are copied into the argument record, so the caller's buffer is free once the call
    // returns.
    args->data.assign(data, static_cast<std::size_t>(length));
    args->listener = std::move(listener);
    args->localPath = client->LocalPath();
    auto command = std::make_unique<CSendFileCommand>();
    // SetClient comes before SetArgs, which builds the cache path from userId_.
    command->SetClient(client);
    command->SetArgs(std::move(args));
    CCommand::Launch(std::move(command));
}

void DownFileWithUrl(const char* targetId, int categoryId, int mediaType, const char* url,
                     Answer<ImageListener> listener) {
    TkLog(131, "CC-Biz:Call DownFileWithUrl() targetId[%s] categoryId[%d] nType[%d] pszUrl[%s]\n",
          targetId ? targetId : "(null)", categoryId, mediaType, url ? url : "(null)");
    TokaloClient* client = TokaloClient::Instance();
    if (!listener) return;
    if (!client) return AnswerRefusal(listener, tk_code::kNoClient);
    if (!url || !targetId) return AnswerRefusal(listener, tk_code::kParameterError);
    auto command = std::make_unique<CDownFileCommand>();
    command->SetClient(client);
    // SetArgs builds the cache path now; the download thread starts only when the command is
    // encoded.
    command->SetArgs(targetId, categoryId, mediaType, url, std::move(listener), client->LocalPath());
    CCommand::Launch(std::move(command));
}
