// The exam results of one child ("成绩册"): the child header, one row per
// exam in reply order ("[subject]exam", its day, its score), and "筛选",
// which opens a small list of the reply's subjects (in the order they
// first appear) to narrow the rows to one. A row opens the exam's detail.
// Opening the screen marks the results as seen for the Home red mark
// ("ExamResultRefeshLastTime_<child>"), whatever the reply; one
// "EXAMRESULES" per load, no refresh.
//
// Opened through the route table (withRoute) or created with its default
// constructor with the members below set by the opener. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlife/Exam.h"
#include "common/RootViewController.h"
#include "common/Router.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

class Student;

class TestScoreTableViewCell : public platform::TableViewCell {
public:
    TestScoreTableViewCell(platform::CellStyle style, std::string reuseIdentifier);
    void setExam(const Exam& exam);
    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> testTitleLabel, testDetailLabel, testScoreLabel;
};

class ChooseTableViewCell : public platform::TableViewCell {
public:
    ChooseTableViewCell(platform::CellStyle style, std::string reuseIdentifier);
    std::shared_ptr<platform::Label> titleLabel;
};

namespace route::param {
struct TestScoresViewController;
}  // namespace route::param

class TestScoresViewController : public RootViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    // Made by the route table from the opener's context.
    static std::shared_ptr<TestScoresViewController> withRoute(
        const RouteContext& context, const route::param::TestScoresViewController& parameters);

    std::string stuCode;
    std::shared_ptr<Student> student;
    std::string lastTime;

    std::shared_ptr<platform::TableView> myTableView, chooseView;
    std::vector<std::shared_ptr<Exam>> dataList, myDataList;
    std::vector<std::string> chooseList;
    bool choose = false;

    void viewDidLoad() override;
    void chooseAction();
    void requestWithStuCode(const std::string& code, const std::string& time);

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

private:
    void hideChooseView();
};
