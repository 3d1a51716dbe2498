/*
 * Builds the activity entry form and sends it to the server. viewDidLoad lays out two bordered
 * text views that show their prompt as their own text until editing begins, a picture button and a
 * submit button. The picture goes from addImage to an action sheet, then presentPicker, then the
 * picker delegate, which keeps a reduced copy in myImg. Typed text reaches myTitle and myContent
 * only through textViewDidEndEditing, so publishSta must end editing before it checks them. A good
 * reply leads through back to the entries screen.
 */
#include "schoollife/EnrollViewController.h"

#include <algorithm>
#include <cmath>

#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/CheckEnrollViewController.h"
#include "schoollife/SchoolLifeOperations.h"

using namespace platform;

void EnrollViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    title = "参加活动";
    const double v = root->frame().width();
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("999999");
    // Makes one input whose text starts as its prompt, in grey. The controller is its delegate, so
    // textViewShouldBeginEditing can spot the prompt by comparing with kTitlePrompt or
    // kDetailPrompt and clear it.
    auto textView = [&](Rect frame, const char* prompt) {
        auto t = std::make_shared<TextView>(frame);
        t->text = prompt;
        t->borderWidth = 0.5;
        t->borderColor = Color::rgb(220, 220, 220);
        t->cornerRadius = 8;
        t->font = Font::system(15);
        t->textColor = grey;
        t->returnKeyType = ReturnKeyType::Done;
        t->delegate = std::static_pointer_cast<ScrollViewDelegate>(self<EnrollViewController>());
        root->addSubview(t);
        return t;
    };
    titleTextView = textView(Rect(15, 20, v - 30, 40), kTitlePrompt);
    detailTextView = textView(Rect(15, 75, v - 30, 100), kDetailPrompt);
    auto hint = std::make_shared<Label>(Rect(15, 185, 290, 30));
    hint->backgroundColor = Color::whiteColor();
    hint->text = "选择图片...";
    hint->textColor = grey;
    hint->font = Font::system(16);
    root->addSubview(hint);
    imgBtn = std::make_shared<Button>(Rect(15, 225, 80, 80));
    imgBtn->setImage(Image::named("班级圈_添加"));
    imgBtn->accessibilityLabel = "选择图片";
    imgBtn->addTarget(self<EnrollViewController>(), &EnrollViewController::addImage, TouchUpInside);
    root->addSubview(imgBtn);
    submitButton = std::make_shared<Button>(Rect(20, 320, v - 40, 45));
    submitButton->setTitle("报名");
    submitButton->setBackgroundImage(Image::named("退出背景"));
    submitButton->addTarget(self<EnrollViewController>(), &EnrollViewController::publishSta, TouchUpInside);
    root->addSubview(submitButton);
    makeHUD(" 正在提交数据....", root);
}

void EnrollViewController::addImage() {
    // The camera check is kept so that actionSheetClickedButton reads indexes against the same
    // button list the sheet showed.
    sheetHasCamera_ = ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera);
    std::vector<std::string> buttons;
    if (sheetHasCamera_) buttons.push_back("拍照上传");
    buttons.push_back("从相册上传");
    buttons.push_back("取消");
    auto sheet = std::make_shared<ActionSheet>(
        "上传图片",
        // The sheet's delegate.
        std::weak_ptr<ActionSheetDelegate>(std::static_pointer_cast<ActionSheetDelegate>(self<EnrollViewController>())),
        std::nullopt, std::nullopt, buttons);
    sheet->actionSheetStyle = ActionSheetStyle::BlackTranslucent;
    sheet->showInView(view());
}

void EnrollViewController::actionSheetClickedButton(ActionSheet&, int index) {
    // With a camera the buttons are 0 camera, 1 album and 2 cancel. Without one they are 0 album
    // and 1 cancel. Cancel matches no branch, so it does nothing.
    if (sheetHasCamera_) {
        if (index == 0) snapImage();
        if (index == 1) pickImage();
    } else if (index == 0) {
        pickImage();
    }
}

void EnrollViewController::snapImage() {
    presentPicker(ImagePickerSourceType::Camera);
}

void EnrollViewController::pickImage() {
    presentPicker(ImagePickerSourceType::PhotoLibrary);
}

