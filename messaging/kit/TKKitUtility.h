// Class-level helpers of the chat kit: the time texts of the conversation
// rows and the chat cells (device time zone), the kit's pictures read from
// the resource bundle "Tokalo.bundle", a one-point picture of a colour, the
// network test, and the process-wide call-running flag that the call
// screens set while a call runs (so a second incoming call is refused).
//
// Thread contract: the time texts, the pictures and the flag may be used
// from any thread; netWorkAvailable() is main thread only (its watcher lives
// on the main loop).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Color.h"
#include "platform/Image.h"

class TKKitUtility {
public:
    static constexpr const char* kBundle = "Tokalo.bundle";

    // "HH:mm" today, "昨天 HH:mm" yesterday, else "yyyy-MM-dd".
    static std::string ConvertMessageTime(std::int64_t secondsSince1970);
    // "HH:mm" today, "昨天 HH:mm" yesterday, else "yyyy-MM-dd HH:mm".
    static std::string ConvertChatMessageTime(std::int64_t secondsSince1970);

    // The picture "<name>.png" of the bundle folder among the application's
    // resources, read each time; nothing when the file is missing.
    static std::shared_ptr<platform::Image> imageNamed(const std::string& name, const std::string& bundle = kBundle);
    // The path of a file of the bundle or of a folder inside it, or nothing
    // (never a path outside the bundle).
    static std::optional<std::string> bundleFile(const std::string& file, const std::string& bundle = kBundle);
    static std::shared_ptr<platform::Image> createImageWithColor(const platform::Color& color);

    // True while the internet connection is reachable by any means.
    static bool netWorkAvailable();

    static void setVoipRunning(bool running);
    static bool getIsVoipRunningOrNot();
};
