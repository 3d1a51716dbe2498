/*
 * Gives the web page screens their loading overlay, taken from the screen's HUD and centred on the
 * shown view, and their failure report, which hides that HUD first.
 */
#include "widgets/WebPageOverlay.h"

#include "platform/ui/AlertView.h"

namespace shelldetail {

std::shared_ptr<platform::ProgressHUD> makeLoadingOverlay(platform::ToolkitViewController& screen,
                                                          const std::shared_ptr<platform::View>& view) {
    auto hud = screen.makeHUD("努力加载中....", view);
    hud->setCenter(view->center());
    return hud;
}

void reportLoadFailure(platform::ProgressHUD& hud, const platform::URLError& error) {
    hud.hide(true);
    // The alert gets no delegate, so dismissing it calls nothing back.
    std::make_shared<platform::AlertView>("", error.localizedDescription, std::weak_ptr<platform::AlertViewDelegate>{},
                                          "OK")
        ->show();
}

}  // namespace shelldetail
