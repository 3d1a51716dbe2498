// The screen that gives a discussion a new name: one text field holding the
// current name (focused at once), "取消" that closes the screen and "确定"
// (or the keyboard's return key) that sends the name to the messaging
// service. An empty name ("名称不能为空") and a name of more than 40 UTF-16
// units ("名称不能大于40个字符") are refused with an alert and nothing is
// sent; the name goes out exactly as typed. When the service accepts it the
// screen closes and tells its delegate; when it refuses, the alert
// "修改讨论组名字失败" shows and the screen stays. One rename is on its way
// at a time.
//
// Created with its default constructor; the opener sets delegate, targetId,
// oldName and conversationType before the view loads and presents it in a
// navigation stack of its own. Main thread only; the library's answers are
// moved to the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "messaging/kit/TKBasicViewController.h"
#include "platform/ui/TextInput.h"

class RenameViewControllerDelegate {
public:
    virtual ~RenameViewControllerDelegate() = default;
    virtual void didRenameDiscussonName(const std::string& name) = 0;
};

class TKRenameViewController : public TKBasicViewController, public platform::TextFieldDelegate {
public:
    static constexpr std::size_t kLongestName = 40;
    static constexpr const char* kEmptyName = "名称不能为空";
    static constexpr const char* kNameTooLong = "名称不能大于40个字符";
    static constexpr const char* kRenameFailed = "修改讨论组名字失败";

    std::weak_ptr<RenameViewControllerDelegate> delegate;
    std::shared_ptr<platform::TextField> textField;
    std::string targetId;
    std::string oldName;
    std::uint64_t conversationType = 0;

    void viewDidLoad() override;
    // Cancel: closes the screen; nothing is sent.
    void leftBarButtonItemPressed() override;
    // Confirm: checks the name and sends it.
    void rightBarButtonItemPressed();
    bool textFieldShouldReturn(platform::TextField&) override;

private:
    void submit();
    void renamed(const std::string& name);
    void alert(const std::string& message, const std::string& button);
    bool sending_ = false;
};
