// The entries of one activity ("报名列表"), a page at a time on the one paged
// list, each its picture, name, text, votes ("票数：12") and vote button:
// "已结束" on every entry of an ended activity, else "投票" while the parent
// may vote today, else "已投" on the entry voted for and "投票" on the others
// (whose tap says that one vote a day is allowed). "投票" asks "确定投票？";
// "是" sends "VOTEENROLL" for that entry. A good vote counts for the entry it
// was cast for (captured when sent, whatever the rows show by the reply)
// and ends today's voting; a refused one shows the server's message.
//
// The vote state is the last good page's: a refused or failed page keeps it.
// With type 0 (after an entry was saved) the back button returns to the
// activity list below it (the nearest ActivityViewController) and posts
// "NotificationEnrollSuccess"; with type 1 it pops one screen.
//
// Created with its default constructor; the opener sets activity and type.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/RootViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/TableView.h"
#include "schoollife/ActivityModels.h"

class CheckEnrollCell;

class CheckEnrollCellDelegate {
public:
    virtual ~CheckEnrollCellDelegate() = default;
    virtual void pressVoteBtn(CheckEnrollCell& cell) = 0;
};

class CheckEnrollCell : public platform::TableViewCell {
public:
    CheckEnrollCell(platform::CellStyle style, std::string reuseIdentifier);
    void setEnroll(std::shared_ptr<CheckEnroll> entry);
    void vote();

    std::shared_ptr<platform::ImageView> imgView;
    std::shared_ptr<platform::Label> titleLabel, detailLabel, piaoshuLabel;
    std::shared_ptr<platform::Button> enrollBtn;
    std::shared_ptr<CheckEnroll> enroll;
    std::weak_ptr<CheckEnrollCellDelegate> delegate;
};

class CheckEnrollViewController : public RootViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::AlertViewDelegate,
                                  public CheckEnrollCellDelegate {
public:
    std::shared_ptr<Activity> activity;
    std::int32_t type = 0;

    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<CheckEnroll>> list;
    // The vote state of the last good page, changed by a good vote.
    std::string isVote, voteCode;
    // The entry whose "投票" was tapped last.
    std::shared_ptr<CheckEnroll> currentEnroll;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void back();
    void vote();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override { return 135; }
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
    void pressVoteBtn(CheckEnrollCell& cell) override;
    void alertViewClickedButton(platform::AlertView&, int index) override;
};
