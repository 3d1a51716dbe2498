/*
 * Lays out a fixed grid inside a horizontally scrolling view: one head label per entry of
 * topContentArray, lineCount rows of fixed sample text under the heads, and separator images.
 * Every created view is also kept in the member vectors, so a caller can reach it.
 */
#include "classlife/TitleView.h"

#include "common/CustomMethod.h"
#include "platform/TextMetrics.h"

using namespace platform;

TitleView::TitleView(Rect frame, const std::vector<std::string>& topContentArray, int lineCount) : View(frame) {
    const int columns = static_cast<int>(topContentArray.size());
    // A non-positive lineCount gives zero rows, so the content is only the 50-point head strip.
    const int rows = lineCount > 0 ? lineCount : 0;
    // The content size comes from the counts; for example, 7 heads and 2 rows give 518 by 170
    // points.
    const double width = kColumnWidth * columns;
    const double height = kHeadHeight + kRowHeight * rows;
    scrollView = std::make_shared<ScrollView>(Rect(0, 0, frame.width(), frame.height()));
    scrollView->contentSize = Size{width, height};
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->alwaysBounceHorizontal = true;
    addSubview(scrollView);

    auto line = [this](Rect r) {
        auto v = std::make_shared<ImageView>(r);
        v->image = Image::named("mk_noticeshuxian.png");
        scrollView->addSubview(v);
        lines.push_back(v);
    };
    // A lineCount of 1 uses the activity sample; any other count uses the meal sample.
    const char* sample = lineCount == 1 ? "课外活动有很多，做游戏，唱儿歌，还有其他类型的很多课外活动"
                                        : "鸡蛋、牛奶、面包、水果、麦片粥";
    for (int i = 0; i < columns; ++i) {
        // Each 64-point label is centred in its 74-point column, so x = 74*i + 5.
        const double x = kColumnWidth * i + (kColumnWidth - kHeadWidth) / 2;
        auto head = std::make_shared<Label>(Rect(x, 0, kHeadWidth, kHeadHeight));
        head->text = topContentArray[static_cast<std::size_t>(i)];
        head->font = Font::system(15);
        head->textColor = Color::rgb(50, 50, 50);
        head->textAlignment = TextAlignment::Center;
        head->backgroundColor = Color::clear();
        scrollView->addSubview(head);
        headLabels.push_back(head);
    }
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < columns; ++i) {
            const double x = kColumnWidth * i + (kColumnWidth - kHeadWidth) / 2;
            auto text = std::make_shared<Label>(Rect(x, kHeadHeight + kRowHeight * r, kHeadWidth, kRowHeight));
            text->text = sample;
            text->font = Font::system(12);
            text->textColor = CustomMethod::sharedMethod().colorWithHexString("999999");
            text->numberOfLines = 0;
            text->backgroundColor = Color::clear();
            scrollView->addSubview(text);
            sampleLabels.push_back(text);
        }
    // Lines between the columns, and above each row of samples.
    for (int i = 1; i < columns; ++i) line(Rect(kColumnWidth * i, 0, 1, height));
    // Each row line sits one point above the row's top edge, at y 50 + 60*r - 1.
    for (int r = 0; r < rows; ++r) line(Rect(0, kHeadHeight + kRowHeight * r - 1, width, 1));
}
