// Small pieces the account screens share: the window whose root they
// replace, the progress overlay they make, colours, form pieces, the photo
// sheet and the push registration id sent after a login. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/JsonFwd.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

class LogInResult;

namespace account {

// The application's window, or the window `screen` is shown in.
platform::Window* windowOf(platform::ViewController& screen);

// "#RRGGBB" through the one colour parser.
platform::Color hex(const std::string& text);

// The grey form screen of the account steps: its background, its title and a
// plain "返回" bar button that calls `back`.
template <class Screen>
void setUpFormScreen(Screen& screen, const std::string& title, void (Screen::*back)()) {
    screen.view()->backgroundColor = hex("#F6F6F6");
    screen.title = title;
    auto item = platform::BarButtonItem::withTitle("返回", platform::BarButtonStyle::Plain);
    item->setAction(screen.template self<Screen>(), back);
    screen.navigationItem().leftBarButtonItem = item;
}

// A white box at `box` in `parent` holding a one-line field at x 10,
// 250 x 40: font 16, colour #999999, the Done return key.
std::shared_ptr<platform::TextField> addBoxedField(const std::shared_ptr<platform::View>& parent, platform::Rect box,
                                                   const std::string& placeholder, platform::KeyboardType keyboard);
// A wide button with the background image "退出背景" and a white title.
std::shared_ptr<platform::Button> addWideButton(const std::shared_ptr<platform::View>& parent, platform::Rect frame,
                                                const std::string& title);

// The photo sheet "上传头像" with `delegate`, shown in `view`: "拍照上传"
// (only when the device has a camera), "从相册上传", "取消"; opaque black.
std::shared_ptr<platform::ActionSheet> showPhotoSheet(std::weak_ptr<platform::ActionSheetDelegate> delegate,
                                                      const std::shared_ptr<platform::View>& view, int tag = 0);
// The source that button `index` of the photo sheet stands for; none for "取消".
std::optional<platform::ImagePickerSourceType> photoSource(const platform::ActionSheet& sheet, int index);
// Presents the image picker on `source`, editing off, animated.
void presentPicker(platform::ViewController& screen, std::weak_ptr<platform::ImagePickerControllerDelegate> delegate,
                   platform::ImagePickerSourceType source);
// `image` drawn `size.width` points wide at scale 1, its height scaled by
// the same factor (size.height is not used). An image without width stays
// as it is.
std::shared_ptr<platform::Image> scaledToWidth(const std::shared_ptr<platform::Image>& image, platform::Size size);
// Dismisses the picker; when it has gone, `show` gets the picked picture
// (the original, not an edited one) scaled to 100 points wide.
void takePickedPhoto(platform::ImagePickerController& picker, const platform::ImagePickerInfo& info,
                     std::function<void(const std::shared_ptr<platform::Image>&)> show);
// A birthday wheel at `frame`: date mode, starting at today.
std::shared_ptr<platform::DatePicker> makeDatePicker(platform::Rect frame, platform::Color background);

// Tells the server the push registration id of the parent `login` signed
// in ("UPDATECLIENT" under its own key; the reply is not read). A
// registration id not known yet goes out as the empty text.
void sendClientId(const std::shared_ptr<LogInResult>& login);

}  // namespace account
