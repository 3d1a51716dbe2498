/*
 * Draws one feed post and its comments. setClassField first removes the previous post's tagged
 * picture block and comments table. It then places the labels, builds up to nine tappable
 * pictures, and sets the function button, panel and delete button on the time line. Last it adds
 * an inner table whose data source and delegate are the cell itself. rowHeight repeats the same
 * arithmetic in single precision, so the feed's row heights match the laid-out content. Taps on
 * the photo, pictures and buttons go to the weakly held delegate, which reads back classField and
 * imageIndex.
 */
#include "classlife/ClassFieldCell.h"

#include <algorithm>

#include "common/AppPublic.h"
#include "common/CustomMethod.h"
#include "common/ShownNumber.h"
#include "platform/Screen.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageCache.h"

using namespace platform;

namespace {

double screenWidth() {
    return Screen::bounds().width();
}

// "W − 80" as the layout forms it: three picture columns and 10.
double contentWidth() {
    return (screenWidth() - 70 - 10 - 10) / 3 * 3 + 10;
}

Color hex(const char* text) {
    return CustomMethod::sharedMethod().colorWithHexString(text);
}

// Pictures sit in rows of three. 1–3 pictures take one row, 4–6 take two, and anything above six
// takes three; for example, 7 pictures give 3 rows.
int pictureRows(std::size_t n) {
    return n <= 3 ? 1 : n <= 6 ? 2 : 3;
}

// The shown name and colon, then the text, in their two colours.
AttributedText commentText(const ClassFieldPostContent& c) {
    // Uses the same shown-name rule as ClassFieldPostContent::computeSize, so the drawn text
    // matches the measured one.
    const std::string shown = c.isAnonymous == "Y" ? "匿名" : c.postName;
    AttributedText t;
    t.runs.push_back({shown + "：", Color::rgb(94, 107, 146), std::nullopt});
    t.runs.push_back({c.postContent, hex("999999"), std::nullopt});
    return t;
}

}  // namespace

// ---------------------------------------------------------------- ZanBtn

ZanBtn::ZanBtn() : Button(ButtonType::Custom) {
    titleLabel()->font = Font::boldSystem(16);
    setTitleColor(Color::red());
}

Rect ZanBtn::titleRectForContentRect(Rect r) const {
    // The title starts 40 points in, which leaves the left of the button for the image. The given
    // rect's origin is ignored.
    return Rect(40, 0, r.width() - 40, r.height());
}

// ---------------------------------------------------------------- CommentCell

CommentCell::CommentCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    backgroundColor = Color::rgb(240, 240, 240);
    // The width W − 90 is the width comment text is measured in. The height 30 is replaced for
    // each row in cellForRow.
    contentLabel = std::make_shared<Label>(Rect(5, 5, screenWidth() - 90, 30));
    contentLabel->backgroundColor = Color::clear();
    contentLabel->numberOfLines = 0;
    contentLabel->lineBreakMode = LineBreakMode::WordWrap;
    contentLabel->font = Font::system(14);
    addSubview(contentLabel);
}

// ---------------------------------------------------------------- ClassFieldCell

ClassFieldCell::ClassFieldCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    initUI();
}

std::string ClassFieldCell::reuseIdentifierFor(const ClassField& post) {
    // For example, 12 pictures give "cellid9", and no pictures or an absent showImages give
    // "cellid0".
    std::size_t n = post.showImages ? std::min<std::size_t>(post.showImages->size(), kMaxPictures) : 0;
    return "cellid" + std::to_string(n);
}

double ClassFieldCell::pictureSide() {
    // The three columns share W − 90. For example, W = 375 gives (375 − 90) / 3 = 95.
    return (screenWidth() - 70 - 10 - 10) / 3;
}

