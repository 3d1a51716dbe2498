// The messaging service's navigation endpoint ("navi.xml") on 127.0.0.1:
// answers a POST with the XML naming the TMTP server and the upload server.
// Scripting: the status, the XML (or none), a raw answer. Records requests.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/messaging/RawHttpPeer.h"

namespace testsupport {

class NaviPeer {
public:
    bool start(uint16_t port = 0);
    uint16_t port() const { return http_.port(); }
    void stop() { http_.stop(); }
    // The answer: status 200 with <navi><server>…</server><voipServer>…</voipServer>
    // <uploadServer>…</uploadServer></navi>; the voice server defaults to a
    // placeholder no call can reach.
    void setServers(const std::string& server, const std::string& uploadServer, const std::string& voipServer = "v:1");
    void setStatus(int status);
    void setXml(const std::string& xml);  // the whole answer body
    std::vector<HttpRequest> requests() { return http_.requests(); }
    std::size_t requestCount() { return http_.requestCount(); }
    // The text the setting file needs to point discovery here.
    std::string settingFile() const;

private:
    RawHttpPeer http_;
    std::mutex mutex_;
    int status_ = 200;
    std::string xml_;
};

// The cloud storage: multipart upload at "POST /" answered with a status
// line; GET of stored objects with "Range: bytes=N-" answered 206 (or 200
// when ranges are switched off), able to drop the connection mid-body.
class StoragePeer {
public:
    bool start(uint16_t port = 0);
    uint16_t port() const { return http_.port(); }
    void stop() { http_.stop(); }
    void putObject(const std::string& path, const std::string& content);
    void setUploadStatus(int status, const std::string& reason);
    void setHonourRanges(bool on);           // false: always 200 with the whole content
    void setAcceptRanges(bool on);           // the "Accept-Ranges: bytes" header
    void dropAfterBodyBytes(std::size_t n);  // next GET only; npos: never
    void setChunk(std::size_t n);            // write answers in pieces
    // Accepted uploads keep their "file" part as the object at `path`
    // (empty: not kept).
    void setUploadPath(const std::string& path);
    // The "key" and "token" parts of a multipart upload request.
    static std::string formField(const HttpRequest& r, const std::string& name);
    std::vector<HttpRequest> requests() { return http_.requests(); }

private:
    HttpAnswer answer(const HttpRequest& r);
    RawHttpPeer http_;
    std::mutex mutex_;
    std::map<std::string, std::string> objects_;
    int uploadStatus_ = 200;
    std::string uploadReason_ = "OK";
    bool honourRanges_ = true;
    bool acceptRanges_ = true;
    std::size_t dropAfter_ = std::string::npos;
    std::size_t chunk_ = 0;
    std::string uploadPath_;
};

}  // namespace testsupport
