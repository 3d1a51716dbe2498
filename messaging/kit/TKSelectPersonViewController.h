// The person picker: the application's friends (the teachers and parents
// the friends provider gives) in alphabetical sections by the pinyin of
// their names (A to Z, every letter present with an index title, then "#"
// for names whose pinyin begins with anything else), each row with a check
// box; "确定[n]" shows while n people are picked. People already in
// (preSelectedUserIds) are marked and cannot be picked. On confirm the
// picked people, in list order, go to the delegate after the picker closed;
// when they and the people already in would leave no place for the current
// user within discussion_members_limit, the alert
// "人数已达上线，无法邀请成员加入" shows and the picker stays. Any number of
// people fits: the selection grows with the list. The list is built once,
// when the view loads.
//
// SelectPersonTableViewCell is its row: check box, portrait, name and the
// mark of a person already in.
//
// Created with its default constructor; the opener sets the members below
// and presents it in a navigation stack of its own. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messaging/kit/TKBasicViewController.h"
#include "messaging/kit/TKKitDataCenter.h"
#include "messaging/lib/TKDiscussion.h"
#include "messaging/lib/TKUserInfo.h"
#include "platform/ui/TableView.h"

class TKSelectPersonViewController;

class TKSelectPersonViewControllerDelegate {
public:
    virtual ~TKSelectPersonViewControllerDelegate() = default;
    virtual void didSelectedPersons(const std::vector<std::shared_ptr<TKUserInfo>>& persons,
                                    TKSelectPersonViewController& picker) {}
};

class SelectPersonTableViewCell : public platform::TableViewCell {
public:
    SelectPersonTableViewCell(platform::CellStyle style, std::string reuseIdentifier);

    std::shared_ptr<platform::ImageView> checkBoxImageView, disableSelectView, portraitImageView;
    std::shared_ptr<platform::Label> personNameLabel;
    // 0: portrait corners of radius 4; 1: circular.
    void setPortraitStyle(std::int64_t style);
    std::int64_t portraitStyle = 0;
    // The check box picked or not.
    void cellDidSelect(bool selected);
};

class TKSelectPersonViewController : public TKBasicViewController,
                                     public platform::TableViewDataSource,
                                     public platform::TableViewDelegate {
public:
    static constexpr const char* kLimitReached = "人数已达上线，无法邀请成员加入";
    static constexpr std::int64_t kDefaultLimit = 50;
    static constexpr std::int64_t kLowestLimit = 2;
    static constexpr std::int64_t kHighestLimit = 500;

    // One alphabetical section: its letter ("A" … "Z", "#") and its people.
    struct Section {
        std::string capital;
        std::vector<std::shared_ptr<TKKitUserInfo>> people;
        std::vector<bool> picked;
    };

    std::weak_ptr<TKSelectPersonViewControllerDelegate> delegate;
    std::shared_ptr<platform::TableView> personTableView;
    std::vector<Section> personList;
    std::vector<std::shared_ptr<TKUserInfo>> selectedPersonList;
    std::int64_t portaitStyle = 0;
    // What the opener meant, kept for the delegate: 0 a new discussion, 1 a
    // discussion from a private chat, 2 members added to a discussion.
    std::int64_t useMode = 0;
    std::shared_ptr<TKDiscussion> discussionInfo_invite;
    std::vector<std::string> preSelectedUserIds;
    bool isMultiSelect = false;

    // The most members of a discussion, the current user included; kept within 2 and 500.
    void setDiscussionMembersLimit(std::int64_t limit);
    std::int64_t discussionMembersLimit() const { return limit_; }

    void viewDidLoad() override;
    // Cancel: closes the picker; the delegate hears nothing.
    void leftBarButtonItemPressed() override;
    // Confirm.
    void rightBarButtonItemPressed();
    // The people picked now, in list order.
    std::vector<std::shared_ptr<TKUserInfo>> pickedPersons() const;
    // The index strip's titles: every section's letter in order (a title
    // leads to the section at its position).
    std::vector<std::string> sectionIndexTitles(platform::TableView&) override;

    int numberOfSections(platform::TableView&) override { return static_cast<int>(personList.size()); }
    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    std::optional<std::string> titleForHeader(platform::TableView&, int section) override;
    void didSelectRow(platform::TableView&, platform::IndexPath) override;

private:
    void buildPersonList();
    bool isPreselected(const std::string& userId) const;
    void showPickedCount();
    std::int64_t limit_ = kDefaultLimit;
};
