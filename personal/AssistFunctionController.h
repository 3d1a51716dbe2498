// "辅助功能": the help page ("常见问题"), the feedback form ("用户反馈") and
// clearing the caches ("清除缓存"): everything below the application's
// caches folder is removed on a background queue while the overlay waits;
// the overlay then says what happened ("清理成功" when the folder is empty
// afterwards, else kClearFailed). Nothing outside the caches folder is
// touched.
//
// Main thread only; the removal runs on the global queue and reports back on
// the main loop.
#pragma once

#include <cstddef>
#include <string>

#include "personal/MoreSecondViewController.h"

class AssistFunctionController : public MoreSecondViewController {
public:
    static constexpr const char* kCleared = "清理成功";
    static constexpr const char* kClearFailed = "部分缓存未能清除";

    // Empties `folder` (not the folder itself); how many entries are left.
    static std::size_t removeEverythingBelow(const std::string& folder);

    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void clearCacheSuccess();
    void clearCacheFailed();
};
