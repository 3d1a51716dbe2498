// The help diary of one student in need ("爱心记录"): a header row with the
// banner, "<name>（<nation>）" and the round portrait, then the diary posts a
// page at a time on the one paged list, each its text, a strip of up to
// four thumbnails and its age ("3天前"). A thumbnail opens every picture of
// its post in the photo browser, at the one tapped. "发表" opens the
// composer; "NotificationAddNewLoveRecord" loads page 1 again.
//
// Created with its default constructor; the opener calls setLove and pushes
// it. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/RootViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PagedList.h"
#include "platform/ui/PhotoBrowser.h"
#include "platform/ui/TableView.h"
#include "schoollife/CharityModels.h"

class LoveRecordCell;

class LoveRecordCellDelegate {
public:
    virtual ~LoveRecordCellDelegate() = default;
    virtual void touchImageView(LoveRecordCell& cell) = 0;
};

// One diary post.
class LoveRecordCell : public platform::TableViewCell {
public:
    static constexpr int kStripTag = 10001;
    LoveRecordCell(platform::CellStyle style, std::string reuseIdentifier);
    void setLoveTrack(std::shared_ptr<LoveTrack> track);
    // The thumbnail side: (W − 45) / 4.
    static double thumbnailSide();
    // The row of `track`.
    static double rowHeight(const LoveTrack& track);
    void onClickImage(int index);

    std::shared_ptr<LoveTrack> loveTrack;
    std::shared_ptr<platform::Label> contentLabel, createTimeLabel;
    int imageIndex = 0;
    std::weak_ptr<LoveRecordCellDelegate> delegate;
};

class LoveRecordController : public RootViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate,
                             public platform::PhotoBrowserDataSource,
                             public LoveRecordCellDelegate {
public:
    ~LoveRecordController() override;
    void setLove(std::shared_ptr<LoveAssist> assist) { love = std::move(assist); }

    std::shared_ptr<LoveAssist> love;
    std::shared_ptr<platform::TableView> myTableView;
    std::shared_ptr<platform::PagedList<LoveTrack>> list;
    std::vector<std::string> images;
    std::shared_ptr<platform::PhotoBrowser> picutreController;
    std::shared_ptr<platform::NavigationController> navController;
    std::shared_ptr<platform::ImageView> topImageView, headImageView;
    std::shared_ptr<platform::Label> topLabel;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void sendStatus();
    void reloadMyTableView();
    void dismissPhotos();

    int numberOfRows(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, platform::IndexPath) override;
    double heightForRow(platform::TableView&, platform::IndexPath) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override;
    void touchImageView(LoveRecordCell& cell) override;
    int numberOfPhotos(platform::PhotoBrowser&) override;
    void loadPhoto(platform::PhotoBrowser&, int index, const std::shared_ptr<platform::ImageView>& page) override;
};
