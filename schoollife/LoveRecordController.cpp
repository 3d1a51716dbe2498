/*
 * Shows the care-record timeline of one assisted child: a fixed header row, then paged records,
 * each with its text, up to four thumbnails and a relative time. The controller owns a PagedList
 * fetched with FINDLOVETRACKS and shifts every row index by one for the header. LoveRecordCell
 * reports thumbnail taps through its delegate, and touchImageView fills images and presents a
 * photo browser that reads them through numberOfPhotos and loadPhoto. The
 * NotificationAddNewLoveRecord notification restarts the list from its first page.
 */
#include "schoollife/LoveRecordController.h"

#include <algorithm>

#include "common/AppPublic.h"
#include "common/CustomMethod.h"
#include "common/PageReply.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/NotificationCenter.h"
#include "platform/Screen.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageCache.h"
#include "schoollife/AddNewRecordController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/detail/ListTable.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;

LoveRecordCell::LoveRecordCell(CellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    selectionStyle = CellSelectionStyle::None;
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("999999");
    createTimeLabel = std::make_shared<Label>(Rect());
    createTimeLabel->backgroundColor = Color::clear();
    createTimeLabel->font = Font::system(12);
    createTimeLabel->textColor = grey;
    addSubview(createTimeLabel);
    contentLabel = std::make_shared<Label>(Rect());
    contentLabel->backgroundColor = Color::clear();
    contentLabel->numberOfLines = 0;
    contentLabel->lineBreakMode = LineBreakMode::CharWrap;
    contentLabel->font = Font::system(16);
    contentLabel->textColor = grey;
    addSubview(contentLabel);
}

// Four thumbnails with three 5-point gaps and 15-point margins fill the screen width: 375 gives
// (375 − 45) / 4 = 82.5. The float cast rounds the value to float precision before it returns as a
// double.
double LoveRecordCell::thumbnailSide() {
    return static_cast<float>((Screen::bounds().width() - 45) / 4);
}

// Must stay in step with the layout in setLoveTrack. contentSize comes already worked out on the
// track; nothing here measures text. Example on a 375 screen: text 40 tall with images gives 40 +
// 15 + 82.5 + 10 + 35 = 182.5; without images it gives 90.
double LoveRecordCell::rowHeight(const LoveTrack& track) {
    const double s = thumbnailSide();
    double h = track.contentSize.height + 10 + 5;
    if (!track.showImages.empty()) h += s + 5 + 5;
    return h + 35;
}

void LoveRecordCell::setLoveTrack(std::shared_ptr<LoveTrack> track) {
    loveTrack = std::move(track);
    // Cells are reused, so the previous thumbnail strip, found by kStripTag, is removed before a
    // new one is built; otherwise strips would pile up.
    if (auto old = viewWithTag(kStripTag)) old->removeFromSuperview();
    const double s = thumbnailSide();
    contentLabel->text = loveTrack->trackNote;
    contentLabel->setFrame(Rect(15, 10, 4 * s + 15, loveTrack->contentSize.height));
    double y = 10 + loveTrack->contentSize.height + 10;
    if (!loveTrack->showImages.empty()) {
        // At most four thumbnails show even when the track has more paths; touchImageView still
        // hands every path to the browser.
        const std::size_t n = std::min<std::size_t>(loveTrack->showImages.size(), 4);
        auto strip = std::make_shared<View>(Rect(15, y, 4 * s + 15, s));
        strip->tag = kStripTag;
        for (std::size_t i = 0; i < n; ++i) {
            auto thumb = std::make_shared<ImageView>(Rect(static_cast<double>(i) * (s + 5), 0, s, s));
            thumb->contentMode = ContentMode::ScaleAspectFill;
            thumb->clipsToBounds = true;
            thumb->userInteractionEnabled = true;
            thumb->tag = static_cast<int>(i);
            thumb->accessibilityLabel = "图片" + std::to_string(i + 1);
            auto tap = std::make_shared<TapGestureRecognizer>();
            // The cell's own tap, held weakly (the cell, not the screen).
            std::weak_ptr<LoveRecordCell> weak = std::static_pointer_cast<LoveRecordCell>(shared_from_this());
            const int index = static_cast<int>(i);
            // index is captured by value for each thumbnail, so each tap reports its own position.
            tap->addAction([weak, index](GestureRecognizer&) {
                if (auto cell = weak.lock()) cell->onClickImage(index);
            });
            thumb->addGestureRecognizer(tap);
            // A path that getUrlPathFromStr cannot read is passed on as an empty string, with
            // moren3.png as the placeholder.
            ImageCache::shared().setImage(
                thumb, CustomMethod::sharedMethod().getUrlPathFromStr(loveTrack->showImages[i]).value_or(""),
                "moren3.png");
            strip->addSubview(thumb);
        }
        addSubview(strip);
        y += s + 5;
    }
    createTimeLabel->text = AppPublic::getFormateDateSinceNow(loveTrack->createTime);
    // The time label sits 5 below the strip, or 10 below the text when there are no images.
    createTimeLabel->setFrame(Rect(15, y, 60, 30));
}

