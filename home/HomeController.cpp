/*
 * Implements the home screen of a signed-in parent. It is a scroll view holding a banner pager, a
 * header for the current child, a notice strip and a function grid, plus a child switcher when
 * there are two or more children. `students` and `btnIndex` pick the current child. selectStudent
 * and the re-login reply rewrite the shared signed-in state and then refill the header, strip and
 * grid. Banner, grid and mark work is forwarded to `grid_`. A repeating timer sends a liveness
 * beat for as long as the screen lives, and pulling down logs in again with the stored phone
 * number and password.
 */
#include "home/HomeController.h"

#include <algorithm>
#include <map>

#include "common/Banner.h"
#include "common/Classes.h"
#include "common/CustomMethod.h"
#include "common/Destinations.h"
#include "common/HomeNotice.h"
#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "common/PhoneNumber.h"
#include "common/Router.h"
#include "common/ServerOperations.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "common/Teacher.h"
#include "home/AdViewController.h"
#include "home/HomeOperations.h"
#include "home/HomePushOpener.h"
#include "home/NoticeView.h"
#include "home/NoticeViewController.h"
#include "home/detail/HomeMarks.h"
#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/DeviceInfo.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/services/SoundPlayer.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/UI.h"
#include "widgets/FloatView.h"
#include "widgets/HomeBtn.h"
#include "widgets/NameButton.h"
#include "widgets/SADock.h"
#include "widgets/StuInfoCell.h"

using namespace platform;
using homedetail::MarkPair;

namespace {

// Image name passed to the image cache as the placeholder while a photo loads, or alone when there
// is no address.
constexpr const char* kPhotoPlaceholder = "家长";

std::string schCodeOf(const Student* child) {
    // This is empty when there is no child or the child has no school, so refreshView's banner
    // check treats a missing school as the code "".
    return child && child->school ? child->school->schCode : std::string();
}

// The context of a feature screen opened for `child`.
RouteContext contextFor(const std::shared_ptr<Student>& child) {
    RouteContext context;
    context.child = child;
    return context;
}

// The child's photo from the absolute address of its "headImg" through the
// image cache; the placeholder meanwhile, and alone when there is none.
void showPhoto(const std::shared_ptr<ImageView>& view, const Student* child) {
    if (!view) return;
    // With no child the address is empty. A headImg that getUrlPathFromStr cannot turn into an
    // address also becomes empty through value_or.
    const std::string address =
        child ? CustomMethod::sharedMethod().getUrlPathFromStr(child->headImg).value_or("") : std::string();
    ImageCache::shared().setImage(view, address, kPhotoPlaceholder);
}

}  // namespace

HomeController::PrivateChatMaker& HomeController::privateChatMaker() {
    // Function-local static: one maker is shared by every HomeController and stays empty until
    // something assigns it. sendNote checks it before calling it.
    static PrivateChatMaker maker;
    return maker;
}

HomeController::HomeController() {
    // The shared session is taken once; every later read or write of stuCode, schCode, classCode
    // and userType goes through `app`.
    app = SignedInSession::shared();
    isTableViewOpen = false;
}

HomeController::~HomeController() {
    // Removes the three observers that viewDidLoad registered with `this`, so later posts no
    // longer reach this object.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The beat belongs to this screen: a screen replaced by a new login
    // sends no more beats with the earlier parent's codes.
    if (timer) timer->invalidate();
}

std::shared_ptr<Student> HomeController::currentStudent() const {
    // An out-of-range index, such as btnIndex 0 with no children, gives null instead of reading
    // past the vector. Every caller treats null as "no child".
    return btnIndex < students.size() ? students[btnIndex] : nullptr;
}

std::string HomeController::schoolType() const {
    auto child = currentStudent();
    return child && child->school ? child->school->schType : std::string();
}

// ---------------------------------------------------------------- loading

