/*
 * Holds the helpers that the account screens share. For photos, a screen calls showPhotoSheet,
 * maps the pressed button with photoSource, opens presentPicker on that source, and takes the
 * result through takePickedPhoto. kPhotoWidth ties the picker's usedWidth to the width the photo
 * is scaled to. windowOf and sendClientId read the shared SignedInSession.
 */
#include "account/detail/AccountSupport.h"

#include "account/AccountOperations.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"

namespace account {

namespace {
// A picked photo is kept (shown and sent) this many pixels wide.
constexpr double kPhotoWidth = 100;
}  // namespace

platform::Window* windowOf(platform::ViewController& screen) {
    // The session's window comes first. The screen's own window is used only if its view is
    // already loaded; otherwise the result is null.
    if (auto w = SignedInSession::shared()->window) return w.get();
    return screen.isViewLoaded() ? screen.view()->window() : nullptr;
}

platform::Color hex(const std::string& text) {
    return CustomMethod::sharedMethod().colorWithHexString(text);
}

std::shared_ptr<platform::TextField> addBoxedField(const std::shared_ptr<platform::View>& parent, platform::Rect box,
                                                   const std::string& placeholder, platform::KeyboardType keyboard) {
    auto background = std::make_shared<platform::View>(box);
    background->backgroundColor = platform::Color::whiteColor();
    parent->addSubview(background);
    // The field's frame is relative to the white box and always 250 wide, whatever the box's
    // width.
    auto field = std::make_shared<platform::TextField>(platform::Rect(10, 0, 250, 40));
    field->font = platform::Font::system(16);
    field->textColor = hex("#999999");
    field->keyboardType = keyboard;
    field->returnKeyType = platform::ReturnKeyType::Done;
    field->placeholder = placeholder;
    background->addSubview(field);
    return field;
}

std::shared_ptr<platform::Button> addWideButton(const std::shared_ptr<platform::View>& parent, platform::Rect frame,
                                                const std::string& title) {
    auto button = std::make_shared<platform::Button>(frame);
    button->setBackgroundImage(platform::Image::named("退出背景"));
    button->setTitle(title);
    button->setTitleColor(platform::Color::whiteColor());
    parent->addSubview(button);
    return button;
}

std::shared_ptr<platform::ActionSheet> showPhotoSheet(std::weak_ptr<platform::ActionSheetDelegate> delegate,
                                                      const std::shared_ptr<platform::View>& view, int tag) {
    std::vector<std::string> buttons;
    // The camera button is present only on some devices, so button indices shift; this is why
    // photoSource matches titles rather than indices.
    if (platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerSourceType::Camera))
        buttons.push_back("拍照上传");
    buttons.push_back("从相册上传");
    buttons.push_back("取消");
    auto sheet = std::make_shared<platform::ActionSheet>("上传头像", std::move(delegate), std::nullopt, std::nullopt,
                                                         std::move(buttons));
    sheet->actionSheetStyle = platform::ActionSheetStyle::BlackOpaque;
    // The tag lets a delegate tell this sheet apart from others it serves.
    sheet->tag = tag;
    sheet->showInView(view);
    return sheet;
}

std::optional<platform::ImagePickerSourceType> photoSource(const platform::ActionSheet& sheet, int index) {
    // Any title other than the two upload titles, including "取消", gives no source.
    std::string title = sheet.buttonTitleAtIndex(index);
    if (title == "拍照上传") return platform::ImagePickerSourceType::Camera;
    if (title == "从相册上传") return platform::ImagePickerSourceType::PhotoLibrary;
    return std::nullopt;
}

void presentPicker(platform::ViewController& screen, std::weak_ptr<platform::ImagePickerControllerDelegate> delegate,
                   platform::ImagePickerSourceType source) {
    auto picker = std::make_shared<platform::ImagePickerController>();
    picker->sourceType = source;
    picker->allowsEditing = false;
    picker->usedWidth = kPhotoWidth;  // what takePickedPhoto keeps
    picker->delegate = std::move(delegate);
    screen.presentViewController(picker, true);
}

std::shared_ptr<platform::Image> scaledToWidth(const std::shared_ptr<platform::Image>& image, platform::Size size) {
    // A null image or one with no positive width is returned as is, which avoids dividing by zero.
    if (!image || image->size().width <= 0) return image;
    // For example, a 400 × 300 image at width 100 gives a factor of 0.25 and a 100 × 75 result.
    double factor = size.width / image->size().width;
    return image->scaledTo(platform::Size{size.width, image->size().height * factor});
}

void takePickedPhoto(platform::ImagePickerController& picker, const platform::ImagePickerInfo& info,
                     std::function<void(const std::shared_ptr<platform::Image>&)> show) {
    auto scaled = scaledToWidth(info.originalImage, platform::Size{kPhotoWidth, kPhotoWidth});
    // show runs only after the dismissal ends, and is skipped when no image was picked.
    picker.dismissViewController(true, [scaled, show = std::move(show)] {
        if (scaled) show(scaled);
    });
}

std::shared_ptr<platform::DatePicker> makeDatePicker(platform::Rect frame, platform::Color background) {
    auto picker = std::make_shared<platform::DatePicker>(frame);
    picker->backgroundColor = background;
    picker->datePickerMode = platform::DatePickerMode::Date;
    // The start date comes from the platform clock, not the system time directly.
    picker->date = platform::clock().now();
    return picker;
}

void sendClientId(const std::shared_ptr<LogInResult>& login) {
    // A missing login, result or parent leaves both values empty, and the request is still sent.
    std::string parentCode, userType;
    if (login && login->result) {
        userType = login->result->userType;
        if (login->result->parent) parentCode = login->result->parent->parentCode;
    }
    ServerRequests::send(
        op::UPDATECLIENT{.parentCode = parentCode, .clientId = SignedInSession::shared()->regid, .userType = userType});
}

}  // namespace account
