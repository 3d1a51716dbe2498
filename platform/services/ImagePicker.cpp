#include "platform/services/ImagePicker.h"

#include "platform/services/Camera.h"

namespace platform {

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType source) {
    return source != ImagePickerSourceType::Camera || Camera::shared().isAvailable();
}

void ImagePickerController::simulatePick(std::shared_ptr<Image> image) {
    PickedMedia media;
    media.originalImage = image;
    if (allowsEditing) media.editedImage = std::move(image);
    simulatePick(media);
}

void ImagePickerController::simulatePick(const PickedMedia& media) {
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->imagePickerControllerDidFinishPicking(*this, media);
}

void ImagePickerController::simulateCancel() {
    auto keep = shared_from_this();
    if (auto d = delegate.lock()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace platform
