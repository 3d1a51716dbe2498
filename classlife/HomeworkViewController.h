// The homework of one day for one child ("家庭作业"), one row per item:
//   HomeworkViewController       from the Home grid (today) or the class
//                                board; "全部" opens the month calendar in
//                                homework mode. A good reply clears the Home
//                                tab's red mark ("HomeWorkRefeshLastTime_
//                                <child's code>").
//   HomeworkDeailViewController  the homework of a day picked in that
//                                calendar; judged on the reply's message.
// Both send "HOMEWORKDAYO" once when they load; "40" means no homework was
// set that day ("今天没有布置家庭作业" on the table).
//
// Created with the default constructor; the opener sets date
// ("yyyy-MM-dd"; may be empty) and student, and pushes it; the parent's code
// the request carries is the signed-in parent's (SignedInSession). Main
// thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/HomeWork.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TableView.h"

class Student;

// One item: the icon, the name and the content, which sets the row's height
// (the content's height in font 14 within screen width − 80, plus 51).
class HomeWorkCell : public platform::TableViewCell {
public:
    HomeWorkCell(platform::CellStyle style, std::string reuseIdentifier);
    void setIntroductionText(const std::string& text);
    static double heightForText(const std::string& text);
    std::shared_ptr<platform::ImageView> iconView, lineView;
    std::shared_ptr<platform::Label> nameLabel, introductionLabel;
};

namespace route::param {
struct HomeworkViewController;
}  // namespace route::param

class HomeworkViewController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<HomeworkViewController> withRoute(const RouteContext& context,
                                                             const route::param::HomeworkViewController& parameters);

    static constexpr const char* kNoHomework = "今天没有布置家庭作业";

    std::string date;
    std::shared_ptr<Student> student;

    std::vector<std::shared_ptr<HomeWork>> dataList;
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::TableView> myTableView;

    // "HomeWorkRefeshLastTime_<child's code>".
    static std::string lastRefreshKey(const std::string& stuCode);

    void viewDidLoad() override;
    void allHomework();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;

protected:
    // The homework-of-a-day twin differs in these.
    virtual bool isDayOfCalendar() const { return false; }

private:
    void requestWithSchoolCode();
};

class HomeworkDeailViewController : public HomeworkViewController {
protected:
    bool isDayOfCalendar() const override { return true; }
};
