/*
 * Runs the rename screen. viewDidLoad builds the two bar buttons and a focused text field filled
 * with oldName. Both "确定" and the return key lead into submit(), which checks the name and hands
 * it to TKIMClient. The answers come back wrapped by guardedOnMain: success goes through
 * renamed(), and failure clears the sending flag and alerts. sending_ is the state that links
 * submit() to those answers.
 */
#include "messaging/kit/TKRenameViewController.h"

#include "messaging/lib/TKIMClient.h"
#include "platform/Dispatch.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {}  // namespace

void TKRenameViewController::viewDidLoad() {
    TKBasicViewController::viewDidLoad();
    view()->backgroundColor = Color::rgb(230, 230, 230);
    navigationItem().leftBarButtonItem =
        titledBarButton(50, "取消", guarded(&TKRenameViewController::leftBarButtonItemPressed), this);
    navigationItem().rightBarButtonItem =
        titledBarButton(65, "确定", guarded(&TKRenameViewController::rightBarButtonItemPressed), this);
    textField = std::make_shared<TextField>(Rect(10, 8, Screen::applicationFrame().width() - 20, 40));
    textField->backgroundColor = Color::whiteColor();
    // The empty 6-point left view keeps the text off the field's rounded edge.
    auto padding = std::make_shared<View>(Rect(0, 0, 6, 40));
    textField->leftView = padding;
    textField->showsLeftView = true;
    textField->returnKeyType = ReturnKeyType::Done;
    textField->cornerRadius = 4;
    textField->clipsToBounds = true;
    textField->delegate = self<TKRenameViewController>();
    textField->text = oldName;
    view()->addSubview(textField);
    // The field takes focus right away, so the keyboard is already up when the screen shows.
    textField->becomeFirstResponder();
}

void TKRenameViewController::leftBarButtonItemPressed() {
    dismissViewController(true);
}

void TKRenameViewController::rightBarButtonItemPressed() {
    submit();
}

bool TKRenameViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    submit();
    return true;
}

void TKRenameViewController::alert(const std::string& message, const std::string& button) {
    std::make_shared<AlertView>("", message, std::weak_ptr<AlertViewDelegate>(), button)->show();
}

void TKRenameViewController::submit() {
    // While a rename is on its way, further taps and returns do nothing. Only renamed() or the
    // failure answer clears this flag.
    if (sending_) return;
    // Before the view loads, textField is null, so the name counts as empty and the empty-name
    // alert shows.
    const std::string name = textField ? textField->text : std::string();
    if (name.empty()) return alert(kEmptyName, "确定");
    // The limit counts UTF-16 units, not bytes. For example, 40 Chinese characters are 40 units
    // and pass, but a character outside the basic plane counts as 2.
    if (utf16Length(name) > kLongestName) return alert(kNameTooLong, "确定");
    sending_ = true;
    using Rename = TKRenameViewController;
    // The success answer passes on the field's text as it stands when the answer arrives. The
    // failure answer drops the library's error code, shows kRenameFailed with "取消" and leaves the
    // screen open for another try.
    TKIMClient::sharedTKIMClient().setDiscussionName(
        targetId, name, guardedOnMain<Rename>([](Rename& me) { me.renamed(me.textField->text); }),
        [failed = guardedOnMain<Rename>([](Rename& me) {
             me.sending_ = false;
             me.alert(kRenameFailed, "取消");
         })](std::int32_t) { failed(); });
}

void TKRenameViewController::renamed(const std::string& name) {
    sending_ = false;
    // The delegate is taken before the screen is dismissed and told afterwards, and only if it
    // still exists.
    auto listener = delegate.lock();
    dismissViewController(true);
    if (listener) listener->didRenameDiscussonName(name);
}
