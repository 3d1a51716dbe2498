/*
 * Runs the class-circle feed screen. viewDidLoad builds the table and a PagedList whose fetch
 * sends FINDCLASSPOST once per page. Table rows come from the list's items, after an optional
 * header row. Cells report praise, comment, delete, picture and photo taps back here. Each server
 * call captures the post it concerns and, on success, looks the post up again in the list by
 * classPostCode before changing it, so a reload in the meantime does not misdirect the change.
 * Pictures open in a PhotoBrowser fed from images; in the class feed, a long press on a page
 * offers to save it to the album.
 */
#include "classlife/ClassFieldController.h"

#include <algorithm>

#include "classlife/AddNewStatusController.h"
#include "classlife/ClassFieldInfo.h"
#include "classlife/ClassLifeOperations.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/LogInResult.h"
#include "common/Router.h"
#include "common/ServerConfig.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/UserDefaults.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageCache.h"
#include "widgets/UIBarButtonItemSA.h"

using namespace platform;

namespace {

using Reply = ServerReply;

// Leading and trailing blanks and tabs go; line ends stay.
std::string trimBlanks(const std::string& text) {
    // Only spaces and tabs count as blanks. For example, two spaces, "ab", a line end and a tab
    // give "ab" followed by the line end.
    const auto first = text.find_first_not_of(" \t");
    // An empty or all-blank text gives "", which talkBtnClick refuses when it checks.
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

ClassFieldController::~ClassFieldController() {
    // Ends the new-post subscription taken out in viewDidLoad.
    NotificationCenter::defaultCenter().removeObserver(newPostToken_);
}

std::string ClassFieldController::lastRefreshKey(const std::string& classCode) {
    // Gives one key per class; for example, class code "A1" gives "ClassFieldRefeshLastTime_A1".
    return "ClassFieldRefeshLastTime_" + classCode;
}

std::string ClassFieldController::actorCode() const {
    return SignedInSession::shared()->parentCode();
}

ServerRequest<std::shared_ptr<ClassFieldInfo>> ClassFieldController::pageRequest(const Json& pageNumber) const {
    // lastTime is the same fixed text on every request, so pages differ only by pageNumber.
    return ServerRequests::request(op::FINDCLASSPOST{.classCode = classCode,
                                                     .parentCode = SignedInSession::shared()->parentCode(),
                                                     .lastTime = "1970-01-01 00:00:00",
                                                     .pageNumber = ServerRequests::page(pageNumber)});
}

void ClassFieldController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // Any kNewPostNotification reloads the list from its first page.
    newPostToken_ = NotificationCenter::defaultCenter().addObserver(
        kNewPostNotification,
        guarded<ClassFieldController>([](ClassFieldController& me, const Notification&) { me.reloadMyTableView(); }));
    title = screenTitle();
    // Publishing is offered only on the class feed.
    if (isClassFeed()) {
        auto publish = BarButtonItem::withTitle("发表");
        publish->setAction(self<ClassFieldController>(), &ClassFieldController::publishStatus);
        navigationItem().rightBarButtonItem = publish;
    }
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    images.clear();

    const Rect vf = root->frame();
    myTableView = std::make_shared<TableView>(
        Rect(0, 0, vf.width(), vf.height() - 44 - CustomMethod::sharedMethod().getCurrentHeight()));
    myTableView->dataSource = self<ClassFieldController>();
    myTableView->delegate = self<ClassFieldController>();
    auto footer = std::make_shared<View>(Rect());
    footer->backgroundColor = Color::clear();
    myTableView->setTableFooterView(footer);
    root->addSubview(myTableView);

    PagedListSettings settings;
    settings.emptyText = emptyText();
    settings.refusedFirstPageDelay = 0.5;
    auto fetch = guarded<ClassFieldController>([](ClassFieldController& me, const Json& page,
                                                  std::function<void(PagedList<ClassField>::Result)> done) {
        ServerRequests::send(me.pageRequest(page), [done](const ServerResult<std::shared_ptr<ClassFieldInfo>>& r) {
            using Result = PagedList<ClassField>::Result;
            // There are three outcomes: no reply, a refusal carrying returnMsg, or the page's
            // posts. A success with no result object counts as an empty page.
            if (r.networkFailure()) return done(Result::networkFailure());
            const auto& info = r.model();
            if (!r.succeeded()) return done(Result::refused(info->returnMsg));
            done(Result::good(info->result ? info->result->classFields : std::vector<std::shared_ptr<ClassField>>{}));
        });
    });
    list = std::make_shared<PagedList<ClassField>>(settings, fetch);
    makeHUD("", root);
    list->attach(myTableView, root, HUD);
    if (isClassFeed()) {
        const std::string key = lastRefreshKey(classCode);
        // Only a page that brought posts counts as a refresh of the circle.
        list->onFirstPageLoaded = [key](std::size_t brought) {
            if (brought == 0) return;
            // Stores the device clock's time, in the same form as the server's times.
            UserDefaults::standard().setString(key, formatDate(platform::clock().now(), "yyyy-MM-dd HH:mm:ss"));
            UserDefaults::standard().synchronize();
        };
    }
    list->beginFirstLoad();
}

void ClassFieldController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    // The next opening of the pictures starts at the picture then tapped.
    photoBrowser = nullptr;
    photoNavigation = nullptr;
}