void HomeController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto& center = NotificationCenter::defaultCenter();
    // All three observers are registered with `this` as owner; the destructor removes them by that
    // key.
    center.addObserver("NotificationHome", guarded(&HomeController::receiveNotificationInfo), this);
    center.addObserver("NotificationPassStuInfo", guarded(&HomeController::reloadStuInfo), this);
    center.addObserver("NotificationGetAdsSuccess", guarded(&HomeController::reloadAdsInfo), this);

    // The first dock item is kept as homeItem for judgeStudent.
    if (dock && !dock->items().empty()) homeItem = dock->items().front();

    // The child list is rebuilt from loginResult and the first child is chosen on each load.
    // Without a result the list stays empty.
    students.clear();
    if (loginResult && loginResult->result) students = loginResult->result->students;
    btnIndex = 0;

    // Feedback.
    auto feedback = Button::withType(ButtonType::Custom);
    feedback->setFrame(Rect(0, 0, 30, 30));
    feedback->setBackgroundImage(Image::named("user_feedback.png"));
    feedback->addTarget(self<HomeController>(), &HomeController::leftBarButtonItem1Pressed, TouchUpInside);
    navigationItem().leftBarButtonItem = BarButtonItem::withCustomView(feedback);

    // Background music: asked about on the first load only.
    app->floatView = FloatView::defaultFloatView();
    auto& defaults = UserDefaults::standard();
    // Once the key is set, the question is never asked again: the sound is registered and the
    // float view is hidden with flag true. On the first load the answer is handled in
    // alertViewClickedButton. The key is written right away, so an app closed before answering
    // does not ask again.
    if (defaults.boolForKey(kMusicAskedKey)) {
        SoundPlayer::shared().registerSound("play.mp3", FloatView::kSoundKey);
        app->floatView->hideFloatViewWithFlag(true);
    } else {
        auto alert = std::make_shared<AlertView>("", "即将播放背景音乐", self<HomeController>(), "播放",
                                                 std::vector<std::string>{"不播放"});
        alert->show();
        defaults.setBool(kMusicAskedKey, true);
        defaults.synchronize();
    }

    // With one child or none there is no switcher button; nameBtn stays null, and selectStudent
    // checks it before use.
    if (students.size() >= 2) {
        nameBtn = make<NameButton>(Rect(0, 0, 60, 30));
        nameBtn->nameLabel->text = students[0]->stuName;
        nameBtn->addTarget(self<HomeController>(), &HomeController::rightBarButtonItemPressed, TouchUpInside);
        navigationItem().rightBarButtonItem = BarButtonItem::withCustomView(nameBtn);
    }

    // lastSchCode starts as the first child's school, so refreshView rebuilds the banners only
    // when a later child's school differs.
    auto first = currentStudent();
    if (first) {
        _ads = first->ads;
        lastSchCode = schCodeOf(first.get());
    }
    // This is written even with no child, which sets stuCode, schCode and classCode to empty.
    writeSignedInState(first.get());
    app->userType = loginResult && loginResult->result ? loginResult->result->userType : std::string();

    title = "Tesmira";
    navigationItem().title = "Tesmira";
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    auto& cm = CustomMethod::sharedMethod();
    Rect vf = root->frame();
    double W = vf.width();

    myScrollView = make<ScrollView>(Rect(0, 0, W, vf.height() - cm.getCurrentHeight()));
    myScrollView->backgroundColor = cm.colorWithHexString("#F5F5F7");
    myScrollView->delegate = self<HomeController>();
    root->addSubview(myScrollView);

    Rect sf = myScrollView->frame();
    // The pull header sits one scroll-view height above the content (y = -height), out of sight
    // until the user drags down past the top.
    refreshHeaderView = make<PullRefreshHeader>(Rect(0, -sf.height(), sf.width(), sf.height()));
    refreshHeaderView->backgroundColor = cm.colorWithHexString("#F5F6F1");
    refreshHeaderView->delegate = self<HomeController>();
    myScrollView->addSubview(refreshHeaderView);
    refreshHeaderView->refreshLastUpdatedDate();

    // Order matters: the notice view built by addNoticeView is read below for the content size and
    // for the grid's top edge.
    initAdView();
    addview();
    addNoticeView();
    // The content height is the strip's bottom, plus three grid rows each W/3 tall, plus 49 + 44.
    // Example: W = 320 with the strip ending at 275 gives 275 + 320 + 93 = 688.
    myScrollView->contentSize = Size{W, noticeView->frame().maxY() + 3 * (W / 3) + 49 + 44};

    initFunctionBtnWithStudent(first);

    makeHUD("", root);

    // A notification waiting since launch is handed on one loop turn later,
    // after the main screen has taken the one that is its own
    // ("NEWPARENTING" selects the Discover tab).
    if (app->isLaunchedByNotification) {
        // The flag is checked again when the block runs, so nothing is opened if it was cleared in
        // the meantime.
        postToMain(guarded<HomeController>([](HomeController& me) {
            if (me.app->isLaunchedByNotification) me.dealWithNotificationInfo();
        }));
    }

    // Repeats every kBeatInterval until the destructor invalidates it; each tick calls
    // beatLiveness.
    timer = Timer::scheduled(kBeatInterval, true,
                             guarded<HomeController>([](HomeController& me, Timer&) { me.beatLiveness(); }));
}

