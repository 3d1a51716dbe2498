// The application's diagnostic log: lines for developers, never screen text.
//
// Each line goes, with its time, to "<home>/Library/Logs/zorvo.log" (created
// on first use, readable by its owner only), or to standard error once
// `logToStandardError(true)` was called (the app's --verbose). What a user
// reads on screen never comes from here.
//
// Thread contract: `log` may be called from any thread; lines from several
// threads never interleave within a line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

void log(std::string_view line);
// Where the lines go: standard error (true) or the log file (false, the default).
void logToStandardError(bool on);
// The log file's path under the current application home.
std::string logFilePath();

}  // namespace platform
