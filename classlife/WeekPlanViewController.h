// The week of a kindergarten class ("本周计划"): the child header, a switch
// between the teaching plan ("教学计划") and the recipe ("食谱"), each shown
// as text tables or as one picture. The teaching plan's table has the week,
// the fixed entries, a day row (‹ day ›, starting at today) and each line's
// text for that day; the recipe's table a head row and one row per weekday
// with a column per meal. One "GETTEACHPLAN" when the screen loads; only a
// good reply saves "WeekPlanRefeshLastTime_<class>" for the Home red mark.
// A tapped picture that has arrived is shown over the whole window.
//
// Opened through the route table (withRoute) or created with its default
// constructor with `student` set. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/CourseTable.h"
#include "classlife/WeekPlan.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/SimpleControls.h"

class Student;

class WeekPlanViewController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    static constexpr int kTeachTag = 10000, kRecipeTag = 10001;
    // Made by the route table from the opener's context.
    static std::shared_ptr<WeekPlanViewController> withRoute(const RouteContext& context);

    std::shared_ptr<Student> student;
    std::shared_ptr<Week_PlanResult> result;
    int segmentIndex = 0;
    std::vector<std::string> weekList;
    // The day the teaching plan shows (0 Monday … 6 Sunday).
    int weekIndex = 0;
    std::string time1, time2;

    std::shared_ptr<platform::SegmentedControl> mySegmentedControl;
    std::shared_ptr<platform::TableView> tch_myTableView, recipe_myTableView;
    std::shared_ptr<platform::View> tch_view, recipe_view;
    // The pictures in the panels; a tap on one shows it over the whole
    // screen (FullScreenImageView) once it has arrived.
    std::shared_ptr<platform::ImageView> tch_imageview, recipe_imageview;
    std::shared_ptr<platform::Label> weekLabel;

    // 0 "星期一" … 6 "星期日"; "" for anything else. And back: 7 for an unknown name.
    static std::string weekDayFromWeekIndex(int index);
    static int indexFromWeekDay(const std::string& day);

    void viewDidLoad() override;
    void getData();
    void controlPressed();
    void leftBtn();
    void rightBtn();
    void tch_imageviewTouched();
    void recipe_imageviewTouched();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;

private:
    void showSegment();
    void initContentUI(bool recipe);
    void initImgUI(bool recipe);
    std::shared_ptr<TchPlan> plan(bool recipe) const;
    void showEmpty(bool recipe);
    void showFullScreen(const std::shared_ptr<platform::ImageView>& picture);
};
