/*
 * Shows a bottom sheet where the parent picks a commodity's specification and quantity before
 * buying. viewDidLoad builds a dimming layer and a white body holding option buttons three per
 * row, a minus/count/plus stepper and a buy button. showInView slides the body up and shrinks the
 * given view; hide slides it back down and then calls close, which removes the sheet. The slide_
 * counter ties each animation's completion to the latest slide, so an outdated completion does
 * nothing. Picking an option updates the price, stock and note labels and clamps the count to the
 * stock; buy and close are handed to the delegate.
 */
#include "shop/SpecificationViewController.h"

#include <algorithm>
#include <charconv>

#include "common/ShownNumber.h"
#include "shop/detail/ShopUi.h"

using namespace platform;
using namespace shopdetail;

// A null detail is replaced by an empty CommodityDetail, so viewDidLoad can read commImg and
// commPrice without checking.
std::shared_ptr<SpecificationViewController> SpecificationViewController::initWithSpecifs(
    std::vector<std::shared_ptr<Specification>> specifs, std::shared_ptr<CommodityDetail> detail) {
    auto sheet = std::make_shared<SpecificationViewController>();
    sheet->specifs = std::move(specifs);
    sheet->commodityDetail = detail ? std::move(detail) : std::make_shared<CommodityDetail>();
    return sheet;
}

// Stock comes from the chosen specification, or else from the commodity, and must be a whole
// non-negative decimal text. "12" gives 12, "0" gives 0 (read as sold out), while "", "12件" and
// "-3" give kNoStockBound, and larger values are capped at it.
int SpecificationViewController::maxQuantityFor(const Specification* specification, const CommodityDetail* commodity) {
    const std::string* stockText = specification ? &specification->specifSurplus
                                   : commodity   ? &commodity->surplus
                                                 : nullptr;
    if (!stockText) return kNoStockBound;
    std::int64_t stock = 0;
    const char* end = stockText->data() + stockText->size();
    auto [last, ec] = std::from_chars(stockText->data(), end, stock);
    if (stockText->empty() || ec != std::errc() || last != end || stock < 0) return kNoStockBound;
    return static_cast<int>(std::min<std::int64_t>(stock, kNoStockBound));
}

int SpecificationViewController::maxQuantity() const {
    return maxQuantityFor(selectSpecification.get(), commodityDetail.get());
}

void SpecificationViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::clear();
    // The whole layout is fixed to the root's size at load time.
    const double W = root->frame().width(), H = root->frame().height();
    modalView = std::make_shared<View>(Rect(0, 0, W, H));
    modalView->backgroundColor = Color::rgb(0, 0, 0, 0.5);
    root->addSubview(modalView);
    // For example, H = 667 gives top = 66.7 + 64 = 130.7 and a body height of 536.3.
    const double top = H / 10 + 64;
    mainView = std::make_shared<View>(Rect(0, top, W, H - top));
    mainView->backgroundColor = Color::whiteColor();
    root->addSubview(mainView);

    // y = -20 lets the logo rise 20 points above the body's top edge.
    auto logo = std::make_shared<ImageView>(Rect(15, -20, 100, 100));
    logo->backgroundColor = Color::whiteColor();
    logo->cornerRadius = 5;
    logo->clipsToBounds = true;
    logo->borderWidth = 0.5;
    loadPicture(logo, commodityDetail->commImg, "moren3.png");
    mainView->addSubview(logo);
    priceLabel = label(Rect(125, 10, W - 185, 25), 15, Color::red());
    priceLabel->text = commodityDetail->commPrice.shownYuan();
    mainView->addSubview(priceLabel);
    kuCunLabel = label(Rect(125, 35, W - 125, 25), 13, Color::rgb(76, 76, 73));
    // This text stays until an option is pressed.
    kuCunLabel->text = "库存999件";
    mainView->addSubview(kuCunLabel);
    guiGeLabel = label(Rect(125, 60, W - 125, 25), 13, Color::rgb(76, 76, 73));
    guiGeLabel->text = "请选择产品规格";
    mainView->addSubview(guiGeLabel);
    closeBtn = std::make_shared<Button>(Rect(W - 60, 0, 50, 50));
    closeBtn->setImage(Image::named("ic_close_green"));
    closeBtn->accessibilityLabel = "关闭";
    closeBtn->addTarget(self<SpecificationViewController>(), &SpecificationViewController::closedBtnPressed,
                        TouchUpInside);
    mainView->addSubview(closeBtn);
    mainView->addSubview(line(Rect(15, 100, W - 30, 1)));
    auto heading = label(Rect(15, 106, W - 30, 30), 15, Color::rgb(76, 76, 73));
    heading->text = "产品规格";
    mainView->addSubview(heading);

    // Three buttons with four 15-point gaps fill W, so width = (W - 60) / 3. For example, W = 375
    // gives 105, and option i = 4 sits at column 1, row 1: x = 135, y = 186.
    const double optionTop = 141, optionWidth = (W - 60) / 3;
    for (std::size_t i = 0; i < specifs.size(); ++i) {
        auto b = std::make_shared<Button>(Rect(15 + static_cast<double>(i % 3) * (optionWidth + 15),
                                               optionTop + static_cast<double>(i / 3) * 45, optionWidth, 30));
        b->setTitle(specifs[i]->specifNote);
        b->setTitleColor(Color::rgb(100, 100, 100));
        b->titleLabel()->font = Font::system(12);
        b->cornerRadius = 3;
        b->borderWidth = 0.5;
        b->clipsToBounds = true;
        b->backgroundColor = Color::whiteColor();
        // The 1000 offset lets pressSelectButton recover the option's index from the tag.
        b->tag = static_cast<int>(1000 + i);
        b->addTarget(self<SpecificationViewController>(), &SpecificationViewController::pressSelectButton,
                     TouchUpInside);
        mainView->addSubview(b);
        optionButtons.push_back(b);
    }
    // Under the last row of options (the whole rows they fill).
    const std::size_t rows = std::max<std::size_t>(1, (specifs.size() + 2) / 3);
    const double lineY = optionTop + 45 * static_cast<double>(rows);
    mainView->addSubview(line(Rect(15, lineY, W - 30, 1)));
    const double q = lineY + 11;
    auto count = label(Rect(15, q, W - 140, 30), 15, Color::rgb(76, 76, 73));
    count->text = "购买数量";
    mainView->addSubview(count);
    // Captures q and the controller by reference, so it is only valid inside this viewDidLoad.
    auto stepper = [&](double x, const char* text, double size, void (SpecificationViewController::*action)()) {
        auto b = std::make_shared<Button>(Rect(x, q, 35, 35));
        b->setTitle(text);
        b->setTitleColor(Color::rgb(80, 80, 80));
        b->titleLabel()->font = Font::boldSystem(size);
        b->borderWidth = 0.5;
        b->clipsToBounds = true;
        b->addTarget(self<SpecificationViewController>(), action, TouchUpInside);
        mainView->addSubview(b);
        return b;
    };
    minusBtn = stepper(W - 120, "-", 30, &SpecificationViewController::deleteBtnAction);
    numCountLab = label(Rect(W - 85, q, 35, 35), 15, Color::black(), TextAlignment::Center);
    numCountLab->font = Font::boldSystem(15);
    numCountLab->borderWidth = 0.5;
    numCountLab->text = std::to_string(goodsNum);
    mainView->addSubview(numCountLab);
    plusBtn = stepper(W - 50, "+", 25, &SpecificationViewController::addBtnAction);
    mainView->addSubview(line(Rect(15, q + 45, W - 30, 1)));

    const double bodyHeight = mainView->frame().height();
    // The buy button fills the bottom 44 points of the body.
    buyBtn = std::make_shared<Button>(Rect(0, bodyHeight - 44, W, 44));
    buyBtn->setBackgroundImage(Image::named("button_bg2"));
    buyBtn->setTitle("立即购买");
    buyBtn->addTarget(self<SpecificationViewController>(), &SpecificationViewController::buyAction, TouchUpInside);
    mainView->addSubview(buyBtn);
    makeHUD("", root);
    // The resting frame, which showInView animates to and close restores.
    bodyFrame_ = mainView->frame();
}

// Same size as the resting body, moved down to the root's bottom edge so it sits just off screen.
Rect SpecificationViewController::bodyBelow() {
    return Rect(bodyFrame_.x(), view()->frame().height(), bodyFrame_.width(), bodyFrame_.height());
}

