/*
 * Turns message text that may contain HTML into a label whose links, phone numbers and anchors are
 * coloured, highlighted and tapped. setText keeps the original string. rebuildItems strips tags
 * and entities into plain_, runs the data detector over it and adds two items per anchor: a
 * regular-expression item and a replacement item over the anchor's shown text, with its address
 * kept in dic. rebuildAttributedText colours runs of plain_ from those items. Hit testing lays the
 * shown text out into lines again, maps a point to a UTF-16 index and finds the item covering it;
 * TKTextTapAction turns a tapped item into a call offer or an address to open.
 */
#include "messaging/kit/TKAttributedLabel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "platform/HtmlText.h"
#include "platform/Text.h"

using namespace platform;

namespace {

const Color kLinkBlue = Color::rgb(0, 0, 255);
const Color kHighlightGreen = Color::rgb(0, 255, 0);
const Color kHighlightYellow = Color::rgb(255, 255, 0);

// std::tolower works byte by byte; the cast to unsigned char keeps bytes above 127 from being
// passed as negative values.
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The scheme of an address ("http" of "http://…"), or "" without one.
std::string schemeOf(const std::string& text) {
    auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return "";
    for (std::size_t i = 1; i < colon; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!(c < 0x80 && (std::isalnum(c) || c == '+' || c == '-'))) return "";
    }
    return lower(text.substr(0, colon));
}

// Escapes what an address may not hold as it is (non-ASCII, blanks), keeping
// its reserved characters and existing escapes.
std::string escapeAddress(const std::string& text) {
    // '%' is among the kept characters, so an address that is already escaped is not escaped
    // again.
    return percentEncode(text, "-._~:/?#[]@!$&'()*+,;=%");
}

}  // namespace

// Returns nothing unless link or phone detection is requested; the other bits pass through, with
// word-boundary matching added.
std::optional<TKDataDetector> TKDataDetector::dataDetectorWithTypes(std::uint64_t types) {
    if ((types & (kTextCheckingTypeLink | kTextCheckingTypePhoneNumber)) == 0) return std::nullopt;
    return TKDataDetector(types | kTextCheckingUnicodeWordBoundaries);
}

std::vector<TextCheckingResult> TKDataDetector::matchesInString(const std::string& text) const {
    return detectData(text, options_);
}

TKTextTapAction TKTextTapAction::forTelString(const std::string& text) {
    std::string number = text;
    auto l = lower(number);
    if (l.rfind("tel://", 0) == 0)
        number = number.substr(6);
    else if (l.rfind("tel:", 0) == 0)
        number = number.substr(4);
    std::string dial;
    int digits = 0;
    for (std::size_t i = 0; i < number.size(); ++i) {
        char c = number[i];
        if (c >= '0' && c <= '9') {
            dial.push_back(c);
            ++digits;
        } else if (c == '+' && dial.empty() && digits == 0) {
            dial.push_back(c);
        } else if (c != ' ' && c != '-' && c != '(' && c != ')') {
            return {};  // letters, "?", "/", "%"…: not a number to dial
        }
    }
    // The '+' is not counted as a digit: "+12" has two digits and is refused.
    if (digits < 3 || digits > 20) return {};
    return {Kind::OfferCall, "tel://" + dial, "电话号码: " + number};
}

TKTextTapAction TKTextTapAction::forClickedText(const TKAttributedLabelClickedTextInfo& info) {
    if (info.textCheckingType == kTextCheckingTypePhoneNumber) return forTelString(info.text);
    if (info.textCheckingType != kTextCheckingTypeLink && info.textCheckingType != kTextCheckingTypeReplacement)
        return {};
    if (info.text.empty() || !isValidUtf8(info.text)) return {};
    std::string scheme = schemeOf(info.text);
    if (scheme == "tel") return forTelString(info.text);
    if (scheme == "http" || scheme == "https") return {Kind::OpenURL, escapeAddress(info.text), ""};
    // Any other scheme (javascript:, file:, sms:…) opens nothing; without
    // one the text is a web address.
    if (!scheme.empty()) return {};
    return {Kind::OpenURL, "http://" + escapeAddress(info.text), ""};
}

