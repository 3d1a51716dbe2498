/*
 * Keeps the picture buttons and the images list in step by index, and routes each picker result by
 * editTag. While editTag is -1 a new cell is appended below the add button; otherwise the cell
 * with that tag, and the image at its index, is replaced. Every control and gesture action holds
 * only a weak pointer to link_, so a tap after the grid is gone does nothing. Each action also
 * takes a shared pointer to the grid for the length of the call. The flow runs in order: addNew or
 * changeOld, then addNewImage's sheet, then the picker, then
 * imagePickerControllerDidFinishPicking.
 */
#include "widgets/AddNewImage.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {
constexpr double kShakeAngle = 0.0872664626;  // 5 degrees
constexpr double kBadgeSide = 25;
}  // namespace

template <class F>
std::function<void(Control&)> AddNewImage::action(F f) {
    // Only a weak pointer is captured: once the grid and its link_ are destroyed, lock fails and
    // the handler does nothing.
    std::weak_ptr<AddNewImage*> weak = link_;
    return [weak, f](Control& sender) {
        if (auto l = weak.lock()) {
            // Keeps the grid alive while f runs; selfPtr uses shared_from_this, so the grid must
            // already be owned by a shared pointer.
            auto keep = (*l)->selfPtr();
            f(**l, sender);
        }
    };
}

// Pictures get tags from nextTag_, which starts at 1, so none shares the add button's tag 0.
AddNewImage::AddNewImage(Rect frame) : View(frame), link_(std::make_shared<AddNewImage*>(this)) {
    addButton_ = make<Button>(Rect(0, 0, kCellSide, kCellSide), ButtonType::Custom);
    addButton_->setImage(Image::named("addImg.png"));
    addButton_->tag = 0;
    addButton_->addAction(action([](AddNewImage& grid, Control& c) {
                              if (auto* b = dynamic_cast<Button*>(&c)) grid.addNew(*b);
                          }),
                          TouchUpInside, this);
    addSubview(addButton_);
}

std::shared_ptr<AddNewImage> AddNewImage::selfPtr() {
    return std::static_pointer_cast<AddNewImage>(shared_from_this());
}

std::vector<std::shared_ptr<AddNewImageCell>> AddNewImage::pictureCells() const {
    std::vector<std::shared_ptr<AddNewImageCell>> out;
    // Only picture cells pass the cast, so the add button is left out. Pictures are inserted below
    // the add button, so subview order is grid order.
    for (auto& v : subviews())
        if (auto c = std::dynamic_pointer_cast<AddNewImageCell>(v)) out.push_back(c);
    return out;
}

std::shared_ptr<AddNewImageCell> AddNewImage::cellWithTag(std::int64_t tag) const {
    for (auto& c : pictureCells())
        if (c->tag == tag) return c;
    return nullptr;
}

void AddNewImage::layoutSubviews() {
    const double w = frame().width();
    const auto& cells = subviews();
    // At least one column, so that a grid narrower than a cell still lays out.
    int columns = std::clamp(static_cast<int>(std::floor(w / kCellSide)), 1, 4);
    // The gap shares the spare width among all subviews plus one, the add button included: 320
    // wide with three subviews gives (320 - 280) / 4 = 10. Cells then sit at x = 10, 90, 170, and
    // row i / 4 starts at y = 10 + 80 * row.
    double gap = (w - kCellSide * columns) / static_cast<double>(cells.size() + 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        double col = static_cast<double>(i % columns), row = static_cast<double>(i / columns);
        cells[i]->setFrame(Rect(gap + (gap + kCellSide) * col, gap + (gap + kCellSide) * row, kCellSide, kCellSide));
    }
}