void EnrollViewController::presentPicker(ImagePickerSourceType source) {
    auto picker = std::make_shared<ImagePickerController>();
    picker->sourceType = source;
    picker->allowsEditing = false;
    picker->usedWidth = Screen::bounds().width();  // kept no wider than the screen, one pixel a point
    picker->delegate = std::weak_ptr<ImagePickerControllerDelegate>(
        std::static_pointer_cast<ImagePickerControllerDelegate>(self<EnrollViewController>()));
    presentViewController(picker, true);
}

// Keeps the aspect ratio from size.width alone; size.height is not read. Example: a 1242×1656
// image at width 375 gives height round(1656 × 375 / 1242) = 500. A zero or negative side of the
// image, or a target width that is zero or negative, returns null. The height is never below 1.
std::shared_ptr<Image> EnrollViewController::imageWithImageSimple(const Image& image, Size size) {
    Size own = image.size();
    if (own.width <= 0 || own.height <= 0 || size.width <= 0) return nullptr;
    return image.scaledTo(Size(size.width, std::max(1.0, std::round(own.height * size.width / own.width))));
}

void EnrollViewController::imagePickerControllerDidFinishPicking(ImagePickerController& picker,
                                                                 const ImagePickerInfo& info) {
    if (auto original = info.originalImage) {
        // Never enlarges the image: a 320-wide photo on a 375-wide screen stays 320 wide. When the
        // reduction returns null, myImg and the button keep any earlier picture.
        const double width = std::min(original->size().width, Screen::bounds().width());
        if (auto reduced = imageWithImageSimple(*original, Size(width, original->size().height))) {
            myImg = reduced;
            imgBtn->setImage(reduced);
        }
    }
    // The picker is dismissed whether or not an image came back.
    picker.dismissViewController(true);
}

// Clears the text only while it still equals the prompt, so text the user wrote survives a second
// edit. The prompt is not put back if editing ends empty.
bool EnrollViewController::textViewShouldBeginEditing(TextView& t) {
    if ((&t == titleTextView.get() && t.text == kTitlePrompt) ||
        (&t == detailTextView.get() && t.text == kDetailPrompt))
        t.text.clear();
    return true;
}

void EnrollViewController::textViewDidEndEditing(TextView& t) {
    // A view whose editing never began leaves myTitle or myContent empty, so an untouched prompt
    // counts as missing in publishSta.
    if (&t == titleTextView.get()) myTitle = t.text;
    if (&t == detailTextView.get()) myContent = t.text;
}

bool EnrollViewController::textViewShouldChangeText(TextView& t, TextRange, const std::string& replacement) {
    // Only a replacement that is exactly a newline, which the Done key sends, ends editing. It is
    // refused, so no line break is stored. Pasted text that has a newline among other characters
    // passes.
    if (replacement == "\n") {
        t.resignFirstResponder();
        return false;
    }
    return true;
}

void EnrollViewController::touchesBegan() {
    titleTextView->resignFirstResponder();
    detailTextView->resignFirstResponder();
}

void EnrollViewController::publishSta() {
    // Ending editing first fires textViewDidEndEditing for the view being edited. This puts the
    // text just typed into myTitle or myContent before the empty check.
    touchesBegan();
    if (myContent.empty() || myTitle.empty()) {
        showMessage("内容不能为空", 1.0);
        return;
    }
    showProgress(" 正在提交数据....");
    // With no activity set, the code is sent as an empty string. myImg is null when no picture was
    // picked.
    ServerRequests::uploadHeadPhoto(
        op::ENROLLSPLENDOR{.enrollName = myTitle,
                           .enrollDesc = myContent,
                           .splendorCode = activity ? activity->splendorCode : std::string(),
                           .createCode = SignedInSession::shared()->parentCode()},
        myImg, guarded<EnrollViewController>([](EnrollViewController& me, const ServerReply& r) {
            // A failed upload takes the overlay down with its message: the form stays as it was.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            if (!r.succeeded()) return me.showMessage(r.message, 1.0);
            me.showMessage("提交成功", 0.75);
            // The step back is delayed as long as the success message shows, so the message is
            // seen before the entries screen is pushed.
            callAfter(0.75, me.guarded(&EnrollViewController::back));
        }));
}

void EnrollViewController::back() {
    // Takes down the progress overlay that publishSta showed, then pushes the entries list of the
    // same activity with type 0.
    hideProgress();
    auto entries = std::make_shared<CheckEnrollViewController>();
    entries->activity = activity;
    entries->type = 0;
    pushNext(entries);
}
