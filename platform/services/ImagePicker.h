// Stand-in for the system image picker: a screen that the application
// presents modally to take a photo with the camera or to choose one from the
// photo library, optionally letting the user crop it (editing). Nothing is
// photographed: a test plays the user with simulatePick(), which hands the
// delegate the original picture and, when editing is on, the edited one, or
// with simulateCancel(). The picker never dismisses itself; its delegate
// does.
//
// Main thread only.
#pragma once

#include <memory>

#include "platform/Image.h"
#include "platform/ui/ViewController.h"

namespace platform {

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// What the user picked.
struct PickedMedia {
    std::shared_ptr<Image> originalImage;
    std::shared_ptr<Image> editedImage;  // only when editing was on
};

class ImagePickerController;

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerControllerDidFinishPicking(ImagePickerController&, const PickedMedia&) {}
    virtual void imagePickerControllerDidCancel(ImagePickerController&) {}
};

class ImagePickerController : public ViewController {
public:
    // Whether this device offers the source (the camera only when
    // platform::Camera says the device has one).
    static bool isSourceTypeAvailable(ImagePickerSourceType source);

    ImagePickerSourceType sourceType = ImagePickerSourceType::PhotoLibrary;
    bool allowsEditing = false;
    std::weak_ptr<ImagePickerControllerDelegate> delegate;

    // What the user does: picks `image` (the edited picture is the same
    // picture when editing is on), or cancels.
    void simulatePick(std::shared_ptr<Image> image);
    void simulatePick(const PickedMedia& media);
    void simulateCancel();
};

}  // namespace platform