std::shared_ptr<AddNewImageCell> AddNewImage::createButtonWithImage(std::shared_ptr<Image> image) {
    auto cell = make<AddNewImageCell>(Rect(0, 0, kCellSide, kCellSide), ButtonType::Custom);
    cell->setImage(std::move(image));
    // Tags are never reused, so a deleted picture's tag matches nothing later.
    cell->tag = nextTag_++;
    cell->addAction(action([](AddNewImage& grid, Control& c) {
                        if (auto* cell = dynamic_cast<AddNewImageCell*>(&c)) grid.changeOld(*cell);
                    }),
                    TouchUpInside, this);
    auto press = std::make_shared<LongPressGestureRecognizer>();
    std::weak_ptr<AddNewImage*> weak = link_;
    press->addAction(
        [weak](GestureRecognizer& g) {
            auto l = weak.lock();
            if (!l) return;
            if (auto* p = dynamic_cast<LongPressGestureRecognizer*>(&g)) (*l)->longPress(*p);
        },
        this);
    cell->addGestureRecognizer(press);
    return cell;
}

void AddNewImage::addNew(Button&) {
    editTag = -1;
    addNewImage();
}

void AddNewImage::changeOld(AddNewImageCell& sender) {
    // A tap on a shaking picture only leaves delete mode; it does not open the sheet.
    if (deleClose(sender)) return;
    editTag = sender.tag;
    addNewImage();
}

bool AddNewImage::deleClose(AddNewImageCell& cell) {
    if (!cell.inDeleteMode()) return false;
    // Delete mode is defined by a non-null badge, so removing and resetting it ends the mode.
    cell.badge->removeFromSuperview();
    cell.badge.reset();
    stop(cell);
    return true;
}

void AddNewImage::addNewImage() {
    // Remembered so the sheet's button indexes can be mapped back. With a camera, 0 takes a photo,
    // 1 opens the library and 2 cancels; without one, 0 opens the library and 1 cancels.
    sheetHasCamera_ = ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera);
    std::vector<std::string> buttons;
    if (sheetHasCamera_) buttons.push_back("拍照上传");
    buttons.push_back("从相册上传");
    buttons.push_back("取消");
    auto sheet = std::make_shared<ActionSheet>("上传图片", std::weak_ptr<ActionSheetDelegate>(selfPtr()), std::nullopt,
                                               std::nullopt, buttons);
    sheet->actionSheetStyle = ActionSheetStyle::BlackOpaque;
    sheet->showInView(shared_from_this());
}

void AddNewImage::actionSheetClickedButton(ActionSheet&, int index) {
    if (sheetHasCamera_) {
        if (index == 0) snapImage();
        if (index == 1) pickImage();
    } else if (index == 0) {
        pickImage();
    }
}

void AddNewImage::snapImage() {
    presentPicker(ImagePickerSourceType::Camera);
}

void AddNewImage::pickImage() {
    presentPicker(ImagePickerSourceType::PhotoLibrary);
}

void AddNewImage::callImagePicker() {
    presentPicker(std::nullopt);
}

void AddNewImage::presentPicker(std::optional<ImagePickerSourceType> source) {
    Window* w = window();
    auto presenter = w ? w->rootViewController() : nullptr;
    // Without a window, or a window without a root controller, no picker appears and editTag is
    // left as set.
    if (!presenter) return;
    auto picker = std::make_shared<ImagePickerController>();
    if (source) picker->sourceType = *source;
    picker->allowsEditing = true;
    picker->usedWidth = Screen::bounds().width();  // kept no wider than the screen, one pixel a point
    picker->delegate = std::weak_ptr<ImagePickerControllerDelegate>(selfPtr());
    presenter->presentViewController(picker, true);
}

std::shared_ptr<Image> AddNewImage::imageWithImageSimple(const Image& image, Size size) {
    Size own = image.size();
    // Returns null for an empty picture or a non-positive target width; size.height is ignored.
    if (own.width <= 0 || own.height <= 0 || size.width <= 0) return nullptr;
    double factor = size.width / own.width;
    // Example: a 1000x800 picture at width 320 has a factor of 0.32 and becomes 320x256; the
    // height is rounded and at least 1.
    return image.scaledTo(Size(size.width, std::max(1.0, std::round(own.height * factor))));
}

