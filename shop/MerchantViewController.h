// The merchants of one service category ("商户列表", "FINDMERCHANTLIST"),
// page by page on the one paged list (pull-to-refresh, load-more from 10
// rows); a row opens the merchant's detail. MerchantCell is the 80-point
// row of a picture and three lines that the goods list shares.
//
// Created with its default constructor; the opener sets `service`.
// Main thread only.
#pragma once

#include <memory>

#include "common/RootViewController.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"

class MerchantCell : public platform::TableViewCell {
public:
    explicit MerchantCell(std::string reuseIdentifier = "cellID");
    static double rowHeight() { return 80; }
    void setMerchant(const Merchant& merchant);
    void setCommodity(const Commodity& commodity);
    std::shared_ptr<platform::ImageView> headPortraitView;
    std::shared_ptr<platform::Label> titleLabel, introduceLabel, addressLabel;
};

class MerchantViewController : public RootViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    std::shared_ptr<Service> service;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<Merchant>> list;

    void viewDidLoad() override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return MerchantCell::rowHeight(); }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};

// The goods of one merchant ("商品列表", "FINDCOMMDITYLIST"), paged the same
// way; a row opens the commodity's detail.
//
// Created with its default constructor; the opener sets `merchant`.
class CommodityListController : public RootViewController,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate {
public:
    std::shared_ptr<Merchant> merchant;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<Commodity>> list;

    void viewDidLoad() override;
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return MerchantCell::rowHeight(); }
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
};
