// Small pieces the account screens share: the window whose root they
// replace, the progress overlay they keep, its timed text messages, colours
// and the text of a server reply. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace account {

// The application's window, or the window `screen` is shown in.
platform::Window* windowOf(platform::ViewController& screen);

// A hidden overlay centred on `view`, added to it.
std::shared_ptr<platform::ProgressHUD> makeHUD(const std::shared_ptr<platform::View>& view);

// The overlay in text mode with `text`, hidden `seconds` later.
void showText(platform::ProgressHUD& hud, const std::string& text, double seconds);
// The overlay in waiting mode with `text`.
void showWaiting(platform::ProgressHUD& hud, const std::string& text);

// "#RRGGBB" through the one colour parser.
platform::Color hex(const std::string& text);

// A white box at `box` in `parent` holding a one-line field at x 10,
// 250 x 40: font 16, colour #999999, the Done return key.
std::shared_ptr<platform::TextField> addBoxedField(const std::shared_ptr<platform::View>& parent, platform::Rect box,
                                                   const std::string& placeholder, platform::KeyboardType keyboard);
// A wide button with the background image "退出背景" and a white title.
std::shared_ptr<platform::Button> addWideButton(const std::shared_ptr<platform::View>& parent, platform::Rect frame,
                                               const std::string& title);

// The reply's "RETURN_CODE" is "00".
bool succeeded(const platform::Json& reply);

// How long the network-failure text stays.
inline constexpr double kFailureSeconds = 0.75;
inline constexpr const char* kNetworkFailure = "网络连接失败";

}  // namespace account