void ClassFieldController::reloadMyTableView() {
    // Before viewDidLoad there is no list, and nothing happens.
    if (list) list->beginFirstLoad();
}

void ClassFieldController::publishStatus() {
    auto nav = navigationController();
    // Without a navigation controller, the composer is not opened.
    if (!nav) return;
    auto composer = std::make_shared<AddNewStatusController>();
    composer->classCode = classCode;
    composer->authorCode = SignedInSession::shared()->parentCode();
    pushNext(composer);
}

// ---------------------------------------------------------------- table

std::shared_ptr<ClassField> ClassFieldController::postAtRow(int row) const {
    // Rows before firstPostRow are the header, so postAtRow gives null there. With a header, row 1
    // maps to item 0.
    if (!list || row < firstPostRow()) return nullptr;
    return list->at(static_cast<std::size_t>(row - firstPostRow()));
}

int ClassFieldController::numberOfRows(TableView&, int) {
    // The row count is the number of posts plus the header row, if there is one.
    return static_cast<int>(list ? list->count() : 0) + firstPostRow();
}

double ClassFieldController::heightForRow(TableView&, IndexPath ip) {
    // The header row is fixed at 150, the height of topImageView.
    if (hasHeaderRow() && ip.row == 0) return 150;
    auto post = postAtRow(ip.row);
    return post ? ClassFieldCell::rowHeight(*post) : 0;
}

std::shared_ptr<TableViewCell> ClassFieldController::cellForRow(TableView& table, IndexPath ip) {
    if (hasHeaderRow() && ip.row == 0) {
        // The header can use "cellid" without clashing, because every post id ends in a digit.
        auto cell = table.dequeueReusableCell("cellid");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(CellStyle::Default, "cellid");
            cell->selectionStyle = CellSelectionStyle::None;
            // topImageView is created only with a new header cell. A reused header cell keeps the
            // view already assigned.
            topImageView = std::make_shared<ImageView>(Rect(0, 0, view()->frame().width(), 150));
            topImageView->clipsToBounds = true;
            topImageView->contentMode = ContentMode::ScaleAspectFill;
            topImageView->accessibilityLabel = "班级照片";  // what the picture shows, for those who cannot see it
            cell->addSubview(topImageView);
        }
        // With no student or no class, photo stays empty and the placeholder shows.
        const std::string photo = student && student->classes ? student->classes->customPhoto : std::string();
        ImageCache::shared().setImage(topImageView, classFieldPictureURL(photo), "班级圈1.jpg");
        return cell;
    }
    auto post = postAtRow(ip.row);
    // A post row outside the list gets a plain empty cell.
    if (!post) return std::make_shared<TableViewCell>();
    const std::string id = ClassFieldCell::reuseIdentifierFor(*post);
    auto cell = std::dynamic_pointer_cast<ClassFieldCell>(table.dequeueReusableCell(id));
    if (!cell) cell = std::make_shared<ClassFieldCell>(CellStyle::Default, id);
    // Deletion is offered only on the signed-in parent's own posts.
    cell->deleteBtn->hidden = post->authorCode != actorCode();
    // A reused cell may still have its panel open from its previous row, so the panel is closed
    // before the cell shows this post.
    cell->hideFunctionView();
    // indexRow counts posts, not table rows.
    cell->indexRow = ip.row - firstPostRow();
    cell->setClassField(post);
    cell->delegate = self<ClassFieldController>();
    cell->selectionStyle = CellSelectionStyle::None;
    return cell;
}