void HomeController::writeSignedInState(const Student* child) {
    // Each field becomes empty when there is no child, so no earlier child's codes stay in the
    // session.
    app->stuCode = child ? child->stuCode : std::string();
    app->schCode = schCodeOf(child);
    app->classCode = child ? child->classCode : std::string();
}

void HomeController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    // This runs on every appearance, including the return from a pushed screen, not only after the
    // first load.
    judgeStudent();
    hideOrDisplayMarkView();
}

void HomeController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // Banners cycle only while the screen is visible: they are started here and paused in
    // viewDidDisappear.
    startOrPauseBanners(true);
}

void HomeController::viewDidDisappear(bool animated) {
    RootViewController::viewDidDisappear(animated);
    startOrPauseBanners(false);
}

void HomeController::startOrPauseBanners(bool start) {
    grid_->startOrPauseBanners(start);
}

// ---------------------------------------------------------------- banners

void HomeController::initAdView() {
    grid_->initAdView(*myScrollView, grid_);
}

int HomeController::numberOfPages() {
    return grid_->numberOfPages();
}

std::shared_ptr<View> HomeController::pageAtIndex(int index) {
    return grid_->pageAtIndex(index);
}

void HomeController::didClickPage(TS_CycleScrollView& pager, int index) {
    grid_->didClickPage(pager, index);
}

// The banners and the grid use the full width of the root view's frame.
double HomeController::gridWidth() {
    return view()->frame().width();
}

void HomeController::showBannerPage(const std::shared_ptr<ViewController>& page) {
    push(page);
}

// The parent code and user type that grid_ asks for when it builds a banner address. The user type
// is empty without a login result.
std::string HomeController::bannerParentCode() const {
    return app->parentCode();
}

std::string HomeController::bannerUserType() const {
    return loginResult && loginResult->result ? loginResult->result->userType : std::string();
}

// ---------------------------------------------------------------- header

void HomeController::addview() {
    auto& cm = CustomMethod::sharedMethod();
    double W = view()->frame().width();
    auto grey = Color::rgb(0x84, 0x86, 0x89);
    auto label = [&](Rect frame) {
        auto l = make<Label>(frame);
        l->font = Font::system(15);
        l->textColor = grey;
        l->backgroundColor = Color::clear();
        myScrollView->addSubview(l);
        return l;
    };

    // A clear button covering the 95-point band under the banners; a tap on it goes to stuInfo.
    userBtn = make<Button>(Rect(0, HomeGrid::kBannerHeight, W, 95), ButtonType::Custom);
    userBtn->backgroundColor = Color::clear();
    userBtn->addTarget(self<HomeController>(), &HomeController::stuInfo, TouchUpInside);
    myScrollView->addSubview(userBtn);

    userView = make<ImageView>(Rect(15, 130, 55, 55));
    userView->cornerRadius = 5;
    userView->clipsToBounds = true;
    myScrollView->addSubview(userView);

    nameLabel = label(Rect(10, 191, 65, 16));
    nameLabel->textColor = cm.colorWithHexString("4c4c4c");
    nameLabel->textAlignment = TextAlignment::Center;
    schoolNameLabel = label(Rect(85, 132, W - 100, 16));
    classNameLabel = label(Rect(85, 150, W - 180, 40));
    classNameLabel->numberOfLines = 0;
    teaNameLabel = label(Rect(85, 191, W - 180, 16));

    // The phone and note buttons sit side by side in one 80x40 box at the right edge. Interaction
    // is enabled on the box so that touches reach the buttons inside it.
    auto box = make<ImageView>(Rect(W - 90, 165, 80, 40));
    box->userInteractionEnabled = true;
    myScrollView->addSubview(box);
    phoneBtn = make<Button>(Rect(0, 0, 40, 40), ButtonType::Custom);
    phoneBtn->setImage(Image::named("mk_phone"));
    phoneBtn->addTarget(self<HomeController>(), &HomeController::phone, TouchUpInside);
    box->addSubview(phoneBtn);
    noteBtn = make<Button>(Rect(40, 0, 40, 40), ButtonType::Custom);
    noteBtn->setImage(Image::named("mk_note"));
    noteBtn->addTarget(self<HomeController>(), &HomeController::sendNote, TouchUpInside);
    box->addSubview(noteBtn);

    fillHeader(currentStudent().get());
}

