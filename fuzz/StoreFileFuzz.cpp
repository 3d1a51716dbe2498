// Fuzzes opening a messaging store file of arbitrary bytes: the start-up
// upgrade of every store under the folder, opening the user's store, and a
// few reads and writes on whatever opened. Nothing may crash, hang or leak;
// a file that cannot be used must fail the open.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "protocol-stack/tksdk/CDatabase.h"
#include "protocol-stack/tksdk/CStorage.h"
#include "protocol-stack/tksdk/CoreUtils.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/store-fuzz-XXXXXX");
        char* made = mkdtemp(pattern.data());
        std::string path = made ? std::string(made) : std::string("/tmp");
        MakeDirs(path + "/u/", 0700);
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/u/storage";
    for (const char* suffix : {"", "-journal", "-wal", "-shm", "-acks"}) unlink((path + suffix).c_str());
    if (FILE* file = fopen(path.c_str(), "wb")) {
        if (size) fwrite(data, 1, size, file);
        fclose(file);
    }
    CDatabase().UpgradeAll(Folder(), "1.1000", "1200");
    CStorage store;
    if (store.Open(Folder(), "u")) {
        int64_t id = store.SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string("hi"),
                                       std::nullopt, 1, 0, 30, 0, 1);
        store.SetSendResult(id, 2);
        CTextBuffer out;
        store.GetPagedMessage("peer", 1, -1, 20, out);
        store.GetConversationList({1, 2, 3}, out);
        store.GetConversation("peer", 1, out);
        store.GetTotalUnreadCount();
        int64_t sync = 0;
        store.GetSyncTime(&sync);
        store.SetSyncTime(sync + 1);
    }
    return 0;
}
