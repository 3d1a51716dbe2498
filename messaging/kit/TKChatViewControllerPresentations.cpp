// The chat screen: the screens it opens (settings, preview, album and
// camera, location picker and viewer, the telephone sheet) and the kit's
// default factories for them.
#include "messaging/kit/TKChatViewController.h"

#include "messaging/kit/TKChatSettingViewController.h"
#include "messaging/kit/TKLocationPickerMKMapViewDataSource.h"
#include "messaging/kit/TKLocationViewController.h"
#include "messaging/kit/TKPreviewViewController.h"
#include "messaging/kit/TKTextMessageCell.h"
#include "messaging/kit/TKVoiceCaptureControl.h"
#include "platform/Image.h"
#include "platform/services/SystemSound.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
// The capture's automatic stop, carried to the chat that started it.
class ChatCaptureRelay : public VoiceCaptureControlDelegate {
public:
    // Holds the chat weakly, so the shared capture control, which keeps this relay as its
    // delegate, does not keep a closed chat alive. An automatic stop arriving after the chat is
    // gone is dropped.
    explicit ChatCaptureRelay(std::weak_ptr<TKChatViewController> chat) : chat_(std::move(chat)) {}
    void autoStopRecord(const std::optional<std::string>& data, std::int32_t duration) override {
        if (auto chat = chat_.lock()) chat->autoStopRecord(data, duration);
    }

private:
    std::weak_ptr<TKChatViewController> chat_;
};

// Takes the shared overlay out of whatever view holds it; used by both stop and cancel.
void removeCaptureOverlay() {
    auto control = TKVoiceCaptureControl::shareInstance();
    control->removeFromSuperview();
}
}  // namespace

// Builds a fresh set on each call. hooks() uses it once for its first value, so assigning
// defaultHooks() to hooks() restores the kit's factories.
TKChatHooks TKChatViewController::defaultHooks() {
    TKChatHooks h;
    h.settingsScreen = [](const std::string& targetId, std::uint64_t conversationType) {
        return std::static_pointer_cast<ViewController>(
            TKChatSettingViewController::settingsFor(targetId, conversationType));
    };
    h.previewScreen = [](const std::shared_ptr<TKMessage>& message) {
        auto preview = std::make_shared<TKPreviewViewController>();
        preview->setTkMessage(message);
        return std::static_pointer_cast<ViewController>(preview);
    };
    h.locationScreen = [](double latitude, double longitude, const std::optional<std::string>& name) {
        auto screen = std::make_shared<TKLocationViewController>();
        screen->location = Coordinate{latitude, longitude};
        screen->locationName = name;
        return std::static_pointer_cast<ViewController>(screen);
    };
    h.locationPicker = [](const std::shared_ptr<TKChatViewController>& chat) {
        auto picker = std::make_shared<TKLocationPickerViewController>(TKLocationPickerMKMapViewDataSource::make());
        // The chat is the picker's delegate, so the choice arrives in locationPicker below, which
        // sends it and pops the picker.
        picker->delegate = std::static_pointer_cast<TKLocationPickerViewControllerDelegate>(chat);
        return std::static_pointer_cast<ViewController>(picker);
    };
    h.startVoiceCapture = [](const std::shared_ptr<TKChatViewController>& chat) {
        // The permission counts only when the answer came at once.
        bool granted = false;
        AudioSession::shared().requestRecordPermission([&granted](bool yes) { granted = yes; });
        if (!granted) return false;
        auto control = TKVoiceCaptureControl::shareInstance();
        // The control is shared, so the previous recording's state is reset before the new
        // delegate is set and recording starts.
        control->resetVoiceCaptureControl();
        control->delegate = std::make_shared<ChatCaptureRelay>(chat);
        control->startRecord();
        // The overlay goes on the key window. With no key window the recording still runs, just
        // without an overlay.
        if (auto* window = Application::shared().keyWindow()) window->addSubview(control);
        return true;
    };
    h.stopVoiceCapture = []() -> std::optional<std::pair<std::optional<std::string>, std::int32_t>> {
        auto control = TKVoiceCaptureControl::shareInstance();
        removeCaptureOverlay();
        // When isCalled is set, stop and length are skipped and nothing is returned, so the chat
        // sends nothing more.
        if (control->isCalled) return std::nullopt;
        auto data = control->stopRecord();
        // The length is read after stopping; with no recorder it is 0 seconds.
        std::int32_t seconds = control->myRecorder ? control->myRecorder->audioLength : 0;
        return std::make_pair(std::move(data), seconds);
    };
    h.cancelVoiceCapture = [] {
        TKVoiceCaptureControl::shareInstance()->cancelRecord();
        removeCaptureOverlay();
    };
    h.showVoiceCancelHint = [](bool shown) {
        auto control = TKVoiceCaptureControl::shareInstance();
        // The hint view is toggled only if the control has one.
        if (control->recordCancelView) control->recordCancelView->hidden = !shown;
    };
    return h;
}