double ClassFieldCell::rowHeight(ClassField& post) {
    // b is the text band: 35 points from the top plus 5 below the text. For example, T = 40 gives
    // 80.
    const float b = static_cast<float>(post.contentSize.height) + 35 + 5;
    const std::size_t n = post.showImages ? post.showImages->size() : 0;
    float p = 0;
    // Each picture row costs S + 5, plus 5 at the end. For example, W = 375 with 5 pictures gives
    // 2 × 100 + 5 = 205.
    if (n > 0) p = static_cast<float>(pictureRows(n) * (pictureSide() + 5) + 5);
    // Without comments, 35 points are left for the time line.
    float c = 35;
    if (!post.contents.empty()) {
        float sum = 0;
        for (auto& comment : post.contents) {
            // Each comment is measured again here, which writes contentSize on comment records
            // shared with the post.
            comment->computeSize();
            sum += static_cast<float>(comment->contentSize.height);
        }
        // The 3 per comment matches the inner table's row height (height + 3). The 55 includes the
        // 40-point gap from the time line to the table. For example, two comments of 17 each give
        // 34 + 6 + 55 = 95.
        c = sum + 3.0f * static_cast<float>(post.contents.size()) + 55;
    }
    // Summed in float, as setClassField does, so the row height and the frames agree.
    return static_cast<double>(b + p + c);
}

void ClassFieldCell::initUI() {
    headPhotoView = std::make_shared<ImageView>(Rect(11, 15, 44, 44));
    headPhotoView->cornerRadius = 5;
    headPhotoView->clipsToBounds = true;
    headPhotoView->userInteractionEnabled = true;
    auto headTap = std::make_shared<TapGestureRecognizer>();
    // The cell owns these views, so their actions may refer to it directly.
    headTap->addAction([this](GestureRecognizer&) { onClickHeadPhotoView(); }, this);
    headPhotoView->addGestureRecognizer(headTap);
    addSubview(headPhotoView);

    nameLabel = std::make_shared<Label>(Rect(70, 15, 260, 16));
    nameLabel->backgroundColor = Color::clear();
    nameLabel->font = Font::system(16);
    nameLabel->textColor = hex("97d16c");
    addSubview(nameLabel);

    createTimeLabel = std::make_shared<Label>(Rect());
    createTimeLabel->backgroundColor = Color::clear();
    createTimeLabel->font = Font::system(12);
    createTimeLabel->textColor = hex("999999");
    addSubview(createTimeLabel);

    contentLabel = std::make_shared<Label>(Rect());
    contentLabel->backgroundColor = Color::clear();
    contentLabel->numberOfLines = 0;
    contentLabel->font = Font::system(15);
    contentLabel->textColor = Color::rgb(143, 143, 143);
    addSubview(contentLabel);

    // This is a placeholder frame; setClassField sets the real 140 × 35 frame.
    functionView = std::make_shared<View>(Rect(0, 0, 35, 140));
    functionView->backgroundColor = Color::pattern("paopao");
    addSubview(functionView);

    zanBtn = std::make_shared<ZanBtn>();
    zanBtn->setImage(Image::named("new_zan.png"));
    zanBtn->addAction([this](Control&) { touchZanBtn(); }, TouchUpInside, this);
    functionView->addSubview(zanBtn);

    commentBtn = std::make_shared<Button>(ButtonType::Custom);
    commentBtn->setImage(Image::named("new_comment.png"));
    commentBtn->addAction([this](Control&) { touchCommentBtn(); }, TouchUpInside, this);
    functionView->addSubview(commentBtn);

    functionBtn = std::make_shared<Button>(ButtonType::Custom);
    functionBtn->setImage(Image::named("function.png"));
    functionBtn->addAction([this](Control&) { touchFunctionBtn(); }, TouchUpInside, this);
    addSubview(functionBtn);

    deleteBtn = std::make_shared<Button>(ButtonType::Custom);
    deleteBtn->setTitle("删除");
    deleteBtn->titleLabel()->font = Font::system(14);
    deleteBtn->setTitleColor(Color::rgb(15, 49, 101));
    deleteBtn->addAction([this](Control&) { touchDelBtn(); }, TouchUpInside, this);
    addSubview(deleteBtn);

    // The panel is hidden by alpha rather than removed, so touchFunctionBtn can fade it in and
    // out.
    functionView->alpha = 0;
    isDisplay = false;
}

