/*
 * Builds one class row with fixed frames on a 320-point layout: a background picture, then the
 * logo and grade line above a rule at y 55, then two 155-wide buttons split by a vertical divider.
 * Each button tap is passed on to the delegate together with this cell.
 */
#include "classlife/ClassesCell.h"

using namespace platform;

ClassesCell::ClassesCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    auto ground = std::make_shared<ImageView>(Rect(5, 5, 310, 100));
    ground->image = Image::named("lashentiao.png");
    addSubview(ground);
    classLogo = std::make_shared<ImageView>(Rect(15, 15, 30, 30));
    addSubview(classLogo);
    gradeLabel = std::make_shared<Label>(Rect(60, 15, 180, 30));
    gradeLabel->font = Font::system(14);
    gradeLabel->textColor = Color::rgb(110, 110, 110);
    gradeLabel->backgroundColor = Color::clear();
    addSubview(gradeLabel);
    auto line = std::make_shared<ImageView>(Rect(5, 55, 310, 1));
    line->image = Image::named("line01.png");
    addSubview(line);
    auto divider = std::make_shared<ImageView>(Rect(160, 60, 1, 40));
    divider->image = Image::named("shuxian.png");
    addSubview(divider);
    classNotice = std::make_shared<FunctionBtn>(Rect(5, 56, 155, 50));
    classNotice->addAction([this](Control&) { touchClassNoticeBtn(); }, TouchUpInside, this);
    addSubview(classNotice);
    classField = std::make_shared<FunctionBtn>(Rect(175, 56, 155, 50));
    classField->addAction([this](Control&) { touchClassFieldBtn(); }, TouchUpInside, this);
    addSubview(classField);
}

void ClassesCell::touchClassNoticeBtn() {
    // The delegate is held weakly, so once it is gone a tap does nothing.
    if (auto d = delegate.lock()) d->pressClassNoticeBtn(*this);
}

void ClassesCell::touchClassFieldBtn() {
    if (auto d = delegate.lock()) d->pressClassFieldBtn(*this);
}
