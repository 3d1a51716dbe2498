// The class's chart package: KPChart, a container that asks its data source
// (KPChartDataSource) for labels, values, colours and ranges and builds a
// line chart (KPLineChart) or a bar chart (KPBarChart) inside itself;
// KPBar, one bar growing over 1.5 s; KPChartLabel, the small axis label;
// Range, a value range; and chartmath, the arithmetic they share (value
// ranges, axis labels, positions, bar slots), kept apart so it is tested on
// its own.
//
// Everything draws through the platform's recorded drawing
// (platform/ui/Drawing.h): lines, grid lines and bars are shape layers with
// their "strokeEnd" animations, points are round views, labels are labels.
// An empty value range (max equal to min) places every value at the bottom
// instead of dividing by zero.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Drawing.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

// A value range; one whose max equals its min counts as not given.
struct Range {
    double max = 0;
    double min = 0;
    bool given() const { return max != min; }
};

namespace chartmath {

struct ValueRange {
    double min = 0;
    double max = 0;
};
// The plotted range of `series`, by the values' integer parts: from 0 (or
// the smallest value with showRange) to the largest value, at least 5; a
// given chooseRange replaces it.
ValueRange valueRange(const std::vector<std::vector<double>>& series, bool showRange, Range chooseRange);
// The five value-axis texts of the line chart, bottom first: the integer
// parts of min + i × (max − min) / 4.
std::vector<std::string> lineAxisLabels(ValueRange range);
// The bar chart's five axis texts ("%.1f"), bottom first.
std::vector<std::string> barAxisLabels(ValueRange range);
// Where `value` stands in the range, 0 at the bottom to 1 at the top; 0 for
// an empty range.
double grade(double value, ValueRange range);
// The number of position labels the line chart lays out: 1 to 20.
std::size_t lineSteps(std::size_t labels);
// The bar chart's slots across its visible width: 4 for up to 4 labels, 8
// for 8 or more, else the number of labels.
std::size_t barSlots(std::size_t labels);
// The indices of the highest and the lowest value (the later one among equals).
std::pair<std::size_t, std::size_t> maxMinIndex(const std::vector<double>& values);

}  // namespace chartmath

// The small axis label: bold system font 9, grey, centred, one line.
class KPChartLabel : public platform::Label {
public:
    explicit KPChartLabel(platform::Rect frame);
};

class KPChart;
class KPChartDataSource {
public:
    virtual ~KPChartDataSource() = default;
    virtual std::vector<std::string> KPChart_xLableArray(KPChart& chart) = 0;
    virtual std::vector<std::vector<double>> KPChart_yValueArray(KPChart& chart) = 0;
    // The optional questions: nullopt means the source does not answer.
    virtual std::optional<std::vector<platform::Color>> KPChart_ColorArray(KPChart&) { return std::nullopt; }
    virtual std::optional<Range> KPChartChooseRangeInLineChart(KPChart&) { return std::nullopt; }
    virtual std::optional<Range> KPChartMarkRangeInLineChart(KPChart&) { return std::nullopt; }
    virtual std::optional<bool> KPChart_ShowHorizonLineAtIndex(KPChart&, int) { return std::nullopt; }
    virtual std::optional<bool> KPChart_ShowMaxMinAtIndex(KPChart&, int) { return std::nullopt; }
};

// The default colour of lines, points and bars (#4DBA7A).
platform::Color kpDefaultColor();

class KPLineChart : public platform::DrawingView {
public:
    explicit KPLineChart(platform::Rect frame);

    void setYValues(std::vector<std::vector<double>> values);
    void setXLabels(std::vector<std::string> labels);
    void strokeChart();

    std::vector<std::vector<double>> yValues;
    std::vector<std::string> xLabels;
    std::vector<platform::Color> colors;
    double xLabelWidth = 0;
    chartmath::ValueRange range;
    Range markRange, chooseRange;
    bool showRange = false;
    std::vector<bool> ShowHorizonLine;
    std::optional<std::vector<bool>> ShowMaxMinArray;

    // The drawing height (the view's height less 30) and a value's y.
    double drawingHeight() const { return frame().height() - 30; }
    double yOf(double value) const;
    double xOf(std::size_t index) const { return xLabelWidth / 2 + 30 + static_cast<double>(index) * xLabelWidth; }
    // The reference line ("平均分"): at the value 0, the class average of a
    // chart of differences from it, kept inside the drawing.
    std::shared_ptr<platform::ShapeLayer> averageLine;
    std::vector<std::shared_ptr<platform::ShapeLayer>> lineLayers;

private:
    void setYLabels(const std::vector<std::vector<double>>& values);
    void addPoint(platform::Point p, std::size_t index, bool isShow, double value);
    platform::Color colorAt(std::size_t index) const;
};

class KPBar : public platform::DrawingView {
public:
    explicit KPBar(platform::Rect frame);
    void setGrade(double grade);
    void drawRect(platform::DrawingContext& context, platform::Rect rect) override;

    double grade = 0;
    std::optional<platform::Color> barColor;
    std::shared_ptr<platform::ShapeLayer> chartLine;
};

class KPBarChart : public platform::DrawingView {
public:
    explicit KPBarChart(platform::Rect frame);
    void setYValues(std::vector<std::vector<double>> values);
    void setXLabels(std::vector<std::string> labels);
    void strokeChart();

    std::shared_ptr<platform::ScrollView> myScrollView;
    std::vector<std::string> xLabels;
    std::vector<std::vector<double>> yValues;
    std::vector<platform::Color> colors;
    double xLabelWidth = 0;
    chartmath::ValueRange range;
    bool showRange = false;
    Range chooseRange;
    std::vector<std::shared_ptr<KPBar>> bars;
};

class KPChart : public platform::View {
public:
    enum Style { Line = 0, Bar = 1 };
    KPChart(platform::Rect frame, std::weak_ptr<KPChartDataSource> source, int style);

    void showInView(platform::View& view);
    void strokeChart() { setUpChart(); }

    int chartStyle = Line;
    std::weak_ptr<KPChartDataSource> dataSource;
    std::shared_ptr<KPLineChart> lineChart;
    std::shared_ptr<KPBarChart> barChart;

private:
    void setUpChart();
};
