/*
 * Builds a form whose inputs all report to this controller as their delegate, and each finished
 * edit stores its text in one of five optional values. The button handler ends any edit still
 * open, checks those values and the income's shape, then sends them with the chosen student's
 * assist code. Sliding the form up or back is done by resetting only the y of the view's frame.
 * The send reads only the optionals and never the inputs, so endEditing must run before the
 * checks.
 */
#include "schoollife/ApplyViewController.h"

#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/PairRecordController.h"
#include "schoollife/SchoolLifeOperations.h"

using namespace platform;

void ApplyViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "申请人信息";
    auto root = view();
    root->backgroundColor = Color::rgb(245, 245, 247);
    const double w = root->frame().width();
    auto caption = [&](double y, const std::string& text) {
        auto l = std::make_shared<Label>(Rect(15, y, 80, 36));
        l->text = text;
        l->font = Font::system(15);
        l->textColor = Color::rgb(76, 76, 73);
        l->backgroundColor = Color::clear();
        root->addSubview(l);
    };
    auto field = [&](double y, const std::string& label, KeyboardType keyboard) {
        caption(y, label);
        auto f = std::make_shared<TextField>(Rect(95, y, w - 110, 36));
        f->borderStyle = TextBorderStyle::RoundedRect;
        f->font = Font::system(15);
        f->keyboardType = keyboard;
        f->returnKeyType = ReturnKeyType::Done;
        f->delegate = std::static_pointer_cast<TextFieldDelegate>(self<ApplyViewController>());
        root->addSubview(f);
        return f;
    };
    auto textView = [&](double y, double h, const std::string& label) {
        caption(y, label);
        auto t = std::make_shared<TextView>(Rect(95, y, w - 110, h));
        t->font = Font::system(15);
        t->borderWidth = 0.5;
        t->borderColor = Color::rgb(220, 220, 220);
        t->cornerRadius = 5;
        t->delegate = std::static_pointer_cast<ScrollViewDelegate>(self<ApplyViewController>());
        root->addSubview(t);
        return t;
    };
    // Each row starts below the one above it, at that row's height plus 10: the 36-point fields at
    // 15 and 61, the 60-point address at 107, the 80-point conditions at 177 and income at 267,
    // with the button 20 below income at 323. Captions sit at x 15 and inputs at x 95 with width w
    // - 110, which ends 15 points from the right edge.
    nameField = field(15, "姓       名", KeyboardType::Default);
    telField = field(61, "手机号码", KeyboardType::PhonePad);
    addressTextView = textView(107, 60, "家庭住址");
    familyConditionTextView = textView(177, 80, "家庭情况");
    incomeField = field(267, "家庭收入", KeyboardType::Default);
    incomeField->placeholder = kIncomePlaceholder;

    applyButton = std::make_shared<Button>(Rect(20, 323, w - 40, 44));
    applyButton->setBackgroundImage(Image::named("退出背景"));
    applyButton->setTitle("提交申请");
    applyButton->cornerRadius = 5;
    applyButton->addTarget(self<ApplyViewController>(), &ApplyViewController::pressApplyBtn, TouchUpInside);
    root->addSubview(applyButton);

    // Without a signed-in parent the three prefilled inputs start empty, and their values are set
    // to "", so the completeness check stops them just as it stops an unset one.
    auto parent = SignedInSession::shared()->parent;
    nameField->text = parent ? parent->parentName : std::string();
    telField->text = parent ? parent->mobilePhone : std::string();
    addressTextView->text = parent ? parent->address : std::string();
    name = nameField->text;
    tel = telField->text;
    address = addressTextView->text;

    makeHUD("", root);
}

void ApplyViewController::moveTo(double y) {
    auto root = view();
    Rect f = root->frame();
    root->setFrame(Rect(f.x(), y, f.width(), f.height()));
}

void ApplyViewController::endEditing() {
    // Each input's text becomes its value as its editing ends.
    nameField->resignFirstResponder();
    telField->resignFirstResponder();
    incomeField->resignFirstResponder();
    addressTextView->resignFirstResponder();
    familyConditionTextView->resignFirstResponder();
}

bool ApplyViewController::textFieldShouldBeginEditing(TextField& f) {
    // Only the income field lifts the form; name and number leave it in place.
    if (&f == incomeField.get()) moveTo(-120);
    return true;
}

void ApplyViewController::textFieldDidEndEditing(TextField& f) {
    if (&f == nameField.get()) name = f.text;
    if (&f == telField.get()) tel = f.text;
    if (&f == incomeField.get()) income = f.text;
}