void ClassFieldController::didSelectRow(TableView& table, IndexPath ip) {
    if (ip.row < firstPostRow()) return;
    auto cell = std::dynamic_pointer_cast<ClassFieldCell>(table.cellForRow(ip));
    // Tapping a row only closes an open panel; rows have no other selection behaviour.
    if (cell && cell->isDisplay) cell->hideFunctionView();
}

void ClassFieldController::scrollViewDidScroll(ScrollView& sv) {
    if (list) list->scrollViewDidScroll(sv);
}

void ClassFieldController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (list) list->scrollViewDidEndDragging(sv);
}

// ---------------------------------------------------------------- praise, comment, delete

void ClassFieldController::pressZanBtn(ClassFieldCell& cell) {
    auto post = cell.classField;  // the post tapped, whatever the cell shows later
    cell.hideFunctionView();
    // The table reloads before the request is sent, so the cell may show another post by the time
    // the reply arrives.
    myTableView->reloadData();
    if (!post) return;
    // praiserCode and parentCode are both the signed-in parent.
    ServerRequests::send(op::ADDPRAISE{.classPostCode = post->classPostCode,
                                       .praiseType = "P",
                                       .praiserCode = actorCode(),
                                       .parentCode = actorCode()},
                         guarded<ClassFieldController>([post](ClassFieldController& me, const Reply& r) {
                             if (r.succeeded()) {
                                 // Only the count in the post's panel changes: the rows in view
                                 // showing it take it at once, and a panel opened meanwhile
                                 // stays open (a reload would close it under the finger).
                                 auto shown = me.shownPost(post->classPostCode);
                                 // If no listed post has the code any more, for example because it
                                 // was deleted, the praise is not counted locally.
                                 if (!shown) return;
                                 // Only the local count rises by one; the server's count is not
                                 // read back.
                                 ++shown->zan;
                                 for (auto& c : me.myTableView->visibleCells())
                                     if (auto cell = std::dynamic_pointer_cast<ClassFieldCell>(c);
                                         cell && cell->classField == shown)
                                         cell->showPraiseCount();
                             } else {
                                 // A network failure shows kNetworkFailure, and a refusal shows
                                 // the server's message; the other replies here do the same.
                                 me.showMessage(r.networkFailure() ? kNetworkFailure : r.message);
                             }
                         }));
}

void ClassFieldController::pressCommentBtn(ClassFieldCell& cell) {
    cell.hideFunctionView();
    // Remembered here because the keyboard bar's send arrives later, without the cell.
    commentedClassField = cell.classField;
    auto bar = HcCustomKeyboard::customKeyboard();
    bar->textViewShowView(self<ClassFieldController>(), self<ClassFieldController>());
    bar->mTextView->becomeFirstResponder();
}

void ClassFieldController::anonymousBtnClick(HcCustomKeyboard& bar) {
    // The flag is toggled on the bar and copied to the screen, where talkBtnClick reads it.
    bar.isAnonymous = !bar.isAnonymous;
    isAnonymous = bar.isAnonymous;
    bar.changeAnonymousImgView(bar.isAnonymous);
}

