// The chart arithmetic, the line chart, the bars and the score-band pie,
// asserted on what they recorded (labels, layers, paths, animations).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "classlife/CLMView.h"
#include "classlife/Exam.h"
#include "classlife/KPChart.h"
#include "platform/Json.h"

using namespace platform;

namespace {

// Collects the text of each KPChartLabel among the view's direct subviews, in subview order, so a
// test can compare the axis and legend labels a chart added.
std::vector<std::string> labelTexts(View& v) {
    std::vector<std::string> out;
    for (auto& s : v.subviews())
        if (auto l = std::dynamic_pointer_cast<KPChartLabel>(s)) out.push_back(l->text);
    return out;
}

TEST(ChartMathTest, ValueRangesAndAxisLabels) {
    // Each case runs one set of series through valueRange and checks both label styles for the
    // range it returns: line labels drop the fraction, bar labels keep one decimal.
    struct Case {
        std::vector<std::vector<double>> series;
        bool showRange;
        Range choose;
        double min, max;
        std::vector<std::string> line, bar;
    } cases[] = {
        {{{1, 2, 3}}, false, {}, 0, 5, {"0", "1", "2", "3", "5"}, {"0.0", "1.2", "2.5", "3.8", "5.0"}},
        {{{1, 2}}, false, {30, -10}, -10, 30, {"-10", "0", "10", "20", "30"}, {"-10.0", "0.0", "10.0", "20.0", "30.0"}},
        {{{60, 80}, {100}},
         true,
         {},
         60,
         100,
         {"60", "70", "80", "90", "100"},
         {"60.0", "70.0", "80.0", "90.0", "100.0"}},
        // Equal values with showRange: an empty range, drawn without dividing by it.
        {{{7, 7}}, true, {}, 7, 7, {"7", "7", "7", "7", "7"}, {"7.0", "7.0", "7.0", "7.0", "7.0"}},
        {{}, true, {}, 0, 5, {"0", "1", "2", "3", "5"}, {"0.0", "1.2", "2.5", "3.8", "5.0"}},
        {{{-3.7, 2.9}}, true, {}, -3, 5, {"-3", "-1", "1", "3", "5"}, {"-3.0", "-1.0", "1.0", "3.0", "5.0"}},
    };
    // For 0 to 5 the five labels sit four equal steps of 1.25 apart (0, 1.25, 2.5, 3.75, 5), shown
    // as 0, 1, 2, 3, 5 on the line and 0.0, 1.2, 2.5, 3.8, 5.0 on the bars; in the second case the
    // chosen range replaces the data's 1 to 2.
    for (const auto& c : cases) {
        auto r = chartmath::valueRange(c.series, c.showRange, c.choose);
        EXPECT_EQ(r.min, c.min);
        EXPECT_EQ(r.max, c.max);
        EXPECT_EQ(chartmath::lineAxisLabels(r), c.line);
        EXPECT_EQ(chartmath::barAxisLabels(r), c.bar);
    }
    // grade places a value as a fraction of the range: (0 − (−10)) / 40 = 0.25, while the empty
    // range 7 to 7 gives 0 rather than a division by zero.
    EXPECT_EQ(chartmath::grade(7, {7, 7}), 0);
    EXPECT_EQ(chartmath::grade(0, {-10, 30}), 0.25);
}

TEST(ChartMathTest, SlotsStepsAndExtremes) {
    // barSlots keeps at least four and at most eight slots and otherwise one per label; lineSteps
    // keeps at least one and at most twenty.
    const std::pair<std::size_t, std::size_t> slots[] = {{0, 4}, {1, 4}, {3, 4}, {4, 4}, {5, 5},
                                                         {6, 6}, {7, 7}, {8, 8}, {12, 8}};
    for (auto [labels, want] : slots) EXPECT_EQ(chartmath::barSlots(labels), want) << labels;
    const std::pair<std::size_t, std::size_t> steps[] = {{0, 1}, {1, 1}, {2, 2}, {20, 20}, {25, 20}};
    for (auto [labels, want] : steps) EXPECT_EQ(chartmath::lineSteps(labels), want) << labels;
    // Ties go to the last index: 9 occurs at 1 and 3 and 1 occurs at 2 and 4, so the answer is {3,
    // 4}.
    EXPECT_EQ(chartmath::maxMinIndex({3, 9, 1, 9, 1}), (std::pair<std::size_t, std::size_t>{3, 4}));
}

TEST(ChartMathTest, PieSlicesCloseTheFullTurn) {
    // A slice is a pair of start and end angles in radians; all-zero or no values give no slices,
    // while a zero among other values still yields its own empty slice.
    struct Case {
        std::vector<double> values;
        std::size_t slices;
    } cases[] = {{{1, 2, 3}, 3}, {{1}, 1}, {{0.3, 0.3, 0.4}, 3}, {{0, 0, 0}, 0}, {{}, 0}, {{5, 0, 5}, 3}};
    for (const auto& c : cases) {
        auto angles = CLMView::sliceAngles(c.values);
        ASSERT_EQ(angles.size(), c.slices);
        if (angles.empty()) continue;
        EXPECT_EQ(angles.front().first, 0);
        EXPECT_EQ(angles.back().second, 2 * std::numbers::pi);  // no gap: not 2 × 3.1415
        // Each slice starts exactly where the one before it ended, so the turn is covered with no
        // gap or overlap.
        for (std::size_t i = 1; i < angles.size(); ++i) EXPECT_EQ(angles[i].first, angles[i - 1].second);
    }
    // Four equal values give quarter turns, so the second slice starts at π/2.
    auto thirds = CLMView::sliceAngles({1, 1, 1, 1});
    EXPECT_NEAR(thirds[1].first, std::numbers::pi / 2, 1e-9);
}

TEST(ChartMathTest, BandsSharesAndDifferencesFromTheReply) {
    // "cn" may arrive as a string or a number; an entry with an empty result is named "未分配" with
    // count 0, and scale is each count over the total: 10 / 40 = 0.25 and 30 / 40 = 0.75.
    auto d = ExamDetail::fromResult(Json::parse(R"({
        "bing": [{"result": "优", "cn": "10", "minScore": 90, "maxScore": "100"},
                 {"result": "", "cn": 0, "minScore": "", "maxScore": ""},
                 {"result": "良", "cn": 30, "minScore": 75, "maxScore": 89}],
        "sbjexam": [{"score": 95, "avgScore": 80}, {"score": "", "avgScore": 70}, {"avgScore": 60}, {"score": 80}]})"));
    EXPECT_EQ(d.resultArr, (std::vector<std::string>{"优", "未分配", "良"}));
    EXPECT_EQ(d.scale, (std::vector<double>{0.25, 0, 0.75}));
    // Each difference is score minus avgScore, with a missing or empty value read as 0: 95 − 80 =
    // 15, 0 − 70, 0 − 60 and 80 − 0; max and min are taken from these.
    EXPECT_EQ(d.difference_results, (std::vector<std::int64_t>{15, -70, -60, 80}));
    EXPECT_EQ(d.max, 80);
    EXPECT_EQ(d.min, -70);

    // When every count is 0 the shares stay 0 instead of dividing by a zero total.
    auto zero =
        ExamDetail::fromResult(Json::parse(R"({"bing": [{"result": "A", "cn": 0}, {"result": "B", "cn": 0}]})"));
    EXPECT_EQ(zero.scale, (std::vector<double>{0, 0}));
    // Without "bing" there are no bands; the single difference 99 − 90 = 9 becomes the max.
    auto none = ExamDetail::fromResult(Json::parse(R"({"sbjexam": [{"score": 99, "avgScore": 90}]})"));
    EXPECT_TRUE(none.resultArr.empty());
    EXPECT_EQ(none.min, 0);  // 0 stays inside the range
    EXPECT_EQ(none.max, 9);
}

TEST(LineChartTest, AxesGridAverageLineAndAnimatedLine) {
    // The plot starts 30 points in from the left, so the four labels share the remaining 300
    // points at 75 each; the chosen range −10 to 30 is used for the data.
    auto chart = std::make_shared<KPLineChart>(Rect(0, 0, 330, 170));
    chart->chooseRange = {30, -10};
    chart->ShowHorizonLine = {true, true, true, true, true};
    chart->colors = {Color::rgb(245, 94, 78)};
    chart->setYValues({{10, -10, 30, 30}});
    chart->setXLabels({"0", "1", "2", "3"});
    chart->strokeChart();

    // The first five labels are the axis values from bottom to top, then the legend of the average
    // line.
    auto texts = labelTexts(*chart);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 6),
              (std::vector<std::string>{"-10", "0", "10", "20", "30", "平均分"}));
    EXPECT_EQ(chart->xLabelWidth, 75);
    // H = 140: the value 0 is a quarter up from −10, so the average sits at y 115.
    EXPECT_EQ(chart->yOf(0), 115);
    const auto& avg = chart->averageLine->path.elements();
    ASSERT_EQ(avg.size(), 2u);
    EXPECT_EQ(avg[0].point, Point(30, 115));
    EXPECT_EQ(avg[1].point, Point(330, 115));
    EXPECT_EQ(chart->averageLine->lineWidth, 2);

    ASSERT_EQ(chart->lineLayers.size(), 1u);
    auto& line = *chart->lineLayers[0];
    EXPECT_EQ(line.strokeColor, Color::rgb(245, 94, 78));
    EXPECT_EQ(line.lineCap, LineCap::Round);
    EXPECT_EQ(line.strokeEnd, 1);
    EXPECT_DOUBLE_EQ(line.animations().at("strokeEndAnimation").duration, 1.6);
    // Each point sits in the middle of its label's column (30 + 75 / 2 = 67.5, then 142.5); y runs
    // from 150 at −10 to 10 at 30, so the value 10 maps to 150 − 0.5 × 140 = 80.
    const auto& pts = line.path.elements();
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_EQ(pts[0].point, Point(67.5, 80));    // 10 is half way up
    EXPECT_EQ(pts[1].point, Point(142.5, 150));  // −10 at the bottom
    EXPECT_EQ(pts[3].point, Point(292.5, 10));   // 30 at the top
    // 5 horizontal, 5 vertical grid lines, the average line and the one line.
    EXPECT_EQ(chart->sublayers().size(), 12u);
}