void TKChatViewController::rightBarButtonItemPressed() {
    // Needs a navigation stack to push onto and a set factory. A factory returning null pushes
    // nothing.
    if (!navigationController() || !hooks().settingsScreen) return;
    if (auto screen = hooks().settingsScreen(currentTarget, conversationType)) pushNext(screen);
}

void TKChatViewController::openSystemAlbum() {
    // The picker is kept in curPicker, and each open replaces the previous one. Album and camera
    // differ only in sourceType.
    curPicker = std::make_shared<ImagePickerController>();
    curPicker->sourceType = ImagePickerSourceType::PhotoLibrary;
    curPicker->delegate = std::static_pointer_cast<ImagePickerControllerDelegate>(self<TKChatViewController>());
    presentViewController(curPicker, true);
}

void TKChatViewController::openSystemCamera() {
    curPicker = std::make_shared<ImagePickerController>();
    curPicker->sourceType = ImagePickerSourceType::Camera;
    curPicker->delegate = std::static_pointer_cast<ImagePickerControllerDelegate>(self<TKChatViewController>());
    presentViewController(curPicker, true);
}

void TKChatViewController::imagePickerControllerDidFinishPicking(ImagePickerController& picker,
                                                                 const ImagePickerInfo& info) {
    // The picker is dismissed first, then its original image is sent.
    picker.dismissViewController(true);
    sendImageMessage(info.originalImage);
}

void TKChatViewController::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void TKChatViewController::openLocationPicker() {
    if (!navigationController() || !hooks().locationPicker) return;
    if (auto picker = hooks().locationPicker(self<TKChatViewController>())) pushNext(picker);
}

void TKChatViewController::locationPicker(TKLocationPickerViewController&, Coordinate location,
                                          const std::string& locationName, std::shared_ptr<Image> mapScreenShot) {
    // Sends first, then pops the pushed picker if a navigation stack is present.
    sendLBSMessage(mapScreenShot, location.latitude, location.longitude, locationName);
    if (auto* nav = navigationController()) nav->popViewController(true);
}

void TKChatViewController::messageCell(TKMessageCell& cell, GestureRecognizer&, std::int64_t clickedType, View&,
                                       std::shared_ptr<TKAttributedLabelClickedTextInfo> extraInfo) {
    if (clickedType == kClickedLocation) {
        // A location tap acts only when the cell's content really is a TKLocationMessage; any
        // other content is ignored.
        auto* location = cell.messageItem ? dynamic_cast<TKLocationMessage*>(cell.messageItem->content.get()) : nullptr;
        if (!location || !navigationController() || !hooks().locationScreen) return;
        if (auto screen = hooks().locationScreen(location->location.latitude, location->location.longitude,
                                                 location->locationName))
            pushNext(screen);
        return;
    }
    // Other click types, or text taps without extra info, are ignored. A text tap opens a URL,
    // offers a call, or does nothing, depending on its action kind.
    if (clickedType != kClickedText || !extraInfo) return;
    auto action = TKTextTapAction::forClickedText(*extraInfo);
    if (action.kind == TKTextTapAction::Kind::OpenURL)
        Application::shared().openURL(action.url);
    else if (action.kind == TKTextTapAction::Kind::OfferCall)
        handleTelString(action.url);
}

void TKChatViewController::handleTelString(const std::string& text) {
    // Text that does not resolve to a call offer shows no sheet. Otherwise the number is held in
    // currentPhoneNumber until the sheet is dismissed.
    auto action = TKTextTapAction::forTelString(text);
    if (action.kind != TKTextTapAction::Kind::OfferCall) return;
    currentPhoneNumber = action.url;
    auto sheet = std::make_shared<ActionSheet>(
        action.sheetTitle, std::static_pointer_cast<ActionSheetDelegate>(self<TKChatViewController>()), "取消", "呼叫");
    sheet->showInView(view());
}

void TKChatViewController::actionSheetDidDismiss(ActionSheet& sheet, int index) {
    // Only the sheet's destructive button dials. Any dismissal clears the stored number, so a
    // later sheet cannot reuse it.
    if (index == sheet.destructiveButtonIndex() && currentPhoneNumber)
        Application::shared().openURL(*currentPhoneNumber);
    currentPhoneNumber.reset();
}

void TKChatViewController::showPreviewPicture(const std::shared_ptr<TKMessage>& message) {
    if (!hooks().previewScreen) return;
    // The preview is presented modally in its own navigation stack; a null screen presents
    // nothing.
    if (auto screen = hooks().previewScreen(message))
        presentViewController(std::make_shared<NavigationController>(screen), true);
}