void HomeController::fillHeader(const Student* child) {
    showPhoto(userView, child);
    nameLabel->text = child ? child->stuName : std::string();
    schoolNameLabel->text = child && child->school ? child->school->schoolName : std::string();
    classNameLabel->text =
        child && child->classes ? child->classes->gradeName + child->classes->nickname : std::string();
    std::string teacherName = child && child->teacher ? child->teacher->tchName : std::string();
    // A missing teacher or an empty name shows the placeholder text instead of a blank.
    if (teacherName.empty()) teacherName = "暂无";
    // The prefix depends on whether HomeGrid counts the child as kindergarten.
    teaNameLabel->text = (HomeGrid::isKindergarten(child) ? "老师：" : "班主任: ") + teacherName;
    updatePhoneButton();
}

void HomeController::updatePhoneButton() {
    auto child = currentStudent();
    // The button shows only when the current child's teacher has isShow exactly "Y". Any other
    // value, a missing teacher or no child hides it.
    if (phoneBtn) phoneBtn->hidden = !(child && child->teacher && child->teacher->isShow == "Y");
}

// ---------------------------------------------------------------- notice strip

void HomeController::addNoticeView() {
    double W = view()->frame().width();
    // The strip starts at y 215, below the header labels, which end at 207 (191 + 16).
    noticeView = make<Control>(Rect(0, 215, W, 60));
    noticeView->backgroundColor = Color::whiteColor();
    noticeView->addTarget(self<HomeController>(), &HomeController::Notice, TouchUpInside);
    myScrollView->addSubview(noticeView);

    auto frameImage = make<ImageView>(Rect(0, 0, W, 60));
    frameImage->image = Image::named("mk_noticekuang");
    noticeView->addSubview(frameImage);
    auto icon = make<ImageView>(Rect(10, 15, 30, 30));
    icon->image = Image::named("mk_notice");
    noticeView->addSubview(icon);
    noticeMarkView = make<ImageView>(Rect(36, 12, 8, 8));
    noticeMarkView->image = Image::named("mk_markView.png");
    noticeMarkView->hidden = true;
    noticeView->addSubview(noticeMarkView);
    auto separator = make<ImageView>(Rect(50, 10, 1, 40));
    separator->image = Image::named("mk_noticeshuxian.png");
    noticeView->addSubview(separator);

    fillNoticeStrip(currentStudent());
}

void HomeController::fillNoticeStrip(const std::shared_ptr<Student>& child) {
    // The old content is removed first, so switching children never stacks two strips, or a strip
    // over the empty label.
    if (noticeStrip) noticeStrip->removeFromSuperview();
    if (noNoticeLabel) noNoticeLabel->removeFromSuperview();
    noticeStrip = nullptr;
    noNoticeLabel = nullptr;
    // Leaves 55 points on the left for the icon and separator, and 5 on the right.
    Rect area(55, 0, noticeView->frame().width() - 60, 60);
    if (child && !child->homeNotices.empty()) {
        // The strip reads the child's own notices (sharing the child).
        noticeStrip = make<NoticeView>(area, NoticeView::Notices(child, &child->homeNotices));
        noticeView->addSubview(noticeStrip);
    } else {
        noNoticeLabel = make<Label>(area);
        noNoticeLabel->text = "暂未发布学校通知";
        noNoticeLabel->font = Font::system(14);
        noNoticeLabel->textColor = Color::rgb(0x84, 0x86, 0x89);
        noNoticeLabel->backgroundColor = Color::clear();
        noticeView->addSubview(noNoticeLabel);
    }
}

