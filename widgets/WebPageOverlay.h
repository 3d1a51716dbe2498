// What the in-app web page screens share: the loading overlay ("努力加载中....",
// centred, hidden until a load starts) and the report of a failed load (the
// overlay hides; an alert without title shows the error's text and "OK").
// Main thread only.
#pragma once

#include <memory>

#include "platform/URLLoading.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ToolkitViewController.h"

namespace shelldetail {

// `screen`'s HUD, over `view`.
std::shared_ptr<platform::ProgressHUD> makeLoadingOverlay(platform::ToolkitViewController& screen,
                                                          const std::shared_ptr<platform::View>& view);
void reportLoadFailure(platform::ProgressHUD& hud, const platform::URLError& error);

}  // namespace shelldetail