void ClassFieldCell::hideFunctionView() {
    functionView->alpha = 0;
    isDisplay = false;
}

void ClassFieldCell::showPraiseCount() {
    // Without a post, the title keeps whatever it showed before.
    if (classField) zanBtn->setTitle(shown::count(classField->zan, shown::kCount, ""));
}

void ClassFieldCell::setClassField(const std::shared_ptr<ClassField>& post) {
    // What the cell showed for its previous post goes first.
    while (auto old = viewWithTag(kCommentsTag)) old->removeFromSuperview();
    while (auto old = viewWithTag(kPicturesTag)) old->removeFromSuperview();
    classField = post;
    // A null post clears only the tagged views and classField. Labels and frames keep the previous
    // post's values.
    if (!post) return;

    const double w = screenWidth();
    const double s = pictureSide();
    showPraiseCount();
    nameLabel->text = post->authorName;
    contentLabel->text = post->content;
    createTimeLabel->text = AppPublic::getFormateDateSinceNow(post->createTime);
    ImageCache::shared().setImage(headPhotoView, classFieldPictureURL(post->headPhoto), "家长");
    headPhotoView->accessibilityLabel = post->authorName + "的头像";

    const double t = post->contentSize.height;
    // T is the height measured when the post was built; it is not measured again here.
    contentLabel->setFrame(Rect(70, 35, contentWidth(), t));
    const float b = static_cast<float>(t) + 35 + 5;
    float j = b;

    const std::size_t total = post->showImages ? post->showImages->size() : 0;
    if (total > 0) {
        // Only the first nine pictures are laid out. rowHeight counts rows from the full count,
        // which gives the same band because pictureRows caps at three rows.
        const std::size_t n = std::min<std::size_t>(total, kMaxPictures);
        const double full = static_cast<double>(n / 3);
        auto block = std::make_shared<View>(Rect(70, b, contentWidth(), (full + 1) * s + 5 * full));
        block->tag = kPicturesTag;
        for (std::size_t i = 0; i < n; ++i) {
            auto picture = std::make_shared<ImageView>(
                Rect(static_cast<double>(i % 3) * (s + 5), static_cast<double>(i / 3) * (s + 5), s, s));
            picture->contentMode = ContentMode::ScaleAspectFill;
            picture->clipsToBounds = true;
            // The tag is the picture's index in showImages, and the tap passes the same index to
            // onClickImage.
            picture->tag = static_cast<int>(i);
            picture->userInteractionEnabled = true;
            auto tap = std::make_shared<TapGestureRecognizer>();
            const int index = static_cast<int>(i);
            tap->addAction([this, index](GestureRecognizer&) { onClickImage(index); }, this);
            picture->addGestureRecognizer(tap);
            ImageCache::shared().setImage(picture, classFieldPictureURL((*post->showImages)[i]), "moren3.png");
            block->addSubview(picture);
        }
        addSubview(block);
        // This uses rowHeight's picture-band formula, so the time line lands where the feed left
        // room for it.
        j = b + static_cast<float>(pictureRows(n) * (s + 5) + 5);
    }

    createTimeLabel->setFrame(Rect(70, j, 60, 30));
    functionBtn->setFrame(Rect(w - 40 - 10, j - 9, 50, 40));
    // The panel ends at W − 50, exactly where the function button starts, so it opens to the
    // button's left.
    functionView->setFrame(Rect(w - 140 - 30 - 10 - 10, j - 5, 140, 35));
    const double panel = functionView->frame().width();
    // Each button is centred in its 70-point half of the panel: (70 − 60) / 2 = 5 for praise, and
    // 70 + 5 = 75 for comment.
    zanBtn->setFrame(Rect((panel * 0.5 - 60) * 0.5, 5, 60, 25));
    commentBtn->setFrame(Rect(panel * 0.5 + (panel * 0.5 - 60) * 0.5, 5, 60, 25));
    deleteBtn->setFrame(Rect(createTimeLabel->frame().maxX(), j, 50, 30));
    bringSubviewToFront(functionBtn.get());
    bringSubviewToFront(deleteBtn.get());
    // The panel is raised last, so when shown it covers the buttons beneath it.
    bringSubviewToFront(functionView.get());

    if (!post->contents.empty()) {
        // The cell's vector shares the comment objects with the post.
        comments = post->contents;
        float sum = 0;
        for (auto& c : comments) {
            c->computeSize();
            sum += static_cast<float>(c->contentSize.height);
        }
        const double m = static_cast<double>(comments.size());
        // The height is the sum of the row heights (each height + 3) plus 3. The table does not
        // scroll, so rowHeight must leave room for all of it.
        auto table = std::make_shared<TableView>(Rect(70, j + 40, contentWidth(), sum + 3 * m + 3));
        table->separatorStyle = SeparatorStyle::None;
        table->backgroundColor = Color::rgb(240, 240, 240);
        table->scrollEnabled = false;
        table->tag = kCommentsTag;
        // The inner table holds the cell as its data source and delegate through casts of the
        // cell's own shared pointer.
        auto me = std::static_pointer_cast<ClassFieldCell>(shared_from_this());
        table->dataSource = std::static_pointer_cast<TableViewDataSource>(me);
        table->delegate = std::static_pointer_cast<TableViewDelegate>(me);
        addSubview(table);
    }
}

