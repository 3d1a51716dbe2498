// Alerts and action sheets: a title, a message and buttons, shown over
// everything until a button is pressed. Headless, so they are not views: the
// ones showing are listed by AlertBase::showing() (oldest first), and a test
// presses a button by index or title. Pressing tells the delegate
// clickedButton, willDismiss and didDismiss, in that order, and takes the
// alert off the list. Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class View;

class AlertBase : public std::enable_shared_from_this<AlertBase> {
public:
    virtual ~AlertBase() = default;

    std::string title;
    int tag = 0;

    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // The title of button `index`, or "" when there is none.
    std::string buttonTitleAtIndex(int index) const;
    std::optional<int> indexOfButton(const std::string& title) const;
    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    int cancelButtonIndex() const { return cancel_; }

    bool isVisible() const;
    // What a finger does. False when the index is out of range or not showing.
    bool pressButton(int index);
    bool pressButton(const std::string& title);
    // Dismisses as if `index` were pressed, without the click.
    void dismissWithClickedButtonIndex(int index, bool animated);

    // What a user sees in one line ("Title / message [A] [B]").
    virtual std::string describe() const;

    static std::vector<std::shared_ptr<AlertBase>> showing();
    static std::shared_ptr<AlertBase> topmost();
    static void dismissAll();  // tests: forget every alert without telling delegates

protected:
    void present();
    void finish(int index, bool clicked);
    virtual void notifyClicked(int index) = 0;
    virtual void notifyWillDismiss(int index) = 0;
    virtual void notifyDidDismiss(int index) = 0;

    std::vector<std::string> buttons_;
    int cancel_ = -1;
};

class AlertView;
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButton(AlertView&, int index) {}
    virtual void alertViewWillDismiss(AlertView&, int index) {}
    virtual void alertViewDidDismiss(AlertView&, int index) {}
};

// Buttons: the cancel button first (index 0) when there is one, then the others.
class AlertView : public AlertBase {
public:
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    std::string message;
    std::weak_ptr<AlertViewDelegate> delegate;
    int firstOtherButtonIndex() const {
        return cancel_ >= 0 ? (numberOfButtons() > 1 ? 1 : -1) : (numberOfButtons() ? 0 : -1);
    }
    int addButtonWithTitle(const std::string& title);
    void show() { present(); }
    std::string describe() const override;

protected:
    void notifyClicked(int index) override;
    void notifyWillDismiss(int index) override;
    void notifyDidDismiss(int index) override;
};

class ActionSheet;
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButton(ActionSheet&, int index) {}
    virtual void actionSheetWillDismiss(ActionSheet&, int index) {}
    virtual void actionSheetDidDismiss(ActionSheet&, int index) {}
};

enum class ActionSheetStyle { Automatic, Default, BlackTranslucent, BlackOpaque };

// Buttons: the destructive button first when there is one, then the others,
// the cancel button last.
class ActionSheet : public AlertBase {
public:
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                std::vector<std::string> otherButtonTitles = {});

    std::weak_ptr<ActionSheetDelegate> delegate;
    ActionSheetStyle actionSheetStyle = ActionSheetStyle::Automatic;
    int destructiveButtonIndex() const { return destructive_; }
    void showInView(const std::shared_ptr<View>& view);
    View* shownInView() const { return inView_.lock().get(); }

protected:
    void notifyClicked(int index) override;
    void notifyWillDismiss(int index) override;
    void notifyDidDismiss(int index) override;

private:
    int destructive_ = -1;
    std::weak_ptr<View> inView_;
};

}  // namespace platform