// A '<' starts a tag only when followed by a letter, '/' or '!' and closed by a later '>'; the
// whole tag is dropped. "a < b", or a '<' with no '>', stays as text. Only the six listed entities
// are decoded, in one pass: "&amp;lt;" becomes "&lt;", not "<".
std::string TKHtmlPlainText(const std::string& html) {
    std::string out;
    out.reserve(html.size());
    for (std::size_t i = 0; i < html.size();) {
        char c = html[i];
        if (c == '<' && i + 1 < html.size() &&
            (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/' || html[i + 1] == '!')) {
            auto close = html.find('>', i);
            if (close != std::string::npos) {
                i = close + 1;
                continue;
            }
        }
        if (c == '&') {
            static const std::pair<std::string_view, std::string_view> kEntities[] = {
                {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
            bool decoded = false;
            for (auto [entity, value] : kEntities) {
                if (html.compare(i, entity.size(), entity) == 0) {
                    out += value;
                    i += entity.size();
                    decoded = true;
                    break;
                }
            }
            if (decoded) continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// With detection off the value is shown as given and originalString keeps its earlier value;
// laidOutLines and hit tests then use text.
void TKAttributedLabel::setText(const std::string& value, bool detectorEnabled) {
    dataDetectorEnabled = detectorEnabled;
    if (!detectorEnabled) {
        attributedText.reset();
        text = value;
        return;
    }
    originalString = value;
    rebuildItems();
    rebuildAttributedText();
}

// Items and runs are rebuilt on every layout, so they follow the current types and attributes.
void TKAttributedLabel::layoutSubviews() {
    Label::layoutSubviews();
    rebuildItems();
    rebuildAttributedText();
}

void TKAttributedLabel::setAttributeDictionary(std::optional<TKTextAttributes> attributes) {
    attributeDictionary_ = std::move(attributes);
    rebuildItems();
    rebuildAttributedText();
}

void TKAttributedLabel::setHighlightedAttributeDictionary(std::map<std::uint64_t, TKTextAttributes> attributes) {
    highlightedAttributeDictionary_ = std::move(attributes);
    rebuildItems();
    rebuildAttributedText();
}

void TKAttributedLabel::setAttributeDataSource(std::shared_ptr<TKAttributedDataSource> source) {
    attributeDataSource_ = std::move(source);
    rebuildItems();
    rebuildAttributedText();
}

// Unlike the other setters this does not rebuild; the new types take effect at the next setText,
// layout or attribute change.
void TKAttributedLabel::setTextCheckingTypes(std::uint64_t types) {
    textCheckingTypes_ = types;
}

void TKAttributedLabel::rebuildItems() {
    if (!originalString) return;
    const std::string& original = *originalString;
    plain_ = TKHtmlPlainText(original);
    // Without link or phone types, every item and address is cleared, anchors included.
    auto detector = TKDataDetector::dataDetectorWithTypes(textCheckingTypes());
    if (!detector) {
        attributedStrings.clear();
        dic.clear();
        return;
    }
    attributedStrings = detector->matchesInString(plain_);
    dic.clear();
    // Non-greedy: each match runs from an <a…> opening tag to the nearest closing tag. ".+?" needs
    // at least one shown character, and '.' does not cross a newline, so an anchor split across
    // lines is not found.
    static const std::regex kAnchor("(<[aA].*?>.+?</[aA]>)", std::regex::icase);
    for (std::sregex_iterator it(original.begin(), original.end(), kAnchor), end; it != end; ++it) {
        std::string anchor = it->str();
        std::string shown = TKHtmlPlainText(anchor);
        // The shown text is searched from the start of plain_, so two anchors with the same shown
        // text both map to its first occurrence, and dic keeps the later anchor's address.
        auto at = plain_.find(shown);
        if (shown.empty() || at == std::string::npos) continue;  // nothing of it shows
        auto range = utf16RangeOfBytes(plain_, at, at + shown.size());
        // The match is kept over the characters it shows as, so that every
        // range of the label counts in the shown text.
        attributedStrings.push_back({kTextCheckingTypeRegularExpression, range, anchor});
        attributedStrings.push_back({kTextCheckingTypeReplacement, range, shown});
        // dic maps shown text to the anchor's first link address, or to "" when htmlToText finds
        // none; textInfoAtPoint looks addresses up by the tapped item's text.
        auto links = htmlToText(anchor).links;
        dic[shown] = links.empty() ? std::string() : links.front().url;
    }
}

void TKAttributedLabel::rebuildAttributedText() {
    if (!originalString) return;
    const std::size_t units = utf16Length(plain_);
    drawn_.clear();
    for (auto& item : attributedStrings) {
        // Only the item whose range equals the highlighted range exactly takes highlighted
        // attributes; items with no attributes are not drawn.
        auto attributes = item.range == rangeOfTextHighlighted ? highlightedAttributeDictionaryForTextType(item.type)
                                                               : attributeDictionaryForTextType(item.type);
        if (!attributes) continue;
        // A regular-expression item is drawn over the whole shown text, not over its own range.
        TextRange range = item.type == kTextCheckingTypeRegularExpression ? TextRange{0, units} : item.range;
        // Clamping keeps every range inside the text: over 12 units, {8, 10} becomes {8, 4}, and a
        // range starting at 15 becomes {12, 0}.
        range.location = std::min(range.location, units);
        range.length = std::min(range.length, units - range.location);
        drawn_.push_back({range, *attributes});
    }
    // Runs: the shown text cut at every boundary of a drawn range; a later
    // range's colour wins over an earlier one's.
    std::vector<std::size_t> cuts{0, units};
    for (auto& [range, _] : drawn_) {
        cuts.push_back(range.location);
        cuts.push_back(range.location + range.length);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    AttributedText shown;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        TextRange piece{cuts[i], cuts[i + 1] - cuts[i]};
        if (piece.length == 0) continue;
        Color color = textColor;
        // A piece takes the colour of the last drawn range that covers its first unit and has a
        // colour, otherwise the label's own colour; neighbouring pieces of equal colour merge into
        // one run.
        for (auto& [range, attributes] : drawn_)
            if (range.contains(piece.location) && attributes.foreground) color = *attributes.foreground;
        auto chars = substringUtf16(plain_, piece);
        if (!shown.runs.empty() && shown.runs.back().color == color)
            shown.runs.back().text += chars;
        else
            shown.runs.push_back({chars, color, std::nullopt});
    }
    attributedText = shown;
    // text is also set to plain_, so laidOutLines and hit tests measure the same characters that
    // are drawn.
    text = plain_;
}

// Links, anchors and phone numbers are drawn blue; replacement items and other types get no colour
// of their own.
std::optional<TKTextAttributes> TKAttributedLabel::attributeDictionaryForTextType(std::uint64_t type) {
    if (type == kTextCheckingTypeLink || type == kTextCheckingTypeRegularExpression ||
        type == kTextCheckingTypePhoneNumber)
        return TKTextAttributes{kLinkBlue, false, std::nullopt};
    return std::nullopt;
}

std::optional<TKTextAttributes> TKAttributedLabel::highlightedAttributeDictionaryForTextType(std::uint64_t type) {
    // When a normal attribute set is present, only the explicit highlight map is consulted, so a
    // type missing from it is not highlighted. Otherwise the data source decides, and without one
    // the defaults apply: green for links, yellow for phone numbers.
    if (attributeDictionary_) {
        auto it = highlightedAttributeDictionary_.find(type);
        if (it == highlightedAttributeDictionary_.end()) return std::nullopt;
        return it->second;
    }
    if (attributeDataSource_) return attributeDataSource_->highlightedAttributeDictionaryForTextType(type);
    if (type == kTextCheckingTypeLink) return TKTextAttributes{kHighlightGreen, true, kHighlightGreen};
    if (type == kTextCheckingTypePhoneNumber) return TKTextAttributes{kHighlightYellow, true, kHighlightYellow};
    return std::nullopt;
}

std::vector<std::string> TKAttributedLabel::laidOutLines() const {
    // Uses the same text as drawing: plain_ when detection is on, else text. Any break mode other
    // than char wrap is laid out as word wrap; numberOfLines 0 keeps all lines.
    auto lines =
        layoutLines(dataDetectorEnabled && originalString ? plain_ : text, font, bounds().width(),
                    lineBreakMode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap);
    if (numberOfLines > 0 && lines.size() > static_cast<std::size_t>(numberOfLines)) lines.resize(numberOfLines);
    return lines;
}

Rect TKAttributedLabel::textRect() const {
    auto lines = laidOutLines();
    double w = 0;
    for (auto& line : lines) w = std::max(w, textWidth(line, font));
    double h = static_cast<double>(lines.size()) * font.lineHeight();
    auto b = bounds();
    w = std::min(w, b.width());
    // Height is cut to the whole lines that fit: with a line height of 18 and bounds 40 high, at
    // most 36. The block is centred vertically and placed horizontally by alignment.
    h = std::min(h, std::floor(b.height() / font.lineHeight()) * font.lineHeight());
    double x = textAlignment == TextAlignment::Center  ? (b.width() - w) / 2
               : textAlignment == TextAlignment::Right ? b.width() - w
                                                       : 0;
    return Rect(x, (b.height() - h) / 2, w, h);
}

std::size_t TKAttributedLabel::characterIndexAtPoint(Point point) const {
    auto b = bounds();
    Rect local(0, 0, b.width(), b.height());
    if (!local.contains(point)) return kNotFound;
    Rect rect = textRect();
    if (!rect.contains(point)) return kNotFound;
    const std::string& shown = dataDetectorEnabled && originalString ? plain_ : text;
    auto lines = laidOutLines();
    // Rows are counted in whole line heights from the top of the text rect.
    auto row = static_cast<std::size_t>((point.y - rect.y()) / font.lineHeight());
    if (row >= lines.size()) return kNotFound;
    // Where each line starts in the shown text (breaks drop blanks and
    // newlines between lines).
    std::size_t start = 0;
    for (std::size_t i = 0; i <= row; ++i) {
        auto at = shown.find(lines[i], start);
        // A line not found verbatim in the text is taken to start where the previous line ended.
        if (at == std::string::npos) at = start;
        if (i == row)
            start = at;
        else
            start = at + lines[i].size();
    }
    double x = point.x - rect.x(), left = 0;
    std::size_t offset = start;
    // Walks the row's characters by advance until the one under x. The result counts the UTF-16
    // units of the shown text up to that character, the same units that item ranges use.
    for (auto& ch : charAdvances(lines[row], font)) {
        if (x >= left && x < left + ch.advance) return utf16Length(std::string_view(shown).substr(0, offset));
        left += ch.advance;
        offset += ch.text.size();
    }
    return kNotFound;  // beside a short line
}

// Returns the centre of the character starting at this UTF-16 index, at the middle of its line. An
// index inside a character, or between lines, or a point outside the text rect gives nothing.
std::optional<Point> TKAttributedLabel::pointOfCharacter(std::size_t index) const {
    const Rect rect = textRect();
    const std::string& shown = dataDetectorEnabled && originalString ? plain_ : text;
    auto lines = laidOutLines();
    // The lines' starts as characterIndexAtPoint finds them.
    std::size_t start = 0;
    for (std::size_t row = 0; row < lines.size(); ++row) {
        auto at = shown.find(lines[row], start);
        if (at == std::string::npos) at = start;
        std::size_t unit = utf16Length(std::string_view(shown).substr(0, at));
        double left = 0;
        for (auto& ch : charAdvances(lines[row], font)) {
            if (unit == index) {
                Point p{rect.x() + left + ch.advance / 2,
                        rect.y() + (static_cast<double>(row) + 0.5) * font.lineHeight()};
                return rect.contains(p) ? std::optional<Point>(p) : std::nullopt;
            }
            if (unit > index) return std::nullopt;
            left += ch.advance;
            unit += utf16Length(ch.text);
        }
        start = at + lines[row].size();
    }
    return std::nullopt;
}

// Each part's point is the centre of its first character; whole-text regular-expression items are
// left out.
std::vector<TappablePart> TKAttributedLabel::tappableParts() const {
    std::vector<TappablePart> parts;
    if (!dataDetectorEnabled) return parts;
    for (auto& item : attributedStrings) {
        if (item.type == kTextCheckingTypeRegularExpression) continue;
        auto point = pointOfCharacter(item.range.location);
        // Only what a tap there reaches (an item the lines cut off is not).
        if (!point || !textInfoAtPoint(*point)) continue;
        parts.push_back({substringUtf16(plain_, item.range), *point});
    }
    return parts;
}

std::shared_ptr<TKAttributedLabelClickedTextInfo> TKAttributedLabel::textInfoAtPoint(Point point) const {
    if (!dataDetectorEnabled) return nullptr;
    auto index = characterIndexAtPoint(point);
    if (index == kNotFound) return nullptr;
    // The first item in rebuildItems order that covers the index wins, so a detector match comes
    // before an anchor over the same characters. A replacement item's text is replaced by the
    // anchor's address from dic.
    for (auto& item : attributedStrings) {
        if (item.type == kTextCheckingTypeRegularExpression || !item.range.contains(index)) continue;
        auto info = std::make_shared<TKAttributedLabelClickedTextInfo>();
        info->textCheckingType = item.type;
        info->text = substringUtf16(plain_, item.range);
        if (item.type == kTextCheckingTypeReplacement) {
            auto it = dic.find(info->text);
            info->text = it == dic.end() ? std::string() : it->second;
        }
        return info;
    }
    return nullptr;
}

// Unlike textInfoAtPoint this also matches regular-expression items, whose range is the anchor's
// shown text; the first covering item's range is what setTextHighlighted stores.
TextRange TKAttributedLabel::textRangeAtPoint(Point point) const {
    if (!dataDetectorEnabled) return {};
    auto index = characterIndexAtPoint(point);
    if (index == kNotFound) return {};
    for (auto& item : attributedStrings)
        if (item.range.contains(index)) return item.range;
    return {};
}

// Unhighlighting, or a point on no item, stores the empty range before the runs are redrawn.
void TKAttributedLabel::setTextHighlighted(bool highlighted, Point point) {
    rangeOfTextHighlighted = highlighted ? textRangeAtPoint(point) : TextRange{};
    rebuildAttributedText();
}
