/*
 * Builds class-circle post records from a server reply. readFields fills the plain fields, then
 * the comma-separated picture list and the packed comment text are split here, and
 * commentFromPiece turns each comment piece into a record. Every record, post and comment alike,
 * measures its own text as the last build step, so row heights can be read later without any
 * layout.
 */
#include "classlife/ClassField.h"

#include "common/CustomMethod.h"
#include "common/ModelDecoding.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"

using platform::jString;

void ClassFieldPostContent::computeSize() {
    // The full-width colon belongs to the measured text. The 90-point inset matches the label
    // width in CommentCell, so the measured height fits that label.
    const std::string shownName = isAnonymous == "Y" ? "匿名" : postName;
    text = shownName + "：" + postContent;
    const double w = platform::Screen::bounds().width();
    contentSize =
        platform::measureText(text, platform::Font::system(14), {w - 90, 10000}, platform::LineBreakMode::CharWrap);
}

namespace {

std::shared_ptr<ClassFieldPostContent> commentFromPiece(const std::string& piece) {
    std::vector<std::string> f = componentsSeparatedByString(piece, "-+-");
    // Fields past the sixth are dropped by the same resize, so a piece with extra separators keeps
    // only its first six fields.
    f.resize(6);  // a short piece leaves its missing fields empty
    auto c = std::make_shared<ClassFieldPostContent>();
    c->objId = f[0];
    c->postName = f[1];
    c->postHeadPhoto = f[2];
    c->postContent = f[3];
    c->postTime = f[4];
    c->isAnonymous = f[5];
    c->computeSize();
    return c;
}

}  // namespace

namespace {
const ModelField<ClassField> kClassFieldFields[] = {
    {"content", &ClassField::content},
    {"createTime", &ClassField::createTime},
    {"authorType", &ClassField::authorType},
    {"classPostId", &ClassField::classPostId},
    {"zan", &ClassField::zan},
    {"classCode", &ClassField::classCode},
    {"classPostCode", &ClassField::classPostCode},
    {"authorCode", &ClassField::authorCode},
    {"isvalid", &ClassField::isvalid},
    {"authorName", &ClassField::authorName},
    {"headPhoto", &ClassField::headPhoto},
};
}  // namespace

FieldTable<ClassField> ClassField::fields() {
    return kClassFieldFields;
}

std::shared_ptr<ClassField> ClassField::classFieldWithDict(const platform::Json& dict) {
    auto p = std::make_shared<ClassField>();
    readFields(*p, dict);

    const std::string images = jString(dict, "showImages");
    // An empty string leaves showImages absent rather than an empty list, and the cell then counts
    // zero pictures.
    if (!images.empty()) p->showImages = componentsSeparatedByString(images, ",");

    const std::string packed = jString(dict, "postComment");
    if (!packed.empty()) {
        for (const std::string& piece : componentsSeparatedByString(packed, "|=|"))
            p->contents.push_back(commentFromPiece(piece));
    }
    // Measured last, after readFields has filled content.
    p->computeSize();
    return p;
}

void ClassField::computeSize() {
    const double w = platform::Screen::bounds().width();
    const double width = ((w - 70 - 10 - 10) / 3) * 3 + 10;
    contentSize =
        platform::measureText(content, platform::Font::system(15), {width, 10000}, platform::LineBreakMode::CharWrap);
}

std::string classFieldPictureURL(const std::string& path) {
    // A path that getUrlPathFromStr cannot resolve gives "" instead of failing.
    return CustomMethod::sharedMethod().getUrlPathFromStr(path).value_or("");
}