void AddNewImage::imagePickerControllerDidFinishPicking(ImagePickerController& picker, const PickedMedia& media) {
    auto keep = selfPtr();
    // The edited picture; a picker that gives only the original gives that.
    auto picked = media.editedImage ? media.editedImage : media.originalImage;
    std::shared_ptr<Image> reduced;
    if (picked) {
        // A picture narrower than the screen keeps its own width, a factor of 1.
        double width = std::min(picked->size().width, Screen::bounds().width());
        reduced = imageWithImageSimple(*picked, Size(width, picked->size().height));
    }
    if (reduced) {
        if (editTag == -1) {
            // A ninth picture is dropped without notice.
            if (images.size() < kMaxImages) {
                auto cell = createButtonWithImage(reduced);
                // Inserted below the add button so that the add button stays last in subview and
                // grid order.
                insertSubviewBelow(cell, addButton_.get());
                images.push_back(reduced);
                if (pictureCells().size() >= kMaxImages) addButton_->hidden = true;
            }
        } else if (auto cell = cellWithTag(editTag)) {
            auto cells = pictureCells();
            // The cell's place among the picture cells is its image's index in images.
            auto at = static_cast<std::size_t>(std::find(cells.begin(), cells.end(), cell) - cells.begin());
            if (at < images.size()) images[at] = reduced;
            cell->setImage(reduced);
        }
        setNeedsLayout();
    }
    // The picker is dismissed whatever was picked.
    picker.dismissViewController(true);
}

void AddNewImage::imagePickerControllerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void AddNewImage::longPress(LongPressGestureRecognizer& recognizer) {
    // Only the Began state acts, so one press adds at most one badge.
    if (recognizer.state != GestureState::Began) return;
    auto* cell = dynamic_cast<AddNewImageCell*>(recognizer.view());
    // A picture already in delete mode keeps its one badge.
    if (!cell || cell->inDeleteMode()) return;
    // The badge sits in the cell's top-right corner, 25 points square.
    auto badge = make<Button>(Rect(cell->frame().width() - kBadgeSide, 0, kBadgeSide, kBadgeSide));
    badge->setImage(Image::named("close.png"));
    // A weak pointer, because a strong one would make the cell own itself through its badge's
    // action.
    std::weak_ptr<View> weakCell = cell->weak_from_this();
    badge->addAction(action([weakCell](AddNewImage& grid, Control&) {
                         if (auto c = std::static_pointer_cast<AddNewImageCell>(weakCell.lock())) grid.deletePic(*c);
                     }),
                     TouchUpInside, this);
    cell->badge = badge;
    cell->addSubview(badge);
    start(*cell);
}

void AddNewImage::start(AddNewImageCell& cell) {
    KeyframeAnimation shake;
    shake.keyPath = "transform.rotation";
    // The cell swings -5°, +5°, -5° every quarter second, forever, until stop erases the "shake"
    // key.
    shake.values = {-kShakeAngle, kShakeAngle, -kShakeAngle};
    shake.duration = 0.25;
    shake.repeatsForever = true;
    shake.removedOnCompletion = false;
    shake.keepsEndState = true;
    cell.animations["shake"] = shake;
}

void AddNewImage::stop(AddNewImageCell& cell) {
    cell.animations.erase("shake");
}

void AddNewImage::deletePic(AddNewImageCell& cell) {
    // Holds the cell alive while it is removed from the grid.
    auto keep = cell.shared_from_this();
    auto cells = pictureCells();
    auto at = static_cast<std::size_t>(
        std::find_if(cells.begin(), cells.end(), [&](auto& c) { return c.get() == &cell; }) - cells.begin());
    // A cell that is no longer in the grid is ignored.
    if (at >= cells.size()) return;
    // Erasing the image at the cell's index keeps images parallel to the cells.
    if (at < images.size()) images.erase(images.begin() + static_cast<std::ptrdiff_t>(at));
    cell.removeFromSuperview();
    // The grid now holds fewer than eight pictures, so the add button shows again.
    if (addButton_->hidden) addButton_->hidden = false;
    setNeedsLayout();
}
