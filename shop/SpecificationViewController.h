// The sheet in which a parent picks one specification of a commodity and a
// quantity: it slides up from the bottom over a dimmed background, shows the
// price and stock of the picked specification, and tells its delegate when
// "立即购买" is pressed with a specification picked, or when it is closed. It
// never hides itself: the delegate hides it and reads `selectSpecification`
// and `goodsNum`, which the sheet keeps between showings.
//
// The quantity stays between 1 and the stock when that is a whole number:
// the picked specification's, or before a pick the commodity's (the stock
// text still says 库存999件 then); a stock that is no whole number bounds
// nothing. A stock of 0 cannot be bought: "立即购买" and "+" say kSoldOut
// and the delegate hears nothing. The view it shows
// over shrinks to 90 % (its transform) while it shows.
//
// The last show or hide asked wins, whenever it comes: a hide while the
// sheet still slides up (a tap on its buy button right after it was opened)
// slides it down and takes it away, and a show while it slides down brings
// it back; the end of an earlier slide changes nothing. The sheet stands in
// the superview of the view it shows over, so its screen closes it (close())
// when it leaves.
//
// Made once by its screen (initWithSpecifs); main thread only.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"

class SpecificationViewController;

class SpecificationViewControllerDelegate {
public:
    virtual ~SpecificationViewControllerDelegate() = default;
    virtual void pressColseBtn(SpecificationViewController& sheet) = 0;
    virtual void pressBuyBtn(SpecificationViewController& sheet) = 0;
};

class SpecificationViewController : public RootViewController {
public:
    // The bound of a stock that is no whole number (none but the count's type).
    static constexpr int kNoStockBound = std::numeric_limits<int>::max();
    // Said for a stock of 0, and when the quantity reaches the stock.
    static constexpr const char* kSoldOut = "暂无库存，无法购买";
    static constexpr const char* kMostInStock = "已达到最大购买数量";

    static std::shared_ptr<SpecificationViewController> initWithSpecifs(
        std::vector<std::shared_ptr<Specification>> specifs, std::shared_ptr<CommodityDetail> detail);

    std::vector<std::shared_ptr<Specification>> specifs;
    std::shared_ptr<CommodityDetail> commodityDetail;
    std::shared_ptr<Specification> selectSpecification;
    int goodsNum = 1;
    std::weak_ptr<SpecificationViewControllerDelegate> delegate;

    // The view behind the sheet, shrunk to 90 % while the sheet shows.
    std::weak_ptr<platform::View> shrunkView;

    bool isVisible() const { return visible_; }
    bool isAnimating() const { return animating_; }
    // The largest quantity for the picked specification.
    int maxQuantity() const;
    // The largest quantity for `specification` (or, without one, `commodity`):
    // its stock, 0 when none is left; the confirm-order stepper keeps to the
    // same bound.
    static int maxQuantityFor(const Specification* specification, const CommodityDetail* commodity);

    void viewDidLoad() override;
    // Nothing while the sheet is up or sliding up.
    void showInView(const std::shared_ptr<platform::View>& view);
    // Nothing while the sheet is hidden or sliding down.
    void hide();
    // Takes the sheet away at once, without sliding, wherever it is, and
    // gives the view it showed over its full size again.
    void close();

    void pressSelectButton(platform::Control& button);
    void deleteBtnAction();
    void addBtnAction();
    void buyAction();
    void closedBtnPressed();

    std::shared_ptr<platform::View> modalView, mainView;
    std::shared_ptr<platform::Label> priceLabel, kuCunLabel, guiGeLabel, numCountLab;
    std::shared_ptr<platform::Button> closeBtn, buyBtn, minusBtn, plusBtn;
    std::vector<std::shared_ptr<platform::Button>> optionButtons;
    std::shared_ptr<platform::Button> lastSelectedBtn;

private:
    // The body's frame below the sheet's view, out of sight.
    platform::Rect bodyBelow();

    bool visible_ = false;
    bool animating_ = false;
    bool up_ = false;           // shown or sliding up: the last ask was a show
    unsigned slide_ = 0;        // the latest slide; an earlier one's end does nothing
    platform::Rect bodyFrame_;  // the body's frame while up
};
