/*
 * Keeps one shared first responder, held weakly, and a keyboard-up flag, and runs every focus
 * change and edit of a TextField or TextView through shared templates that call an overload for
 * each kind. become asks the new input, resigns the current one while keeping the keyboard up,
 * records the new input and posts the keyboard-show notifications. Resigning, or leaving the shown
 * window, clears the record and posts hide. An edit first makes the input first responder, clamps
 * its UTF-16 range, asks the delegate, replaces the bytes and then posts the change. Keyboard's
 * static methods read or reset this same state.
 */
#include "platform/ui/TextInput.h"

#include <any>
#include <map>

#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// The input being edited. The pointer is weak, so an input that is destroyed stops being first
// responder without any call; isFirstResponder compares addresses against it.
std::weak_ptr<View> g_first;
// Whether show notifications were the last ones posted; postKeyboard checks it so that repeated
// shows or hides post nothing.
bool g_keyboardShown = false;

// The byte offset of the UTF-16 offset `units` in `text` (clamped to the end),
// counting as utf16Length does: a byte that is not UTF-8 is one unit.
std::size_t byteOffset(const std::string& text, std::size_t units) {
    return utf16Prefix(text, units).size();
}

// The UTF-16 range of the last character of `text` (at least one byte of it,
// also when the text holds bytes that are not UTF-8).
TextRange lastCharacter(const std::string& text) {
    if (text.empty()) return {0, 0};
    std::size_t total = utf16Length(text);
    // Counts the UTF-16 units in the bytes that come before the last unit's prefix. For "ab":
    // total 2, the prefix of 1 unit is "a", before is 1, so the range is {1, 1}.
    std::size_t before = utf16Length(std::string_view(text).substr(0, byteOffset(text, total - 1)));
    return {before, total - before};
}

std::string replaced(const std::string& text, TextRange r, const std::string& with) {
    // Both ends are turned into byte offsets. For "hello" with {1, 3} and "E": a is 1, b is 4, and
    // the result is "h" + "E" + "o" = "hEo".
    std::size_t a = byteOffset(text, r.location);
    std::size_t b = byteOffset(text, r.location + r.length);
    return text.substr(0, a) + with + text.substr(b);
}

void postKeyboard(bool show) {
    // When focus moves from one input to another, the keyboard stays up and this return drops the
    // second show.
    if (g_keyboardShown == show) return;
    g_keyboardShown = show;
    Rect shown = Keyboard::frameShown();
    // The hidden frame is the shown frame moved down by its own height. Begin and end swap with
    // the direction of the move.
    Rect hidden = shown.offsetBy(0, Keyboard::kHeight);
    std::map<std::string, std::any> info{{"frameBegin", show ? hidden : shown},
                                         {"frameEnd", show ? shown : hidden},
                                         {"animationDuration", Keyboard::kAnimationDuration}};
    auto& nc = NotificationCenter::defaultCenter();
    nc.post(show ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, {}, info);
    // The will-notification is posted now. The did-notification follows after the animation
    // duration and carries a copy of the same info.
    callAfter(Keyboard::kAnimationDuration, [show, info] {
        NotificationCenter::defaultCenter().post(show ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, {},
                                                 info);
    });
}

