// The grid of up to eight pictures for a post (class-circle post, help
// diary): 70-point picture buttons in the order the pictures were added,
// then the add button ("addImg.png", tag 0), always last and hidden while
// the grid holds eight pictures.
//
// The add button opens a sheet ("上传图片") to take a photo or choose one
// from the library; the picked (edited) picture is reduced to at most the
// screen's width and appended. A tap on a picture opens the same sheet to
// replace it in place. A long press puts a picture into delete mode: it
// shakes and shows a close badge ("close.png"); a tap on the picture leaves
// delete mode, a tap on the badge deletes the picture. The owner reads
// `images` when it posts; the grid tells it nothing.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/services/ImagePicker.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Gesture.h"

// A key-frame animation on a view's layer, as the grid starts it.
struct KeyframeAnimation {
    std::string keyPath;         // "transform.rotation"
    std::vector<double> values;  // radians
    double duration = 0;         // one cycle, seconds
    bool repeatsForever = false;
    bool removedOnCompletion = true;
    bool keepsEndState = false;
};

// One picture of the grid: its button, and in delete mode the close badge
// and the running animations by key ("shake").
class AddNewImageCell : public platform::Button {
public:
    using Button::Button;
    std::shared_ptr<platform::Button> badge;
    std::map<std::string, KeyframeAnimation> animations;
    bool inDeleteMode() const { return badge != nullptr; }
};

class AddNewImage : public platform::View,
                    public platform::ActionSheetDelegate,
                    public platform::ImagePickerControllerDelegate {
public:
    static constexpr double kCellSide = 70;
    static constexpr std::size_t kMaxImages = 8;

    explicit AddNewImage(platform::Rect frame);

    // The collected pictures, in grid order.
    std::vector<std::shared_ptr<platform::Image>> images;
    const std::vector<std::shared_ptr<platform::Image>>& getImages() const { return images; }
    // Replaces the list without touching the cells.
    void setImages(std::vector<std::shared_ptr<platform::Image>> list) { images = std::move(list); }
    // -1 while a new picture is being added, else the tag of the picture being replaced.
    std::int64_t editTag = -1;

    std::shared_ptr<platform::Button> addButton() const { return addButton_; }
    // The picture cells, in grid order.
    std::vector<std::shared_ptr<AddNewImageCell>> pictureCells() const;

    void layoutSubviews() override;

    // The cells' actions.
    void addNew(platform::Button& sender);
    void changeOld(AddNewImageCell& sender);
    // Leaves delete mode when `cell` is in it; true when it was.
    bool deleClose(AddNewImageCell& cell);
    // The source sheet and the pickers.
    void addNewImage();
    void snapImage();
    void pickImage();
    // Opens a picker with editing on and the picker's default source (the
    // photo library), without the sheet; the picture goes where editTag says.
    void callImagePicker();
    void actionSheetClickedButton(platform::ActionSheet& sheet, int index) override;
    void imagePickerControllerDidFinishPicking(platform::ImagePickerController& picker,
                                               const platform::PickedMedia& media) override;
    void imagePickerControllerDidCancel(platform::ImagePickerController& picker) override;
    // `image` drawn at size.width, its height scaled by the same factor, at scale 1.
    static std::shared_ptr<platform::Image> imageWithImageSimple(const platform::Image& image, platform::Size size);

    // Delete mode.
    void longPress(platform::LongPressGestureRecognizer& recognizer);
    void start(AddNewImageCell& cell);
    void stop(AddNewImageCell& cell);
    void deletePic(AddNewImageCell& cell);

private:
    std::shared_ptr<AddNewImageCell> createButtonWithImage(std::shared_ptr<platform::Image> image);
    // Presented by the root screen of the grid's window (nothing without one);
    // no source: the picker's default.
    void presentPicker(std::optional<platform::ImagePickerSourceType> source);
    std::shared_ptr<AddNewImageCell> cellWithTag(std::int64_t tag) const;
    std::shared_ptr<AddNewImage> selfPtr();
    template <class F>
    std::function<void(platform::Control&)> action(F f);

    std::shared_ptr<platform::Button> addButton_;
    // Lives as long as the grid: the cells' actions call the grid only while it does.
    std::shared_ptr<AddNewImage*> link_;
    int nextTag_ = 1;
    bool sheetHasCamera_ = false;
};