// ---------------------------------------------------------------- child switcher

void HomeController::rightBarButtonItemPressed() {
    // The same button toggles: a second press closes the open list instead of opening another.
    if (isTableViewOpen) {
        removeStudentTableView();
        return;
    }
    double W = view()->frame().width();
    // Sized to show every child without scrolling: 50 points per row plus 7, which matches the
    // first row's extra 7 in heightForRow. Example: 3 children give 157 = 57 + 50 + 50.
    studentTableView = make<TableView>(Rect(W - 125, 0, 120, students.size() * 50.0 + 7), TableViewStyle::Plain);
    studentTableView->backgroundColor = Color::clear();
    auto bg = make<ImageView>(studentTableView->bounds());
    if (auto image = Image::named("mk_personkuang")) bg->image = image->stretchable(10, 10);
    studentTableView->backgroundView = bg;
    studentTableView->scrollEnabled = false;
    studentTableView->separatorStyle = SeparatorStyle::None;
    studentTableView->registerClass<StuInfoCell>("cellid");
    studentTableView->dataSource = self<HomeController>();
    studentTableView->delegate = self<HomeController>();
    view()->addSubview(studentTableView);
    isTableViewOpen = true;
}

void HomeController::removeStudentTableView() {
    auto table = studentTableView;
    if (!table) return;
    // The flag and the pointer are reset only when the fade ends. If a new list was opened in the
    // meantime, the pointer to it is kept because it no longer equals `table`.
    auto closed = guarded<HomeController>([table](HomeController& me) {
        if (me.studentTableView == table) me.studentTableView = nullptr;
        me.isTableViewOpen = false;
    });
    // The list fades over half a second and is then removed from its superview.
    View::animate(
        0.5, [table] { table->alpha = 0; },
        [closed, table](bool) {
            table->removeFromSuperview();
            closed();
        });
}

int HomeController::numberOfRows(TableView&, int) {
    return static_cast<int>(students.size());
}

double HomeController::heightForRow(TableView&, IndexPath ip) {
    // The first row is 7 points taller; cellForRow moves its photo and name 7 points lower to
    // match.
    return ip.row == 0 ? 57 : 50;
}

std::shared_ptr<TableViewCell> HomeController::cellForRow(TableView& table, IndexPath ip) {
    auto cell = std::dynamic_pointer_cast<StuInfoCell>(table.dequeueReusableCell("cellid", ip));
    // If the dequeued cell is not a StuInfoCell, another dequeued cell is returned without any
    // setup.
    if (!cell) return table.dequeueReusableCell("cellid", ip);
    cell->selectionStyle = CellSelectionStyle::None;
    cell->backgroundColor = Color::clear();
    double rowHeight = heightForRow(table, ip);
    if (ip.row == 0) {
        cell->HeadportraitImageView->setFrame(Rect(10, 17, 30, 30));
        cell->nameLabel->setFrame(Rect(50, 17, 180, 30));
    } else {
        cell->HeadportraitImageView->setFrame(Rect(10, 10, 30, 30));
        cell->nameLabel->setFrame(Rect(50, 10, 180, 30));
    }
    // A row outside the list gets an empty name and the placeholder photo.
    const Student* child =
        ip.row >= 0 && static_cast<std::size_t>(ip.row) < students.size() ? students[ip.row].get() : nullptr;
    cell->nameLabel->text = child ? child->stuName : std::string();
    showPhoto(cell->HeadportraitImageView, child);
    // One separator line per cell, also when the cell is reused.
    const int kLineTag = 4711;
    if (auto old = cell->viewWithTag(kLineTag)) old->removeFromSuperview();
    // The line is drawn at the current row's height, so a cell reused between row 0 (57) and
    // another row (50) gets its line at the right place.
    auto line = make<ImageView>(Rect(0, rowHeight - 0.5, table.frame().width(), 0.5));
    line->image = Image::named("line01");
    line->tag = kLineTag;
    cell->contentView()->addSubview(line);
    return cell;
}