TEST(LineChartTest, AnEmptyRangeAndAnEmptySecondLineDrawSafely) {
    // Equal values with showRange give an empty range, and no colours are set, so the line takes
    // kpDefaultColor.
    auto chart = std::make_shared<KPLineChart>(Rect(0, 0, 200, 130));
    chart->showRange = true;
    chart->setYValues({{8, 8}, {}, {8}});
    chart->setXLabels({"a", "b"});
    chart->strokeChart();
    // Only one line layer comes from the three series given.
    ASSERT_EQ(chart->lineLayers.size(), 1u);
    for (auto& e : chart->lineLayers[0]->path.elements()) {
        EXPECT_TRUE(std::isfinite(e.point.y));
        EXPECT_EQ(e.point.y, 110);  // at the bottom
    }
    EXPECT_EQ(chart->lineLayers[0]->strokeColor, kpDefaultColor());
}

TEST(BarChartTest, SlotsBarsAndTheirGrowth) {
    // Bars share a plot width of 240 points; with one series a bar starts 0.1 into its slot and
    // spans 0.8 of it, with two series each starts 0.05 in and spans 0.45.
    struct Case {
        std::vector<std::vector<double>> series;
        std::size_t labels, bars;
        double firstX, width;
    } cases[] = {
        {{{1, 2, 3}}, 3, 3, 0.1 * 60, 0.8 * 60},              // 4 slots of 60 in 240
        {{{1, 2}, {3, 4}, {5}}, 2, 4, 0.05 * 60, 0.45 * 60},  // a third series is left out
        {{{1, 2, 3, 4, 5, 6}}, 6, 6, 0.1 * 40, 0.8 * 40},
    };
    for (const auto& c : cases) {
        auto chart = std::make_shared<KPBarChart>(Rect(0, 0, 270, 130));
        chart->setYValues(c.series);
        std::vector<std::string> labels;
        for (std::size_t i = 0; i < c.labels; ++i) labels.push_back(std::to_string(i));
        chart->setXLabels(labels);
        chart->strokeChart();
        // The bar count is labels times drawn series: 3 × 1, 2 × 2 and 6 × 1.
        ASSERT_EQ(chart->bars.size(), c.bars);
        EXPECT_DOUBLE_EQ(chart->bars[0]->frame().minX(), c.firstX);
        EXPECT_DOUBLE_EQ(chart->bars[0]->frame().width(), c.width);
        EXPECT_DOUBLE_EQ(chart->bars[0]->chartLine->animations().at("strokeEndAnimation").duration, 1.5);
    }
    // Twelve labels exceed the eight-slot cap, so each slot is 240 / 8 = 30 points and the
    // 370-point content scrolls inside the 270-point frame.
    auto wide = std::make_shared<KPBarChart>(Rect(0, 0, 270, 130));
    wide->setYValues({{1}});
    wide->setXLabels(std::vector<std::string>(12, "x"));
    EXPECT_DOUBLE_EQ(wide->xLabelWidth, 30);
    EXPECT_DOUBLE_EQ(wide->myScrollView->contentSize.width, 30 + 11 * 30 + 10);

    // Grade 0 leaves the stroke path empty; grade 0.5 draws a vertical stroke along the bar's
    // middle, x 10, rising from 130 to 65, and the bar's drawing begins with a white fill.
    auto bar = std::make_shared<KPBar>(Rect(0, 10, 20, 100));
    bar->setGrade(0);
    EXPECT_TRUE(bar->chartLine->path.empty());
    bar->setGrade(0.5);
    const auto& path = bar->chartLine->path.elements();
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].point, Point(10, 130));
    EXPECT_EQ(path[1].point, Point(10, 65));
    EXPECT_EQ(bar->draw().commands.at(0).color, Color::whiteColor());
}

