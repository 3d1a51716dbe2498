// The leave request form of one child ("学生请假"): a start day and an end
// day (picked in the date panel), a reason of at most 100 characters, and
// "提交", which sends "ADDLEAVE". After the server accepts it shows
// "发送成功" and, a second later, the leave records for the two days.
//
// The form refuses to send without a reason and, unlike a bare picker, with
// an end day before the start day; the 100-character limit holds for
// pasted text too.
//
// Created with its default constructor; the opener sets student,
// startDate and endDate ("yyyy-MM-dd") and pushes it; the request carries
// the signed-in parent's code (SignedInSession). Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "classlife/LeaveDates.h"
#include "common/RootViewController.h"
#include "platform/RunLoop.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TextInput.h"

class Student;

class LeaveViewController : public RootViewController, public platform::TextViewDelegate {
public:
    static constexpr const char* kPlaceholder = "请假理由....";
    static constexpr std::size_t kMaxReason = 100;

    std::shared_ptr<Student> student;
    std::string startDate;
    std::string endDate;

    std::shared_ptr<DateRangeBar> dateBar;
    std::shared_ptr<platform::TextView> myTextView;
    std::optional<std::string> leaveReason;
    std::shared_ptr<DatePanel> dateView;
    int selectedTag = -1;

    void viewDidLoad() override;
    void submitAction();
    void toRecoredController();

    bool textViewShouldBeginEditing(platform::TextView&) override;
    void textViewDidEndEditing(platform::TextView&) override;
    bool textViewShouldChangeText(platform::TextView&, platform::TextRange, const std::string&) override;

private:
    bool datesInOrder() const;
    platform::DelayedCall toRecords_;
};
