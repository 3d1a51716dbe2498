/*
 * Draws line and bar charts from a data source. chartmath holds the shared arithmetic: the value
 * range, the axis labels, a value's fraction of the range, the column counts and the highest and
 * lowest indices. KPChart::setUpChart copies the source's options into a KPLineChart or KPBarChart
 * child, then calls setYValues, setXLabels and strokeChart in that order. The x label width set by
 * setXLabels is what strokeChart uses to place points and bars, and each KPBar animates one
 * vertical stroke up to its grade.
 */
#include "classlife/KPChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace platform;

namespace chartmath {

// Values are truncated toward zero first, so 7.9 counts as 7. The top is at least 5, and the
// bottom is the smallest value only with showRange, else 0. A given chooseRange overrides both:
// series {{3.6, 8.2}} gives 3..8 with showRange and 0..8 without.
ValueRange valueRange(const std::vector<std::vector<double>>& series, bool showRange, Range chooseRange) {
    double smallest = 1000000000, largest = 0;
    for (const auto& line : series)
        for (double v : line) {
            const double n = std::trunc(v);
            smallest = std::min(smallest, n);
            largest = std::max(largest, n);
        }
    ValueRange r;
    r.min = showRange ? smallest : 0;
    r.max = largest < 5 ? 5 : largest;
    if (showRange && r.min > r.max) r.min = 0;  // no values at all
    if (chooseRange.given()) {
        r.max = chooseRange.max;
        r.min = chooseRange.min;
    }
    return r;
}

std::vector<std::string> lineAxisLabels(ValueRange range) {
    // Five labels at quarter steps, with the step held as float and each label truncated: 0..10
    // gives step 2.5 and labels 0, 2, 5, 7, 10.
    const float step = static_cast<float>((range.max - range.min) / 4);
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i)
        out.push_back(std::to_string(static_cast<long long>(std::trunc(range.min + i * static_cast<double>(step)))));
    return out;
}

std::vector<std::string> barAxisLabels(ValueRange range) {
    // The same five levels printed with one decimal: 0..10 gives 0.0, 2.5, 5.0, 7.5 and 10.0.
    const double step = (range.max - range.min) * 0.25;
    std::vector<std::string> out;
    for (int i = 0; i < 5; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", step * i + range.min);
        out.push_back(text);
    }
    return out;
}

double grade(double value, ValueRange range) {
    // A flat range returns 0 instead of dividing by zero. Otherwise the fraction passes through
    // float: 6 in 0..8 gives 0.75, and values outside the range fall outside 0..1.
    if (range.max == range.min) return 0;
    return static_cast<float>((value - range.min) / (range.max - range.min));
}

std::size_t lineSteps(std::size_t labels) {
    // The line chart splits its width into 1 to 20 columns. No labels still gives 1 column, and 25
    // labels still get twentieth widths.
    return std::clamp<std::size_t>(labels, 1, 20);
}

std::size_t barSlots(std::size_t labels) {
    // Bars get 4 to 8 slots per visible width. Two labels still get quarter-width slots, and 12
    // labels get eighths, with the rest reached by scrolling.
    if (labels >= 8) return 8;
    if (labels <= 4) return 4;
    return labels;
}

std::pair<std::size_t, std::size_t> maxMinIndex(const std::vector<double>& values) {
    std::size_t hi = 0, lo = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float v = static_cast<float>(values[i]);
        // Because of >= and <=, ties go to the later index: {5, 9, 9, 5} gives hi 2 and lo 3. An
        // empty series gives 0 and 0.
        if (v >= static_cast<float>(values[hi])) hi = i;
        if (v <= static_cast<float>(values[lo])) lo = i;
    }
    return {hi, lo};
}

}  // namespace chartmath

Color kpDefaultColor() {
    return Color::rgb(77, 186, 122);
}

KPChartLabel::KPChartLabel(Rect frame) : Label(frame) {
    font = Font::boldSystem(9);
    textColor = Color::rgb(99, 99, 99);
    backgroundColor = Color::clear();
    textAlignment = TextAlignment::Center;
    numberOfLines = 1;
}

namespace {
// Makes one straight stroked segment, used for grid lines, column lines and the average line.
std::shared_ptr<ShapeLayer> lineLayer(Point from, Point to, Color stroke, double width) {
    auto layer = std::make_shared<ShapeLayer>();
    layer->path.moveTo(from);
    layer->path.lineTo(to);
    layer->strokeColor = stroke;
    layer->fillColor = Color::whiteColor();
    layer->lineWidth = width;
    return layer;
}
}  // namespace

KPLineChart::KPLineChart(Rect frame) : DrawingView(frame) {
    clipsToBounds = true;
}

