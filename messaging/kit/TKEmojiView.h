// The emoji keyboard of the chat screen's input bar: a paged grid of 128
// emoji with a delete key on every page, page dots and a send button. Keys
// and the send button are reported to the delegate (the chat screen); the
// delete key reports no emoji. textAfterKey() is what a key does to the
// input text: an emoji is appended while the text stays within the input's
// 5000 UTF-16 units, the delete key removes the last whole character (an
// emoji with its modifiers, a flag, a letter with its marks), never half of
// one and never two.
//
// TKEmojiPageControl: the page dots, drawn with the kit's dot images.
// TKTextView: the input bar's text view; while blockActionMenu is set (the
// chat screen shows its own menu over a bubble) it offers no edit actions,
// and a touch on it clears the flag.
//
// Main thread only.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SimpleControls.h"
#include "platform/ui/TextInput.h"

class TKEmojiView;

class TKEmojiViewDelegate {
public:
    virtual ~TKEmojiViewDelegate() = default;
    // `touchedEmoji` is nothing for the delete key.
    virtual void didTouchEmojiView(TKEmojiView& emojiView, const std::optional<std::string>& touchedEmoji) {}
    virtual void didSendButtonEvent(TKEmojiView& emojiView, platform::Button& sendBtn) {}
};

class TKEmojiPageControl : public platform::PageControl {
public:
    explicit TKEmojiPageControl(platform::Rect frame);

    std::shared_ptr<platform::Image> activeImage;
    std::shared_ptr<platform::Image> inactiveImage;

    // One dot view per page.
    void setNumberOfPages(int pages);
    void setCurrentPage(int page);
    void updateDots();
};

class TKEmojiView : public platform::View, public platform::ScrollViewDelegate {
public:
    static constexpr int kEmojiCount = 128;
    static constexpr std::size_t kInputLimit = 5000;  // UTF-16 units of the input text
    static const std::array<char32_t, kEmojiCount>& emojiTable();

    static std::shared_ptr<TKEmojiView> initWithFrame(platform::Rect frame);
    // What a key does to the input text (`emoji` nothing: the delete key).
    static std::string textAfterKey(const std::string& text, const std::optional<std::string>& emoji);

    std::shared_ptr<TKEmojiPageControl> pageCtrl;
    std::int64_t currentIndex = 0;
    int emojiTotal = 0;
    int emojiTotalPage = 0;
    int emojiColumn = 0;
    int emojiRow = 0;
    int emojiMaxCountPerPage = 0;
    std::shared_ptr<platform::ScrollView> emojiBgView;
    std::shared_ptr<platform::Label> emojiLabel;
    std::weak_ptr<TKEmojiViewDelegate> delegate;
    double emojiMariginHorizontalMin = 0;
    double emojiSpanVertial = 0;
    double emojiSpanHorizontal = 0;

    // The keys as built, in order, and the send button.
    std::vector<std::shared_ptr<platform::Button>> emojiKeys;
    std::vector<std::shared_ptr<platform::Button>> deleteKeys;
    std::shared_ptr<platform::Button> sendButton;

    void generateDefaultLayoutParameters();
    void loadLableView();
    void loadEmojiView();
    void emojiBtnHandle(platform::Button& button);
    void sendBtnHandle(platform::Button& button);
    void pageTurn(platform::PageControl& control);
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

private:
    using View::View;
};

class TKTextView : public platform::TextView {
public:
    using TextView::TextView;

    bool blockActionMenu = false;

    // "copy", "cut", "select", "selectAll", "paste"…: false for all while
    // blockActionMenu is set; otherwise the custom items of the shared edit
    // menu are removed and the text view answers as usual.
    bool canPerformAction(const std::string& action) const;
    // A finger touches the view: only clears blockActionMenu.
    void touchesBegan();
};
