// Control, Label, ImageView and Button.
#include <algorithm>
#include <cmath>

#include "platform/MainThread.h"
#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

// ---------------------------------------------------------------- Control

unsigned Control::state() const {
    // Flags are combined: a disabled, selected control gives 2|4 = 6, and Button looks up this
    // exact value first.
    unsigned s = StateNormal;
    if (highlighted_) s |= StateHighlighted;
    if (!enabled) s |= StateDisabled;
    if (selected_) s |= StateSelected;
    return s;
}

bool Control::acceptsTouches() const {
    // Every ancestor is checked. A hidden or non-interactive superview, or one nearly transparent
    // (alpha at or below 0.01), blocks the tap; enabled is checked on the control itself only.
    for (const View* v = this; v; v = v->superview())
        if (v->hidden || !v->userInteractionEnabled || v->alpha <= 0.01) return false;
    return enabled;
}

bool Control::simulateTap() {
    if (!acceptsTouches()) return false;
    // shared_from_this() needs the control to be owned by a shared_ptr already.
    auto keep = shared_from_this();  // an action may remove the control
    // The highlight is on only while the TouchDown actions run, so they see the highlighted state,
    // and a Button shows its highlighted title then; TouchUpInside actions see it off.
    setHighlighted(true);
    sendActions(TouchDown);
    setHighlighted(false);
    sendActions(TouchUpInside);
    return true;
}

// ---------------------------------------------------------------- Label

std::string AttributedText::string() const {
    std::string s;
    for (auto& r : runs) s += r.text;
    return s;
}

// The runs cover the string back to back, so a byte index falls in the first run whose end passes
// it: with runs "ab","cd", index 2 is in the second. An empty run can never match, and an index at
// or past the end gives null.
const AttributedText::Run* AttributedText::runAt(std::size_t byteIndex) const {
    std::size_t at = 0;
    for (auto& r : runs) {
        if (byteIndex < at + r.text.size()) return &r;
        at += r.text.size();
    }
    return nullptr;
}

std::string Label::displayedText() const {
    return attributedText ? attributedText->string() : text;
}

namespace {

bool truncating(LineBreakMode m) {
    return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateTail || m == LineBreakMode::TruncateMiddle;
}

// A label wraps its lines at words (or characters) whatever its mode; the
// truncating modes only say how a line that is cut short ends.
LineBreakMode wrapMode(LineBreakMode m) {
    return m == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
}

// `line` cut to `width` with an ellipsis where `mode` puts it; `more`: text
// follows that is not shown, so the line ends with one even when it fits.
std::string truncated(const std::string& line, const Font& font, double width, LineBreakMode mode, bool more) {
    static const std::string kEllipsis = "…";
    if (!more && textWidth(line, font) <= width) return line;
    auto chars = charAdvances(line, font);
    // The room left for characters once the ellipsis is reserved; if the ellipsis alone is wider
    // than the line, room is negative, nothing fits and the result is the ellipsis alone.
    double room = width - textWidth(kEllipsis, font);
    std::size_t head = 0, tail = chars.size();  // keep chars [0, head) and [tail, end)
    double used = 0;
    // The small tolerance lets characters that exactly fill the room through despite
    // floating-point rounding.
    auto fits = [&](double adv) { return used + adv <= room + 1e-9; };
    // Head and middle truncation apply only when no text follows; a line cut because lines are
    // hidden gets its ellipsis at the tail.
    if (mode == LineBreakMode::TruncateHead && !more) {
        head = 0;
        while (tail > 0 && fits(chars[tail - 1].advance)) used += chars[--tail].advance;
    } else if (mode == LineBreakMode::TruncateMiddle && !more) {
        bool front = true;
        // Characters are taken alternately from the front and the back until the next one does not
        // fit: with room for three characters, "abcdef" keeps "ab" and "f" and gives "ab…f".
        while (head < tail) {
            double adv = front ? chars[head].advance : chars[tail - 1].advance;
            if (!fits(adv)) break;
            used += adv;
            front ? ++head : --tail;
            front = !front;
        }
    } else {
        // This branch covers tail mode and every cut where text follows: characters are kept from
        // the start while they fit.
        tail = chars.size();
        while (head < chars.size() && fits(chars[head].advance)) used += chars[head++].advance;
    }
    std::string out;
    // Trailing spaces of the kept head are then removed before the ellipsis, so "hello world" cut
    // after the space reads "hello…"; in head mode the head is empty.
    for (std::size_t i = 0; i < head; ++i) out += chars[i].text;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += kEllipsis;
    for (std::size_t i = tail; i < chars.size(); ++i) out += chars[i].text;
    return out;
}

}  // namespace

