/*
 * Builds the help-diary composer and uploads it. viewDidLoad lays out the shared composer form and
 * the publish button. The text view's delegate calls keep content, which publishSta checks
 * together with the form's pictures before sending "ADDLOVETRACK" with those pictures. The reply
 * callback reports a failure, or on success notifies observers and pops back.
 */
#include "schoollife/AddNewRecordController.h"

#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/SchoolLifeOperations.h"

using namespace platform;

void AddNewRecordController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    title = "发表记录";
    const Rect vf = root->frame();
    // The controller serves as the form's scroll view delegate; the form hands back the text view
    // and the picture picker kept below.
    auto form =
        addPostComposerForm(*root, std::static_pointer_cast<ScrollViewDelegate>(self<AddNewRecordController>()));
    myTextView = form.textView;
    newImage = form.pictures;

    publishButton = std::make_shared<Button>(Rect(20, 320, vf.width() - 40, 45));
    publishButton->setBackgroundImage(Image::named("退出背景"));
    publishButton->setTitle("发表");
    publishButton->addTarget(self<AddNewRecordController>(), &AddNewRecordController::publishSta, TouchUpInside);
    root->addSubview(publishButton);

    makeHUD("", root);
}

bool AddNewRecordController::textViewShouldBeginEditing(TextView& tv) {
    // The prompt goes on the first tap; what the parent typed stays.
    if (tv.text == PostComposerForm::kPrompt) tv.text.clear();
    return true;
}

void AddNewRecordController::textViewDidEndEditing(TextView& tv) {
    // content is only set here, so it stays unset until the first edit ends and then holds
    // whatever the view shows at that moment.
    content = tv.text;
}

bool AddNewRecordController::textViewShouldChangeText(TextView& tv, TextRange, const std::string& replacement) {
    return acceptUnlessReturn(tv, replacement);
}

void AddNewRecordController::publishSta() {
    // content comes only from textViewDidEndEditing, so the text view is resigned before content
    // is checked.
    myTextView->resignFirstResponder();
    // Pictures are checked before text, so an entirely empty form reports the missing picture.
    if (newImage->images.empty()) {
        showMessage("请至少上传一张图片", 1.0);
        return;
    }
    if (!content || content->empty()) {
        showMessage("内容不能为空", 1.0);
        return;
    }
    showProgress(" 正在提交数据....");
    // Without a LoveAssist set, the request goes out with an empty assistCode.
    ServerRequests::upload(op::ADDLOVETRACK{.assistCode = love ? love->assistCode : std::string(),
                                            .proposerCode = SignedInSession::shared()->parentCode(),
                                            .proposerType = "P",
                                            .trackNote = *content},
                           newImage->images,
                           guarded<AddNewRecordController>([](AddNewRecordController& me, const ServerReply& r) {
                               // Each failure returns before the notification and the pop, so the
                               // form stays filled.
                               if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                               if (!r.succeeded()) return me.showMessage(r.message);
                               me.showMessage("提交成功", 1.0);
                               NotificationCenter::defaultCenter().post(
                                   "NotificationAddNewLoveRecord",
                                   std::static_pointer_cast<ViewController>(me.self<AddNewRecordController>()));
                               if (auto nav = me.navigationController()) nav->popViewController(true);
                           }));
}
