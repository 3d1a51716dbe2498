/*
 * Shows the result of one exam once the server has answered. Loading sends one EXAMRESULE request;
 * only a successful reply stores detail and calls initUI(). initUI() stacks three cards in an
 * outer scroll view: the band pie with its legend, the difference line chart, and the teacher's
 * comment. The chart gets its labels, values, colours and ranges back from this controller's
 * detail through the KPChartDataSource methods.
 */
#include "classlife/TestScoresDetailViewController.h"

#include <cstdio>

#include "classlife/ClassLifeOperations.h"
#include "common/LogInResult.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Screen.h"
#include "platform/ui/ImageView.h"

using namespace platform;

namespace {
// Interaction is turned on so the scroll views placed on a card receive touches.
std::shared_ptr<ImageView> card(Rect frame) {
    auto v = std::make_shared<ImageView>(frame);
    v->image = Image::named("Tesmira.png");
    v->userInteractionEnabled = true;
    return v;
}
void addCardTitle(View& card, const std::string& icon, const std::string& text, Rect iconFrame, Rect textFrame) {
    auto i = std::make_shared<ImageView>(iconFrame);
    i->image = Image::named(icon);
    card.addSubview(i);
    auto l = std::make_shared<Label>(textFrame);
    l->text = text;
    l->font = Font::system(16);
    l->backgroundColor = Color::clear();
    card.addSubview(l);
}
}  // namespace

// The legend picks band i's colour as i % 5, so a sixth band reuses the first colour.
std::vector<Color> TestScoresDetailViewController::bandColors() {
    return {Color::rgb(192, 255, 140), Color::rgb(255, 247, 140), Color::rgb(255, 208, 140), Color::rgb(140, 234, 255),
            Color::rgb(255, 140, 157)};
}

// For example, a count of 3 gives "0", "1", "2"; a count of zero or less gives an empty list.
std::vector<std::string> TestScoresDetailViewController::getXTitles(std::int32_t count) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) out.push_back(std::to_string(i));
    return out;
}

void TestScoresDetailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    title = "成绩册";
    view()->backgroundColor = Color::rgb(245, 245, 245);
    makeHUD();
    initData();
}

// The exam code comes from exam when it is set, otherwise from examCode. Without a student,
// stuCode and schType go out empty.
void TestScoresDetailViewController::initData() {
    showProgress("正在加载数据...");
    // Opened from a notice the opener gives no parent code: the signed-in parent's goes out.
    ServerRequests::send(
        op::EXAMRESULE{.stuCode = student ? student->stuCode : std::string(),
                       .examCode = exam ? exam->examCode : examCode,
                       .schType = student && student->school ? student->school->schType : std::string(),
                       .parentCode = SignedInSession::shared()->parentCode()},
        guarded<TestScoresDetailViewController>(
            [](TestScoresDetailViewController& me, const ResultOf<op::EXAMRESULE>& r) {
                // On a network failure or a refused request, a message shows for 1 s and the page
                // is never built.
                if (r.networkFailure()) return me.showMessage(kNetworkFailure, 1.0);
                if (!r.succeeded()) return me.showMessage(r.message, 1.0);
                // detail must be stored before initUI(), which reads every part of the page from
                // it.
                me.detail = r.model();
                me.hideProgress();
                me.initUI();
            }));
}

