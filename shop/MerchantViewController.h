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

// What the merchants and the goods lists share: the table of MerchantCell
// rows and the paged list of `T` on it, the list answering the table.
template <class T>
class ShopPagedList : public RootViewController,
                      public platform::TableViewDataSource,
                      public platform::TableViewDelegate {
public:
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<T>> list;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(list ? list->count() : 0); }
    double heightForRow(platform::TableView&, platform::IndexPath) override { return MerchantCell::rowHeight(); }
    void scrollViewDidScroll(platform::ScrollView& sv) override {
        if (list) list->scrollViewDidScroll(sv);
    }
    void scrollViewDidEndDragging(platform::ScrollView& sv, bool) override {
        if (list) list->scrollViewDidEndDragging(sv);
    }
};

class MerchantViewController : public ShopPagedList<Merchant> {
public:
    std::shared_ptr<Service> service;

    void viewDidLoad() override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
};

// The goods of one merchant ("商品列表", "FINDCOMMDITYLIST"), paged the same
// way; a row opens the commodity's detail.
//
// Created with its default constructor; the opener sets `merchant`.
class CommodityListController : public ShopPagedList<Commodity> {
public:
    std::shared_ptr<Merchant> merchant;

    void viewDidLoad() override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
};