double KPLineChart::yOf(double value) const {
    const double H = drawingHeight();
    // The top margin is 10: grade 1 maps to y 10 and grade 0 to drawingHeight + 10.
    return H - chartmath::grade(value, range) * H + 10;
}

Color KPLineChart::colorAt(std::size_t index) const {
    return index < colors.size() ? colors[index] : kpDefaultColor();
}

void KPLineChart::setYValues(std::vector<std::vector<double>> values) {
    yValues = std::move(values);
    // setYLabels recomputes range from showRange and chooseRange, so those must be set before
    // setYValues.
    setYLabels(yValues);
}

void KPLineChart::setYLabels(const std::vector<std::vector<double>>& values) {
    range = chartmath::valueRange(values, showRange, chooseRange);
    const double W = frame().width(), H = drawingHeight(), S = H / 4;
    const auto texts = chartmath::lineAxisLabels(range);
    for (int i = 0; i < 5; ++i) {
        // Labels go bottom-up, one per quarter of the height. Each 10-high label is centred on its
        // level at H - i*S + 10.
        auto label = std::make_shared<KPChartLabel>(Rect(0, H - i * S + 5, 30, 10));
        label->text = texts[static_cast<std::size_t>(i)];
        addSubview(label);
    }
    // The class average: a difference of 0, inside the drawing.
    const double averageY = std::clamp(yOf(0), 10.0, H + 10);
    auto average = std::make_shared<KPChartLabel>(Rect(0, averageY - 5, 30, 10));
    average->text = "平均分";
    average->textColor = Color::red();
    addSubview(average);

    const double span = range.max - range.min;
    // The grey band covers markRange on the same scale as yOf. With H 200, range 0..100 and
    // markRange 60..80, it spans y 50 to 90; a flat range gives it zero height at the bottom.
    auto band = std::make_shared<View>(Rect(30, span ? H * (1 - (markRange.max - range.min) / span) + 10 : H + 10,
                                            W - 30, span ? H * (markRange.max - markRange.min) / span : 0));
    band->backgroundColor = Color::rgb(128, 128, 128, 0.1);
    addSubview(band);

    // Here k counts from the top (y 10), unlike the labels. A line is drawn only where its flag is
    // true, and a short ShowHorizonLine leaves the rest off.
    for (std::size_t k = 0; k < 5; ++k)
        if (k < ShowHorizonLine.size() && ShowHorizonLine[k])
            addSublayer(lineLayer(Point(30, S * static_cast<double>(k) + 10), Point(W, S * static_cast<double>(k) + 10),
                                  Color::rgb(0, 0, 0, 0.1), 1));
    averageLine = lineLayer(Point(30, averageY), Point(W, averageY), Color::rgb(255, 0, 0, 0.5), 2);
    addSublayer(averageLine);
}

void KPLineChart::setXLabels(std::vector<std::string> labels) {
    xLabels = std::move(labels);
    const double W = frame().width(), h = frame().height();
    // For example, a 330-wide chart with 6 labels gets 50-wide columns starting at x 30.
    xLabelWidth = (W - 30) / static_cast<double>(chartmath::lineSteps(xLabels.size()));
    for (std::size_t i = 0; i < xLabels.size(); ++i) {
        auto label =
            std::make_shared<KPChartLabel>(Rect(30 + static_cast<double>(i) * xLabelWidth, h - 10, xLabelWidth, 10));
        label->text = xLabels[i];
        addSubview(label);
    }
    // One more vertical line than labels closes the last column. Each runs from y 10 to 20 above
    // the bottom.
    for (std::size_t i = 0; i <= xLabels.size(); ++i) {
        const double x = 30 + static_cast<double>(i) * xLabelWidth;
        addSublayer(lineLayer(Point(x, 10), Point(x, h - 20), Color::rgb(0, 0, 0, 0.1), 1));
    }
}