void SpecificationViewController::showInView(const std::shared_ptr<View>& v) {
    // Ignored while already up. The sheet is added to v's superview, so v must have one.
    if (up_ || !v || !v->superview()) return;
    auto root = view();
    auto parentView = v->superview();
    // A sheet turned back while sliding down over another view leaves that one whole.
    if (auto shrunk = shrunkView.lock(); shrunk && shrunk != v) shrunk->transform = Transform::identity();
    root->setFrame(parentView->bounds());
    parentView->addSubview(root);
    modalView->alpha = 0;
    mainView->setFrame(bodyBelow());
    up_ = true;
    animating_ = true;
    shrunkView = v;
    // Each slide takes a new token; only the completion holding the latest token may change state.
    const unsigned slide = ++slide_;
    View::animate(
        0.3,
        [&] {
            v->transform = Transform::scale(0.9, 0.9);
            modalView->alpha = 1;
            mainView->setFrame(bodyFrame_);
        },
        guarded<SpecificationViewController>([slide](SpecificationViewController& me, bool) {
            // A later showInView, hide or close has already moved slide_ on, so this completion is
            // stale.
            if (me.slide_ != slide) return;
            me.animating_ = false;
            me.visible_ = true;
        }));
}

void SpecificationViewController::hide() {
    if (!up_) return;
    up_ = false;
    animating_ = true;
    const unsigned slide = ++slide_;
    View::animate(
        0.3,
        [&] {
            // Unshrinks whichever view the last showInView shrank.
            if (auto shrunk = shrunkView.lock()) shrunk->transform = Transform::identity();
            modalView->alpha = 0;
            mainView->setFrame(bodyBelow());
        },
        guarded<SpecificationViewController>([slide](SpecificationViewController& me, bool) {
            // Only the latest hide removes the sheet; a showInView that starts mid-slide cancels
            // it.
            if (me.slide_ != slide) return;
            me.close();
        }));
}

void SpecificationViewController::close() {
    // Moving slide_ on voids any pending completion, so close takes effect at once.
    ++slide_;
    up_ = false;
    animating_ = false;
    visible_ = false;
    if (auto shrunk = shrunkView.lock()) shrunk->transform = Transform::identity();
    // With no view loaded, only the flags and the shrunk view need resetting.
    if (!isViewLoaded()) return;
    view()->removeFromSuperview();
    modalView->alpha = 0;
    mainView->setFrame(bodyFrame_);
}

void SpecificationViewController::pressSelectButton(Control& button) {
    const int index = button.tag - 1000;
    // An out-of-range tag is ignored.
    if (index < 0 || index >= static_cast<int>(specifs.size())) return;
    selectSpecification = specifs[static_cast<std::size_t>(index)];
    auto pressed = optionButtons[static_cast<std::size_t>(index)];
    // Pressing the selected option again changes nothing.
    if (pressed == lastSelectedBtn) return;
    if (lastSelectedBtn) {
        lastSelectedBtn->setTitleColor(Color::rgb(100, 100, 100));
        lastSelectedBtn->backgroundColor = Color::whiteColor();
    }
    pressed->setTitleColor(Color::whiteColor());
    pressed->backgroundColor = Color::rgb(228, 119, 41);
    priceLabel->text = selectSpecification->specifAmount.shownYuan();
    kuCunLabel->text = "库存" + shown::number(selectSpecification->specifSurplus, shown::kCount, "") + "件";
    guiGeLabel->text = selectSpecification->specifNote;
    lastSelectedBtn = pressed;
    // Clamps the count to between 1 and the stock, with at least 1. A count of 5 with stock "3"
    // becomes 3; stock "0" leaves 1, and buyAction then refuses.
    goodsNum = std::clamp(goodsNum, 1, std::max(1, maxQuantity()));
    numCountLab->text = std::to_string(goodsNum);
}

void SpecificationViewController::deleteBtnAction() {
    // The count never drops below 1.
    if (goodsNum <= 1) return;
    --goodsNum;
    numCountLab->text = std::to_string(goodsNum);
}

void SpecificationViewController::addBtnAction() {
    // 0 means sold out. When the count already equals the stock (for example 2 of "2"), the next
    // check refuses the increase.
    if (maxQuantity() == 0) {
        showMessage(kSoldOut, 1.0);
        return;
    }
    if (goodsNum >= maxQuantity()) {
        showMessage(kMostInStock, 1.0);
        return;
    }
    ++goodsNum;
    numCountLab->text = std::to_string(goodsNum);
}

// Needs a chosen option with stock. If the delegate is gone, nothing happens.
void SpecificationViewController::buyAction() {
    if (!selectSpecification) {
        showMessage("请选择产品规格", 1.0);
        return;
    }
    if (maxQuantity() == 0) {
        showMessage(kSoldOut, 1.0);
        return;
    }
    if (auto d = delegate.lock()) d->pressBuyBtn(*this);
}

void SpecificationViewController::closedBtnPressed() {
    // The sheet does not hide itself; closing is left to the delegate.
    if (auto d = delegate.lock()) d->pressColseBtn(*this);
}
