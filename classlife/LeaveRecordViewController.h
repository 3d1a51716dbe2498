// The leave records of one child over a day range ("请假纪录"), 10 a page
// on the one paged list (no pull-to-refresh; the load-more footer above 9
// rows), each row its days and its state; a row opens the leave detail.
// The range bar's days open the date panel; "确定" loads page 1 again when
// the start day is not after the end day, else says so and sends nothing.
// startDate and endDate are the range the rows were asked for: a day turned
// on the panel becomes part of it only on a good "确定", so further pages
// always continue the confirmed range.
//
// Created with its default constructor; the opener sets student,
// startDate, endDate and type (0 from the leave form, 1 from the
// calendar, which adds "全部" back to the calendar) and pushes it. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "classlife/Leave.h"
#include "classlife/LeaveDates.h"
#include "common/RootViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/ProgressHUD.h"

class Student;

// One row: the icon, "<start>至<end>请假" and the state on the right.
class LeaveRecordCell : public platform::TableViewCell {
public:
    LeaveRecordCell(platform::CellStyle style, std::string reuseIdentifier);
    static double rowHeight() { return 50; }
    // Fills the row for `leave`; a state other than I, Y or N shows no text.
    void setLeave(const Leave& leave);
    std::shared_ptr<platform::ImageView> avaterView;
    std::shared_ptr<platform::Label> contentLabel, statusLabel;
};

class LeaveRecordViewController : public RootViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    std::shared_ptr<Student> student;
    std::string startDate;
    std::string endDate;
    std::int32_t type = 0;
    // The days the range bar shows, turned on the panel and not yet confirmed.
    std::string pickedStartDate, pickedEndDate;

    std::shared_ptr<platform::PagedList<Leave>> list;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<DateRangeBar> dateBar;
    std::shared_ptr<DatePanel> datePanel;
    int selectedTag = -1;

    void viewDidLoad() override;
    void initData();
    void rightBarButtonItemAction();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return LeaveRecordCell::rowHeight(); }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};
