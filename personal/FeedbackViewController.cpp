/*
 * Implements the feedback form: a bordered text view and a "发送" bar button that sends the typed
 * text as "FEEDBACK". go refuses blank text, then requestWithParentCode disables the button and
 * shows progress until onSent gets the reply. A success posts kAddedNotification and pops the form
 * a second later through back. A failure re-enables the button and keeps the text.
 */
#include "personal/FeedbackViewController.h"

#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "personal/PersonalOperations.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

void FeedbackViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "用户反馈";
    auto root = view();
    // The grey background and light border set the white text box apart.
    root->backgroundColor = Color::white(245 / 255.0);
    myTextView = std::make_shared<TextView>(Rect(15, 20, root->frame().width() - 30, 120));
    myTextView->borderWidth = 1;
    myTextView->borderColor = Color::white(220 / 255.0);
    myTextView->cornerRadius = 8;
    myTextView->font = Font::system(15);
    // Paired with textViewShouldChangeText: the Done key produces "\n", which is refused and ends
    // editing.
    myTextView->returnKeyType = ReturnKeyType::Done;
    myTextView->accessibilityLabel = "反馈内容";
    myTextView->delegate = self<FeedbackViewController>();
    root->addSubview(myTextView);

    sendItem = BarButtonItem::withTitle("发送");
    sendItem->setAction(self<FeedbackViewController>(), &FeedbackViewController::go);
    navigationItem().rightBarButtonItem = sendItem;

    makeHUD("", root);
}

void FeedbackViewController::go() {
    // Ignores taps while a send is pending, and after a success, when the button stays disabled.
    if (!sendItem->enabled) return;
    myTextView->resignFirstResponder();
    const std::string& text = myTextView->text;
    // Only spaces and tabs count as blank. For example, "  \t" is refused, while " a" is sent with
    // its spaces kept.
    if (text.find_first_not_of(" \t") == std::string::npos) {
        showMessage("请输入反馈内容");
        return;
    }
    // The parent code is used both as the object code here and as parentCode in the request.
    requestWithParentCode(SignedInSession::shared()->parentCode(), text);
}

void FeedbackViewController::requestWithParentCode(const std::string& code, const std::string& content) {
    showProgress("正在提交数据...");
    // Disabled before sending, so go's check stops a second send until onSent decides.
    sendItem->enabled = false;
    ServerRequests::send(op::FEEDBACK{.objectCode = code,
                                      .content = content,
                                      .objType = "P",
                                      .parentCode = SignedInSession::shared()->parentCode(),
                                      .appType = "I"},
                         guarded(&FeedbackViewController::onSent));
}

void FeedbackViewController::onSent(const ServerReply& reply) {
    if (reply.succeeded()) {
        // "发送" stays disabled: the form closes.
        showMessage("已收录，感谢您的反馈", 0.5);
        // The one-second delay lets the success message be seen before the form closes.
        callAfter(1.0, guarded(&FeedbackViewController::back));
        return;
    }
    // Re-enabled only on failure, so the user can try again with the same text.
    sendItem->enabled = true;
    showMessage(reply.networkFailure() ? kNetworkFailure : reply.message, 0.5);
}

void FeedbackViewController::back() {
    // Posted before the pop, with the form as the object, so observers hear it while the form is
    // still on the stack.
    NotificationCenter::defaultCenter().post(kAddedNotification, self<FeedbackViewController>());
    if (auto nav = navigationController()) nav->popViewController(true);
}

bool FeedbackViewController::textViewShouldChangeText(TextView& textView, TextRange, const std::string& replacement) {
    // Only a replacement that is exactly one newline is blocked. Longer text containing newlines
    // is inserted.
    if (replacement != "\n") return true;
    textView.resignFirstResponder();
    return false;
}
