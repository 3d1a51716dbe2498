// The time card of one child for one day ("打卡考勤"): one row per punch
// of the attendance card, loaded once with "FINDDAYMJK". Opened from the
// Home grid (type 0, with "全部" to the month calendar in time-card mode) or
// from that calendar (type 1).
//
// Created with its default constructor; the opener sets date
// ("yyyy-MM-dd"), student and type and pushes it. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

class Student;

class TimeCardCell : public platform::TableViewCell {
public:
    TimeCardCell(platform::CellStyle style, std::string reuseIdentifier);
    static double rowHeight() { return 50; }
    std::shared_ptr<platform::ImageView> avaterView;
    std::shared_ptr<platform::Label> contentLabel;
};

namespace route::param {
struct TimeCardViewController;
}  // namespace route::param

class TimeCardViewController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<TimeCardViewController> withRoute(const RouteContext& context,
                                                             const route::param::TimeCardViewController& parameters);

    std::string date;
    std::shared_ptr<Student> student;
    std::int32_t type = 0;

    std::vector<std::string> dataList;
    std::shared_ptr<platform::TableView> myTableView;

    void viewDidLoad() override;
    void initData();
    void allTimeCard();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return TimeCardCell::rowHeight(); }
};
