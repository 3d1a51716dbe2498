#include "widgets/WebPageOverlay.h"

#include "platform/ui/AlertView.h"

namespace shelldetail {

std::shared_ptr<platform::ProgressHUD> makeLoadingOverlay(const std::shared_ptr<platform::View>& view) {
    auto hud = platform::make<platform::ProgressHUD>(view);
    hud->labelText = "努力加载中....";
    hud->setCenter(view->center());
    view->addSubview(hud);
    hud->hide(true);
    return hud;
}

void reportLoadFailure(platform::ProgressHUD& hud, const platform::URLError& error) {
    hud.hide(true);
    std::make_shared<platform::AlertView>("", error.localizedDescription, std::weak_ptr<platform::AlertViewDelegate>{},
                                          "OK")
        ->show();
}

}  // namespace shelldetail