void KPLineChart::strokeChart() {
    for (std::size_t k = 0; k < yValues.size(); ++k) {
        const auto& line = yValues[k];
        // An empty series ends drawing for it and for every series after it.
        if (line.empty()) break;
        const auto [hi, lo] = chartmath::maxMinIndex(line);
        auto layer = std::make_shared<ShapeLayer>();
        layer->lineCap = LineCap::Round;
        layer->lineJoin = LineJoin::Bevel;
        layer->fillColor = Color::whiteColor();
        layer->lineWidth = 2;
        // Each line starts at strokeEnd 0 and animates to 1 over 0.4 s per point, so 5 points take
        // 2 s.
        layer->strokeEnd = 0;
        addSublayer(layer);
        const bool labelled = ShowMaxMinArray && k < ShowMaxMinArray->size() && (*ShowMaxMinArray)[k];
        for (std::size_t j = 0; j < line.size(); ++j) {
            const Point p(xOf(j), yOf(line[j]));
            if (j == 0)
                layer->path.moveTo(p);
            else {
                layer->path.lineTo(p);
            }
            // isShow false marks the highest and lowest points of a flagged series, which get a
            // filled dot and their truncated value. Every other point gets a hollow dot.
            addPoint(p, k, !labelled || (j != hi && j != lo), static_cast<float>(line[j]));
        }
        layer->strokeColor = colorAt(k);
        Animation a;
        a.keyPath = "strokeEnd";
        a.duration = 0.4 * static_cast<double>(line.size());
        layer->addAnimation(a, "strokeEndAnimation");
        layer->strokeEnd = 1;
        lineLayers.push_back(layer);
    }
}

void KPLineChart::addPoint(Point p, std::size_t index, bool isShow, double value) {
    const Color colour = colorAt(index);
    auto circle = std::make_shared<View>(Rect(p.x - 4, p.y - 4, 8, 8));
    circle->clipsToBounds = true;
    circle->cornerRadius = 4;
    circle->borderWidth = 2;
    circle->borderColor = colour;
    circle->backgroundColor = isShow ? Color::whiteColor() : colour;
    if (!isShow) {
        auto label = std::make_shared<Label>(Rect(p.x - 40, p.y - 20, 80, 10));
        label->font = Font::system(10);
        label->textAlignment = TextAlignment::Center;
        label->textColor = colour;
        label->text = std::to_string(static_cast<long long>(std::trunc(value)));
        addSubview(label);
    }
    addSubview(circle);
}

KPBar::KPBar(Rect frame) : DrawingView(frame) {
    chartLine = std::make_shared<ShapeLayer>();
    chartLine->lineCap = LineCap::Square;
    chartLine->fillColor = Color::whiteColor();
    // The stroke is as wide as the bar, so the one path fills the whole bar.
    chartLine->lineWidth = frame.width();
    chartLine->strokeEnd = 0;
    clipsToBounds = true;
    cornerRadius = 2;
    addSublayer(chartLine);
}

void KPBar::setGrade(double g) {
    // A grade of 0, such as a value equal to the range's minimum, draws nothing and leaves grade
    // unchanged.
    if (g == 0) return;
    grade = g;
    const double w = frame().width(), h = frame().height();
    Path path;
    // The stroke runs from 30 below the bottom up to (1 - g) * h + 15. With h 170 and g 0.5 it
    // ends at y 100.
    path.moveTo(Point(w / 2, h + 30));
    path.lineTo(Point(w / 2, (1 - g) * h + 15));
    chartLine->path = path;
    chartLine->strokeColor = barColor.value_or(kpDefaultColor());
    Animation a;
    a.keyPath = "strokeEnd";
    a.duration = 1.5;
    chartLine->addAnimation(a, "strokeEndAnimation");
    chartLine->strokeEnd = 2.0;
}

void KPBar::drawRect(DrawingContext& context, Rect rect) {
    context.fillRect(rect, Color::whiteColor());
}

KPBarChart::KPBarChart(Rect frame) : DrawingView(frame) {
    clipsToBounds = true;
    // The y labels use the left 30 points. Bars and x labels go in the scroll view to their right.
    myScrollView = std::make_shared<ScrollView>(Rect(30, 0, frame.width() - 30, frame.height()));
    addSubview(myScrollView);
}

void KPBarChart::setYValues(std::vector<std::vector<double>> values) {
    yValues = std::move(values);
    range = chartmath::valueRange(yValues, showRange, chooseRange);
    // The plot is the height minus 30, and its quarters place the five labels.
    const double plot = frame().height() - 30, level = plot * 0.25;
    const auto texts = chartmath::barAxisLabels(range);
    for (int i = 0; i < 5; ++i) {
        auto label = std::make_shared<KPChartLabel>(Rect(0, plot - i * level + 5, 30, 10));
        label->text = texts[static_cast<std::size_t>(i)];
        addSubview(label);
    }
}