void ClassFieldController::talkBtnClick(TextView& textView) {
    // Trimming and the empty check apply only when checksBlankComments() is true. Otherwise the
    // text is sent as typed, blanks included.
    const std::string content = checksBlankComments() ? trimBlanks(textView.text) : textView.text;
    if (checksBlankComments() && content.empty()) {
        showMessage("请输入评论内容");
        return;
    }
    auto post = commentedClassField;
    if (!post) return;
    const bool anonymous = isAnonymous;  // as sent
    // Without a parent record, the local comment shows an empty name.
    const std::string name = parent ? parent->parentName : std::string();
    ServerRequests::send(
        op::POSTCOMMENT{.versionCode = "5",
                        .postCode = post->classPostCode,
                        .postType = "C",
                        .authorCode = actorCode(),
                        .authorType = "P",
                        .content = content,
                        .isanon = anonymous ? "Y" : "N",
                        .parentCode = actorCode()},
        guarded<ClassFieldController>([post, content, anonymous, name](ClassFieldController& me, const Reply& r) {
            if (r.succeeded()) {
                // The new comment is built locally from what was sent, with no objId or time,
                // because the reply is not read for it.
                auto comment = std::make_shared<ClassFieldPostContent>();
                comment->postName = name;
                comment->postContent = content;
                comment->isAnonymous = anonymous ? "Y" : "N";
                comment->computeSize();
                // Goes at the front of the listed post with the same code. rowHeight and the cell
                // measure it again when they lay out.
                if (auto shown = me.shownPost(post->classPostCode))
                    shown->contents.insert(shown->contents.begin(), comment);
                me.myTableView->reloadData();
            } else {
                me.showMessage(r.networkFailure() ? kNetworkFailure : r.message);
            }
        }));
}

void ClassFieldController::pressdeleteBtn(ClassFieldCell& cell) {
    // Held until the alert is answered.
    deletingClassField = cell.classField;
    auto alert = std::make_shared<AlertView>("", "确认删除吗？", self<ClassFieldController>(), "取消",
                                             std::vector<std::string>{"确定"});
    alert->tag = kDeleteAlertTag;
    alert->show();
}

void ClassFieldController::alertViewClickedButton(AlertView& alert, int index) {
    // Cancel does nothing for either alert.
    if (index == alert.cancelButtonIndex()) return;
    // Two alerts share this callback. The delete alert carries kDeleteAlertTag and the save-photo
    // alert does not, so any other confirmed alert saves.
    if (alert.tag != kDeleteAlertTag) {
        saveImageToAlbum();
        return;
    }
    auto post = deletingClassField;
    if (!post) return;
    showProgress("正在删除...");
    ServerRequests::send(
        op::DELETECLASSPOST{
            .postCode = post->classPostCode, .authorCode = actorCode(), .authorType = "P", .parentCode = actorCode()},
        guarded<ClassFieldController>([post](ClassFieldController& me, const Reply& r) {
            if (r.succeeded()) {
                auto& items = me.list->items;
                const std::string& code = post->classPostCode;
                // Removes every listed post with the code. Codes are compared rather than objects,
                // so the post is removed even if the list was refreshed in the meantime.
                items.erase(std::remove_if(items.begin(), items.end(),
                                           [&code](const std::shared_ptr<ClassField>& p) {
                                               return p && p->classPostCode == code;
                                           }),
                            items.end());
                me.myTableView->reloadData();
                me.showMessage("删除成功");
            } else {
                me.showMessage(r.networkFailure() ? kNetworkFailure : r.message);
            }
        }));
}

// A linear search; the first match wins.
std::shared_ptr<ClassField> ClassFieldController::shownPost(const std::string& classPostCode) const {
    if (!list) return nullptr;
    for (const auto& p : list->items)
        if (p && p->classPostCode == classPostCode) return p;
    return nullptr;
}

void ClassFieldController::pressHeadPhotoView(ClassFieldCell& cell) {
    auto post = cell.classField;
    // Posts whose authorType is "U" open nothing.
    if (!post || post->authorType == "U") return;
    // The person profile belongs to another feature: reached through the route
    // table, and nothing opens while no feature offers it.
    auto profile = Router::shared().screenFor(
        route::UserInfoController, {},
        {.userId = post->authorCode, .userName = post->authorName, .userHeadPhoto = serverBaseURL() + post->headPhoto});
    pushNext(profile);
}

// ---------------------------------------------------------------- pictures