void HomeController::didSelectRow(TableView&, IndexPath ip) {
    // An out-of-range row leaves both the selection and the open list as they are.
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= students.size()) return;
    selectStudent(static_cast<std::size_t>(ip.row));
    removeStudentTableView();
}

void HomeController::selectStudent(std::size_t index) {
    if (index >= students.size()) return;
    // btnIndex is set first, because hideOrDisplayMarkView, refreshView and updatePhoneButton all
    // find the current child through it.
    btnIndex = index;
    hideOrDisplayMarkView();
    auto child = students[index];
    writeSignedInState(child.get());
    _ads = child->ads;
    // refreshView compares against lastSchCode before it is updated below. Updating it earlier
    // would stop the banners from being rebuilt on a school change.
    refreshView();
    if (nameBtn) nameBtn->nameLabel->text = child->stuName;
    lastSchCode = schCodeOf(child.get());
    updatePhoneButton();
}

void HomeController::refreshView() {
    auto child = currentStudent();
    // Banners are rebuilt only when the school differs from the last one, so children at the same
    // school keep the same pager.
    if (schCodeOf(child.get()) != lastSchCode) initAdView();
    fillHeader(child.get());
    // The strip follows the chosen child.
    fillNoticeStrip(child);
    updateGridTitles(child.get());
}

// ---------------------------------------------------------------- actions

void HomeController::push(const std::shared_ptr<ViewController>& screen) {
    pushNext(screen);
}

void HomeController::showNoChildAlert() {
    auto alert = std::make_shared<AlertView>("提示", "暂无数据", std::weak_ptr<AlertViewDelegate>(), "知道了");
    alert->show();
}

void HomeController::leftBarButtonItem1Pressed() {
    // The feedback screen gets the parent's code as its user code.
    open(route::UserFeedbackController, {}, {.userCode = app->parentCode()});
}

void HomeController::stuInfo() {
    auto child = currentStudent();
    if (!child) return;
    auto context = contextFor(child);
    // The photo currently shown in the header goes along with the child in the context.
    context.image = userView->image;
    open(route::ChangeStuInfoViewController, context);
}

void HomeController::Notice() {
    auto child = currentStudent();
    if (!child) return;
    auto screen = std::make_shared<NoticeViewController>();
    screen->schoolCode = schCodeOf(child.get());
    screen->student = child;
    push(screen);
}

void HomeController::phone() {
    auto child = currentStudent();
    // Without a child, both phone and sendNote show the no-data alert.
    if (!child) return showNoChildAlert();
    // A kindergarten child gets the contact list instead of a call, the same as in sendNote.
    if (HomeGrid::isKindergarten(child.get())) {
        auto context = contextFor(child);
        context.loginResult = loginResult;
        return open(route::SingleContactListController, context);
    }
    // A device whose hardware name lacks "iPhone" is told it cannot call.
    if (DeviceInfo::hardwareMachine().find("iPhone") == std::string::npos) {
        auto alert =
            std::make_shared<AlertView>("提示", "该设备没有电话功能", std::weak_ptr<AlertViewDelegate>(), "知道了");
        alert->show();
        return;
    }
    // Only a number that is a phone number goes into the "tel:" address.
    std::string number = child->teacher ? phoneNumberOf(child->teacher->mobilePhone) : std::string();
    // An empty result, from no teacher or a number that phoneNumberOf rejects, does nothing at
    // all.
    if (number.empty()) return;
    // The system offers the call.
    Application::shared().openURL("tel:" + number);
}

void HomeController::sendNote() {
    auto child = currentStudent();
    if (!child) return showNoChildAlert();
    if (HomeGrid::isKindergarten(child.get())) {
        auto context = contextFor(child);
        context.loginResult = loginResult;
        return open(route::SingleContactListController, context);
    }
    auto& maker = privateChatMaker();
    // Without an installed maker, the tap only writes a log line.
    if (!maker) return platform::log("HomeController: no private chat opener installed");
    std::string id = child->teacher ? child->teacher->tchCode : std::string();
    std::string name = child->teacher ? child->teacher->tchName : std::string();
    // If the maker returns null, nothing is pushed.
    if (auto chat = maker(id, name)) push(chat);
}