void LoveRecordCell::onClickImage(int index) {
    // imageIndex is stored before the delegate call because touchImageView reads it from the cell.
    imageIndex = index;
    if (auto d = delegate.lock()) d->touchImageView(*this);
}

LoveRecordController::~LoveRecordController() {
    // Removes the observations registered with this as owner in viewDidLoad.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void LoveRecordController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // this is passed as the owner so that the destructor can remove the observation.
    NotificationCenter::defaultCenter().addObserver(
        "NotificationAddNewLoveRecord",
        guarded<LoveRecordController>([](LoveRecordController& me, const Notification&) { me.reloadMyTableView(); }),
        this);
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    title = "爱心记录";
    auto post = BarButtonItem::withTitle("发表");
    post->setAction(self<LoveRecordController>(), &LoveRecordController::sendStatus);
    navigationItem().rightBarButtonItem = post;
    myTableView = makeListTable(*root, self<LoveRecordController>());
    myTableView->registerClass<LoveRecordCell>("cellID");

    PagedListSettings settings;
    settings.emptyText = "您还没有爱心记录哦～";
    settings.refusedFirstPageDelay = 0.5;
    // assistCode is copied once; with no love set, records are requested with an empty code.
    const std::string assistCode = love ? love->assistCode : std::string();
    auto fetch = [assistCode](const Json& page, std::function<void(PagedList<LoveTrack>::Result)> done) {
        // parentCode is read on every fetch, not once at load, and is sent both as proposer and as
        // parent.
        const std::string parentCode = SignedInSession::shared()->parentCode();
        ServerRequests::send(op::FINDLOVETRACKS{.assistCode = assistCode,
                                                .proposerCode = parentCode,
                                                .proposerType = "P",
                                                .pageNumber = ServerRequests::page(page),
                                                .parentCode = parentCode},
                             pageReply(done, &LoveTrackResult::tracks));
    };
    list = std::make_shared<PagedList<LoveTrack>>(settings, fetch);
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    list->beginFirstLoad();
}

void LoveRecordController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    // Dropping the browser and its navigation controller whenever this screen appears makes the
    // next thumbnail tap build new ones, so setInitialPageIndex gets that tap's index.
    picutreController.reset();
    navController.reset();
}

void LoveRecordController::sendStatus() {
    auto composer = std::make_shared<AddNewRecordController>();
    composer->setLove(love);
    pushNext(composer);
}

void LoveRecordController::reloadMyTableView() {
    if (list) list->beginFirstLoad();
}

int LoveRecordController::numberOfRows(TableView&, int) {
    // One extra row for the header; with no records the table still shows the header alone.
    return static_cast<int>(list ? list->count() : 0) + 1;
}

double LoveRecordController::heightForRow(TableView&, IndexPath ip) {
    if (ip.row == 0) return 180;
    // Record rows are shifted by one, so row 1 is record 0. A missing record gives height 0.
    auto track = list->at(static_cast<std::size_t>(ip.row - 1));
    return track ? LoveRecordCell::rowHeight(*track) : 0;
}

