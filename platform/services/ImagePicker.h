// Stand-in for the system image picker: a screen that a screen presents to
// take a picture with the camera or choose one from the photo library. It
// records how it was asked (source, editing) and a test answers for the
// user: a chosen picture (the original and, with editing on, an edited one)
// or a cancel. The answer goes to the delegate, which dismisses the picker
// as on the phone.
//
// Which sources the device has, and which of them the user lets the
// application use, are process-wide settings that tests change (all
// available and allowed by default; resetDevice() restores that). The
// camera is there only when platform::Camera says the device has one. A
// picker shown for a source the user refused shows the system's no-access
// notice instead of pictures: nothing can be picked, the user can only
// cancel.
//
// Main thread only, like every screen.
#pragma once

#include <memory>
#include <vector>

#include "platform/Image.h"
#include "platform/ui/Answerable.h"
#include "platform/ui/ViewController.h"

namespace platform {

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// What the user picked: the picture as taken or chosen, and the edited
// picture when editing was on (else null).
struct ImagePickerInfo {
    std::shared_ptr<Image> originalImage;
    std::shared_ptr<Image> editedImage;
};
using PickedMedia = ImagePickerInfo;

class ImagePickerController;

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPicking(ImagePickerController&, const ImagePickerInfo&) {}
    // Default: dismisses the picker, animated.
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// Answered with the path of a JPEG file (the picture chosen or taken), or cancelled.
class ImagePickerController : public ViewController, public Answerable {
public:
    ImagePickerController();
    ~ImagePickerController() override;

    ImagePickerSourceType sourceType = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate;
    // The widest, in pixels, the delegate uses the picture (it draws it no
    // wider): a chosen file is then decoded reduced, at least this wide,
    // keeping its size in points. 0: decoded whole.
    double usedWidth = 0;

    // Whether this device offers `type` (the camera may be missing).
    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // Tests: the device has (or lacks) `type`.
    static void setSourceTypeAvailable(ImagePickerSourceType type, bool available);
    // Whether the user lets the application use `type`.
    static bool isAccessGranted(ImagePickerSourceType type);
    // Tests: the user allows (or refused) `type`.
    static void setAccessGranted(ImagePickerSourceType type, bool granted);
    // Tests: every source available and allowed again, no picker remembered.
    static void resetDevice();

    // Whether this picker shows the no-access notice instead of pictures.
    bool showsNoAccessNotice() const { return !isAccessGranted(sourceType); }

    // The pickers showing now (in a window), oldest first.
    static std::vector<std::shared_ptr<ImagePickerController>> showing();
    static std::shared_ptr<ImagePickerController> topmost();

    // What the user does: picks `original` (the edited picture is the same
    // picture when editing is on and none is given), or cancels. A pick is
    // impossible (false, the delegate hears nothing) while the picker shows
    // the no-access notice.
    bool simulatePick(std::shared_ptr<Image> original, std::shared_ptr<Image> edited = nullptr);
    bool simulatePick(const ImagePickerInfo& info);
    void simulateCancel();

    std::string question() const override;
    std::string answer(const std::string& path) override;
    bool cancelAnswer() override;

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
};

}  // namespace platform
