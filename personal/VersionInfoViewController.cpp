/*
 * Handles the two rows of the version screen. Row 0 builds a tel: address from the service number
 * and opens it, but only after canOpenURL confirms the device can call. Row 1 pushes the about
 * page, which lays out a centred logo, the version line and a wrapped description.
 */
#include "personal/VersionInfoViewController.h"

#include "common/AppConstants.h"
#include "common/CustomMethod.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

void VersionInfoViewController::didSelectRow(TableView& table, IndexPath ip) {
    table.deselectRow(ip, true);
    if (ip.row == 0) {
        // The address is the "tel:" scheme followed by the constant number.
        std::string call = std::string("tel:") + kServiceTelephone;
        auto& app = Application::shared();
        if (!app.canOpenURL(call)) {
            // An alert with no delegate and a single button; the call is not tried.
            auto alert =
                std::make_shared<AlertView>("提示", "该设备没有电话功能", std::weak_ptr<AlertViewDelegate>(), "知道了");
            alert->show();
            return;
        }
        app.openURL(call);
    } else if (ip.row == 1) {
        pushNext(std::make_shared<AboutSchoolViewController>());
    }
}

void AboutSchoolViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "关于Tesmira";
    auto& cm = CustomMethod::sharedMethod();
    auto root = view();
    root->backgroundColor = Color::white(246 / 255.0);
    const double w = root->frame().width();
    // The 90-point logo is centred: x = w / 2 - 45, so a width of 320 gives 115.
    imgView = std::make_shared<ImageView>(Rect(w / 2 - 45, 20, 90, 90));
    imgView->image = Image::named("120");
    versionsLabel = std::make_shared<Label>(Rect(20, 120, w - 40, 14));
    // The version number comes from the build constant appconst::kAppVersion, not from the bundle.
    versionsLabel->text = std::string("Tesmira（家长版）v") + appconst::kAppVersion;
    versionsLabel->textAlignment = TextAlignment::Center;
    versionsLabel->textColor = cm.colorWithHexString("999999");
    versionsLabel->font = Font::system(14);
    versionsLabel->backgroundColor = Color::clear();
    root->addSubview(versionsLabel);
    // Below the version line (the description's first line would lie under it at y 110).
    detailLabel = std::make_shared<Label>(Rect(20, 140, w - 40, 200));
    detailLabel->text =
        "       Tesmira是由卓沃科技（杭州卓沃信息科技有限公司）自主设计、开发并运营的教育服务公众平台。"
        "本平台是为了解决教师及家长间校园收缴费烦、家校沟通难等问题而生，是教师及家长们发掘学生兴趣爱好、"
        "加强学校教育与家庭教育协调性、一致性及教育互动性的必备工具。";
    detailLabel->lineBreakMode = LineBreakMode::WordWrap;
    // With zero lines and word wrapping, the description takes as many lines as its 200-high frame
    // can hold.
    detailLabel->numberOfLines = 0;
    detailLabel->font = Font::system(15);
    detailLabel->textColor = cm.colorWithHexString("4c4c4c");
    detailLabel->backgroundColor = Color::clear();
    root->addSubview(imgView);
    root->addSubview(detailLabel);
}
