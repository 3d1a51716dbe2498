/*
 * Builds feedback items from server objects and lays out their cells. userFeedBackWithDict fills
 * the fields through the key table, removes line breaks from the question and the reply, and
 * measures both once through computeSize. setFeedBack then places the labels from those stored
 * sizes without measuring again, so the measuring width and font must match the cell's labels.
 */
#include "personal/UserFeedBack.h"

#include "common/CustomMethod.h"
#include "common/ModelDecoding.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/TextMetrics.h"

using namespace platform;

namespace {
// Maps each reply key to the member it fills; fields() hands this table out.
const ModelField<UserFeedBack> kUserFeedBackFields[] = {
    {"content", &UserFeedBack::content},   {"createTime", &UserFeedBack::createTime},
    {"objType", &UserFeedBack::objType},   {"userCode", &UserFeedBack::userCode},
    {"objCode", &UserFeedBack::objCode},   {"authorName", &UserFeedBack::authorName},
    {"isAccept", &UserFeedBack::isAccept}, {"feedbackId", &UserFeedBack::feedbackId},
    {"isValid", &UserFeedBack::isValid},   {"rcontent", &UserFeedBack::rcontent},
};

std::string withoutLineBreaks(std::string text) {
    std::erase(text, '\n');
    return text;
}

Size feedbackTextSize(const std::string& text) {
    // The width is the screen less 30 for the bubble inset and 20 for the label's 10-point
    // margins, so a width of 320 gives 270; the height of 10000 leaves the line count open.
    return measureText(text, Font::system(14), {Screen::bounds().width() - 30 - 20, 10000}, LineBreakMode::CharWrap);
}
}  // namespace

FieldTable<UserFeedBack> UserFeedBack::fields() {
    return kUserFeedBackFields;
}

std::shared_ptr<UserFeedBack> UserFeedBack::userFeedBackWithDict(const Json& dict) {
    auto item = std::make_shared<UserFeedBack>();
    readFields(*item, dict);
    item->content = withoutLineBreaks(std::move(item->content));
    item->rcontent = withoutLineBreaks(std::move(item->rcontent));
    item->computeSize();
    return item;
}

void UserFeedBack::computeSize() {
    titleSize = feedbackTextSize(content);
    // An empty reply measures as zero by zero, which setFeedBack reads as having no reply.
    contentSize = rcontent.empty() ? Size{0, 0} : feedbackTextSize(rcontent);
}

std::string UserFeedBack::day() const {
    // Keeps the first ten UTF-16 units of createTime.
    return utf16Prefix(createTime, 10);
}

UserFeedBackCell::UserFeedBackCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    auto& cm = CustomMethod::sharedMethod();
    const double w = Screen::bounds().width();
    backgroundColor = Color::clear();
    // Starting frame only; setFeedBack moves it to y 15 with the item's bubble height.
    bgView = std::make_shared<ImageView>(Rect(15, 44, w - 30, 50));
    bgView->image = Image::named("feedBack_bg.png");
    addSubview(bgView);
    titleLabel = std::make_shared<Label>(Rect());
    titleLabel->backgroundColor = Color::clear();
    titleLabel->numberOfLines = 0;
    titleLabel->lineBreakMode = LineBreakMode::CharWrap;
    titleLabel->textColor = cm.colorWithHexString("4c4c4c");
    titleLabel->font = Font::system(14);
    bgView->addSubview(titleLabel);
    detailLabel = std::make_shared<Label>(Rect());
    detailLabel->backgroundColor = Color::clear();
    detailLabel->numberOfLines = 0;
    detailLabel->lineBreakMode = LineBreakMode::CharWrap;
    detailLabel->textColor = Color::rgb(143, 143, 143);
    detailLabel->font = Font::system(14);
    bgView->addSubview(detailLabel);
    timeLabel = std::make_shared<Label>(Rect());
    timeLabel->backgroundColor = Color::clear();
    timeLabel->textAlignment = TextAlignment::Right;
    timeLabel->textColor = cm.colorWithHexString("999999");
    timeLabel->font = Font::system(13);
    bgView->addSubview(timeLabel);
}

void UserFeedBackCell::setFeedBack(std::shared_ptr<UserFeedBack> item) {
    feedBack = std::move(item);
    // A null item leaves the previous texts and frames in place.
    if (!feedBack) return;
    const UserFeedBack& f = *feedBack;
    const double w = Screen::bounds().width();
    titleLabel->text = f.content;
    detailLabel->text = f.rcontent;
    timeLabel->text = f.day();
    titleLabel->setFrame(Rect(10, 8, w - 50, f.titleSize.height));
    // The reply starts 16 below the title's height, so a 34-point title puts it at y 50.
    detailLabel->setFrame(Rect(10, titleLabel->frame().height() + 16, w - 50, f.contentSize.height));
    // With no reply, the time sits where the reply would start; otherwise it sits 8 below the
    // reply, so a 34-point title and a 17-point reply give 50 + 17 + 8 = 75.
    const double timeY = f.contentSize.width == 0 ? titleLabel->frame().height() + 16
                                                  : detailLabel->frame().y() + f.contentSize.height + 8;
    timeLabel->setFrame(Rect(w - 240, timeY, 200, 15));
    // The bubble height comes from the item, not from the label frames set here.
    bgView->setFrame(Rect(15, 15, w - 30, f.bubbleHeight()));
}