std::vector<std::string> Label::displayedLines() const {
    std::string t = displayedText();
    if (t.empty()) return {};
    // A label with no width yet lays out at an effectively unbounded width, so its text does not
    // wrap and truncation has unlimited room.
    double width = frame().width() > 0 ? frame().width() : 1e9;
    // With numberOfLines 1 the text is laid out at unlimited width in Clip mode and then limited
    // to one line below, so any ellipsis is added afterwards.
    auto lines = numberOfLines == 1 ? layoutLines(t, font, 1e9, LineBreakMode::Clip)
                                    : layoutLines(t, font, width, wrapMode(lineBreakMode));
    // As many lines as the limit and the height allow (at least one).
    std::size_t limit = numberOfLines > 0 ? static_cast<std::size_t>(numberOfLines) : lines.size();
    // A positive height caps the lines too: height 40 with a 17-point line height gives
    // floor(2.35) = 2 lines, a height below one line still keeps one, and the 1e-9 keeps an exact
    // multiple from flooring one too low.
    if (frame().height() > 0)
        limit =
            std::min(limit, std::max<std::size_t>(
                                1, static_cast<std::size_t>(std::floor(frame().height() / font.lineHeight() + 1e-9))));
    // more records that lines were dropped, so only the last kept line is forced to end with an
    // ellipsis even when it fits.
    bool more = lines.size() > limit;
    if (more) lines.resize(limit);
    // In the wrapping and clipping modes the lines are returned as laid out, including a single
    // line wider than the frame.
    if (truncating(lineBreakMode))
        for (std::size_t i = 0; i < lines.size(); ++i)
            lines[i] = truncated(lines[i], font, width, lineBreakMode, more && i + 1 == lines.size());
    return lines;
}

// A single-line label measures its text unbounded and ignores the proposed size. Otherwise the
// height is capped at numberOfLines lines (unbounded for 0), and a non-positive proposed width
// means no wrapping.
Size Label::sizeThatFits(Size size) const {
    std::string t = displayedText();
    if (t.empty()) return {0, 0};
    if (numberOfLines == 1) return measureText(t, font);
    double maxHeight = numberOfLines > 0 ? numberOfLines * font.lineHeight() : 1e9;
    double width = size.width > 0 ? size.width : 1e9;
    return measureText(t, font, {width, maxHeight}, wrapMode(lineBreakMode));
}

// ---------------------------------------------------------------- ImageView

ImageView::ImageView(std::shared_ptr<Image> img) : image(std::move(img)) {
    // An image view made with an image takes the image's size at the origin; one made without an
    // image keeps an empty frame.
    if (image) setFrame(Rect(Point{}, image->size()));
}

std::shared_ptr<Image> ImageView::currentImage() const {
    // The highlighted image is used only when the view is highlighted and one is set; otherwise
    // the normal image, which may be null.
    if (highlighted && highlightedImage) return highlightedImage;
    return image;
}

Size ImageView::sizeThatFits(Size) const {
    return image ? image->size() : Size{};
}

std::string ImageView::describe() const {
    std::string s = View::describe();
    // An image without a name is described as <pixels>.
    if (auto img = currentImage()) s += " image=" + (img->name().empty() ? std::string("<pixels>") : img->name());
    return s;
}

// ---------------------------------------------------------------- Button

Button::Button(ButtonType type) : Button(Rect(), type) {}

Button::Button(Rect frame, ButtonType type) : Control(frame), type_(type) {
    titleLabel_ = std::make_shared<Label>();
    // Custom buttons get an 18-point system font and every other type gets 15.
    titleLabel_->font = Font::system(type == ButtonType::Custom ? 18 : 15);
    titleLabel_->textAlignment = TextAlignment::Center;
    imageView_ = std::make_shared<ImageView>();
    imageView_->contentMode = ContentMode::Center;
    addSubview(imageView_);
    addSubview(titleLabel_);
    // The per-state maps are still empty here, so refresh() sets the title to "" and the colour to
    // the type's default.
    refresh();
}

template <class V>
std::optional<V> Button::lookup(const std::map<unsigned, V>& m, unsigned state) {
    // Lookup order is the exact state, then selected for highlighted+selected, then normal. With
    // normal "A" and selected "B": state 5 gives "B", state 1 gives "A", and state 6
    // (disabled+selected) gives "A", since only the highlighted combination falls back to
    // selected.
    auto it = m.find(state);
    if (it != m.end()) return it->second;
    if ((state & StateHighlighted) && (state & StateSelected)) {
        it = m.find(StateSelected);
        if (it != m.end()) return it->second;
    }
    it = m.find(StateNormal);
    if (it != m.end()) return it->second;
    return std::nullopt;
}

