/*
 * Keeps process-wide device settings and the list of pickers on screen, and routes a test's answer
 * to the delegate. Availability and access are stored as "missing" and "refused" flags, so an
 * absent entry means available and allowed. The camera source also consults Camera. Pickers join
 * the shown list when they appear and leave it when they disappear or are destroyed. An answer
 * decodes a JPEG file and reaches the delegate through simulatePick().
 */
#include "platform/services/ImagePicker.h"

#include <algorithm>
#include <map>

#include "platform/AppHome.h"
#include "platform/services/Camera.h"

namespace platform {

namespace {

// operator[] inserts false for a new key, which reads as available or allowed.
std::map<ImagePickerSourceType, bool>& unavailable() {
    static std::map<ImagePickerSourceType, bool> missing;
    return missing;
}

std::map<ImagePickerSourceType, bool>& refused() {
    static std::map<ImagePickerSourceType, bool> denied;
    return denied;
}

// Weak references, so the list keeps no picker alive; order is the order pickers appeared.
std::vector<std::weak_ptr<ImagePickerController>>& shown() {
    static std::vector<std::weak_ptr<ImagePickerController>> list;
    return list;
}

// Removes `picker` and, in the same pass, every entry whose picker is gone.
void forget(const ImagePickerController* picker) {
    auto& list = shown();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [picker](const std::weak_ptr<ImagePickerController>& w) {
                                  auto p = w.lock();
                                  return !p || p.get() == picker;
                              }),
               list.end());
}

}  // namespace

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

ImagePickerController::ImagePickerController() = default;

ImagePickerController::~ImagePickerController() {
    // Weak references to this picker no longer lock here, so it goes as an expired entry.
    forget(this);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
    if (type == ImagePickerSourceType::Camera && !Camera::shared().isAvailable()) return false;
    return !unavailable()[type];
}

void ImagePickerController::setSourceTypeAvailable(ImagePickerSourceType type, bool available) {
    unavailable()[type] = !available;
    // Written to Camera too, so both agree; isSourceTypeAvailable checks Camera first.
    if (type == ImagePickerSourceType::Camera) Camera::shared().setAvailable(available);
}

bool ImagePickerController::isAccessGranted(ImagePickerSourceType type) {
    return !refused()[type];
}

void ImagePickerController::setAccessGranted(ImagePickerSourceType type, bool granted) {
    refused()[type] = !granted;
}

void ImagePickerController::resetDevice() {
    unavailable().clear();
    refused().clear();
    Camera::shared().setAvailable(true);
    shown().clear();
}

std::vector<std::shared_ptr<ImagePickerController>> ImagePickerController::showing() {
    std::vector<std::shared_ptr<ImagePickerController>> out;
    for (auto& w : shown())
        if (auto p = w.lock()) out.push_back(p);
    return out;
}

std::shared_ptr<ImagePickerController> ImagePickerController::topmost() {
    auto all = showing();
    // The last picker to appear is topmost.
    return all.empty() ? nullptr : all.back();
}

std::string ImagePickerController::question() const {
    std::string source = sourceType == ImagePickerSourceType::Camera ? "camera" : "photo library";
    if (showsNoAccessNotice()) return source + ": no access for this application; cancel";
    return source + ": answer with a picture file (JPEG), or cancel";
}

std::string ImagePickerController::answer(const std::string& path) {
    // Refused before any file is read, matching simulatePick(), which would also refuse.
    if (showsNoAccessNotice()) return "no access: nothing can be picked, only cancelled";
    if (!fs_util::exists(path)) return "no such file: " + path;
    auto data = fs_util::readFile(path);
    // Reduced while decoding when the delegate uses it narrower: a camera
    // original for a 320-pixel post never takes its full 36 MB.
    auto picture = data ? Image::decodeJpeg(*data, usedWidth >= 1 ? Size(usedWidth, 1) : Size()) : nullptr;
    if (!picture) return (data ? Image::refusal(*data) : std::string("not a JPEG picture")) + ": " + path;
    simulatePick(picture);
    return "";
}

bool ImagePickerController::cancelAnswer() {
    simulateCancel();
    return true;
}

void ImagePickerController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Forgetting first keeps one entry per picker and moves a picker that appears again to the
    // end, making it topmost.
    forget(this);
    shown().push_back(self<ImagePickerController>());
}

void ImagePickerController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    forget(this);
}

bool ImagePickerController::simulatePick(std::shared_ptr<Image> original, std::shared_ptr<Image> edited) {
    ImagePickerInfo info;
    info.originalImage = std::move(original);
    // Without editing, the edited picture stays null; with editing and none given, the original
    // serves as both.
    if (allowsEditing) info.editedImage = edited ? std::move(edited) : info.originalImage;
    return simulatePick(info);
}

bool ImagePickerController::simulatePick(const ImagePickerInfo& info) {
    if (showsNoAccessNotice()) return false;
    auto keep = self<ImagePickerController>();  // the delegate may dismiss the last owner
    if (auto d = delegate.lock()) d->imagePickerControllerDidFinishPicking(*this, info);
    return true;
}

void ImagePickerController::simulateCancel() {
    // Kept alive as in simulatePick(). Without a delegate the picker dismisses itself, as the
    // default delegate does.
    auto keep = self<ImagePickerController>();
    if (auto d = delegate.lock())
        d->imagePickerControllerDidCancel(*this);
    else
        dismissViewController(true);
}

}  // namespace platform