void HomeController::alertViewClickedButton(AlertView&, int index) {
    // The sound is registered for either answer. Index 0 is the alert's first button, which plays
    // the sound and calls hideFloatViewWithFlag(false); index 1 is its other button.
    SoundPlayer::shared().registerSound("play.mp3", FloatView::kSoundKey);
    if (!app->floatView) return;
    if (index == 0) {
        SoundPlayer::shared().play(FloatView::kSoundKey);
        app->floatView->hideFloatViewWithFlag(false);
    } else if (index == 1) {
        app->floatView->hideFloatViewWithFlag(true);
    }
}

// ---------------------------------------------------------------- notifications

void HomeController::receiveNotificationInfo(const Notification&) {
    // Both the "NotificationHome" post and the posted launch block end in
    // dealWithNotificationInfo.
    dealWithNotificationInfo();
}

void HomeController::reloadStuInfo(const Notification& n) {
    auto* child = n.info<std::shared_ptr<Student>>("student");
    // A missing "student" entry, a null child, or a header not yet built is ignored.
    if (!child || !*child || !userView) return;
    showPhoto(userView, child->get());
}

void HomeController::reloadAdsInfo(const Notification& n) {
    auto* ads = n.info<std::vector<std::shared_ptr<Advertising>>>("ads");
    if (!ads) return;
    _ads = *ads;
    // initAdView runs only when AdImageView is null and the scroll view exists; otherwise only
    // _ads changes.
    if (!AdImageView && myScrollView) initAdView();
}

// ---------------------------------------------------------------- grid and marks

void HomeController::initFunctionBtnWithStudent(const std::shared_ptr<Student>& student) {
    grid_->initFunctionBtnWithStudent(student, *myScrollView, noticeView->frame().maxY());
    // Every button in gridButtons sends its tap to pressBtn, where its tag picks the screen.
    for (auto& btn : gridButtons) btn->addTarget(self<HomeController>(), &HomeController::pressBtn, TouchUpInside);
}

void HomeController::updateGridTitles(const Student* child) {
    grid_->updateGridTitles(child);
}

void HomeController::pressBtn(Control& sender) {
    // The overlay is switched to text mode with the no-child message before the child check.
    HUD->labelText = kNoChildMessage;
    HUD->mode = HUDMode::Text;
    auto child = currentStudent();
    if (!child) {
        showMessage(kNoChildMessage, 1.0);
        return;
    }
    bool kinder = HomeGrid::isKindergarten(child.get());
    // Today's date, as yyyy-MM-dd, is passed to the homework and time card screens.
    std::string today = formatDate(platform::clock().now(), "yyyy-MM-dd");
    std::string classCode = child->classes ? child->classes->classCode : std::string();
    const RouteContext context = contextFor(child);
    // Unknown tags do nothing. For a kindergarten child, tags 1002, 2000 and 2001 open other
    // screens than for a school child.
    switch (sender.tag) {
        case 1000:
            return open(route::ClassFieldController, context, {.classCode = classCode});
        case 1001:
            return open(route::PaymentController, context, {.stuCode = child->stuCode});
        case 1002:
            if (kinder) return open(route::WeekPlanViewController, context);
            return open(route::CourseTableViewController, context,
                        {.classCode = classCode,
                         .className = child->classes ? child->classes->nickname : std::string(),
                         .schoolName = child->school ? child->school->schoolName : std::string(),
                         .gradeName = child->classes ? child->classes->gradeName : std::string()});
        case 2000:
            if (kinder) return open(route::Home_sch_InactiveController, context);
            return open(route::HomeworkViewController, context, {.date = today});
        case 2001:
            if (kinder) return open(route::EducationalLogController, context);
            return open(route::TestScoresViewController, context, {.stuCode = child->stuCode});
        case 2002:
            return open(route::SchoolMienViewController, context);
        case 3000:
            return open(route::TimeCardViewController, context, {.date = today, .type = 0});
        case 3001:
            return open(route::MyCalendarDemoViewController, context, {.type = 2});
        case 3002:
            // The questionnaire gets an empty context, without the child.
            return open(route::QuestionnaireViewController, RouteContext{});
        default:
            return;
    }
}

