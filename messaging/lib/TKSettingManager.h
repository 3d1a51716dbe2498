// Files and folders of the library's settings in the documents folder.
// Thread contract: the instance is created once under a lock; its
// operations touch only the file system and may run on any thread.
#pragma once

#include <string>

class TKSettingManager {
public:
    static TKSettingManager& shareSettingManager();

    // Creates the empty file "setting" in the documents folder when missing.
    bool createSettingFile();
    // True for an existing file; otherwise creates an empty one and answers
    // whether that worked.
    bool checkFileExistAndCreate(const std::string& path);
    // Creates the folder `name` in the documents folder, with its parents.
    bool createDirectoryWithName(const std::string& name);
    // Settings are never loaded from the file.
    bool loadSettingFile() { return false; }

private:
    TKSettingManager() = default;
};
