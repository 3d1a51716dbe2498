/*
 * Finds the TMTP server for a channel. GetNavData first tries the navcache file; otherwise
 * SimpleNavHttpPost sends the encoded token to the navigation URL, NavResponse::Parse cuts the
 * navi element out of the HTTP answer, and _ParseNavData reads its server and uploadServer
 * entries. Each failure in GetNavData reaches the connect callback through fail and returns false.
 * The file helpers resolve names inside the transport folder. The resolved navigation address is
 * stored under the host's name, so a later run can still reach the host when DNS fails.
 */
#include "protocol-stack/Sockets/NavDiscovery.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/AppHome.h"
#include "platform/Clock.h"
#include "protocol-stack/Sockets/XmlReader.h"
#include "protocol-stack/Sockets/detail/BlockingSocket.h"

namespace {
// Seconds, compared with the difference of two cacheTimeNow readings.
constexpr double kNavCacheAge = 7200;

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A file name made from a host name must stay inside the folder.
bool safeFileName(const std::string& name) {
    // Rejecting "." and ".." and allowing only letters, digits, dot, hyphen and underscore keeps
    // slashes out, so the name cannot leave the folder.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return false;
    return true;
}

bool isAddressLiteral(const std::string& host) {
    if (host.empty()) return false;
    for (char c : host)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.')) return false;
    return true;
}

long cacheTimeNow() {
    return static_cast<long>(platform::clock().now());
}

// "host[:port]"; false (nothing changed) when the port text is not a port.
bool splitHostPort(const std::string& text, std::string& host, int& port) {
    // Splits at the first colon, so in "a:b:c" the port text "b:c" goes to ParsePort.
    auto colon = text.find(':');
    if (colon == std::string::npos) {
        host = text;
        return true;
    }
    auto parsed = ParsePort(std::string_view(text).substr(colon + 1));
    // On a bad port neither host nor port is touched; the caller decides what that means.
    if (!parsed) return false;
    host = text.substr(0, colon);
    port = *parsed;
    return true;
}

bool fail(TmtpChannel& ch, int code) {
    // Returns false so callers can end with return fail(...).
    ReportToConnect(ch, [code](ICallback& c) { c.Error(code, "nav error."); });
    return false;
}
}  // namespace

// ---------------------------------------------------------------- files

std::optional<std::string> ReadFromFile(const std::string& name) {
    std::string folder = tmtp_state::folderPath();
    if (folder.empty()) return std::nullopt;
    auto data = platform::fs_util::readFile(folder + "/" + name);
    // An empty file counts as missing.
    if (!data || data->empty()) return std::nullopt;
    return data;
}

bool SaveToFile(const std::string& name, std::string_view data, bool ownerOnly) {
    std::string folder = tmtp_state::folderPath();
    if (folder.empty()) return false;
    return platform::fs_util::writeFileAtomically(folder + "/" + name, data, ownerOnly);
}

void GetNavCacheFilename(TmtpChannel& channel) {
    std::string folder = tmtp_state::folderPath();
    // The result of the removal is ignored, and the re-navigate flag is set even when there is no
    // folder.
    if (!folder.empty()) std::remove((folder + "/navcache").c_str());
    channel.renavigate = true;
}

std::optional<std::string> ReadSettingNavUrl() {
    std::string folder = tmtp_state::folderPath();
    if (folder.empty()) return std::nullopt;
    std::string path = folder + "/setting";
    if (!platform::fs_util::exists(path)) return std::nullopt;
    TMTP_LOG("GetSetting from file : %s", path.c_str());
    std::ifstream in(path);
    if (!in) {
        TMTP_LOG("file not found! ");
        return std::nullopt;
    }
    std::string line;
    bool inUrl = false;
    while (std::getline(in, line)) {
        // Long lines are cut to 511 bytes, and a trailing CR is dropped so CRLF files parse too.
        if (line.size() > 511) line.resize(511);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("[url]", 0) == 0) {
            inUrl = true;
            continue;
        }
        if (!line.empty() && line[0] == '[') {
            // A section header after [url] ends the search; keys in other sections are never read.
            if (inUrl) break;
            continue;
        }
        if (!inUrl || line.empty() || line[0] == '#') continue;
        // Any key beginning with "nav" matches and the first one wins. Its value is everything
        // after the first '=', untrimmed and at most 127 bytes.
        if (line.rfind("nav", 0) == 0) {
            auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string url = line.substr(eq + 1, 127);
            return url;
        }
    }
    return std::nullopt;
}

// ---------------------------------------------------------------- request