std::shared_ptr<TableViewCell> LoveRecordController::cellForRow(TableView& table, IndexPath ip) {
    if (ip.row == 0) {
        // The header uses the identifier cellid, separate from the registered cellID of records,
        // and is dequeued without an index path, so it is built here when none comes back.
        // topImageView, topLabel and headImageView point at the views of the header cell made
        // last.
        auto cell = table.dequeueReusableCell("cellid");
        const double w = view()->frame().width();
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Default, "cellid");
            cell->selectionStyle = CellSelectionStyle::None;
            topImageView = std::make_shared<ImageView>(Rect(0, 0, w, 180));
            topImageView->contentMode = ContentMode::ScaleAspectFill;
            topImageView->clipsToBounds = true;
            cell->addSubview(topImageView);
            topLabel = std::make_shared<Label>(Rect(20, 7, w - 40, 30));
            topLabel->backgroundColor = Color::clear();
            topLabel->textColor = Color::rgb(76, 76, 73);
            topLabel->font = Font::system(14);
            cell->addSubview(topLabel);
            headImageView = std::make_shared<ImageView>(Rect(35, 35, 60, 60));
            headImageView->contentMode = ContentMode::ScaleAspectFill;
            headImageView->clipsToBounds = true;
            headImageView->cornerRadius = 30;
            cell->addSubview(headImageView);
        }
        // The content is set on every call, so a reused header shows the current love data.
        topImageView->image = Image::named("爱的帮扶_02");
        topLabel->text = love ? love->studentName + "（" + love->nation + "）" : std::string();
        ImageCache::shared().setImage(
            headImageView, CustomMethod::sharedMethod().getUrlPathFromStr(love ? love->assistImg : "").value_or(""),
            "cat.jpg");
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<LoveRecordCell>(table.dequeueReusableCell("cellID", ip));
    if (auto track = list->at(static_cast<std::size_t>(ip.row - 1)); track && cell) {
        cell->setLoveTrack(track);
        // The delegate is set on every fill because cells are reused.
        cell->delegate = std::static_pointer_cast<LoveRecordCellDelegate>(self<LoveRecordController>());
    }
    return cell;
}

void LoveRecordController::scrollViewDidScroll(ScrollView& sv) {
    if (list) list->scrollViewDidScroll(sv);
}

void LoveRecordController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

void LoveRecordController::touchImageView(LoveRecordCell& cell) {
    // images is rebuilt from the tapped cell's record on every tap; the browser reads it by index
    // through numberOfPhotos and loadPhoto.
    images.clear();
    if (cell.loveTrack)
        for (const auto& path : cell.loveTrack->showImages)
            images.push_back(CustomMethod::sharedMethod().getUrlPathFromStr(path).value_or(""));
    // Both the browser and its navigation controller are reused while they exist; viewWillAppear
    // clears them.
    if (!picutreController) {
        picutreController = std::make_shared<PhotoBrowser>();
        picutreController->dataSource = self<LoveRecordController>();
        picutreController->setInitialPageIndex(cell.imageIndex);
    }
    if (!navController) {
        navController = std::make_shared<NavigationController>(picutreController);
        navController->navigationBar()->barStyle = BarStyle::BlackTranslucent;
        picutreController->navigationItem().leftBarButtonItem = UIBarButtonItemSA::barButtonItemWithImageName(
            "mk_back.png", "", self<LoveRecordController>(), &LoveRecordController::dismissPhotos);
    }
    presentViewController(navController, true);
}

void LoveRecordController::dismissPhotos() {
    dismissViewController(true);
}

int LoveRecordController::numberOfPhotos(PhotoBrowser&) {
    return static_cast<int>(images.size());
}

void LoveRecordController::loadPhoto(PhotoBrowser&, int index, const std::shared_ptr<ImageView>& page) {
    // An index outside images is ignored.
    if (index < 0 || static_cast<std::size_t>(index) >= images.size()) return;
    ImageCache::shared().setImage(page, images[static_cast<std::size_t>(index)], "moren3.png");
}