// Return both ends the edit, which stores the field's text, and puts the form back, whichever
// field lifted it.
bool ApplyViewController::textFieldShouldReturn(TextField& f) {
    f.resignFirstResponder();
    moveTo(0);
    return true;
}

void ApplyViewController::textViewDidBeginEditing(TextView&) {
    moveTo(-50);
}

void ApplyViewController::textViewDidEndEditing(TextView& t) {
    if (&t == addressTextView.get()) address = t.text;
    if (&t == familyConditionTextView.get()) faminlyCondition = t.text;
}

// Only a replacement of exactly "\n", the Return key, ends editing and is refused, so no line
// break is typed; pasted text that holds line breaks still goes in.
bool ApplyViewController::textViewShouldChangeText(TextView& t, TextRange, const std::string& replacement) {
    if (replacement == "\n") {
        t.resignFirstResponder();
        return false;
    }
    return true;
}

void ApplyViewController::touchesBegan() {
    endEditing();
    moveTo(0);
}

void ApplyViewController::pressApplyBtn() {
    endEditing();
    moveTo(0);
    // Values are checked in the form's order, and the first one that is unset or empty stops the
    // send with one message for all of them.
    for (const auto* value : {&name, &tel, &address, &faminlyCondition, &income}) {
        if (!*value || (*value)->empty()) {
            showMessage("请将信息填写完整", 1.0);
            return;
        }
    }
    // The shape of the income is checked only after the completeness check, so an empty income
    // gets the completeness message and not kIncomeNotAmount.
    if (!isIncomeAmount(*income)) {
        showMessage(kIncomeNotAmount, 1.0);
        return;
    }
    showProgress("正在提交数据...");
    const std::string parentCode = SignedInSession::shared()->parentCode();
    // Without a chosen student the assist code goes out empty; the parent code fills both
    // proposerCode and parentCode, and proposerType is always "P".
    ServerRequests::sendEscapedTwice(op::APPLYLOVEASSIST{.assistCode = love ? love->assistCode : std::string(),
                                                         .proposerCode = parentCode,
                                                         .proposerType = "P",
                                                         .proposerName = *name,
                                                         .proposerPhone = *tel,
                                                         .proposerAdress = *address,
                                                         .proposerCondition = *faminlyCondition,
                                                         .proposerIncome = *income,
                                                         .parentCode = parentCode},
                                     guarded<ApplyViewController>([](ApplyViewController& me, const ServerReply& r) {
                                         if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                                         // A refused application is no success: its message, and the form stays.
                                         if (!r.succeeded()) return me.showMessage(r.message, 1.0);
                                         me.showMessage("申请成功", 1.0);
                                         // The push waits 1.1 s, just past the 1.0 s the success
                                         // message is given.
                                         callAfter(1.1, me.guarded(&ApplyViewController::toNextController));
                                     }));
}

// Strips outer blanks, then one leading "每月" or "每年", then one trailing "万元" or "元", then blanks
// again. Whatever is left must be digits with at most one point. "每月 5000 元" leaves "5000", four
// digits, so true, and "1.5万元" leaves "1.5", also true. "5." has a point with no decimals and ".5"
// has a point before any digit, so both are false. "1,000" fails on the comma.
bool ApplyViewController::isIncomeAmount(const std::string& text) {
    std::string_view t = text;
    auto dropBlanks = [&t] {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    };
    auto dropPrefix = [&t](std::string_view p) {
        if (!t.starts_with(p)) return false;
        t.remove_prefix(p.size());
        return true;
    };
    auto dropSuffix = [&t](std::string_view p) {
        if (!t.ends_with(p)) return false;
        t.remove_suffix(p.size());
        return true;
    };
    dropBlanks();
    if (!dropPrefix("每月")) dropPrefix("每年");
    // "万元" is tried first because it ends in "元": stripping "元" first would turn "5万元" into "5万",
    // which then fails on "万".
    if (!dropSuffix("万元")) dropSuffix("元");
    dropBlanks();
    std::size_t digits = 0, decimals = 0;
    bool point = false;
    for (char c : t) {
        if (c == '.' && !point && digits > 0) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            (point ? decimals : digits)++;
        } else {
            return false;
        }
    }
    return digits > 0 && (!point || (decimals > 0 && decimals <= 2));
}

void ApplyViewController::toNextController() {
    auto records = std::make_shared<PairRecordController>();
    records->type = 0;
    pushNext(records);
}