NavUrl SplitNavUrl(const std::string& urlIn) {
    // The whole URL is lower-cased, the path included.
    std::string url = lowerAscii(urlIn);
    auto scheme = url.find("://");
    if (scheme != std::string::npos) url = url.substr(scheme + 3);
    NavUrl out;
    auto slash = url.find('/');
    std::string hostPort = url.substr(0, slash);
    if (slash != std::string::npos) out.path = url.substr(slash + 1);
    // A bad port leaves the host empty, so the address lookup that follows has no host.
    if (!splitHostPort(hostPort, out.host, out.port)) out.host.clear();  // no such address
    // Example: "h:8080/navi.xml" gives host "h", port 8080, path "navi.xml"; "h/navi.xml" gives
    // port 80.
    if (hostPort.find(':') == std::string::npos) out.port = 80;
    return out;
}

std::string NavEncodeToken(std::string_view token) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Unreserved characters pass through and every other byte becomes %XX in upper-case hex, e.g.
    // space to "%20", '+' to "%2B".
    for (unsigned char c : token) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' ||
            c == '(' || c == ')') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string BuildNavRequest(const NavUrl& url, const std::string& body, CHeaderList& headers,
                            const NavPostOptions& options) {
    // Content-Length is the body's byte count. The caller's headers follow the fixed ones in
    // insertion order, and the blank line ends the header block.
    std::string req = "POST /" + url.path + " HTTP/1.1\r\nHost: " + url.host + "\r\nConnection: " + options.connection +
                      "\r\nAccept: text/html, text/xml, */*;\r\nUser-Agent: " + options.userAgent +
                      "\r\nContent-Length: " + std::to_string(body.size()) +
                      "\r\nContent-type: application/x-www-form-urlencoded\r\n";
    std::string n, v;
    for (int more = headers.GetFirst(n, v); more; more = headers.GetNext(n, v)) req += n + ": " + v + "\r\n";
    req += "\r\n";
    req += body;
    return req;
}

int SimpleNavHttpPost(const std::string& urlText, const std::string& body, CHeaderList& headers, std::string* answer,
                      std::string& address, const NavPostOptions& options) {
    NavUrl url = SplitNavUrl(urlText);
    uint32_t addr = 0;
    if (!u2ip(url.host, addr)) {
        TMTP_LOG("gethostbyname return null, %s", url.host.c_str());
        return 3004;
    }
    address = ip2string(addr);
    TMTP_LOG("%s IP Address : %s", url.host.c_str(), address.c_str());
    tmtp_detail::BlockingSocket s;
    if (!s.Create(30, options.cancelled)) return 3005;
    if (!s.Connect(addr, url.port)) return 902;
    TMTP_LOG("connect success ");
    std::string req = BuildNavRequest(url, body, headers, options);
    if (!s.SendAll(req.data(), req.size())) {
        TMTP_LOG("send fail, %s", tmtp_detail::errnoText().c_str());
        return 901;
    }
    std::string got;
    char buf[4096];
    for (;;) {
        long n = s.Recv(buf, sizeof buf);
        // Zero or an error ends the read, keeping whatever has arrived.
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
        // An answer at the cap is cut to exactly maxAnswer bytes.
        if (got.size() >= options.maxAnswer) {
            got.resize(options.maxAnswer);
            break;
        }
        // A complete navi element is all that is needed.
        if (got.find("</navi>") != std::string::npos) break;
    }
    // Only a completely empty read fails here; a truncated answer is left for Parse to judge.
    if (got.empty()) {
        TMTP_LOG("recv fail, %s", tmtp_detail::errnoText().c_str());
        return 904;
    }
    // A null answer pointer is only noticed after the whole exchange.
    if (!answer) {
        TMTP_LOG("pszData is NULL.");
        return 3001;
    }
    *answer = std::move(got);
    TMTP_LOG("len=%ld,data=%s", static_cast<long>(answer->size()), answer->c_str());
    return 0;
}

void NavResponse::Parse(std::string_view a) {
    // Each early return leaves status at 0 and xml empty, so GetNavData fails with 3002 or 3003.
    if (a.substr(0, 5) != "HTTP/") {
        TMTP_LOG("Parse error: response formats incorrect!");
        return;
    }
    auto sp = a.find(' ');
    if (sp == std::string_view::npos) {
        TMTP_LOG("status code not found.");
        return;
    }
    // atoi stops at the next space: "HTTP/1.1 200 OK" gives 200.
    status = std::atoi(std::string(a.substr(sp + 1, 12)).c_str());
    auto open = a.find("<navi>", sp);
    if (open == std::string_view::npos) {
        TMTP_LOG("Parse error: not found xml data!");
        return;
    }
    auto close = a.find("</navi>", open);
    if (close == std::string_view::npos) {
        TMTP_LOG("Parse error: xml data invalid!");
        return;
    }
    // Adding 7, the length of "</navi>", keeps the closing tag in xml.
    xml = std::string(a.substr(open, close + 7 - open));
}