// The hooks that differ between a field and a text view.
bool askBegin(TextField& f) {
    auto d = f.delegate.lock();
    return !d || d->textFieldShouldBeginEditing(f);
}
// A text view also has to be editable. A missing delegate counts as agreement.
bool askBegin(TextView& v) {
    auto d = v.textDelegate().lock();
    return v.editable && (!d || d->textViewShouldBeginEditing(v));
}
void didBegin(TextField& f) {
    // The text is emptied by direct assignment, so no change check or change notification is made
    // for it.
    if (f.clearsOnBeginEditing) f.text.clear();
    if (auto d = f.delegate.lock()) d->textFieldDidBeginEditing(f);
    f.sendActions(EditingDidBegin);
}
// A text view is a ScrollView, not a Control, so it has no actions to send, only its delegate.
void didBegin(TextView& v) {
    if (auto d = v.textDelegate().lock()) d->textViewDidBeginEditing(v);
}
bool askEnd(TextField& f) {
    auto d = f.delegate.lock();
    return !d || d->textFieldShouldEndEditing(f);
}
bool askEnd(TextView& v) {
    auto d = v.textDelegate().lock();
    return !d || d->textViewShouldEndEditing(v);
}
void didEnd(TextField& f) {
    if (auto d = f.delegate.lock()) d->textFieldDidEndEditing(f);
    f.sendActions(EditingDidEnd);
}
void didEnd(TextView& v) {
    if (auto d = v.textDelegate().lock()) d->textViewDidEndEditing(v);
}
bool askChange(TextField& f, TextRange r, const std::string& s) {
    auto d = f.delegate.lock();
    return !d || d->textFieldShouldChangeCharacters(f, r, s);
}
bool askChange(TextView& v, TextRange r, const std::string& s) {
    auto d = v.textDelegate().lock();
    return !d || d->textViewShouldChangeText(v, r, s);
}
void didChange(TextField& f) {
    NotificationCenter::defaultCenter().post(kTextFieldTextDidChangeNotification, f.shared_from_this());
    f.sendActions(EditingChanged);
}
void didChange(TextView& v) {
    NotificationCenter::defaultCenter().post(kTextViewTextDidChangeNotification, v.shared_from_this());
    if (auto d = v.textDelegate().lock()) d->textViewDidChange(v);
}

// resignInternal is true at once for an input that is not first responder. The delegate may
// refuse. keyboardFollows is true when another input takes over, and then no hide is posted.
template <class T>
bool resignInternal(T& self, bool keyboardFollows) {
    if (g_first.lock().get() != &self) return true;
    if (!askEnd(self)) return false;
    // The record is cleared before didEnd, so end handlers already see the input as no longer
    // first responder.
    g_first.reset();
    didEnd(self);
    if (!keyboardFollows) postKeyboard(false);
    return true;
}

bool resignCurrent(bool keyboardFollows);

// A first responder that left the shown window gives up editing: nobody can
// type into it, and the next input to begin editing brings the keyboard up
// again with its notifications.
template <class T>
void leaveWindow(T& self) {
    Window* w = self.window();
    // Nothing is done while the input is still in a shown window or is not first responder. The
    // delegate is not asked and cannot keep editing going here.
    if ((w && w->isShown()) || g_first.lock().get() != &self) return;
    g_first.reset();
    didEnd(self);
    postKeyboard(false);
}

template <class T>
bool become(T& self) {
    auto current = g_first.lock();
    // Becoming first responder again returns true without asking the delegate or posting anything.
    if (current.get() == &self) return true;
    if (self.hidden || !self.userInteractionEnabled || !askBegin(self)) return false;
    // The current input resigns with the keyboard kept up. If it refuses, this input does not
    // become first responder.
    if (current && !resignCurrent(true)) return false;
    // The record is set before didBegin, so begin handlers see this input as first responder.
    g_first = self.weak_from_this();
    didBegin(self);
    postKeyboard(true);
    return true;
}

bool resignCurrent(bool keyboardFollows) {
    auto current = g_first.lock();
    if (!current) return true;
    // Dispatch goes by dynamic type. A first responder of any other class is left in place and
    // true is returned.
    if (auto* f = dynamic_cast<TextField*>(current.get())) return resignInternal(*f, keyboardFollows);
    if (auto* v = dynamic_cast<TextView*>(current.get())) return resignInternal(*v, keyboardFollows);
    return true;
}

template <class T>
bool replaceText(T& self, TextRange r, const std::string& typed) {
    // Typing into an input without focus focuses it first. If that fails, the text is not touched.
    if (!become(self)) return false;
    // A broken sequence arrives as the replacement character, as the keyboard would give it.
    std::string with = toValidUtf8(typed);
    std::size_t len = utf16Length(self.text);
    // The range is clamped to the text. With a length of 5: {7, 2} becomes {5, 0}, and {3, 9}
    // becomes {3, 2}. The delegate sees the clamped range.
    if (r.location > len) r.location = len;
    if (r.location + r.length > len) r.length = len - r.location;
    if (!askChange(self, r, with)) return false;
    self.text = replaced(self.text, r, with);
    didChange(self);
    return true;
}

}  // namespace

