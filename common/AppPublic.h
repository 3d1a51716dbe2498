// AppPublic: screen scaling for the 568-point screen, the relative "time
// ago" text of list cells, and the login screen's remembered values in the
// user defaults ("userPhone", "userPsw", "isRemember").
//
// Thread contract: class operations only, no state of their own; called on
// the main thread (the user defaults may be used from any thread).
#pragma once

#include <optional>
#include <string>

class AppPublic {
public:
    AppPublic() = delete;

    // How long ago a server time was: "刚刚" under a minute (and for times in
    // the future), then "%ld分钟前", "%ld小时前", "%ld天前", "%ld月前" (30 days)
    // and "%ld年前" (360 days). A text that is not a server time gives "".
    static std::string getFormateDateSinceNow(const std::string& dateStr);

    // On a 568-point-high screen `value` × 568 / 480, else `value`.
    static double getRealHeight(double value);
    // "<name>_5.png" on a 568-point-high screen, else "<name>.png".
    static std::string getImageNameByNormalName(const std::string& name);

    // "yyyy-MM-dd HH:mm" of a date, or of a server time text; "" for an
    // absent value or a text that does not parse.
    static std::string getRealTime(const std::optional<std::string>& dateStr);
    static std::string getRealTime(double date);
    static std::string getRealTimeByDate(std::optional<double> date);

    // Writes the three remembered login values and flushes the defaults.
    static void saveUserInfo(const std::string& userPhone, const std::string& userPsw, bool isRemember);
    // Forgets the remembered password ("" under "userPsw") and flushes.
    static void clearSecret();
};