void HomeController::hideOrDisplayMarkViewIndex(std::size_t index) {
    grid_->hideOrDisplayMarkViewIndex(students, index);
}

void HomeController::judgeStudent() {
    grid_->judgeStudent(students, homeItem);
}

void HomeController::hideOrDisplayMarkView() {
    grid_->hideOrDisplayMarkView(students, btnIndex, noticeMarkView);
}

// ---------------------------------------------------------------- push hand-off

void HomeController::dealWithNotificationInfo() {
    // The opener is made on first use and then kept; it is given push, so the screens it opens go
    // onto this screen's navigation stack.
    if (!pushOpener_) pushOpener_ = std::make_shared<HomePushOpener>(guarded(&HomeController::push));
    pushOpener_->open(*app, students);
}

// ---------------------------------------------------------------- beat and re-login

void HomeController::beatLiveness() {
    // The reply is not looked at, success or failure.
    auto parent = app->parent;
    // Sent on every timer tick with the current parent's city and code; the city is empty when
    // there is no parent.
    ServerRequests::send(
        op::BEATLIVENESSP{.cityCode = parent ? parent->cityCode : std::string(), .parentCode = app->parentCode()});
}

void HomeController::scrollViewDidScroll(ScrollView& sv) {
    // Only events from myScrollView reach the pull header.
    if (&sv == myScrollView.get() && refreshHeaderView) refreshHeaderView->scrollViewDidScroll(sv);
}

void HomeController::scrollViewDidEndDragging(ScrollView& sv, bool) {
    if (&sv == myScrollView.get() && refreshHeaderView) refreshHeaderView->scrollViewDidEndDragging(sv);
}

std::optional<double> HomeController::refreshHeaderLastUpdated(PullRefreshHeader&) {
    // Empty until a re-login succeeds, then the time of the last success.
    return lastRefreshed;
}

void HomeController::refreshHeaderDidTriggerRefresh(PullRefreshHeader&) {
    // _reloading stays true until finishRelogin, which every branch of the reply handler reaches.
    _reloading = true;
    relogin();
}

void HomeController::relogin() {
    // Logs in again with the phone number and password stored in the session.
    sendParentLogin(app->tel, app->passWord,
                    guarded<HomeController>(
                        [](HomeController& me, const ServerReply& reply, const std::shared_ptr<LogInResult>& result) {
                            // On a network failure the children and the signed-in state are left
                            // unchanged.
                            if (reply.networkFailure()) {
                                me.showMessage(kNetworkFailure);
                                me.finishRelogin();
                                return;
                            }
                            if (reply.succeeded()) {
                                me.lastRefreshed = platform::clock().now();
                                me.loginResult = result;
                                me.students = result->result->students;
                                // A reply with fewer children: the first child becomes current.
                                if (me.btnIndex >= me.students.size()) me.btnIndex = 0;
                                // The current child is read again from the new reply: the
                                // signed-in state, header, notice strip and grid show what
                                // the server says now, not the child of the earlier reply.
                                if (!me.students.empty()) {
                                    // selectStudent rewrites the session codes, ads, header,
                                    // strip, grid titles and phone button for the kept index.
                                    me.selectStudent(me.btnIndex);
                                } else {
                                    // With no children, the session codes, ads, header and strip
                                    // are cleared. lastSchCode is reset afterwards, so a later
                                    // child with a school code rebuilds the banners.
                                    me.writeSignedInState(nullptr);
                                    me._ads.clear();
                                    me.refreshView();
                                    me.lastSchCode.clear();
                                }
                            } else {
                                // Any other reply shows the server's message for half a second and
                                // keeps the earlier data.
                                me.showMessage(reply.message, 0.5);
                            }
                            // Reached after both success and refusal; the network-failure branch
                            // calls it itself above.
                            me.finishRelogin();
                        }));
}

void HomeController::finishRelogin() {
    _reloading = false;
    // The pull header returns to rest, then the marks and the phone button are recomputed from the
    // current students.
    refreshHeaderView->finishedLoading(*myScrollView);
    judgeStudent();
    hideOrDisplayMarkView();
    updatePhoneButton();
}
