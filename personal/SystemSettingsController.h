// "系统设置": four switch rows over MoreSecondViewController. "即时消息"
// connects to or disconnects from the messaging service (a connect that
// fails turns the switch off again and says so; turning it off warns that
// messages stop), "推送通知" changes nothing, "音乐浮框" shows or hides the
// floating music button, "播放音乐" plays or pauses the background music with
// 0.1 s fades and announces it ("MusicSwitchClickNotification"). A tap on the
// floating button ("FloatViewClickNotification") moves the music switch.
// Nothing is stored.
//
// Main thread only.
#pragma once

#include "personal/MoreSecondViewController.h"

class SystemSettingsController : public MoreSecondViewController, public MoreTableViewCell2Delegate {
public:
    static constexpr const char* kConnectFailed = "连接失败，请稍后再试";

    ~SystemSettingsController() override;

    // The music state the floating button announced last.
    bool isOn = false;
    // 1 until the floating button announces anything, then 0.
    int my_tagSound = 1;

    void viewDidLoad() override;
    void displaySwitch4IsOnOrOff(bool playing);
    void changeSwitchValue(MoreTableViewCell2& cell, int indexRow) override;

    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;

private:
    bool switchShows(int row) const;
};