void TestScoresDetailViewController::initUI() {
    auto root = view();
    // W is the controller view's width, while SW is the screen width, which places the legend and
    // the chart's scroll view.
    const double W = root->frame().width(), SW = Screen::bounds().width();
    scrollView = std::make_shared<ScrollView>(Rect(0, 0, W, root->frame().height()));
    root->addSubview(scrollView);

    auto card1 = card(Rect(0, 0, W, 180));
    scrollView->addSubview(card1);
    addCardTitle(*card1, "趋势.png", "本次成绩比例", Rect(5, 6, 30, 30), Rect(37, 7, W, 30));
    const auto colours = bandColors();
    pieView = std::make_shared<CLMView>(Rect(28, 30, W, 150));
    pieView->backgroundColor = Color::clear();
    pieView->titleArr = detail.resultArr;
    pieView->valueArr = detail.scale;
    pieView->colorArr = colours;
    card1->addSubview(pieView);
    // The card is cut to the pie's bottom: 30 + 150 = 180.
    card1->setFrame(Rect(0, 0, W, pieView->frame().maxY()));

    myScrollView = std::make_shared<ScrollView>(Rect(SW - 150, 35, 200, 110));
    scrollView->addSubview(myScrollView);
    // Each legend row sits 30 pt below the last. The row reads minScoreArr, maxScoreArr and scale
    // at the same index as resultArr, so those arrays must be at least as long.
    for (std::size_t i = 0; i < detail.resultArr.size(); ++i) {
        const double y = 30.0 * static_cast<double>(i);
        auto square = std::make_shared<View>(Rect(0, y, 20, 20));
        square->backgroundColor = colours[i % colours.size()];
        myScrollView->addSubview(square);
        auto add = [&](Rect frame, const std::string& text) {
            auto l = std::make_shared<Label>(frame);
            l->text = text;
            l->font = Font::system(14);
            l->backgroundColor = Color::clear();
            myScrollView->addSubview(l);
        };
        add(Rect(20, y, 48, 20), detail.resultArr[i]);
        std::string range;
        // The "未分配" band shows no range. A band from 60 to 79, as whole numbers, shows "(60~79分)".
        if (detail.resultArr[i] != "未分配")
            range = "(" + std::to_string(detail.minScoreArr[i]) + "~" + std::to_string(detail.maxScoreArr[i]) + "分)";
        add(Rect(38, y, 80, 20), range);
        char share[32];
        // The share is a fraction turned into a rounded percentage: 0.256 gives 25.6, shown as
        // "26%".
        std::snprintf(share, sizeof share, "%0.0f%%", static_cast<double>(static_cast<float>(detail.scale[i] * 100)));
        add(Rect(110, y, 100, 20), share);
    }
    // Rows are 20 tall and 30 apart, so n rows need 30n − 10; four rows give 110, exactly the
    // frame's height. No rows is clamped to 0.
    myScrollView->contentSize = Size(200, std::max(0.0, 30.0 * static_cast<double>(detail.resultArr.size()) - 10));

    auto card2 = card(Rect(0, card1->frame().maxY() + 20, W, 220));
    scrollView->addSubview(card2);
    addCardTitle(*card2, "折线.png", "历次成绩与班级平均分数差值折线图", Rect(5, 6, 30, 30), Rect(37, 7, W, 30));
    // The chart area is 220 − 50 = 170 high, inside the second card.
    chartScrollView = std::make_shared<ScrollView>(Rect(10, 35, SW - 20, card2->frame().height() - 50));
    chartScrollView->showsHorizontalScrollIndicator = false;
    chartScrollView->showsVerticalScrollIndicator = false;
    card2->addSubview(chartScrollView);
    initChart(*chartScrollView);

    auto card3 = card(Rect(0, card2->frame().maxY() + 20, W, 150));
    scrollView->addSubview(card3);
    addCardTitle(*card3, "评语.png", "教师点评", Rect(5, 4, 30, 30), Rect(37, 7, 80, 25));
    commentLabel = std::make_shared<Label>(Rect(38, 40, W - 60, 40));
    commentLabel->numberOfLines = 0;
    commentLabel->font = Font::system(16);
    commentLabel->textColor = Color::rgb(190, 81, 39);
    commentLabel->backgroundColor = Color::clear();
    const std::string note = exam ? exam->tchNote : std::string();
    // The fallback text appears only when exam is set and has no note; a screen opened without
    // exam shows an empty comment.
    commentLabel->text = exam && note.empty() ? "老师还没有对您孩子点评" : note;
    card3->addSubview(commentLabel);
    scrollView->contentSize = Size(W, card3->frame().maxY() + 20);
    // The HUD is raised again because the scroll view added above now covers it.
    root->bringSubviewToFront(HUD.get());
}

// A chart from an earlier call is removed first. Each point gets 30 pt when that is wider than the
// scroll view. For example, 12 points in a 300-wide view give a 360-wide chart and 370 of content,
// while 5 points give 290 wide and 300 of content.
void TestScoresDetailViewController::initChart(ScrollView& scroll) {
    if (chartView) chartView->removeFromSuperview();
    const double n = static_cast<double>(detail.difference_results.size());
    const double width = 30 * n > scroll.frame().width() ? 30 * n : scroll.frame().width() - 10;
    // The chart reaches this controller only through a weak pointer and calls back the KPChart_
    // methods below.
    chartView = std::make_shared<KPChart>(Rect(10, 0, width, scroll.frame().height()),
                                          // The chart's data source.
                                          std::weak_ptr<KPChartDataSource>(self<TestScoresDetailViewController>()),
                                          KPChart::Line);
    chartView->showInView(scroll);
    scroll.contentSize = Size(width + 10, scroll.frame().height());
}

// There is one label per difference, so labels and points stay the same in number.
std::vector<std::string> TestScoresDetailViewController::KPChart_xLableArray(KPChart&) {
    return getXTitles(static_cast<std::int32_t>(detail.difference_results.size()));
}

// The chart draws a single line from the differences, in order.
std::vector<std::vector<double>> TestScoresDetailViewController::KPChart_yValueArray(KPChart&) {
    std::vector<double> line;
    for (auto d : detail.difference_results) line.push_back(static_cast<double>(d));
    return {line};
}

std::optional<std::vector<Color>> TestScoresDetailViewController::KPChart_ColorArray(KPChart&) {
    return std::vector<Color>{Color::rgb(77, 186, 122), Color::rgb(245, 94, 78), Color::rgb(119, 107, 95)};
}

// The range runs from 10 above detail.max down to 10 below detail.min, upper bound first. For
// example, max 15 and min −20 give 25 to −30.
std::optional<Range> TestScoresDetailViewController::KPChartChooseRangeInLineChart(KPChart&) {
    return Range{static_cast<double>(detail.max + 10), static_cast<double>(detail.min - 10)};
}

std::optional<Range> TestScoresDetailViewController::KPChartMarkRangeInLineChart(KPChart&) {
    return Range{0, 0};
}
