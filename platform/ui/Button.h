// A button: title, title colour, image and background image per state, a
// title label and an image view laid out in the content rectangle. Subclasses
// override imageRectForContentRect() and titleRectForContentRect() to place
// them. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

enum class ButtonType { Custom, System, DetailDisclosure, InfoLight, InfoDark, ContactAdd };

class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    explicit Button(Rect frame, ButtonType type = ButtonType::Custom);
    static std::shared_ptr<Button> withType(ButtonType type) { return std::make_shared<Button>(type); }

    ButtonType buttonType() const { return type_; }

    // Per-state values; a state with no value of its own shows the normal one
    // (highlighted+selected falls back to selected first).
    void setTitle(const std::string& title, unsigned state = StateNormal);
    void setTitleColor(Color color, unsigned state = StateNormal);
    void setImage(std::shared_ptr<Image> image, unsigned state = StateNormal);
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state = StateNormal);
    std::optional<std::string> titleForState(unsigned state) const;
    std::optional<Color> titleColorForState(unsigned state) const;
    std::shared_ptr<Image> imageForState(unsigned state) const;
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;

    // What the button shows in its current state.
    std::string currentTitle() const;
    Color currentTitleColor() const;
    std::shared_ptr<Image> currentImage() const;
    std::shared_ptr<Image> currentBackgroundImage() const;

    std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<ImageView> imageView() const { return imageView_; }

    EdgeInsets contentEdgeInsets, titleEdgeInsets, imageEdgeInsets;
    bool adjustsImageWhenHighlighted = true;
    bool showsTouchWhenHighlighted = false;
    Color tintColor = Color::rgb(0, 122, 255);

    Rect contentRectForBounds(Rect bounds) const;
    // Where the image and the title go inside the content rectangle.
    // Default: the image at the left, the title after it, both centred; an
    // image larger than the room left shrinks to fit, keeping its shape.
    virtual Rect imageRectForContentRect(Rect contentRect) const;
    virtual Rect titleRectForContentRect(Rect contentRect) const;

    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string visibleText() const override { return currentTitle(); }
    std::string describe() const override;

private:
    void refresh();
    template <class V>
    static std::optional<V> lookup(const std::map<unsigned, V>& m, unsigned state);

    ButtonType type_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, std::shared_ptr<Image>> images_;
    std::map<unsigned, std::shared_ptr<Image>> backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
};

}  // namespace platform
