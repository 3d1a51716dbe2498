// The bar at the foot of the chat screen: the voice/keyboard switch, the
// growing text field (32 to 70 points, so the bar is 48 to 86 points high,
// growing upwards from `currentPosY`), the hold-to-talk button over it, the
// emoji and plus buttons. Return sends the text through the parent; typed
// text is kept within 5000 UTF-16 units (a longer paste is cut, not dropped).
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "messaging/kit/TKEmojiView.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// What the bar needs of its chat screen.
class TKChatSessionInputBarParent {
public:
    virtual ~TKChatSessionInputBarParent() = default;
    virtual void setMsgContent(const std::string& text) = 0;
    virtual void sendTextMessage() = 0;
};

class TKChatSessionInputBarView : public platform::View, public platform::TextViewDelegate {
public:
    static constexpr double kBarHeight = 48;
    static constexpr double kMinFieldHeight = 32;
    static constexpr double kMaxFieldHeight = 70;
    static constexpr std::size_t kTextLimit = 5000;  // UTF-16 units
    static constexpr const char* kTextViewLabel = "chat_input_textView";

    static std::shared_ptr<TKChatSessionInputBarView> initWithFrame(platform::Rect frame,
                                                                    std::weak_ptr<TKChatSessionInputBarParent> parent);

    double textViewHeight = kMinFieldHeight;
    double currentPosY = 0;
    std::shared_ptr<platform::Button> audioBtn;
    std::shared_ptr<platform::Button> emojiBtn;
    std::shared_ptr<platform::Button> additionalBtn;
    std::shared_ptr<TKTextView> msgColumnTextView;
    std::shared_ptr<platform::Button> pressTalkButton;
    std::weak_ptr<TKChatSessionInputBarParent> parent;

    void initializedSubViews();
    // Hold-to-talk shown (true) or the text field (false).
    void showOrHidePressTalk(bool show);
    bool isPressTalkShown() const { return pressTalkButton && !pressTalkButton->hidden; }
    // The field and the bar for a field `height` tall, the bar's foot kept at
    // currentPosY + 48.
    void resizeForFieldHeight(double height);
    // The field's height for its content: 32 to 70.
    double fieldHeightForContent() const;

    // Whether `text` holds only Unicode space separators and tabs (what
    // Return trims before it sends).
    static bool isBlank(std::string_view text);
    bool textViewShouldChangeText(platform::TextView& view, platform::TextRange range,
                                  const std::string& replacement) override;

private:
    using View::View;
};
