/*
 * Keeps the alerts and action sheets on show in one process-wide list of shared pointers, which
 * both owns them while they show and gives their order: present() appends and finish() removes.
 * Pressing or dismissing runs through finish(), which calls the subclass's notify hooks in order
 * and takes the alert off the list between willDismiss and didDismiss. AlertView and ActionSheet
 * differ in how their constructors order the buttons and which delegate the hooks reach; each
 * delegate is held weakly and skipped once it is gone.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace platform {

namespace {
// Because the list holds shared pointers, a shown alert stays alive even after the code that made
// it drops its own pointer.
std::vector<std::shared_ptr<AlertBase>>& showingList() {
    static std::vector<std::shared_ptr<AlertBase>> list;
    return list;
}
}  // namespace

std::string AlertBase::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return buttons_[static_cast<std::size_t>(index)];
}

std::optional<int> AlertBase::indexOfButton(const std::string& t) const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (buttons_[static_cast<std::size_t>(i)] == t) return i;
    return std::nullopt;
}

bool AlertBase::isVisible() const {
    auto& list = showingList();
    return std::any_of(list.begin(), list.end(), [&](auto& a) { return a.get() == this; });
}

// shared_from_this() requires the alert to be owned by a shared_ptr already; the visibility check
// keeps a second show from listing it twice.
void AlertBase::present() {
    if (!isVisible()) showingList().push_back(shared_from_this());
}

void AlertBase::finish(int index, bool clicked) {
    // The list may hold the last owner, so this local reference keeps the alert alive through
    // didDismiss after it is erased.
    auto keep = shared_from_this();
    if (clicked) notifyClicked(index);
    notifyWillDismiss(index);
    // The erase comes after willDismiss, so isVisible() is still true during that callback and
    // false during didDismiss.
    std::erase_if(showingList(), [&](auto& a) { return a.get() == this; });
    notifyDidDismiss(index);
}

bool AlertBase::pressButton(int index) {
    // Every check fails before any delegate call: pressing index 2 of a two-button alert, or
    // pressing an alert not on show, changes nothing.
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return false;
    finish(index, true);
    return true;
}

bool AlertBase::pressButton(const std::string& t) {
    auto i = indexOfButton(t);
    return i && pressButton(*i);
}

// The animated flag is ignored, and an alert not on show is left alone, so a second dismissal
// tells the delegate nothing.
void AlertBase::dismissWithClickedButtonIndex(int index, bool) {
    if (isVisible()) finish(index, false);
}

std::string AlertBase::describe() const {
    std::string s = title;
    for (auto& b : buttons_) s += " [" + b + "]";
    return s;
}

std::vector<std::shared_ptr<AlertBase>> AlertBase::showing() {
    return showingList();
}

std::shared_ptr<AlertBase> AlertBase::topmost() {
    auto& list = showingList();
    return list.empty() ? nullptr : list.back();
}

void AlertBase::dismissAll() {
    showingList().clear();
}

// ---------------------------------------------------------------- AlertView

AlertView::AlertView(std::string t, std::string m, std::weak_ptr<AlertViewDelegate> d,
                     std::optional<std::string> cancel, std::vector<std::string> others)
    : message(std::move(m)), delegate(std::move(d)) {
    title = std::move(t);
    // The cancel button takes index 0: with cancel "No" and others {"Yes"}, the buttons are
    // [No][Yes] and cancelButtonIndex() is 0.
    if (cancel) {
        cancel_ = 0;
        buttons_.push_back(*cancel);
    }
    for (auto& o : others) buttons_.push_back(o);
}

int AlertView::addButtonWithTitle(const std::string& t) {
    buttons_.push_back(t);
    return numberOfButtons() - 1;
}

std::string AlertView::describe() const {
    std::string s = "Alert \"" + title + "\" / \"" + message + "\"";
    for (auto& b : buttons_) s += " [" + b + "]";
    return s;
}

void AlertView::notifyClicked(int i) {
    if (auto d = delegate.lock()) d->alertViewClickedButton(*this, i);
}
void AlertView::notifyWillDismiss(int i) {
    if (auto d = delegate.lock()) d->alertViewWillDismiss(*this, i);
}
void AlertView::notifyDidDismiss(int i) {
    if (auto d = delegate.lock()) d->alertViewDidDismiss(*this, i);
}

// ---------------------------------------------------------------- ActionSheet

ActionSheet::ActionSheet(std::string t, std::weak_ptr<ActionSheetDelegate> d, std::optional<std::string> cancel,
                         std::optional<std::string> destructive, std::vector<std::string> others)
    : delegate(std::move(d)) {
    title = std::move(t);
    if (destructive) {
        destructive_ = 0;
        buttons_.push_back(*destructive);
    }
    for (auto& o : others) buttons_.push_back(o);
    // The cancel index is read before the push, so it equals the button's final position:
    // destructive "Delete", others {"Share"} and cancel "Cancel" give indices 0, 1 and 2, with
    // cancel_ = 2.
    if (cancel) {
        cancel_ = numberOfButtons();
        buttons_.push_back(*cancel);
    }
}

// The view is held weakly, so shownInView() becomes null once the view is gone; the sheet itself
// is listed by present() like any alert.
void ActionSheet::showInView(const std::shared_ptr<View>& view) {
    inView_ = view;
    present();
}

void ActionSheet::notifyClicked(int i) {
    if (auto d = delegate.lock()) d->actionSheetClickedButton(*this, i);
}
void ActionSheet::notifyWillDismiss(int i) {
    if (auto d = delegate.lock()) d->actionSheetWillDismiss(*this, i);
}
void ActionSheet::notifyDidDismiss(int i) {
    if (auto d = delegate.lock()) d->actionSheetDidDismiss(*this, i);
}

}  // namespace platform
