// The label of text and rich-content bubbles: it finds web links and
// telephone numbers in its text (TKDataDetector) and HTML anchors ("<a
// href=…>text</a>", shown as their text), colours them, can draw one of
// them highlighted, and answers which item lies under a touch point
// (textInfoAtPoint), which the chat screen turns into an action with
// TKTextTapAction.
//
// Ranges count UTF-16 units of the shown text, which is the plain text of
// the text set (markup removed; the text itself when it holds none), so
// items, colours and touches stay on the same characters whatever mix of
// Chinese, emoji and Latin the text holds.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataDetector.h"
#include "platform/ui/Label.h"

// What an item is drawn with.
struct TKTextAttributes {
    std::optional<platform::Color> foreground;
    bool underline = false;
    std::optional<platform::Color> underlineColor;
    bool operator==(const TKTextAttributes&) const = default;
};

class TKAttributedDataSource {
public:
    virtual ~TKAttributedDataSource() = default;
    virtual std::optional<TKTextAttributes> attributeDictionaryForTextType(std::uint64_t type) = 0;
    virtual std::optional<TKTextAttributes> highlightedAttributeDictionaryForTextType(std::uint64_t type) = 0;
};

// The platform's data detector, always with Unicode word boundaries.
class TKDataDetector {
public:
    // Nothing when `types` asks for nothing.
    static std::optional<TKDataDetector> dataDetectorWithTypes(std::uint64_t types);
    std::uint64_t options() const { return options_; }
    std::vector<platform::TextCheckingResult> matchesInString(const std::string& text) const;

private:
    explicit TKDataDetector(std::uint64_t options) : options_(options) {}
    std::uint64_t options_;
};

// The touched item: its type and its text (for an anchor, the address
// behind the anchor's text).
class TKAttributedLabelClickedTextInfo {
public:
    std::uint64_t textCheckingType = 0;
    std::string text;
};

// What a tap on a detected item does. Only web addresses (http and https,
// or without a scheme, which then becomes http) are opened; a telephone
// number (or a "tel:" address) offers the call only when it is a number
// (digits with an optional leading "+", grouped by blanks, dashes or
// brackets, 3 to 20 digits); anything else does nothing.
struct TKTextTapAction {
    enum class Kind { None, OpenURL, OfferCall };
    Kind kind = Kind::None;
    std::string url;         // the address to open, or "tel://" and the digits
    std::string sheetTitle;  // the call sheet's title: "电话号码: " and the number
    bool operator==(const TKTextTapAction&) const = default;

    static TKTextTapAction forClickedText(const TKAttributedLabelClickedTextInfo& info);
    static TKTextTapAction forTelString(const std::string& text);
};

// Plain text of an HTML text: tags removed, the common entities decoded;
// a "<" that does not open a tag stays.
std::string TKHtmlPlainText(const std::string& html);

class TKAttributedLabel : public platform::Label, public TKAttributedDataSource {
public:
    static constexpr std::uint64_t kDefaultTextCheckingTypes =
        platform::kTextCheckingTypeLink | platform::kTextCheckingTypePhoneNumber;
    static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();

    using Label::Label;

    bool dataDetectorEnabled = false;
    // The detected items, in order: detector matches, then per anchor its
    // regular-expression match and its replacement (the anchor's text).
    std::vector<platform::TextCheckingResult> attributedStrings;
    std::optional<std::string> originalString;
    // Anchor text shown -> the address inside the anchor.
    std::map<std::string, std::string> dic;
    platform::TextRange rangeOfTextHighlighted;

    void setText(const std::string& text) { setText(text, true); }
    void setText(const std::string& text, bool detectorEnabled);
    void layoutSubviews() override;

    const std::optional<TKTextAttributes>& attributeDictionary() const { return attributeDictionary_; }
    void setAttributeDictionary(std::optional<TKTextAttributes> attributes);
    const std::map<std::uint64_t, TKTextAttributes>& highlightedAttributeDictionary() const {
        return highlightedAttributeDictionary_;
    }
    void setHighlightedAttributeDictionary(std::map<std::uint64_t, TKTextAttributes> attributes);
    void setAttributeDataSource(std::shared_ptr<TKAttributedDataSource> source);
    std::uint64_t textCheckingTypes() const {
        return textCheckingTypes_ ? textCheckingTypes_ : kDefaultTextCheckingTypes;
    }
    void setTextCheckingTypes(std::uint64_t types);

    // The text shown while detection is on (the plain text of originalString).
    const std::string& plainText() const { return plain_; }
    // The attributes drawn over each range of the shown text, in order.
    const std::vector<std::pair<platform::TextRange, TKTextAttributes>>& drawnAttributes() const { return drawn_; }

    std::shared_ptr<TKAttributedLabelClickedTextInfo> textInfoAtPoint(platform::Point point) const;
    // The detected items a finger can reach, in order, each with a point on
    // its first character that textInfoAtPoint answers with it (links and
    // numbers as shown, an anchor as its text); an item cut off by the
    // line limit is left out. Readers list them as items of their own.
    std::vector<platform::TappablePart> tappableParts() const override;
    // The middle of the character at `index` (UTF-16 units of the shown
    // text) where the label shows it; nothing when it does not show.
    std::optional<platform::Point> pointOfCharacter(std::size_t index) const;
    platform::TextRange textRangeAtPoint(platform::Point point) const;
    void setTextHighlighted(bool highlighted, platform::Point point);
    // Index (UTF-16 units) of the character under `point`, or kNotFound.
    std::size_t characterIndexAtPoint(platform::Point point) const;
    platform::Rect textRect() const;

    std::optional<TKTextAttributes> attributeDictionaryForTextType(std::uint64_t type) override;
    std::optional<TKTextAttributes> highlightedAttributeDictionaryForTextType(std::uint64_t type) override;

private:
    void rebuildItems();
    void rebuildAttributedText();
    std::vector<std::string> laidOutLines() const;

    std::optional<TKTextAttributes> attributeDictionary_;
    std::map<std::uint64_t, TKTextAttributes> highlightedAttributeDictionary_;
    std::shared_ptr<TKAttributedDataSource> attributeDataSource_;
    std::uint64_t textCheckingTypes_ = 0;
    std::string plain_;
    std::vector<std::pair<platform::TextRange, TKTextAttributes>> drawn_;
};
