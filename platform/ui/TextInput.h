// Text entry: the one-line text field and the multi-line text view, the
// first responder and the keyboard.
//
// Typing goes through the delegate as on the phone: the delegate may refuse
// a change (ranges count UTF-16 units), then the text changes, the
// text-did-change notification is posted and EditingChanged is sent. The
// first text input to become first responder brings the keyboard up: the
// keyboard notifications (kKeyboardWillShow…, user info "frameBegin",
// "frameEnd" as Rect and "animationDuration" as double) go through the
// default notification centre; resigning the last one takes it down. A text
// input that leaves the shown window (its screen went or was covered) stops
// being first responder, as on the phone, so the keyboard's notifications
// always follow the input being edited.
// Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Text.h"
#include "platform/TextMetrics.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace platform {

inline constexpr const char* kKeyboardWillShowNotification = "KeyboardWillShowNotification";
inline constexpr const char* kKeyboardDidShowNotification = "KeyboardDidShowNotification";
inline constexpr const char* kKeyboardWillHideNotification = "KeyboardWillHideNotification";
inline constexpr const char* kKeyboardDidHideNotification = "KeyboardDidHideNotification";
inline constexpr const char* kTextFieldTextDidChangeNotification = "TextFieldTextDidChangeNotification";
inline constexpr const char* kTextViewTextDidChangeNotification = "TextViewTextDidChangeNotification";

enum class KeyboardType {
    Default,
    ASCIICapable,
    NumbersAndPunctuation,
    URL,
    NumberPad,
    PhonePad,
    EmailAddress,
    DecimalPad
};
enum class ReturnKeyType { Default, Go, Next, Search, Send, Done };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

// The keyboard: its frame when shown, and whether it is up.
class Keyboard {
public:
    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static Rect frameShown();
    static bool isShown();
    // The view that is first responder now, or null.
    static std::shared_ptr<View> firstResponder();
    // Resigns whatever is first responder (ending editing on the screen).
    static void dismiss();
    // Forgets the first responder and puts the keyboard down silently (between tests).
    static void reset();
};

class TextField;
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    virtual bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string&) { return true; }
    virtual bool textFieldShouldClear(TextField&) { return true; }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

// What text fields and text views share: text, look, keyboard, first responder.
class TextInputTraits {
public:
    std::string text;
    Font font = Font::system(17);
    Color textColor = Color::black();
    TextAlignment textAlignment = TextAlignment::Left;
    KeyboardType keyboardType = KeyboardType::Default;
    ReturnKeyType returnKeyType = ReturnKeyType::Default;
    bool secureTextEntry = false;
    bool enablesReturnKeyAutomatically = false;
    std::shared_ptr<View> inputAccessoryView;
    std::shared_ptr<View> inputView;
};

class TextField : public Control, public TextInputTraits {
public:
    using Control::Control;

    std::string placeholder;
    TextBorderStyle borderStyle = TextBorderStyle::None;
    bool clearsOnBeginEditing = false;
    std::shared_ptr<View> leftView, rightView;
    bool showsLeftView = false;
    std::weak_ptr<TextFieldDelegate> delegate;

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    bool isEditing() const { return isFirstResponder(); }

    // What typing does (the field becomes first responder first). Returns
    // false when the delegate refused or the field cannot take focus.
    bool typeText(const std::string& typed);
    bool deleteBackward();
    // Replaces `range` with `replacement` through the delegate.
    bool replace(TextRange range, const std::string& replacement);
    // The return key: asks the delegate; sends EditingDidEndOnExit when it agrees.
    bool pressReturn();

    std::string visibleText() const override;
    std::string describe() const override;
    void didMoveToWindow() override;
};

class TextView;
class TextViewDelegate : public virtual ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual bool textViewShouldEndEditing(TextView&) { return true; }
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeText(TextView&, TextRange, const std::string&) { return true; }
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public ScrollView, public TextInputTraits {
public:
    using ScrollView::ScrollView;

    bool editable = true;
    bool selectable = true;

    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    bool typeText(const std::string& typed);
    bool deleteBackward();
    bool replace(TextRange range, const std::string& replacement);
    // The return key inserts "\n" through the delegate, like any typing.
    bool pressReturn() { return typeText("\n"); }

    // The height the text needs at the view's width (8-point margins).
    double contentHeight() const;
    std::string visibleText() const override { return text; }
    void didMoveToWindow() override;
    std::weak_ptr<TextViewDelegate> textDelegate() const;
};

}  // namespace platform
