// The feedback form ("用户反馈"): one text box and the "发送" bar button.
// A text that is empty or only spaces and tabs is refused on the spot
// ("请输入反馈内容"); any other goes out as typed ("FEEDBACK"). While it is
// on its way "发送" is disabled and the overlay waits ("正在提交数据...");
// only a reply the server accepted shows "已收录，感谢您的反馈", announces
// "NotificationAddFeedBack" (object: the form) one second later and closes
// the form. A refusal shows the server's text, a network failure
// "网络连接失败"; the form then stays open with its text and "发送" is
// enabled again. The return key ends editing and inserts nothing.
//
// Created with its default constructor and pushed. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/TextInput.h"

struct ServerReply;

class FeedbackViewController : public RootViewController, public platform::TextViewDelegate {
public:
    static constexpr const char* kAddedNotification = "NotificationAddFeedBack";

    std::shared_ptr<platform::TextView> myTextView;
    std::shared_ptr<platform::BarButtonItem> sendItem;

    void viewDidLoad() override;
    // "发送".
    void go();
    void requestWithParentCode(const std::string& code, const std::string& content);
    // After an accepted feedback: the announcement, then the form closes.
    void back();

    bool textViewShouldChangeText(platform::TextView&, platform::TextRange, const std::string& replacement) override;

private:
    void onSent(const ServerReply& reply);
};
