// One commodity ("商品详情", "FINDCOMMDITYDETAILS"): its pictures in the
// 3-second carousel, then price (with the stock when it has no
// specifications), brief, "产品规格" (only with specifications; opens the
// sheet), "产品详情" (its HTML page) and its merchant; "立即购买" at the bottom
// leads to the confirm-order screen, through the sheet until a
// specification has been picked.
//
// The sheet never outlives the screen on screen: it closes, at once, when
// the screen leaves (going back, or the confirm order coming).
//
// Created with its default constructor; the opener sets `commodity`.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"
#include "shop/SpecificationViewController.h"
#include "widgets/SCH_CycleScrollView.h"

class CommodityDetailController : public RootViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public CVCycleScrollViewDatasource,
                                  public SpecificationViewControllerDelegate {
public:
    std::shared_ptr<Commodity> commodity;
    std::shared_ptr<CommodityDetail> myCommodity;
    std::vector<std::shared_ptr<Specification>> mySpecifs;
    int rowCount = 0;
    std::shared_ptr<SpecificationViewController> specificationMenu;
    std::shared_ptr<Specification> selectedSpecification;
    int selectedGoodsNum = 0;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::Button> buyButton;
    std::shared_ptr<SCH_CycleScrollView> cycleScrollView;

    void viewDidLoad() override;
    // The sheet closes with the screen (it stands beside the screen's view).
    void viewWillDisappear(bool animated) override;
    void showMenu();
    void buyAction();
    void toOrderViewController();

    int numberOfSections(platform::TableView&) override { return myCommodity ? 2 : 0; }
    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? 1 : rowCount; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 0.1 : 60; }
    std::shared_ptr<platform::View> viewForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

    int numberOfPages() override { return myCommodity ? static_cast<int>(myCommodity->showImages.size()) : 0; }
    std::shared_ptr<platform::View> pageAtIndex(int index, SCH_CycleScrollView& pager) override;

    void pressColseBtn(SpecificationViewController& sheet) override;
    void pressBuyBtn(SpecificationViewController& sheet) override;

private:
    enum class Row { Price, Brief, Specification, Detail, Merchant, Spacer };
    Row rowAt(int row) const;
    void takeOver(SpecificationViewController& sheet);
    platform::DelayedCall toOrder_;
};
