/*
 * Row taps of the assist screen. Row 0 opens the help page at the server's base address, row 1
 * opens the feedback form, and row 2 empties the caches folder on a background thread. The count
 * of entries left goes back to the main loop, where zero shows kCleared and anything else
 * kClearFailed. Both outcomes first drop the in-memory picture cache. removeEverythingBelow is
 * static and touches no controller state, so it can run off the main thread.
 */
#include "personal/AssistFunctionController.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "common/ServerConfig.h"
#include "personal/FeedbackViewController.h"
#include "platform/AppHome.h"
#include "platform/Dispatch.h"
#include "platform/RunLoop.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "widgets/FunctionViewController.h"

using namespace platform;
namespace fs = std::filesystem;

std::size_t AssistFunctionController::removeEverythingBelow(const std::string& folder) {
    std::error_code ec;
    // A folder that does not exist, or cannot be checked, counts as already empty.
    if (!fs::exists(folder, ec)) return 0;
    // A plain file at that path counts as one entry left.
    if (!fs::is_directory(folder, ec)) return 1;
    // Every entry below, deepest last; removed deepest first. An entry gone
    // with its folder already is no failure.
    std::vector<fs::path> entries;
    // Listing stops at the first error. The entries gathered so far are still removed.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    // Reverse order removes children before their folders. Errors here are ignored, and the
    // recount below decides the result.
    for (auto at = entries.rbegin(); at != entries.rend(); ++at) fs::remove_all(*at, ec);
    std::size_t left = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++left;
    // An error while counting adds one, so a failed listing is never reported as empty.
    return ec ? left + 1 : left;
}

void AssistFunctionController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    auto nav = navigationController();
    if (!nav) return;
    if (ip.row == 0) {
        auto page = std::make_shared<FunctionViewController>();
        page->url = serverBaseURL() + "web/useHelp.jsp";
        page->title = "常见问题";
        pushNext(page);
    } else if (ip.row == 1) {
        pushNext(std::make_shared<FeedbackViewController>());
    } else if (ip.row == 2) {
        showProgress();
        auto done = guarded<AssistFunctionController>([](AssistFunctionController& me, std::size_t left) {
            if (left == 0)
                me.clearCacheSuccess();
            else
                me.clearCacheFailed();
        });
        // The folder path is taken on the main thread and captured by value for the background
        // work.
        runInBackground([folder = AppHome::caches(), done] {
            std::size_t left = removeEverythingBelow(folder);
            postToMain([done, left] { done(left); });
        });
    }
}

void AssistFunctionController::clearCacheSuccess() {
    // The pictures kept in memory went with their files.
    ImageCache::shared().clear();
    showMessage(kCleared, 0.5);
}

void AssistFunctionController::clearCacheFailed() {
    // The in-memory pictures are dropped on failure too, since some of their files may be gone.
    ImageCache::shared().clear();
    showMessage(kClearFailed, 0.5);
}
