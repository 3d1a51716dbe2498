// The application home folder and small file helpers.
//
// Everything the application stores lives below one home folder, laid out as
// on the phone: Documents/, Library/Caches/, Library/Preferences/, tmp/.
// The folder comes from the environment variable ZORVO_HOME, else
// $XDG_DATA_HOME/zorvo, else ~/.local/share/zorvo. Tests point it at a
// temporary folder with setHome(). Bundled resources (images, sounds, seed
// files) are read from resources(): ZORVO_RESOURCES, else the source tree's
// resources/ folder.
//
// Thread contract: the paths may be read from any thread; setHome() belongs
// to start-up and test set-up.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class AppHome {
public:
    static std::string home();
    static void setHome(const std::string& path);

    static std::string documents();    // <home>/Documents
    static std::string library();      // <home>/Library
    static std::string caches();       // <home>/Library/Caches
    static std::string preferences();  // <home>/Library/Preferences
    static std::string tmp();          // <home>/tmp
    static std::string resources();
    static void setResources(const std::string& path);
    // The path of a bundled resource, or nothing when it is not there.
    static std::optional<std::string> resourcePath(std::string_view name);
};

namespace fs_util {
bool exists(const std::string& path);
bool isDirectory(const std::string& path);
bool createDirectories(const std::string& path);
bool removeAll(const std::string& path);
std::optional<std::string> readFile(const std::string& path);
// Writes through a temporary file and a rename, so a reader never sees half
// a file. `ownerOnly` makes the file readable by its owner only (0600).
bool writeFileAtomically(const std::string& path, std::string_view data, bool ownerOnly = false);
bool copyFile(const std::string& from, const std::string& to);
std::string join(std::string_view a, std::string_view b);
// True when `name`, a value from the network, can be one folder or file
// name inside a folder: not empty, not "." or "..", no "/" and no control
// characters (NUL included), at most 255 bytes.
bool isSafePathComponent(std::string_view name);
}  // namespace fs_util

}  // namespace platform
