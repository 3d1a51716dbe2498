/*
 * Builds the contact list rows and the phone-number masking they share. Each row lays out its
 * subviews once in its constructor, sized from the screen width where the row spans it, and turns
 * taps into calls on a weakly held delegate, doing nothing when the delegate is gone. TeacherCell1
 * fills its labels from setTeacher and TeacherCell2 switches its call and copy buttons in
 * setTchPhoneIsShow. Both read the public flag through isPublicNumber, so the shown number and the
 * usable actions agree.
 */
#include "personal/ContactCells.h"

#include "common/LogInResult.h"
#include "common/Teacher.h"
#include "platform/Screen.h"
#include "platform/ui/Gesture.h"

using namespace platform;

namespace {

// A transparent 14-point label, the text style every contact row uses.
std::shared_ptr<Label> contactLabel(Rect frame) {
    auto label = make<Label>(frame);
    label->backgroundColor = Color::clear();
    label->font = Font::system(14);
    return label;
}

// A one-point divider at height y across the given width; the rows put it on their last point (59
// of 60, 49 of 50).
std::shared_ptr<ImageView> separatorLine(double y, double width) {
    auto line = make<ImageView>(Rect(0, y, width, 1));
    line->image = Image::named("line01");
    return line;
}

// A portrait that takes taps and calls `onTap`.
template <class Cell>
std::shared_ptr<ImageView> tappablePortrait(Cell* cell, void (Cell::*onTap)()) {
    auto portrait = make<ImageView>(Rect(15, 10, 40, 40));
    portrait->cornerRadius = 5;
    portrait->clipsToBounds = true;
    portrait->userInteractionEnabled = true;
    auto tap = std::make_shared<TapGestureRecognizer>();
    // The tap reaches the member through the raw cell pointer; the cell is also handed to
    // addAction as the action's owner.
    tap->addAction([cell, onTap](GestureRecognizer&) { (cell->*onTap)(); }, cell);
    portrait->addGestureRecognizer(tap);
    return portrait;
}

}  // namespace

// Only the exact text "Y" counts as public; an empty, lowercase or other value keeps the number
// private.
bool isPublicNumber(const std::string& isShow) {
    return isShow == "Y";
}

std::string maskedPhoneNumber(const std::string& number, const std::string& isShow) {
    if (isPublicNumber(isShow)) return number;
    bool ascii = true;
    // A byte of 0x80 or more marks the number as non-ASCII, so it is never cut by byte position
    // below.
    for (unsigned char c : number) ascii = ascii && c < 0x80;
    // Short ASCII numbers become stars of the same length ("1234567" gives "*******"); non-ASCII
    // ones always become five stars whatever their length.
    if (!ascii || number.size() < 8) return std::string(ascii ? number.size() : 5, '*');
    // Bytes 3 to 7 are replaced: "12345678901" gives "123*****901", and a number of exactly 8
    // characters keeps only its first three, "12345678" giving "123*****".
    return number.substr(0, 3) + "*****" + number.substr(8);
}

// Moves the base button's icon and text into the narrower layout of the action row.
FunctionBtn2::FunctionBtn2(Rect frame) : FunctionBtn(frame) {
    iconImageView->setFrame(Rect(10, 13, 24, 24));
    contentLabel->setFrame(Rect(43, 10, 180, 30));
}

TeacherCell1::TeacherCell1(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // Read once at construction; a later change of screen width does not move these subviews.
    const double W = Screen::bounds().width();
    avatarImageView = tappablePortrait(this, &TeacherCell1::onClickImage);
    courseLabel = contactLabel(Rect(70, 5, 80, 25));
    tchNameLabel = contactLabel(Rect(70, 30, 80, 25));
    // Right-aligned so that the number stays on the row's width.
    mobilePhoneLabel = contactLabel(Rect(W - 150, 30, 120, 25));
    arrowImageView = make<ImageView>(Rect(W - 30, 25, 10, 10));
    // Every new row starts with the collapsed arrow.
    changeArrowWithUp(false);
    for (std::shared_ptr<View> v : std::vector<std::shared_ptr<View>>{
             avatarImageView, courseLabel, tchNameLabel, mobilePhoneLabel, arrowImageView, separatorLine(59, W)})
        contentView()->addSubview(v);
}

void TeacherCell1::setTeacher(std::shared_ptr<Teacher> t) {
    // The row keeps the teacher so that a portrait tap can hand that teacher to the delegate,
    // which opens the profile.
    teacher = std::move(t);
    if (!teacher) return;
    courseLabel->text = teacher->sbjName;
    tchNameLabel->text = teacher->tchName;
    mobilePhoneLabel->text = maskedPhoneNumber(teacher->mobilePhone, teacher->isShow);
}

void TeacherCell1::changeArrowWithUp(bool up) {
    arrowImageView->image = Image::named(up ? "下箭头.png" : "又箭头.png");
}

