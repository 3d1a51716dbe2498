// What the school mien and the school square share: a grey table of the
// rows cached for the school (`dataList`), refreshed by a pull. The rows
// cached show at once; with none, the screen loads by itself 0.5 s after
// opening. A screen sends its request in reloadTableViewDataSource (with the
// time of the last refresh that brought rows, `lastTime`) and ends it with
// doneLoadingTableViewData; an empty list's text stays over the table, which
// still takes pulls.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "common/CustomMethod.h"
#include "common/RootViewController.h"
#include "platform/RunLoop.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshViews.h"
#include "platform/ui/TableView.h"

template <class Item>
class CachedPullList : public RootViewController,
                       public platform::TableViewDataSource,
                       public platform::TableViewDelegate,
                       public platform::PullRefreshDelegate {
public:
    std::string lastTime;
    std::shared_ptr<platform::TableView> myTableView;
    std::vector<std::shared_ptr<Item>> dataList;
    std::shared_ptr<platform::PullRefreshHeader> refreshHeader;
    std::shared_ptr<platform::Label> emptyLabel;
    bool reloading = false;

    virtual void reloadTableViewDataSource() = 0;

    void doneLoadingTableViewData() {
        reloading = false;
        refreshHeader->finishedLoading(*myTableView);
        myTableView->reloadData();
    }

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(dataList.size()); }
    void scrollViewDidScroll(platform::ScrollView& sv) override { refreshHeader->scrollViewDidScroll(sv); }
    void scrollViewDidEndDragging(platform::ScrollView& sv, bool) override {
        refreshHeader->scrollViewDidEndDragging(sv);
    }
    void refreshHeaderDidTriggerRefresh(platform::PullRefreshHeader&) override { reloadTableViewDataSource(); }
    bool refreshHeaderIsLoading(platform::PullRefreshHeader&) override { return reloading; }

protected:
    // The table (rows of `Cell` under "Cell") with the pull header on it, on the view.
    template <class Cell>
    void addTable() {
        using namespace platform;
        auto root = view();
        const Rect vf = root->frame();
        myTableView = std::make_shared<TableView>(
            Rect(0, 0, vf.width(), vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
        myTableView->dataSource = self<CachedPullList>();
        myTableView->delegate = self<CachedPullList>();
        myTableView->separatorStyle = SeparatorStyle::None;
        myTableView->backgroundColor = Color::rgb(240, 240, 240);
        myTableView->registerClass<Cell>("Cell");
        root->addSubview(myTableView);
        refreshHeader = std::make_shared<PullRefreshHeader>(myTableView->frame());
        refreshHeader->delegate = std::static_pointer_cast<PullRefreshDelegate>(self<CachedPullList>());
        myTableView->addSubview(refreshHeader);
    }

    // `cached` shown at once, or with none the pull header loading and the
    // first request 0.5 s from now.
    void showCachedOrLoad(std::vector<std::shared_ptr<Item>> cached) {
        dataList = std::move(cached);
        if (!dataList.empty()) {
            myTableView->reloadData();
            return;
        }
        refreshHeader->refreshLastUpdatedDate();
        refreshHeader->showLoading(*myTableView);
        firstLoad_ = platform::callAfter(0.5, guarded(&CachedPullList::reloadTableViewDataSource));
    }

    // The row at `ip`, or nothing.
    std::shared_ptr<Item> itemAt(platform::IndexPath ip) const {
        if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= dataList.size()) return nullptr;
        return dataList[static_cast<std::size_t>(ip.row)];
    }

    // `text` over the table (below the overlay when there is one), once.
    void showEmptyText(const std::string& text) {
        using namespace platform;
        if (emptyLabel) return;
        emptyLabel = std::make_shared<Label>(Rect(0, 50, view()->frame().width(), 30));
        emptyLabel->text = text;
        emptyLabel->textAlignment = TextAlignment::Center;
        emptyLabel->font = Font::system(17);
        emptyLabel->backgroundColor = Color::clear();
        if (HUD)
            view()->insertSubviewBelow(emptyLabel, HUD.get());
        else
            view()->addSubview(emptyLabel);
    }

    void hideEmptyText() {
        if (!emptyLabel) return;
        emptyLabel->removeFromSuperview();
        emptyLabel.reset();
    }

private:
    platform::DelayedCall firstLoad_;
};