int ClassFieldCell::numberOfRows(TableView&, int) {
    return static_cast<int>(comments.size());
}

double ClassFieldCell::heightForRow(TableView&, IndexPath ip) {
    // A row outside comments gets height 0 instead of indexing past the end.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= comments.size()) return 0;
    auto& c = comments[static_cast<std::size_t>(ip.row)];
    c->computeSize();
    return c->contentSize.height + 3;
}

std::shared_ptr<TableViewCell> ClassFieldCell::cellForRow(TableView& table, IndexPath ip) {
    // "cellid" names the inner table's own pool, which is separate from the feed's
    // "cellid0"–"cellid9".
    auto cell = std::dynamic_pointer_cast<CommentCell>(table.dequeueReusableCell("cellid"));
    if (!cell) cell = std::make_shared<CommentCell>(CellStyle::Default, "cellid");
    cell->selectionStyle = CellSelectionStyle::None;
    // A row outside comments returns the blank cell.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= comments.size()) return cell;
    auto& c = comments[static_cast<std::size_t>(ip.row)];
    cell->contentLabel->attributedText = commentText(*c);
    // The label sits at y 3 with the measured height, which accounts for the + 3 in heightForRow.
    cell->contentLabel->setFrame(Rect(5, 3, screenWidth() - 90, c->contentSize.height));
    return cell;
}

void ClassFieldCell::touchFunctionBtn() {
    // Fades the panel to 1 when hidden and to 0 when shown. isDisplay flips at once, before the
    // animation ends.
    const double target = isDisplay ? 0 : 1;
    isDisplay = !isDisplay;
    auto panel = functionView;
    // The animation captures the panel itself, not the cell.
    View::animate(0.5, [panel, target] { panel->alpha = target; });
}

void ClassFieldCell::touchZanBtn() {
    // With no delegate, or one already released, the tap is dropped; the other touch handlers work
    // the same way.
    if (auto d = delegate.lock()) d->pressZanBtn(*this);
}

void ClassFieldCell::touchCommentBtn() {
    if (auto d = delegate.lock()) d->pressCommentBtn(*this);
}

void ClassFieldCell::touchDelBtn() {
    if (auto d = delegate.lock()) d->pressdeleteBtn(*this);
}

void ClassFieldCell::onClickImage(int index) {
    // Stored before the call so the delegate can read imageIndex.
    imageIndex = index;
    if (auto d = delegate.lock()) d->pressImageView(*this);
}

void ClassFieldCell::onClickHeadPhotoView() {
    if (auto d = delegate.lock()) d->pressHeadPhotoView(*this);
}
