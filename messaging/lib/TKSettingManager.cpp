/*
 * Creates the library's settings file and folders under the documents folder. The shared instance
 * is a function-local static, so it is constructed once, even when the first calls race.
 */
#include "messaging/lib/TKSettingManager.h"

#include "messaging/lib/TKUtilities.h"
#include "platform/AppHome.h"

TKSettingManager& TKSettingManager::shareSettingManager() {
    static TKSettingManager manager;
    return manager;
}

bool TKSettingManager::createSettingFile() {
    return checkFileExistAndCreate(platform::fs_util::join(TKUtilities::applicationDocumentsDirectory(), "setting"));
}

bool TKSettingManager::checkFileExistAndCreate(const std::string& path) {
    if (platform::fs_util::exists(path)) return true;
    // An existing file is left untouched; otherwise writing an empty text atomically creates it,
    // and the write's result is the answer.
    return platform::fs_util::writeFileAtomically(path, "");
}

bool TKSettingManager::createDirectoryWithName(const std::string& name) {
    // The name is one folder below the documents folder, never a path out of it.
    if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos) return false;
    // For example "logs" becomes documents/logs, while "..", "a/../b" and "" were refused above.
    return platform::fs_util::createDirectories(
        platform::fs_util::join(TKUtilities::applicationDocumentsDirectory(), name));
}