void Button::setTitle(const std::string& title, unsigned state) {
    platform::assertMainThread("Button::setTitle");
    titles_[state] = title;
    refresh();
}
void Button::setTitleColor(Color color, unsigned state) {
    titleColors_[state] = color;
    refresh();
}
void Button::setImage(std::shared_ptr<Image> image, unsigned state) {
    platform::assertMainThread("Button::setImage");
    // A null image removes the state's entry, so that state falls back again rather than storing
    // an empty image.
    if (image)
        images_[state] = std::move(image);
    else
        images_.erase(state);
    refresh();
}
void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state) {
    if (image)
        backgrounds_[state] = std::move(image);
    else
        backgrounds_.erase(state);
    refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const {
    return lookup(titles_, state);
}
std::optional<Color> Button::titleColorForState(unsigned state) const {
    return lookup(titleColors_, state);
}
std::shared_ptr<Image> Button::imageForState(unsigned state) const {
    // value_or(nullptr) turns "no image for the state nor for normal" into a null pointer.
    return lookup(images_, state).value_or(nullptr);
}
std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

std::string Button::currentTitle() const {
    return titleForState(state()).value_or("");
}
Color Button::currentTitleColor() const {
    // With no colour set, a custom button's title is white and other types use tintColor.
    return titleColorForState(state()).value_or(type_ == ButtonType::Custom ? Color::whiteColor() : tintColor);
}
std::shared_ptr<Image> Button::currentImage() const {
    return imageForState(state());
}
std::shared_ptr<Image> Button::currentBackgroundImage() const {
    return backgroundImageForState(state());
}

void Button::setSelected(bool selected) {
    Control::setSelected(selected);
    refresh();
}
void Button::setHighlighted(bool highlighted) {
    // Each state change refreshes the label's text and colour and the image at once, so what
    // simulateTap shows between its two sends matches the new state.
    Control::setHighlighted(highlighted);
    refresh();
}

void Button::refresh() {
    titleLabel_->text = currentTitle();
    titleLabel_->textColor = currentTitleColor();
    imageView_->image = currentImage();
    // Setters only mark layout as needed; the frames change at the next layoutSubviews.
    setNeedsLayout();
}

Rect Button::contentRectForBounds(Rect b) const {
    // Insets larger than the bounds clamp the size to 0 rather than going negative; the origin is
    // the top-left inset, relative to the bounds.
    return Rect(contentEdgeInsets.left, contentEdgeInsets.top,
                std::max(0.0, b.width() - contentEdgeInsets.left - contentEdgeInsets.right),
                std::max(0.0, b.height() - contentEdgeInsets.top - contentEdgeInsets.bottom));
}

Rect Button::imageRectForContentRect(Rect c) const {
    auto img = currentImage();
    // Without an image this is a zero-size rect at the centre, which lets titleRectForContentRect
    // centre the title alone.
    if (!img) return Rect(c.midX(), c.midY(), 0, 0);
    Size is = img->size();
    Size ts = currentTitle().empty() ? Size{} : measureText(currentTitle(), titleLabel_->font);
    // A picture larger than the room beside the title shrinks to fit, keeping its shape.
    double roomW = std::max(0.0, c.width() - ts.width), roomH = c.height();
    // The image's room is the content width minus the title width. Content 100×40, title 60 wide
    // and image 60×60 give roomW 40, k = min(40/60, 40/60) ≈ 0.667, and an image of 40×40.
    if (is.width > roomW || is.height > roomH) {
        double k = std::min(is.width > 0 ? roomW / is.width : 1.0, is.height > 0 ? roomH / is.height : 1.0);
        is = {is.width * k, is.height * k};
    }
    // The image and title are centred together as one block, capped at the content width:
    // continuing the example, total is 100, so x is c.x().
    double total = std::min(c.width(), is.width + ts.width);
    double x = c.x() + (c.width() - total) / 2;
    return Rect(x, c.y() + (c.height() - is.height) / 2, is.width, is.height);
}

Rect Button::titleRectForContentRect(Rect c) const {
    if (currentTitle().empty()) return Rect(c.midX(), c.midY(), 0, 0);
    Size ts = measureText(currentTitle(), titleLabel_->font);
    // The title starts at the image's right edge; with no image, that edge is set half the
    // leftover width in, so the title centres alone. Its width is cut to what remains of the
    // content rect, never below 0.
    Rect ir = currentImage() ? imageRectForContentRect(c) : Rect(c.x() + (c.width() - ts.width) / 2, c.midY(), 0, 0);
    double w = std::min(ts.width, c.maxX() - ir.maxX());
    return Rect(ir.maxX(), c.y() + (c.height() - ts.height) / 2, std::max(0.0, w), ts.height);
}

void Button::layoutSubviews() {
    // refresh() runs first, so the frames are computed from the current state's title and image.
    refresh();
    Rect c = contentRectForBounds(bounds());
    imageView_->setFrame(imageRectForContentRect(c));
    titleLabel_->setFrame(titleRectForContentRect(c));
    // The title and image stay above any subviews a subclass adds behind them.
}

Size Button::sizeThatFits(Size) const {
    // The title and image are sized side by side and the insets added. A background image can only
    // enlarge the image part, up to its own size.
    Size ts = currentTitle().empty() ? Size{} : measureText(currentTitle(), titleLabel_->font);
    Size is = currentImage() ? currentImage()->size() : Size{};
    if (auto bg = currentBackgroundImage())
        is = {std::max(is.width, bg->size().width), std::max(is.height, bg->size().height)};
    return {ts.width + is.width + contentEdgeInsets.left + contentEdgeInsets.right,
            std::max(ts.height, is.height) + contentEdgeInsets.top + contentEdgeInsets.bottom};
}

std::string Button::describe() const {
    std::string s = View::describe();
    if (isSelected()) s += " selected";
    if (!enabled) s += " disabled";
    if (auto img = currentImage()) s += " image=" + img->name();
    if (auto bg = currentBackgroundImage()) s += " background=" + bg->name();
    return s;
}

}  // namespace platform