void ClassFieldController::pressImageView(ClassFieldCell& cell) {
    // images is rebuilt from the tapped cell's post each time, with every path, including any
    // beyond the nine shown.
    images.clear();
    if (cell.classField && cell.classField->showImages)
        for (const auto& path : *cell.classField->showImages) images.push_back(classFieldPictureURL(path));
    // The browser is built once per appearance and viewWillAppear drops it, so the initial page is
    // the one tapped first after appearing.
    if (!photoBrowser) {
        photoBrowser = std::make_shared<PhotoBrowser>();
        photoBrowser->dataSource = self<ClassFieldController>();
        photoBrowser->setInitialPageIndex(cell.imageIndex);
    }
    if (!photoNavigation) {
        photoNavigation = std::make_shared<NavigationController>(photoBrowser);
        photoNavigation->navigationBar()->barStyle = BarStyle::BlackTranslucent;
        auto back = UIBarButtonItemSA::barButtonItemWithImageName("mk_back.png", "", self<ClassFieldController>(),
                                                                  &ClassFieldController::dismissPhotos);
        photoBrowser->navigationItem().leftBarButtonItem = back;
    }
    presentViewController(photoNavigation, true);
}

void ClassFieldController::dismissPhotos() {
    dismissViewController(true);
}

int ClassFieldController::numberOfPhotos(PhotoBrowser&) {
    return static_cast<int>(images.size());
}

void ClassFieldController::loadPhoto(PhotoBrowser&, int index, const std::shared_ptr<ImageView>& page) {
    // A page outside images is left blank.
    if (index < 0 || static_cast<std::size_t>(index) >= images.size()) return;
    ImageCache::shared().setImage(page, images[static_cast<std::size_t>(index)], "moren3.png");
    if (!isClassFeed()) return;  // one member's posts offer no saving
    auto press = std::make_shared<LongPressGestureRecognizer>();
    // Held weakly, so the action stored on the page's own recognizer keeps no strong reference to
    // the page.
    std::weak_ptr<ImageView> weakPage = page;
    press->addAction(guarded<ClassFieldController>([weakPage](ClassFieldController& me, GestureRecognizer& g) {
        auto p = weakPage.lock();
        // Only the start of the press opens the alert, not each later change.
        if (p && g.state == GestureState::Began) me.onLongPressPhoto(p);
    }));
    page->addGestureRecognizer(press);
    page->userInteractionEnabled = true;
}

void ClassFieldController::onLongPressPhoto(const std::shared_ptr<ImageView>& page) {
    // Remembered for saveImageToAlbum, which runs from the alert.
    currentPhotoView = page;
    auto alert = std::make_shared<AlertView>("是否保存图片", "", self<ClassFieldController>(), "不保存",
                                             std::vector<std::string>{"保存"});
    alert->show();
}

void ClassFieldController::saveImageToAlbum() {
    if (!currentPhotoView) return;
    // The page's tag is taken as its index in images; tags outside images save nothing.
    const int index = currentPhotoView->tag;
    if (index < 0 || static_cast<std::size_t>(index) >= images.size()) return;
    // An off-screen image view serves only as the target for loading the full picture through the
    // cache.
    auto hidden = std::make_shared<ImageView>(view()->frame());
    auto saved = guarded<ClassFieldController>([](ClassFieldController& me, const std::optional<std::string>& error) {
        // An error's text replaces the success message, both in the HUD and in the alert.
        const std::string text = error ? *error : "图片成功保存到相册";
        me.HUD->labelText = text;
        auto done = std::make_shared<AlertView>("", text, std::weak_ptr<AlertViewDelegate>(), "知道了");
        done->show();
    });
    ImageCache::shared().setImage(
        hidden, images[static_cast<std::size_t>(index)], "",
        [saved, hidden](const std::shared_ptr<Image>& picture) { PhotoAlbum::shared().saveImage(picture, saved); });
}

std::shared_ptr<ClassFieldController> ClassFieldController::withRoute(
    const RouteContext& context, const route::param::ClassFieldController& parameters) {
    auto screen = std::make_shared<ClassFieldController>();
    // The routed child and class code, plus the signed-in parent, are all the inputs the screen
    // needs; viewDidLoad reads classCode.
    screen->student = context.child;
    screen->classCode = parameters.classCode;
    screen->parent = SignedInSession::shared()->parent;
    return screen;
}