Rect Keyboard::frameShown() {
    // The keyboard covers the bottom kHeight points across the full screen width. On a 320x480
    // screen that is (0, 264, 320, 216).
    Rect s = Screen::bounds();
    return Rect(0, s.height() - kHeight, s.width(), kHeight);
}
bool Keyboard::isShown() {
    return g_keyboardShown;
}
std::shared_ptr<View> Keyboard::firstResponder() {
    return g_first.lock();
}
void Keyboard::dismiss() {
    // If the input refuses to resign, the keyboard stays up. Otherwise the hide below also takes
    // the keyboard down when nothing was first responder, and it is a no-op if the resign already
    // posted it.
    if (!resignCurrent(false)) return;
    postKeyboard(false);
}

void Keyboard::reset() {
    // Nothing is posted, so observers are not told.
    g_first.reset();
    g_keyboardShown = false;
}

// ---------------------------------------------------------------- TextField

bool TextField::becomeFirstResponder() {
    return become(*this);
}
bool TextField::resignFirstResponder() {
    return resignInternal(*this, false);
}
bool TextField::isFirstResponder() const {
    return g_first.lock().get() == this;
}
bool TextField::typeText(const std::string& typed) {
    // Typing appends: the range is the empty one at the end of the text.
    return replaceText(*this, {utf16Length(text), 0}, typed);
}
bool TextField::deleteBackward() {
    // On empty text the range is {0, 0}: the delegate is still asked and the change is still
    // posted, while the text stays empty.
    return replaceText(*this, lastCharacter(text), "");
}
bool TextField::replace(TextRange range, const std::string& replacement) {
    return replaceText(*this, range, replacement);
}
bool TextField::pressReturn() {
    // The return key needs focus. It sends the action but does not resign the field.
    if (!isFirstResponder()) return false;
    auto d = delegate.lock();
    if (d && !d->textFieldShouldReturn(*this)) return false;
    sendActions(EditingDidEndOnExit);
    return true;
}
std::string TextField::visibleText() const {
    if (text.empty()) return placeholder;
    // Secure entry shows one '*' for each character that charCount counts. The placeholder shows
    // only while the text is empty.
    if (secureTextEntry) return std::string(charCount(text), '*');
    return text;
}
void TextField::didMoveToWindow() {
    // View::visibilityChanged calls this when the field's subtree enters or leaves a shown window.
    leaveWindow(*this);
}
std::string TextField::describe() const {
    std::string s = View::describe();
    if (text.empty() && !placeholder.empty()) s += " (placeholder)";
    if (isFirstResponder()) s += " editing";
    return s;
}

// ---------------------------------------------------------------- TextView

bool TextView::becomeFirstResponder() {
    return become(*this);
}
bool TextView::resignFirstResponder() {
    return resignInternal(*this, false);
}
bool TextView::isFirstResponder() const {
    return g_first.lock().get() == this;
}
bool TextView::typeText(const std::string& typed) {
    return replaceText(*this, {utf16Length(text), 0}, typed);
}
bool TextView::deleteBackward() {
    return replaceText(*this, lastCharacter(text), "");
}
bool TextView::replace(TextRange range, const std::string& replacement) {
    return replaceText(*this, range, replacement);
}
void TextView::didMoveToWindow() {
    leaveWindow(*this);
}
double TextView::contentHeight() const {
    double w = std::max(0.0, frame().width() - 16);
    // Uses 8-point margins on each side and 1e9 as an open height. A 100-wide view measures its
    // text at 84 wide and adds 16 to the height.
    return measureText(text, font, {w, 1e9}, LineBreakMode::WordWrap).height + 16;
}
std::weak_ptr<TextViewDelegate> TextView::textDelegate() const {
    // The ScrollView delegate is cast. A delegate that is not a TextViewDelegate gives an empty
    // pointer, so every hook behaves as though there were no delegate.
    return std::dynamic_pointer_cast<TextViewDelegate>(delegate.lock());
}

}  // namespace platform
