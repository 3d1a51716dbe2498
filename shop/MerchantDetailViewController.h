// One merchant ("商户详情", "FINDMERCHANTDETAILS"): the header (logo, name,
// description), the address, the phone (a tap dials it when it is a phone
// number), the introduction page, and the best-selling goods two to a row
// with "查看全部商品" for the whole goods list.
//
// Created with its default constructor; the opener sets `mchntCode`.
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/UI.h"
#include "shop/ShopModels.h"

// The goods block: the title strip, then 140 by 170 tiles two to a row.
class MerchantHotGoodsView : public platform::View {
public:
    explicit MerchantHotGoodsView(platform::Rect frame);
    static double getHotGoodsViewHeightByGoodsArray(std::size_t count);
    void createGoodsViewByGoodsArray(const std::vector<std::shared_ptr<Commodity>>& goods);
    std::function<void(std::size_t index)> onGoods;
    std::function<void()> onAll;
    std::vector<std::shared_ptr<platform::Button>> tiles;
};

class MerchantDetailViewController : public RootViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
public:
    std::string mchntCode;
    std::shared_ptr<Merchant> merchant;
    std::vector<std::shared_ptr<Commodity>> commodityList;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<MerchantHotGoodsView> goodsListView;

    void viewDidLoad() override;
    // Whether `text` may be dialled: digits with at most one leading "+" and
    // inner "-" or blanks, 3 to 20 digits.
    static bool isDialable(const std::string& text);

    int numberOfRows(platform::TableView&, int section) override { return merchant ? 7 : 0; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;
};
