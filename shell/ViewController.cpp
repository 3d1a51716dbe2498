/*
 * Builds the Message tab's notice screen: a title and a multi-line label inset 20 points from the
 * view's edges.
 */
#include "shell/ViewController.h"

#include "platform/ui/Label.h"

void ::ViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    title = "消息";
    auto label = std::make_shared<platform::Label>(platform::Rect(20, 20, view()->frame().width() - 40, 100));
    label->backgroundColor = platform::Color::clear();
    label->numberOfLines = 0;
    label->text = "您手机版本低于7.0，暂不支持发送即时消息，请先升级";
    view()->addSubview(label);
}
