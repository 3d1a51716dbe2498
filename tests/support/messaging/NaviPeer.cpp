/*
 * Both peers answer through a RawHttpPeer whose script runs on its connection threads, so every
 * setter and every script call take the peer's own mutex. NaviPeer gives every request the same
 * status and XML body. StoragePeer keeps objects by path, stores accepted multipart uploads, and
 * serves a GET either whole or from a byte offset, optionally written in chunks or cut off after a
 * set number of body bytes.
 */
#include "support/messaging/NaviPeer.h"

#include <cstdlib>

namespace testsupport {

bool NaviPeer::start(uint16_t port) {
    // The request is ignored: every method and path gets the current answer. The reason phrase is
    // OK only for status 200 and Error for any other.
    http_.setScript([this](const HttpRequest&) {
        std::lock_guard<std::mutex> g(mutex_);
        return HttpAnswer{
            RawHttpPeer::response(status_, status_ == 200 ? "OK" : "Error", xml_, {"Content-Type: text/xml"})};
    });
    return http_.start(port);
}

void NaviPeer::setServers(const std::string& server, const std::string& uploadServer, const std::string& voipServer) {
    // Goes through setXml, so it replaces any XML set before and takes the same lock.
    setXml("<?xml version=\"1.0\"?>\n<navi><server>" + server + "</server><voipServer>" + voipServer +
           "</voipServer><uploadServer>" + uploadServer + "</uploadServer></navi>");
}

void NaviPeer::setStatus(int status) {
    std::lock_guard<std::mutex> g(mutex_);
    status_ = status;
}

void NaviPeer::setXml(const std::string& xml) {
    std::lock_guard<std::mutex> g(mutex_);
    xml_ = xml;
}

std::string NaviPeer::settingFile() const {
    return "# local\n[url]\nnav=http://127.0.0.1:" + std::to_string(port()) + "/navi.xml\n";
}

bool StoragePeer::start(uint16_t port) {
    http_.setScript([this](const HttpRequest& r) { return answer(r); });
    return http_.start(port);
}

void StoragePeer::putObject(const std::string& path, const std::string& content) {
    std::lock_guard<std::mutex> g(mutex_);
    objects_[path] = content;
}

void StoragePeer::setUploadStatus(int status, const std::string& reason) {
    std::lock_guard<std::mutex> g(mutex_);
    uploadStatus_ = status;
    uploadReason_ = reason;
}

void StoragePeer::setHonourRanges(bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    honourRanges_ = on;
}

void StoragePeer::setAcceptRanges(bool on) {
    std::lock_guard<std::mutex> g(mutex_);
    acceptRanges_ = on;
}

void StoragePeer::dropAfterBodyBytes(std::size_t n) {
    std::lock_guard<std::mutex> g(mutex_);
    dropAfter_ = n;
}

void StoragePeer::setChunk(std::size_t n) {
    std::lock_guard<std::mutex> g(mutex_);
    chunk_ = n;
}

void StoragePeer::setUploadPath(const std::string& path) {
    std::lock_guard<std::mutex> g(mutex_);
    uploadPath_ = path;
}

// Finds the first name="<name>" anywhere in the body, skips to the blank line after it, and
// returns the text up to the next CRLF followed by "--" and the boundary taken from Content-Type.
// It returns empty when the header has no boundary or any of these markers is missing.
std::string StoragePeer::formField(const HttpRequest& r, const std::string& name) {
    std::string type = r.header("Content-Type");
    auto b = type.find("boundary=");
    if (b == std::string::npos) return {};
    std::string boundary = "--" + type.substr(b + 9);
    auto at = r.body.find("name=\"" + name + "\"");
    if (at == std::string::npos) return {};
    auto start = r.body.find("\r\n\r\n", at);
    if (start == std::string::npos) return {};
    start += 4;
    auto end = r.body.find("\r\n" + boundary, start);
    if (end == std::string::npos) return {};
    return r.body.substr(start, end - start);
}

HttpAnswer StoragePeer::answer(const HttpRequest& r) {
    std::lock_guard<std::mutex> g(mutex_);
    if (r.method == "POST") {
        // Only an upload answered 200 with a non-empty upload path is kept, and it replaces any
        // object already at that path.
        if (uploadStatus_ == 200 && !uploadPath_.empty()) objects_[uploadPath_] = formField(r, "file");
        return HttpAnswer{"HTTP/1.1 " + std::to_string(uploadStatus_) + " " + uploadReason_ +
                          "\r\nContent-Length: 0\r\n\r\n"};
    }
    auto it = objects_.find(r.path);
    // A missing object gets 404, still carrying Accept-Ranges when that is switched on.
    if (it == objects_.end()) {
        std::vector<std::string> h;
        if (acceptRanges_) h.push_back("Accept-Ranges: bytes");
        return HttpAnswer{RawHttpPeer::response(404, "Not Found", "no such object", h)};
    }
    const std::string& content = it->second;
    std::string range = r.header("Range");
    std::vector<std::string> headers;
    if (acceptRanges_) headers.push_back("Accept-Ranges: bytes");
    std::string resp;
    if (!range.empty() && honourRanges_) {
        // Reads the number after '=' and ignores any end of range. Example: 1000 bytes of content
        // with "Range: bytes=100-" gives a 900-byte part and "Content-Range: bytes 100-999/1000".
        // An offset past the end yields an empty part.
        std::size_t from = static_cast<std::size_t>(std::atol(range.c_str() + range.find('=') + 1));
        std::string part = content.substr(std::min(from, content.size()));
        headers.push_back("Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) +
                          "/" + std::to_string(content.size()));
        resp = RawHttpPeer::response(206, "Partial Content", part, headers);
    } else {
        resp = RawHttpPeer::response(200, "OK", content, headers);
    }
    HttpAnswer a{resp};
    // Chunking applies only to GET answers; POST answers returned earlier.
    a.chunk = chunk_;
    if (dropAfter_ != std::string::npos) {
        // sendOnly counts from the start of the answer: the head, 4 bytes for the blank line, then
        // n body bytes. Resetting dropAfter_ cuts only this one GET.
        a.sendOnly = resp.find("\r\n\r\n") + 4 + dropAfter_;
        dropAfter_ = std::string::npos;
    }
    return a;
}

}  // namespace testsupport
