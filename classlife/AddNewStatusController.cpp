/*
 * Runs the composer's two-step publish. publishSta sends the committed text, and its reply stores
 * the new post's code in createdPostCode only when pictures are still to go; uploadPictures then
 * sends the images for that code. createdPostCode is the state the steps share: while it is set, a
 * press skips the text and only retries the upload, and it is cleared once the upload succeeds.
 * Any failure shows a message and leaves the state as it was, so pressing "发表" again picks up
 * where it stopped.
 */
#include "classlife/AddNewStatusController.h"

#include "classlife/ClassLifeOperations.h"
#include "common/ServerRequests.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"

using namespace platform;
using Reply = ServerReply;

void AddNewStatusController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "发表状态";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    const Rect vf = root->frame();
    auto form =
        addPostComposerForm(*root, std::static_pointer_cast<ScrollViewDelegate>(self<AddNewStatusController>()));
    myTextView = form.textView;
    newImage = form.pictures;

    publishButton = std::make_shared<Button>(Rect(20, 320, vf.width() - 40, 45));
    publishButton->setBackgroundImage(Image::named("退出背景"));
    publishButton->addTarget(self<AddNewStatusController>(), &AddNewStatusController::publishSta, TouchUpInside);
    exitLabel = std::make_shared<Label>(Rect(0, 0, vf.width() - 40, 45));
    exitLabel->backgroundColor = Color::clear();
    exitLabel->text = "发表";
    exitLabel->textColor = Color::whiteColor();
    exitLabel->textAlignment = TextAlignment::Center;
    exitLabel->userInteractionEnabled = false;
    publishButton->addSubview(exitLabel);
    root->addSubview(publishButton);

    makeHUD(" 正在发送数据....", root);
}

bool AddNewStatusController::textViewShouldBeginEditing(TextView& tv) {
    // Clears the prompt when editing starts, so the prompt is not sent as the post's text;
    // anything else the user typed is kept.
    if (tv.text == kPlaceholder) tv.text.clear();
    return true;
}

void AddNewStatusController::textViewDidEndEditing(TextView& tv) {
    // content changes only here, when editing ends; before the first end of editing it is unset,
    // and publishSta refuses to send.
    content = tv.text;
}

bool AddNewStatusController::textViewShouldChangeText(TextView& tv, TextRange, const std::string& replacement) {
    return acceptUnlessReturn(tv, replacement);
}

void AddNewStatusController::publishSta() {
    myTextView->resignFirstResponder();
    if (!createdPostCode.empty()) {  // the post exists: only its pictures are still to go
        showProgress(" 正在发送数据....");
        uploadPictures();
        return;
    }
    // An unset content and an empty one both stop here, before any request is made.
    if (!content || content->empty()) {
        showMessage("内容不能为空", 1.0);
        return;
    }
    HUD->labelText = " 正在发送数据....";
    HUD->show(true);
    // A new post travels under the key of its picture upload.
    ServerRequests::send(
        op::PUBLISHCLASSPOST{.classCode = classCode,
                             .versionCode = "5",
                             .authorCode = authorCode,
                             .authorType = "P",
                             .content = *content,
                             .parentCode = authorCode},
        guarded<AddNewStatusController>([](AddNewStatusController& me, const ResultOf<op::PUBLISHCLASSPOST>& r) {
            // A failure here leaves createdPostCode empty, so the next press sends the text again.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message);
            // The prompt goes back as soon as the post exists, even if its pictures have still to
            // be uploaded.
            me.myTextView->text = kPlaceholder;
            // With no pictures the post is complete and createdPostCode is never set.
            if (me.newImage->images.empty()) return me.finish();
            // Kept before the upload so a failed upload can be retried against this same post.
            me.createdPostCode = r.model();
            me.uploadPictures();
        }),
        "ADDCLASSPOSTPIC");
}

void AddNewStatusController::uploadPictures() {
    ServerRequests::upload(
        op::ADDCLASSPOSTPIC_OF_A_NEW_POST{.postCode = createdPostCode, .versionCode = "5", .parentCode = authorCode},
        newImage->images, guarded<AddNewStatusController>([](AddNewStatusController& me, const Reply& r) {
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message);
            // Cleared only on a good upload; a failed one keeps the code for the retry branch at
            // the top of publishSta.
            me.createdPostCode.clear();
            me.finish();
        }));
}

void AddNewStatusController::finish() {
    showMessage("发送成功", 1.0);
    // The notification carries this screen as its object, and it is posted before the screen is
    // popped.
    NotificationCenter::defaultCenter().post("NotificationAddNewClassFieldPost",
                                             std::static_pointer_cast<ViewController>(self<AddNewStatusController>()));
    if (auto nav = navigationController()) nav->popViewController(true);
}