void TeacherCell1::onClickImage() {
    if (auto d = delegate.lock()) d->pressavAtarImageView(*this);
}

TeacherCell2::TeacherCell2(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    backgroundColor = Color::rgb(245, 245, 245);
    contentView()->backgroundColor = backgroundColor;
    // Each button is 95 wide, placed at x 10, 105 and 200 so the three span 285 points; its touch
    // calls the matching touch method, which forwards to the delegate.
    auto button = [this](double x, const char* icon, const char* text, void (TeacherCell2::*action)()) {
        auto b = make<FunctionBtn2>(Rect(x, 0, 95, 50));
        b->iconImageView->image = Image::named(icon);
        b->contentLabel->text = text;
        b->addAction([this, action](Control&) { (this->*action)(); }, TouchUpInside, this);
        contentView()->addSubview(b);
        return b;
    };
    telBtn = button(10, "电话.png", "打电话", &TeacherCell2::touchTelBtn);
    messageBtn = button(105, "发消息.png", "发消息", &TeacherCell2::touchMessageBtn);
    fuzhiBtn = button(200, "复制.png", "复制号码", &TeacherCell2::touchFuzhiBtn);
    contentView()->addSubview(separatorLine(49, Screen::bounds().width()));
}

void TeacherCell2::setTchPhoneIsShow(const std::string& isShow) {
    tchPhoneIsShow = isShow;
    const bool open = isPublicNumber(isShow);
    // Disabled buttons take no touch, so pressTelBtn and pressFuzhiBtn are reached only for a
    // public number.
    telBtn->enabled = open;
    fuzhiBtn->enabled = open;
    telBtn->contentLabel->text = open ? "打电话" : kNotPublic;
    fuzhiBtn->contentLabel->text = open ? "复制号码" : kNotPublic;
}

void TeacherCell2::touchTelBtn() {
    // Sends the full mobilePhone field, not the masked text that the teacher row shows.
    if (auto d = delegate.lock()) d->pressTelBtn(*this, mobilePhone);
}

void TeacherCell2::touchMessageBtn() {
    if (auto d = delegate.lock()) d->pressMessageBtn(*this);
}

void TeacherCell2::touchFuzhiBtn() {
    if (auto d = delegate.lock()) d->pressFuzhiBtn(*this, mobilePhone);
}

ParentCell::ParentCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = Screen::bounds().width();
    avatarImageView = tappablePortrait(this, &ParentCell::onClickImage);
    nameLabel = contactLabel(Rect(70, 17, 200, 25));
    btnView = make<ImageView>(Rect(W - 45, 17, 25, 25));
    btnView->image = Image::named("发消息.png");
    for (std::shared_ptr<View> v :
         std::vector<std::shared_ptr<View>>{avatarImageView, nameLabel, btnView, separatorLine(59, W)})
        contentView()->addSubview(v);
}

void ParentCell::onClickImage() {
    if (auto d = delegate.lock()) d->pressTheAtarImageView(*this);
}

TeacherCell::TeacherCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // Unlike the other rows, this card uses fixed 310-point artwork rather than the screen width.
    auto background = make<ImageView>(Rect(5, 0, 310, 100));
    background->image = Image::named("lashentiao.png");
    contentView()->addSubview(background);
    classLogo = make<ImageView>(Rect(15, 10, 30, 30));
    classLogo->image = Image::named("班主任.png");
    contentView()->addSubview(classLogo);
    teacherLabel = contactLabel(Rect(60, 10, 250, 30));
    teacherLabel->textColor = Color::rgb(110, 110, 110);
    contentView()->addSubview(teacherLabel);
    auto line = make<ImageView>(Rect(5, 50, 310, 1));
    line->image = Image::named("line01.png");
    contentView()->addSubview(line);
    auto upright = make<ImageView>(Rect(160, 55, 1, 40));
    upright->image = Image::named("shuxian.png");
    contentView()->addSubview(upright);
    // Both buttons sit below the divider at y 51, 155 wide, at x 5 and 160, either side of the
    // upright line at x 160; `call` chooses which delegate method the touch reaches.
    auto button = [this](double x, const char* icon, const char* text, bool call) {
        auto b = make<FunctionBtn>(Rect(x, 51, 155, 50));
        b->iconImageView->image = Image::named(icon);
        b->contentLabel->text = text;
        b->contentLabel->setFrame(Rect(60, 10, 90, 30));
        b->addAction(
            [this, call](Control&) {
                auto d = delegate.lock();
                if (d && call) d->pressTelBtn(*this);
                if (d && !call) d->pressMsgBtn(*this);
            },
            TouchUpInside, this);
        contentView()->addSubview(b);
        return b;
    };
    telBtn = button(5, "电话.png", "打电话", true);
    msgBtn = button(160, "发消息.png", "发消息", false);
}
