// Server discovery: which TMTP server (and upload server) to use. GetNavData
// answers from the "navcache" file when it is fresh (7200 s on the process
// clock) and belongs to the same application key and token; otherwise it
// POSTs the token to the navigation URL ("navi.xml", built in or from the
// "[url]" section of the "setting" file), falls back to the address file
// named after the navigation host when the host does not resolve, parses
// the XML answer and refreshes the cache.
//
// Thread contract: runs on the channel's thread. The files live in the
// transport folder (tmtp_state::folderPath()); without one nothing is read
// or written.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "protocol-stack/Sockets/HeaderList.h"
#include "protocol-stack/Sockets/TmtpChannel.h"

// The parsed navigation answer.
struct NavResponse {
    int status = 0;
    std::optional<std::string> xml;  // "<navi>" through "</navi>"
    CHeaderList headers;             // stays empty
    void Parse(std::string_view answer);
};

// The navigation URL split for use: lower-cased, scheme removed.
struct NavUrl {
    std::string host;
    std::string path;  // after the host's "/", may be empty
    int port = 80;
};
NavUrl SplitNavUrl(const std::string& url);

// Fills the channel's server host and port. On failure the connect callback
// has received Error(code, "nav error.").
bool GetNavData(TmtpChannel& channel);
// 0, or 3003 when the XML has no navi element with a non-empty server.
int _ParseNavData(const std::string& xml, std::string& host, int& port);
// What differs between the posts to the navigation host: server discovery
// uses the defaults; the voice-server lookup names itself "Tokalo.VOIP",
// keeps the connection alive and reads at most 1020 bytes of answer.
struct NavPostOptions {
    std::string userAgent = "Tokalo";
    std::string connection = "close";
    std::size_t maxAnswer = 64 * 1024;  // bytes read at most (the rest is cut)
    // Set by another thread to end the request at once (its socket is
    // interrupted with tmtp_detail::InterruptSockets): 902, 901 or 904.
    const std::atomic<bool>* cancelled = nullptr;
};
// 0 or an error code (3004 lookup, 3005 socket, 902 connect, 901 send,
// 904 receive, 3001 no answer storage).
int SimpleNavHttpPost(const std::string& url, const std::string& body, CHeaderList& headers, std::string* answer,
                      std::string& address, const NavPostOptions& options = {});
// The request text sent to the navigation host.
std::string BuildNavRequest(const NavUrl& url, const std::string& body, CHeaderList& headers,
                            const NavPostOptions& options = {});
// The token as the form body encodes it.
std::string NavEncodeToken(std::string_view token);

std::optional<std::string> ReadFromFile(const std::string& name);
bool SaveToFile(const std::string& name, std::string_view data, bool ownerOnly = false);
// Deletes "navcache" and sets the channel's re-navigate flag (a redirect).
void GetNavCacheFilename(TmtpChannel& channel);
// The navigation URL of the "setting" file, if it names one.
std::optional<std::string> ReadSettingNavUrl();