void KPBarChart::setXLabels(std::vector<std::string> labels) {
    xLabels = std::move(labels);
    const double H = frame().height();
    xLabelWidth = myScrollView->frame().width() / static_cast<double>(chartmath::barSlots(xLabels.size()));
    for (std::size_t i = 0; i < xLabels.size(); ++i) {
        auto label =
            std::make_shared<KPChartLabel>(Rect(static_cast<double>(i) * xLabelWidth, H - 10, xLabelWidth, 10));
        label->text = xLabels[i];
        myScrollView->addSubview(label);
    }
    if (xLabels.empty()) return;
    // needed is the width of all slots plus 10, and the content grows only when they overflow. For
    // example, 10 labels at 320 wide get 40-wide slots and need 410, so the chart scrolls.
    const float needed = static_cast<float>(xLabelWidth + (static_cast<double>(xLabels.size() - 1) * xLabelWidth + 10));
    if (myScrollView->frame().width() < needed - 10) myScrollView->contentSize = Size(needed, H);
}

void KPBarChart::strokeChart() {
    if (yValues.empty()) return;
    const double plot = frame().height() - 30;
    const bool one = yValues.size() == 1;
    // One series gets bars 0.8 of a slot wide, inset 0.1. With more series only the first two are
    // drawn, each 0.45 wide, with the second shifted by 0.47 of a slot.
    const double offset = one ? 0.1 : 0.05, widthFactor = one ? 0.8 : 0.45;
    for (std::size_t i = 0; i < yValues.size() && i < 2; ++i)
        for (std::size_t j = 0; j < yValues[i].size(); ++j) {
            auto bar = std::make_shared<KPBar>(
                Rect(xLabelWidth * (static_cast<double>(j) + offset) + static_cast<double>(i) * xLabelWidth * 0.47, 10,
                     xLabelWidth * widthFactor, plot));
            // A series without a colour leaves barColor empty, so setGrade uses the default green.
            if (i < colors.size()) bar->barColor = colors[i];
            bar->setGrade(chartmath::grade(yValues[i][j], range));
            myScrollView->addSubview(bar);
            bars.push_back(bar);
        }
}

KPChart::KPChart(Rect frame, std::weak_ptr<KPChartDataSource> source, int style)
    : View(frame), chartStyle(style), dataSource(std::move(source)) {
    backgroundColor = Color::whiteColor();
}

void KPChart::showInView(View& view) {
    setUpChart();
    // The chart is built before it's added. Without a live data source it is added empty.
    view.addSubview(shared_from_this());
}

void KPChart::setUpChart() {
    auto source = dataSource.lock();
    if (!source) return;
    const Rect inner(0, 0, frame().width(), frame().height());
    if (chartStyle == Line) {
        // The child chart is made once. Calling setUpChart again reuses it but adds its labels and
        // layers once more.
        if (!lineChart) {
            lineChart = std::make_shared<KPLineChart>(inner);
            addSubview(lineChart);
        }
        // Any option the source leaves empty keeps the child's current value.
        if (auto r = source->KPChartMarkRangeInLineChart(*this)) lineChart->markRange = *r;
        if (auto r = source->KPChartChooseRangeInLineChart(*this)) lineChart->chooseRange = *r;
        if (auto c = source->KPChart_ColorArray(*this)) lineChart->colors = *c;
        // The five grid flags are read only if the source answers for index 0, and a missing flag
        // counts as off.
        if (source->KPChart_ShowHorizonLineAtIndex(*this, 0)) {
            lineChart->ShowHorizonLine.clear();
            for (int i = 0; i < 5; ++i)
                lineChart->ShowHorizonLine.push_back(source->KPChart_ShowHorizonLineAtIndex(*this, i).value_or(false));
        }
        // Max/min flags are read one per series, so the y values are asked for an extra time here.
        if (source->KPChart_ShowMaxMinAtIndex(*this, 0)) {
            const auto series = source->KPChart_yValueArray(*this);
            if (!series.empty()) {
                std::vector<bool> flags;
                for (std::size_t i = 0; i < series.size(); ++i)
                    flags.push_back(source->KPChart_ShowMaxMinAtIndex(*this, static_cast<int>(i)).value_or(false));
                lineChart->ShowMaxMinArray = flags;
            }
        }
        lineChart->setYValues(source->KPChart_yValueArray(*this));
        lineChart->setXLabels(source->KPChart_xLableArray(*this));
        lineChart->strokeChart();
    } else if (chartStyle == Bar) {
        if (!barChart) {
            barChart = std::make_shared<KPBarChart>(inner);
            addSubview(barChart);
        }
        // The bar chart uses only the choose range and colours. Mark range, grid lines and max/min
        // flags apply to the line chart alone.
        if (auto r = source->KPChartChooseRangeInLineChart(*this)) barChart->chooseRange = *r;
        if (auto c = source->KPChart_ColorArray(*this)) barChart->colors = *c;
        barChart->setYValues(source->KPChart_yValueArray(*this));
        barChart->setXLabels(source->KPChart_xLableArray(*this));
        barChart->strokeChart();
    }
}
