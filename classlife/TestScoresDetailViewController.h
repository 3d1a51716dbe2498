// One exam of one child ("成绩册"): a card with the class's score bands as a
// tilted pie (CLMView) and a legend (band, score range, share), a card with
// the line chart (KPChart) of the child's score minus the class average in
// every exam of the subject so far, and the teacher's comment. One
// "EXAMRESULE" when the screen loads; the page is built only from a good
// reply.
//
// Opened by the score list (student, exam) or by a class notice of an exam
// (student and examCode); the request carries the signed-in parent's code
// (SignedInSession).
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlife/CLMView.h"
#include "classlife/Exam.h"
#include "classlife/KPChart.h"
#include "common/RootViewController.h"

class Student;

class TestScoresDetailViewController : public RootViewController, public KPChartDataSource {
public:
    std::shared_ptr<Exam> exam;
    std::shared_ptr<Student> student;
    std::string examCode;

    ExamDetail detail;
    std::shared_ptr<platform::ScrollView> scrollView, myScrollView, chartScrollView;
    std::shared_ptr<CLMView> pieView;
    std::shared_ptr<KPChart> chartView;
    std::shared_ptr<platform::Label> commentLabel;

    // The five band colours (repeated for more bands).
    static std::vector<platform::Color> bandColors();
    // "0", "1", … up to count − 1.
    static std::vector<std::string> getXTitles(std::int32_t count);

    void viewDidLoad() override;
    void initData();
    void initUI();
    void initChart(platform::ScrollView& scroll);

    std::vector<std::string> KPChart_xLableArray(KPChart&) override;
    std::vector<std::vector<double>> KPChart_yValueArray(KPChart&) override;
    std::optional<std::vector<platform::Color>> KPChart_ColorArray(KPChart&) override;
    std::optional<Range> KPChartChooseRangeInLineChart(KPChart&) override;
    std::optional<Range> KPChartMarkRangeInLineChart(KPChart&) override;
    std::optional<bool> KPChart_ShowHorizonLineAtIndex(KPChart&, int) override { return true; }
};