TEST(PieTest, SlicesFaceAndWallWithRepeatedColours) {
    // Each face is drawn at 0.4 of its height around centre (70, 140) with radius 60, and the
    // first of four value units covers 0 to π/2; colours repeat by slice index.
    CLMView pie(Rect(0, 0, 300, 150));
    pie.colorArr = {Color::red(), Color::black()};
    pie.valueArr = {1, 1, 2};  // three slices, two colours
    auto drawn = pie.draw();
    // Faces of all three; walls (fill and shade) for the first two, in the lower half.
    ASSERT_EQ(drawn.commands.size(), 3u + 2 * 2);
    EXPECT_EQ(drawn.commands[0].scale, Size(1, 0.4f));
    const auto& face = drawn.commands[0].path.elements();
    ASSERT_EQ(face.size(), 3u);
    EXPECT_EQ(face[1].kind, Path::Element::Kind::Arc);
    EXPECT_EQ(face[1].center, Point(70, 140));
    EXPECT_EQ(face[1].radius, 60);
    EXPECT_EQ(face[1].startAngle, 0);
    EXPECT_NEAR(face[1].endAngle, std::numbers::pi / 2, 1e-12);
    auto lastFace = drawn.commands.back();
    EXPECT_EQ(lastFace.color, Color::red());  // the third slice takes the first colour again
    EXPECT_EQ(lastFace.path.elements()[1].endAngle, 2 * std::numbers::pi);

    // Values that sum to zero draw nothing at all.
    pie.valueArr = {0, 0};
    EXPECT_TRUE(pie.draw().commands.empty());
}

}  // namespace
