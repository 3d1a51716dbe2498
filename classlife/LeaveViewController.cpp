/*
 * Runs the leave request form. viewDidLoad builds the child header, a white panel with the range
 * bar, the reason text view and a divider, then the date panel, and puts "提交" in the navigation
 * bar. Each picked day is written straight into startDate or endDate, chosen by selectedTag. The
 * text view callbacks keep the placeholder, the length limit and leaveReason, and submitAction
 * reads them to send ADDLEAVE, scheduling toRecoredController on success.
 */
#include "classlife/LeaveViewController.h"

#include "classlife/ChildHeader.h"
#include "classlife/ClassLifeOperations.h"
#include "classlife/LeaveRecordViewController.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Text.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

using namespace platform;
using Reply = ServerReply;

void LeaveViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "学生请假";
    auto root = view();
    root->backgroundColor = CustomMethod::sharedMethod().colorWithHexString("F0F0F0");
    auto submit = BarButtonItem::withTitle("提交");
    submit->setAction(self<LeaveViewController>(), &LeaveViewController::submitAction);
    navigationItem().rightBarButtonItem = submit;

    const Rect vf = root->frame();
    const double w = vf.width();
    auto header = makeChildHeader(student);
    root->addSubview(header);
    const double top = header->frame().maxY() + 10;
    auto panel = std::make_shared<View>(Rect(0, top, w, vf.height() - header->frame().maxY()));
    panel->backgroundColor = Color::whiteColor();
    root->addSubview(panel);

    // The bar sits in the panel's coordinates, so (0, 0) is the panel's top left, and the text
    // view starts just below the bar's 40 points.
    dateBar = std::make_shared<DateRangeBar>(Rect(0, 0, w, 40), startDate, endDate);
    dateBar->onSelect = guarded<LeaveViewController>([](LeaveViewController& me, Button& b) {
        me.selectedTag = b.tag;
        me.dateView->show();
    });
    panel->addSubview(dateBar);

    myTextView = std::make_shared<TextView>(Rect(5, 40, w - 10, 120));
    myTextView->backgroundColor = Color::clear();
    myTextView->font = Font::system(14);
    myTextView->textColor = CustomMethod::sharedMethod().colorWithHexString("8F8F8F");
    myTextView->returnKeyType = ReturnKeyType::Done;
    myTextView->delegate = std::static_pointer_cast<ScrollViewDelegate>(self<LeaveViewController>());
    // The placeholder is real text, which textViewShouldBeginEditing clears.
    myTextView->text = kPlaceholder;
    panel->addSubview(myTextView);
    auto line = std::make_shared<ImageView>(Rect(0, 160, w, 1));
    line->image = Image::named("line01");
    panel->addSubview(line);

    makeHUD("", root);

    dateView = std::make_shared<DatePanel>(w, vf.height(), Color::rgb(220, 220, 220, 0.8));
    // A picked day goes straight into startDate or endDate, so the order of the days is checked
    // again on confirm and on submit. Tag -1 (nothing tapped) changes nothing.
    dateView->onPick = guarded<LeaveViewController>([](LeaveViewController& me, const std::string& day) {
        if (me.selectedTag == 0) {
            me.startDate = day;
            me.dateBar->startDateBtn->setTitle(day);
        } else if (me.selectedTag == 1) {
            me.endDate = day;
            me.dateBar->endDateBtn->setTitle(day);
        }
    });
    dateView->onConfirm = guarded<LeaveViewController>([](LeaveViewController& me) {
        me.dateView->hide();
        // Confirm only warns and keeps the days as picked.
        if (!me.datesInOrder()) me.showMessage("结束时间不能早于开始时间", 1.0);
    });
    root->addSubview(dateView);
}

bool LeaveViewController::datesInOrder() const {
    return CustomMethod::sharedMethod().compareFirstDate(startDate, endDate);
}

bool LeaveViewController::textViewShouldBeginEditing(TextView& tv) {
    // Only the exact placeholder is cleared, so typed text survives a second round of editing.
    if (tv.text == kPlaceholder) tv.text.clear();
    return true;
}

void LeaveViewController::textViewDidEndEditing(TextView& tv) {
    // leaveReason is set only here, so it stays nullopt until editing has ended once.
    leaveReason = tv.text;
}

bool LeaveViewController::textViewShouldChangeText(TextView& tv, TextRange range, const std::string& replacement) {
    // Typing, pasting or deleting: the reason never grows past 100 characters.
    const std::size_t length = utf16Length(tv.text);
    const std::size_t removed = std::min(range.length, length);
    return length - removed + utf16Length(replacement) <= kMaxReason || utf16Length(replacement) <= removed;
}

void LeaveViewController::submitAction() {
    // Any edit in progress is ended before leaveReason is read.
    myTextView->resignFirstResponder();
    // A reason never entered or an empty one is refused, and no request is sent.
    if (!leaveReason || leaveReason->empty()) {
        showMessage("请填写请假理由", 1.0);
        return;
    }
    if (!datesInOrder()) {
        showMessage("结束时间不能早于开始时间", 1.0);
        return;
    }
    showProgress("正在提交数据...");
    // A student without classes or school sends empty codes.
    const std::string classCode = student && student->classes ? student->classes->classCode : std::string();
    const std::string schCode = student && student->school ? student->school->schCode : std::string();
    ServerRequests::send(op::ADDLEAVE{.stuCode = student ? student->stuCode : std::string(),
                                      .startDate = startDate,
                                      .endDate = endDate,
                                      .parentCode = SignedInSession::shared()->parentCode(),
                                      .classCode = classCode,
                                      .schCode = schCode,
                                      .note = *leaveReason},
                         guarded<LeaveViewController>([](LeaveViewController& me, const Reply& r) {
                             // On a network failure or a refusal only a message is shown, and the
                             // form stays as it is.
                             if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                             if (!r.succeeded()) return me.showMessage(r.message);
                             me.showMessage("发送成功", 1.0);
                             // The delayed call is kept in toRecords_ and opens the records one
                             // second after "发送成功".
                             me.toRecords_ = callAfter(1.0, me.guarded(&LeaveViewController::toRecoredController));
                         }));
}

void LeaveViewController::toRecoredController() {
    // The records get the submitted days as their range and type 0, so they have no "全部".
    auto nav = navigationController();
    if (!nav) return;
    auto records = std::make_shared<LeaveRecordViewController>();
    records->student = student;
    records->startDate = startDate;
    records->endDate = endDate;
    records->type = 0;
    pushNext(records);
}
