/*
 * Builds a notice card cell and the row height that matches it. The constructor lays out a grey
 * row with a date badge at the top centre. Below the badge is a card 151 high, inset 15 from each
 * side, holding the icon, title, text and writer. setNotice fills the labels and stacks them using
 * the notice's stored titleSize and contentSize. It then sets the card's height with cardHeight,
 * the same function rowHeightForNotice uses, so card and row stay in step.
 */
#include "home/SchoolSquareTableViewCell.h"

#include "common/CustomMethod.h"
#include "common/HomeNotice.h"
#include "platform/Screen.h"

using namespace platform;

namespace {

// The card's height for the two measured texts, in single precision.
float cardHeight(const HomeNotice& notice) {
    // For example, a title 20 high and a text 40 high give 20 + 35 + 40 + 15 = 110, and a row of
    // 164.
    return static_cast<float>(notice.titleSize.height) + 35.0f + static_cast<float>(notice.contentSize.height) + 15.0f;
}

}  // namespace

double SchoolSquareTableViewCell::rowHeightForNotice(const HomeNotice& notice) {
    // The card starts at y 54, so adding 54 makes the row end at the card's bottom edge.
    return static_cast<double>(cardHeight(notice)) + 54;
}

SchoolSquareTableViewCell::SchoolSquareTableViewCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    auto& cm = CustomMethod::sharedMethod();
    // Widths come from the screen width, not the cell's frame. A 375-wide screen gives a 345-wide
    // card.
    double S = Screen::bounds().width();
    double C = S - 30;
    backgroundColor = Color::rgb(240, 240, 240);

    cardView = make<ImageView>(Rect(15, 54, C, 151));
    // The stretchable caps keep the image's corners as they are. If the image is missing, the card
    // has no background.
    if (auto bg = Image::named("Tesmira.png")) cardView->image = bg->stretchable(10, 10);
    addSubview(cardView);

    timeLabel = make<Label>(Rect((S - 90) / 2, 17, 90, 30));
    timeLabel->backgroundColor = Color::rgb(220, 220, 220);
    timeLabel->textColor = Color::whiteColor();
    // This gives a corner radius of 4.5.
    timeLabel->cornerRadius = 90.0 / 20;
    timeLabel->clipsToBounds = true;
    timeLabel->textAlignment = TextAlignment::Center;
    timeLabel->font = Font::system(13);
    addSubview(timeLabel);

    myImgView = make<ImageView>(Rect(10, 10, 20, 20));
    cardView->addSubview(myImgView);

    titleLabel = make<Label>(Rect(40, 0, C - 40, 50));
    titleLabel->backgroundColor = Color::clear();
    titleLabel->font = Font::system(15);
    titleLabel->textColor = cm.colorWithHexString("4c4c4c");
    titleLabel->lineBreakMode = LineBreakMode::WordWrap;
    titleLabel->numberOfLines = 0;
    cardView->addSubview(titleLabel);

    detailLabel = make<Label>(Rect(10, 42, C - 20, 78));
    detailLabel->backgroundColor = Color::clear();
    detailLabel->lineBreakMode = LineBreakMode::CharWrap;
    detailLabel->numberOfLines = 0;
    detailLabel->textColor = Color::rgb(143, 143, 143);
    detailLabel->font = Font::system(14);
    cardView->addSubview(detailLabel);

    nameLabel = make<Label>(Rect(C - 210, 120, 200, 25));
    nameLabel->backgroundColor = Color::clear();
    nameLabel->font = Font::system(13);
    nameLabel->textColor = cm.colorWithHexString("4c4c4c");
    nameLabel->textAlignment = TextAlignment::Right;
    cardView->addSubview(nameLabel);
}

void SchoolSquareTableViewCell::setNotice(std::shared_ptr<HomeNotice> value) {
    notice = std::move(value);
    // A null notice is stored, but the labels and frames keep what they showed before.
    if (!notice) return;
    timeLabel->text = CustomMethod::sharedMethod().getDateStrFromDateStr(notice->createTime).value_or("");
    myImgView->image = Image::named("公告");
    titleLabel->text = notice->title;
    detailLabel->text = notice->content;
    nameLabel->text = notice->writer;

    // The card's width is still screen width − 30 from the constructor, since only its height
    // varies.
    double C = cardView->frame().width();
    double th = notice->titleSize.height;
    double ch = notice->contentSize.height;
    titleLabel->setFrame(Rect(40, 10, C - 40, th));
    // The text starts 10 below the title, so at y 20 + title height.
    detailLabel->setFrame(Rect(10, titleLabel->frame().maxY() + 10, C - 20, ch));
    // The writer's line sits 8 below the text and is 15 high.
    nameLabel->setFrame(Rect(C - 210, detailLabel->frame().y() + ch + 8, 200, 15));
    double S = Screen::bounds().width();
    cardView->setFrame(Rect(15, 54, S - 30, static_cast<double>(cardHeight(*notice))));
}