int _ParseNavData(const std::string& xml, std::string& host, int& port) {
    if (xml.empty()) {
        TMTP_LOG("pszData is NULL");
        return 3003;
    }
    XmlState st;
    if (JabberXmlParse(st, xml) == 0) return 3003;
    const XmlNode* navi = st.root.FindChild("navi");
    if (!navi) return 3003;
    int result = 3003;
    // Only a non-empty server with a valid port gives 0. Without a colon only host is set, so the
    // channel's previous port stays.
    if (const XmlNode* server = navi->FindChild("server"); server && server->text && !server->text->empty()) {
        if (splitHostPort(*server->text, host, port)) result = 0;
    }
    // The upload server is optional and never changes the result; without a colon its port stays
    // the current upload port.
    if (const XmlNode* up = navi->FindChild("uploadServer"); up && up->text && !up->text->empty()) {
        std::string h;
        int p = tmtp_state::uploadPort();
        if (splitHostPort(*up->text, h, p)) tmtp_state::setUploadServer(h, p);
    }
    return result;
}

bool GetNavData(TmtpChannel& ch) {
    try {
        // 1. The cache.
        if (auto cache = ReadFromFile("navcache")) {
            // Cache layout: key line, token line, time line, then the XML, so three newlines are
            // needed.
            std::size_t a = cache->find('\n');
            std::size_t b = a == std::string::npos ? a : cache->find('\n', a + 1);
            std::size_t c = b == std::string::npos ? b : cache->find('\n', b + 1);
            if (c != std::string::npos) {
                std::string key = cache->substr(0, a);
                std::string token = cache->substr(a + 1, b - a - 1);
                std::string timeText = cache->substr(b + 1, c - b - 1);
                long stored = std::atol(timeText.c_str());
                // A cache that is stale, belongs to another key or token, or holds XML that fails
                // to parse falls through to the network.
                if (timeText != "<navi>" && cacheTimeNow() - stored <= kNavCacheAge && key == ch.appKey &&
                    token == ch.token) {
                    std::string xml = cache->substr(c + 1);
                    TMTP_LOG("read nav from cache:\n%s", xml.c_str());
                    if (_ParseNavData(xml, ch.serverHost, ch.serverPort) == 0) {
                        ch.navFromCache = true;
                        return true;
                    }
                }
            }
        }
        // 2-4. The URL, the host and its fallback address.
        std::string url = ReadSettingNavUrl().value_or(kDefaultNavUrl);
        NavUrl parts = SplitNavUrl(url);
        bool literal = isAddressLiteral(parts.host);
        // An address literal skips both DNS and the fallback file.
        if (!literal && !ResolveHost(parts.host)) {
            TMTP_LOG("DNS error");
            if (safeFileName(parts.host)) {
                if (auto stored = ReadFromFile(parts.host)) {
                    // The first line of the host's file is the address. The port appears only when
                    // it is not 80, and the path is already lower-cased.
                    std::string ip = stored->substr(0, stored->find_first_of("\r\n"));
                    url = parts.port == 80 ? "HTTP://" + ip + "/" + parts.path
                                           : "HTTP://" + ip + ":" + std::to_string(parts.port) + "/" + parts.path;
                    TMTP_LOG("convert nav url to: %s", url.c_str());
                }
            }
        }
        // 5-6. The request.
        std::string body = "token=" + NavEncodeToken(ch.token);
        CHeaderList headers;
        headers.AddHeader("appId", ch.appKey);
        std::string answer, address;
        // Ending the channel ends the request at once, even one still
        // connecting to a host that does not answer.
        NavPostOptions options;
        // Points at the channel's destroying flag, which SimpleNavHttpPost passes to the socket.
        options.cancelled = &ch.destroying;
        int r = SimpleNavHttpPost(url, body, headers, &answer, address, options);
        if (r != 0) {
            TMTP_LOG("failed to get nav data %d", r);
            return fail(ch, r);
        }
        // 7-8. The answer.
        NavResponse resp;
        resp.Parse(answer);
        if (resp.status != 200) {
            TMTP_LOG("get nav data, response code: %d", resp.status);
            return fail(ch, 3002);
        }
        // Stores the address actually posted to, but only after a 200 answer and only for a named
        // host whose name is a valid file name.
        if (!literal && safeFileName(parts.host)) SaveToFile(parts.host, address);
        if (!resp.xml || _ParseNavData(*resp.xml, ch.serverHost, ch.serverPort) != 0) return fail(ch, 3003);
        // 9. The cache (it holds the token: owner-only).
        SaveToFile("navcache", ch.appKey + "\n" + ch.token + "\n" + std::to_string(cacheTimeNow()) + "\n" + *resp.xml,
                   true);
        // Marks the server as freshly fetched rather than read from the cache.
        ch.navFromCache = false;
        return true;
    } catch (const std::exception& e) {
        // Any std::exception is reported to the connect callback as 3001.
        TMTP_LOG("std::exception: %s", e.what());
        return fail(ch, 3001);
    }
}
