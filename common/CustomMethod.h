// CustomMethod: the small stateless helpers that nearly every screen uses:
// the status-bar offset, absolute addresses of server-relative paths, the
// server's time texts, the last-refresh comparison behind the Home red
// marks, hex colours, HTML tag removal, URL escaping and the password digest.
//
// Every screen goes through the one shared instance; there is no other copy
// of `colorWithHexString` or `md5` in the application. Server times are
// "yyyy-MM-dd HH:mm:ss" texts in the device time zone.
//
// Thread contract: sharedMethod() may be called from any thread and creates
// the instance once; the operations keep no state and may run anywhere
// (the screens call them on the main thread).
#pragma once

#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Dates.h"

class CustomMethod {
public:
    static CustomMethod& sharedMethod();

    CustomMethod(const CustomMethod&) = delete;
    CustomMethod& operator=(const CustomMethod&) = delete;

    // The height the status bar takes above every layout (20 points: the
    // application runs only on systems that draw under the status bar).
    double getCurrentHeight() const;

    // The server base address followed directly by `path` (absent counts as
    // empty). Nothing when the result is not a valid URL, for example when
    // the path holds blanks or non-ASCII characters.
    std::optional<std::string> getUrlPathFromStr(const std::optional<std::string>& path) const;

    // A server time shown as "MM-dd   HH:mm"; nothing when it does not parse.
    // Texts longer than 18 characters are read up to their 19th character.
    std::optional<std::string> getDateStrFromDateStr(const std::string& dateStr) const;
    // The same read, shown as "yyyy-MM-dd".
    std::optional<std::string> getPayDateStrFromDateStr(const std::string& dateStr) const;

    // Year, month and day of the current moment.
    platform::DateComponents getDateComponentsFromNow() const;

    // True only when `currentDate` (the newest item time) is strictly later
    // than `lastRefreshTime`. A missing, empty or unreadable refresh time
    // counts as "1971-01-01 00:00:00"; a newest time that does not parse
    // gives false.
    bool compareCurrentDate(const std::string& currentDate, const std::optional<std::string>& lastRefreshTime) const;

    // Two "yyyy-MM-dd" dates: true unless the first is later than the second
    // (also true when either does not parse).
    bool compareFirstDate(const std::string& firstDate, const std::string& secondDate) const;

    // "#RRGGBB", "0xRRGGBB" or "RRGGBB" (blanks around and any case
    // allowed) to an opaque colour; every other shape gives the clear colour.
    // A pair that is not hexadecimal reads as 0.
    platform::Color colorWithHexString(const std::string& hex) const;

    // Removes every complete tag ("<", any text, the next ">"); the text
    // between tags stays.
    std::string filterHTML(const std::string& html) const;

    // Percent-escapes what may not stand in a URL. Letters, digits,
    // - _ . ! ~ * ' ( ) and ; / ? : @ & = + $ , stay as they are, so this is
    // not an escape for a single query value.
    std::string encode(const std::string& text) const;

    // True when the text is present and not "".
    bool judgeStr(const std::optional<std::string>& str) const;

    // MD5 of the UTF-8 bytes as 32 upper-case hexadecimal digits: the form
    // in which passwords leave the device.
    std::string md5(const std::string& text) const;

    // A child's gender code to its display text: "B" → "男", "G" → "女",
    // anything else unchanged.
    std::string convertStr(const std::string& code) const;

private:
    CustomMethod() = default;
};

// Server time texts are read up to their 19th character when longer than 18
// (a trailing ".0" of fractional seconds and the like is ignored).
std::string serverTimePrefix(const std::string& text);
