/*
 * Stateless helpers behind one shared instance: server-relative addresses, time texts read with
 * the "yyyy-MM-dd HH:mm:ss" pattern, refresh comparisons, hex colours, tag stripping, escaping and
 * digests. The time readers share serverTimePrefix, so every server time is cut to its first 19
 * characters before parsing.
 */
#include "common/CustomMethod.h"

#include "platform/URLLoading.h"

#include <cctype>
#include <string_view>

#include "common/ServerConfig.h"
#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Text.h"

namespace {

constexpr const char* kServerTimePattern = "yyyy-MM-dd HH:mm:ss";

// Value of one hexadecimal digit in either case, or -1 for any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two hexadecimal digits as 0…255; 0 when either is not a digit.
int hexPair(std::string_view pair) {
    int hi = hexValue(pair[0]);
    int lo = hexValue(pair[1]);
    if (hi < 0 || lo < 0) return 0;
    return hi * 16 + lo;
}

// The six ASCII blanks, tested without regard to locale.
bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Drops trailing text such as ".0" before parsing, so "…HH:mm:ss.0" still reads.
std::optional<double> parseServerTime(const std::string& text) {
    return platform::parseDate(serverTimePrefix(text), kServerTimePattern);
}

}  // namespace

std::string serverTimePrefix(const std::string& text) {
    // Lengths are counted in UTF-16 units; a text of exactly 19 units is kept whole, one of 21
    // loses its last two.
    if (platform::utf16Length(text) > 18) return platform::utf16Prefix(text, 19);
    return text;
}

CustomMethod& CustomMethod::sharedMethod() {
    static CustomMethod instance;
    return instance;
}

double CustomMethod::getCurrentHeight() const {
    return 20.0;
}

std::optional<std::string> CustomMethod::getUrlPathFromStr(const std::optional<std::string>& path) const {
    // An absent path adds nothing, so the base address alone comes back when it is valid.
    std::string url = serverBaseURL() + path.value_or("");
    if (!platform::isValidURL(url)) return std::nullopt;
    return url;
}

std::optional<std::string> CustomMethod::getDateStrFromDateStr(const std::string& dateStr) const {
    auto date = parseServerTime(dateStr);
    if (!date) return std::nullopt;
    return platform::formatDate(*date, "MM-dd   HH:mm");
}

std::optional<std::string> CustomMethod::getPayDateStrFromDateStr(const std::string& dateStr) const {
    auto date = parseServerTime(dateStr);
    if (!date) return std::nullopt;
    return platform::formatDate(*date, "yyyy-MM-dd");
}

platform::DateComponents CustomMethod::getDateComponentsFromNow() const {
    return platform::dateComponents(platform::clock().now());
}

bool CustomMethod::compareCurrentDate(const std::string& currentDate,
                                      const std::optional<std::string>& lastRefreshTime) const {
    // Parsed once; this fallback makes any readable newest time count as newer than a missing
    // refresh.
    static const double kNeverRefreshed = *platform::parseDate("1971-01-01 00:00:00", kServerTimePattern);
    auto current = platform::parseDate(currentDate, kServerTimePattern);
    if (!current) return false;
    std::optional<double> last;
    // An empty or unparsable refresh time leaves `last` unset and falls back to the fixed moment.
    if (lastRefreshTime && !lastRefreshTime->empty()) last = platform::parseDate(*lastRefreshTime, kServerTimePattern);
    // Strictly later: equal times give false, so a mark appears only for items newer than the last
    // refresh.
    return *current > last.value_or(kNeverRefreshed);
}

bool CustomMethod::compareFirstDate(const std::string& firstDate, const std::string& secondDate) const {
    auto first = platform::parseDate(firstDate, "yyyy-MM-dd");
    auto second = platform::parseDate(secondDate, "yyyy-MM-dd");
    // Unreadable input never blocks the caller: it counts as in order.
    if (!first || !second) return true;
    // Equal dates also give true.
    return !(*first > *second);
}

platform::Color CustomMethod::colorWithHexString(const std::string& hex) const {
    std::size_t begin = 0;
    std::size_t end = hex.size();
    while (begin < end && isBlank(static_cast<unsigned char>(hex[begin]))) ++begin;
    while (end > begin && isBlank(static_cast<unsigned char>(hex[end - 1]))) --end;
    std::string s = hex.substr(begin, end - begin);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Checked before the prefixes are stripped: "#FFF" is rejected here.
    if (s.size() < 6) return platform::Color::clear();
    std::string_view v = s;
    // The text is already upper case, so "0x" is caught as "0X"; a "#" after it is stripped too.
    if (v.starts_with("0X")) v.remove_prefix(2);
    if (v.starts_with("#")) v.remove_prefix(1);
    // "#FF8800" leaves six digits and gives rgb(255, 136, 0).
    if (v.size() != 6) return platform::Color::clear();
    return platform::Color::rgb(hexPair(v.substr(0, 2)), hexPair(v.substr(2, 2)), hexPair(v.substr(4, 2)));
}

std::string CustomMethod::filterHTML(const std::string& html) const {
    std::string text = html;
    std::size_t scan = 0;
    while (scan < text.size()) {
        // Finds the first "<" from `scan`; a "<" with no later ">" stops the loop and stays in the
        // text.
        std::size_t open = text.find('<', scan);
        if (open == std::string::npos) break;
        std::size_t close = text.find('>', open);
        if (close == std::string::npos) break;
        // Remove every occurrence of this tag, then go on from where it was.
        const std::string tag = text.substr(open, close - open + 1);
        std::string out;
        out.reserve(text.size());
        std::size_t from = 0;
        // Removes every copy of this exact tag across the whole text, not only the one found.
        for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, from)) {
            out.append(text, from, at - from);
            from = at + tag.size();
        }
        out.append(text, from, std::string::npos);
        text = std::move(out);
        // Resuming at the removed tag's place is safe because the text after it has shifted left;
        // "<b>a</b><b>c" becomes "a</b>c", then "ac".
        scan = open;
    }
    return text;
}

std::string CustomMethod::encode(const std::string& text) const {
    // These reserved characters pass through unescaped, so "&" and "=" inside a value keep their
    // meaning.
    return platform::percentEncode(text, "-_.!~*'();/?:@&=+$,");
}

bool CustomMethod::judgeStr(const std::optional<std::string>& str) const {
    return str && !str->empty();
}

std::string CustomMethod::md5(const std::string& text) const {
    return platform::md5Hex(text, true);
}

std::string CustomMethod::convertStr(const std::string& code) const {
    // Only the exact upper-case codes are converted.
    if (code == "B") return "男";
    if (code == "G") return "女";
    return code;
}
