/*
 * Builds the detail page for one student in need from the FINDLOVEASSISTDETAIL reply, in two
 * stages. viewDidLoad sends the request, and on success initUI lays out the scroll view from the
 * top with fixed offsets: the banner at 0–150, the basic block at 150–310, the separator at 310,
 * and from 314 the pairing details when isShow is "Y". It then starts loading the sanitized
 * family-situation HTML. Each finished load resizes the web view to its text and calls
 * initRemainingUI, which creates the advice, its separator and the pairing button the first time
 * and places them below the web view every time. shown() gives every stage a non-null detail to
 * read.
 */
#include "schoollife/SupportLoveDetailController.h"

#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/Screen.h"
#include "platform/TextMetrics.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/NavigationController.h"
#include "schoollife/ApplyViewController.h"
#include "schoollife/LoveRecordController.h"
#include "schoollife/SchoolLifeOperations.h"
#include "schoollife/ServerHtml.h"

using namespace platform;

namespace {

// Shared label style for the page: clear background, the given colour and the system font at the
// given size. The caller sets the text and the line count.
std::shared_ptr<Label> detailLabel(Rect frame, Color colour, double size) {
    auto l = std::make_shared<Label>(frame);
    l->backgroundColor = Color::clear();
    l->textColor = colour;
    l->font = Font::system(size);
    return l;
}

Color ink() {
    return Color::rgb(28, 28, 28);
}

}  // namespace

BasicView::BasicView(Rect frame, double titleWidth, Color titleColour) : View(frame) {
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("999999");
    // The title may reach the content's start: the blanks that space the
    // short titles take more than the nominal width.
    titleLabel = detailLabel(Rect(10, 0, titleWidth + 5, 30), titleColour, 15);
    // The content starts 5 points after the nominal title width and stays 10 points clear of the
    // right edge. For example, a 75-point title in a 300-wide row puts the content at x 90 with
    // width 200, so it ends at 290.
    contentLabel = detailLabel(Rect(15 + titleWidth, 0, frame.width() - 25 - titleWidth, 30), grey, 15);
    addSubview(titleLabel);
    addSubview(contentLabel);
}

// Stacks the five rows 30 points apart from y 5, so they cover 5 to 155. The column leaves 130
// points on the right for the 100×135 photo, which sits 20 points in from the edge.
BasicInfoView::BasicInfoView(Rect frame) : View(frame) {
    const double rowWidth = frame.width() - 130;
    // Pointers to the members let one loop create and place every row. Their order here is the
    // top-to-bottom order on screen.
    std::shared_ptr<BasicView>* rows[] = {&natureLabel, &nameLabel, &genderLabel, &yearLabel, &nationalLabel};
    double y = 5;
    for (auto* row : rows) {
        *row = std::make_shared<BasicView>(Rect(5, y, rowWidth, 30), 75, ink());
        addSubview(*row);
        y += 30;
    }
    imgView = std::make_shared<ImageView>(Rect(frame.width() - 120, 10, 100, 135));
    imgView->clipsToBounds = true;
    imgView->contentMode = ContentMode::ScaleAspectFit;
    addSubview(imgView);
}

// The titles are set here rather than in the constructor. The blanks inside the two-character
// titles space them out to the length of the four-character ones.
void BasicInfoView::setUserInfo(const std::shared_ptr<LovePersonalResult>& info) {
    userInfo = info;
    natureLabel->titleLabel->text = "状      态：";
    nameLabel->titleLabel->text = "学生姓名：";
    genderLabel->titleLabel->text = "性      别：";
    yearLabel->titleLabel->text = "出生年月：";
    nationalLabel->titleLabel->text = "民      族：";
    natureLabel->contentLabel->text = pairingStateText(info->pairingState);
    nameLabel->contentLabel->text = info->studentName;
    // Any sex value other than "G", including an empty one, shows as 男.
    genderLabel->contentLabel->text = info->sex == "G" ? "女" : "男";
    yearLabel->contentLabel->text = info->birthday;
    nationalLabel->contentLabel->text = info->nation;
    // When getUrlPathFromStr yields no path, an empty address is passed, with moren.png as the
    // placeholder.
    ImageCache::shared().setImage(imgView, CustomMethod::sharedMethod().getUrlPathFromStr(info->assistImg).value_or(""),
                                  "moren.png");
}

// Places five wrapping labels at provisional 30-point steps, with the separator below them.
// setUserInfo later replaces every one of these frames using heights taken from the reply.
PairRecordView::PairRecordView(Rect frame) : View(frame) {
    const double w = Screen::bounds().width() - 30;
    std::shared_ptr<Label>* labels[] = {&schLabel, &addressLabel, &telLabel, &IdLabel, &transferWayLabel};
    double y = 5;
    for (auto* label : labels) {
        *label = detailLabel(Rect(15, y, w, 30), ink(), label == &transferWayLabel ? 14 : 15);
        (*label)->numberOfLines = 0;
        addSubview(*label);
        y += 30;
    }
    // The ID label clips its text at the edge instead of truncating it with an ellipsis.
    IdLabel->lineBreakMode = LineBreakMode::Clip;
    fenGeXian = std::make_shared<ImageView>(Rect(5, y, Screen::bounds().width() - 10, 1));
    fenGeXian->image = Image::named("line01");
    addSubview(fenGeXian);
}

void PairRecordView::setUserInfo(const std::shared_ptr<LovePersonalResult>& info) {
    userInfo = info;
    const double w = Screen::bounds().width() - 30;
    schLabel->text = "学校年级：" + info->schoolName.value_or("") + info->className.value_or("");
    addressLabel->text = "家庭住址：" + info->familyAddress.value_or("");
    telLabel->text = "联系方式：" + info->contactPhone;
    IdLabel->text = "身份证号：" + info->idNo.value_or("");
    transferWayLabel->text = "转账方式：" + info->transferWay.value_or("");
    // The heights of the school, address and ID labels come precomputed in the reply (schSize,
    // addressSize, IDSize); the phone and transfer-way labels stay 30. Each label starts at the
    // bottom of the one before, except the address, which leaves 5 extra points after the school.
    // For example, with schSize 40 and addressSize 60 the address spans 50–110 and the phone
    // 110–140.
    schLabel->setFrame(Rect(15, 5, w, info->schSize.height));
    addressLabel->setFrame(Rect(15, info->schSize.height + 10, w, info->addressSize.height));
    telLabel->setFrame(Rect(15, addressLabel->frame().maxY(), w, 30));
    IdLabel->setFrame(Rect(15, telLabel->frame().maxY(), w, info->IDSize.height));
    transferWayLabel->setFrame(Rect(15, IdLabel->frame().maxY(), w, 30));
    // The separator goes 5 points below the transfer way. The view's own frame is set by initUI
    // and is not resized here.
    fenGeXian->setFrame(Rect(5, transferWayLabel->frame().maxY() + 5, Screen::bounds().width() - 10, 1));
}

// Builds one 30-point line per member. Each line has a 150-wide relation/name half at x 5 and a
// vocation half running from x 160 to 5 points short of the right edge. The caller gives the
// height: initUI uses the member count × 30 + 5.
MembersOfTheFamilyInfo::MembersOfTheFamilyInfo(Rect frame, std::vector<std::shared_ptr<FamilyMember>> list)
    : View(frame), members(std::move(list)) {
    const Color grey = CustomMethod::sharedMethod().colorWithHexString("999999");
    double y = 0;
    for (const auto& member : members) {
        auto left = std::make_shared<BasicView>(Rect(5, y, 150, 30), 45, grey);
        left->titleLabel->text = member->relation + "：";
        left->contentLabel->text = member->name;
        addSubview(left);
        auto right = std::make_shared<BasicView>(Rect(160, y, frame.width() - 165, 30), 45, grey);
        right->titleLabel->text = "职业：";
        right->contentLabel->text = member->vocation;
        addSubview(right);
        y += 30;
    }
}

void SupportLoveDetailController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto root = view();
    root->backgroundColor = Color::whiteColor();
    title = "详情";
    // The HUD is created before requestData, which shows its progress message on it.
    makeHUD("", root);
    requestData();
}

// Without a love, an empty assist code is sent. The signed-in parent code is sent as both the
// proposer and the parent.
void SupportLoveDetailController::requestData() {
    showProgress("正在加载数据...");
    const std::string parentCode = SignedInSession::shared()->parentCode();
    ServerRequests::send(op::FINDLOVEASSISTDETAIL{.assistCode = love ? love->assistCode : std::string(),
                                                  .proposerCode = parentCode,
                                                  .parentCode = parentCode},
                         guarded<SupportLoveDetailController>(
                             [](SupportLoveDetailController& me, const ResultOf<op::FINDLOVEASSISTDETAIL>& r) {
                                 if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                                 // The model is stored before the success check, so a refused
                                 // reply's model still lands in result. On a network failure or a
                                 // refusal, only a message is shown and initUI never runs.
                                 me.result = r.model();
                                 if (!r.succeeded()) return me.showMessage(r.message);
                                 me.hideProgress();
                                 me.initUI();
                             }));
}

// Falls back to one static empty detail when there is no reply or the reply carries no detail.
// Every page gets that same object, so callers never need a null check.
std::shared_ptr<LovePersonalResult> SupportLoveDetailController::shown() const {
    if (result && result->result) return result->result;
    static const auto empty = std::make_shared<LovePersonalResult>();
    return empty;
}

void SupportLoveDetailController::initUI() {
    auto r = shown();
    auto root = view();
    const double w = root->frame().width();
    // isShow decides three things. "Y" adds the diary button and the pairing block, "N" shows the
    // plain banner, and any other value (including an empty one) shows the certificate without the
    // pairing block.
    if (r->isShow == "Y") {
        auto diary = BarButtonItem::withTitle("爱心记录");
        diary->setAction(self<SupportLoveDetailController>(), &SupportLoveDetailController::loveRecord);
        navigationItem().rightBarButtonItem = diary;
    }
    scrollView = std::make_shared<ScrollView>(Rect(0, 0, w, root->frame().height()));
    scrollView->backgroundColor = Color::clear();
    // Inserted at index 0 so that it sits beneath views already on root.
    root->insertSubview(scrollView, 0);

    auto top = std::make_shared<ImageView>(Rect(0, 0, w, 150));
    top->clipsToBounds = true;
    top->contentMode = ContentMode::ScaleAspectFill;
    top->image = Image::named(r->isShow == "N" ? "爱的帮扶_02" : "爱的帮扶_jiangzhuang");
    scrollView->addSubview(top);
    if (r->isShow != "N") {
        auto name = detailLabel(Rect(w * 0.5 - 70, 35, 100, 20), Color::black(), 14);
        name->font = Font::boldSystem(14);
        name->text = r->proposerName + "：";
        top->addSubview(name);
        auto text = detailLabel(Rect(w * 0.5 - 52, 55, 120, 55), ink(), 13);
        text->numberOfLines = 0;
        text->text = "恭喜你获得“爱心天使”的称号，特发此奖状以兹鼓励。";
        top->addSubview(text);
    }
    auto basic = std::make_shared<BasicInfoView>(Rect(0, 150, w, 160));
    basic->setUserInfo(r);
    scrollView->addSubview(basic);
    auto line = std::make_shared<ImageView>(Rect(5, 310, w - 10, 1));
    line->image = Image::named("line01");
    scrollView->addSubview(line);

    // passHeight is the pairing block's height plus a 5-point gap, or zero without the block. It
    // shifts everything from the member heading down.
    passHeight = 0;
    if (r->isShow == "Y") {
        // For example, with schSize 40, addressSize 60 and IDSize 20 the block is 195 high,
        // passHeight is 200, and the member heading moves from 314 to 514.
        const double h = r->schSize.height + 15 + r->addressSize.height + r->IDSize.height + 60;
        auto pairing = std::make_shared<PairRecordView>(Rect(0, 314, w, h));
        pairing->setUserInfo(r);
        scrollView->addSubview(pairing);
        passHeight = h + 5;
    }
    auto heading = [&](double y, const std::string& text) {
        auto l = detailLabel(Rect(15, y, w - 30, 30), ink(), 16);
        l->text = text;
        scrollView->addSubview(l);
        return l;
    };
    auto membersTitle = heading(314 + passHeight, "家庭成员信息：");
    // The height is 30 per member plus 5, so three members take 95 points.
    auto members = std::make_shared<MembersOfTheFamilyInfo>(
        Rect(0, membersTitle->frame().maxY(), w, static_cast<double>(r->familyMembers.size()) * 30 + 5),
        r->familyMembers);
    scrollView->addSubview(members);
    auto situation = heading(members->frame().maxY(), "家庭经济情况：");

    // Starts 100 high; webViewDidFinishLoad replaces the height. Touches are off, and
    // webViewShouldStartLoad refuses link navigation as well.
    contentWebView = std::make_shared<WebView>(Rect(10, situation->frame().maxY(), w - 20, 100));
    contentWebView->userInteractionEnabled = false;
    contentWebView->delegate = std::static_pointer_cast<WebViewDelegate>(self<SupportLoveDetailController>());
    contentWebView->backgroundColor = Color::clear();
    scrollView->addSubview(contentWebView);
    // Scrollable at once; the finished load sets the full height.
    scrollView->contentSize = Size(w, contentWebView->frame().maxY() + 30);
    // The family situation goes through safeServerHtml and is loaded with no base URL.
    contentWebView->loadHTMLString(safeServerHtml(r->familyConditions), std::nullopt);
}

bool SupportLoveDetailController::webViewShouldStartLoad(WebView&, const URLRequest&, WebNavigationType type) {
    // Allows every load except one started by tapping a link.
    return serverHtmlMayLoad(type);
}

// The height is worked out from the page's HTML text, not its rendered layout. Each finish reruns
// initRemainingUI, so the advice and the button follow the new height.
void SupportLoveDetailController::webViewDidFinishLoad(WebView& web) {
    Rect f = web.frame();
    web.setFrame(Rect(f.x(), f.y(), f.width(), htmlTextHeight(web.pageHTML(), f.width())));
    initRemainingUI();
}

void SupportLoveDetailController::initRemainingUI() {
    auto r = shown();
    const double w = view()->frame().width();
    // Everything this method places is positioned from the web view's current bottom edge.
    const double top = contentWebView->frame().maxY();
    if (!adviceTitle) {
        // Built once; a later finished load only moves them.
        adviceTitle = detailLabel(Rect(), ink(), 16);
        adviceTitle->text = "学校建议：";
        scrollView->addSubview(adviceTitle);
        adviceLabel = detailLabel(Rect(), CustomMethod::sharedMethod().colorWithHexString("999999"), 15);
        adviceLabel->numberOfLines = 0;
        adviceLabel->text = r->schoolAdvice;
        scrollView->addSubview(adviceLabel);
        adviceLine = std::make_shared<ImageView>(Rect());
        adviceLine->image = Image::named("line01");
        scrollView->addSubview(adviceLine);
        applyButton = std::make_shared<Button>(Rect());
        applyButton->cornerRadius = 5;
        applyButton->backgroundColor = Color::rgb(200, 200, 200);
        // The state the server gives now, not the one the list row was made from.
        const std::string& state = r->pairingState;
        // "Y" and "I" give a titled but disabled button. Only "N" gives the background image and
        // the apply action. Any other state leaves a disabled grey button with no title.
        if (state == "Y") {
            applyButton->setTitle("已结对");
            applyButton->userInteractionEnabled = false;
        } else if (state == "N") {
            applyButton->setTitle("申请结对");
            applyButton->setBackgroundImage(Image::named("退出背景"));
            applyButton->addTarget(self<SupportLoveDetailController>(), &SupportLoveDetailController::apply,
                                   TouchUpInside);
        } else if (state == "I") {
            applyButton->setTitle("申请中");
            applyButton->userInteractionEnabled = false;
        } else {
            applyButton->userInteractionEnabled = false;
        }
        scrollView->addSubview(applyButton);
    }
    adviceTitle->setFrame(Rect(15, top, w - 30, 30));
    // The advice is measured with the label's own font and width, so long advice lengthens the
    // page. The button ends the content, with 30 points of space below it.
    const double h = measureText(r->schoolAdvice, Font::system(15), {w - 30, 100000}, LineBreakMode::CharWrap).height;
    adviceLabel->setFrame(Rect(15, adviceTitle->frame().maxY(), w - 30, h));
    adviceLine->setFrame(Rect(5, adviceLabel->frame().maxY() + 15, w - 10, 1));
    applyButton->setFrame(Rect(20, adviceLine->frame().maxY() + 20, w - 40, 44));
    scrollView->contentSize = Size(w, applyButton->frame().maxY() + 30);
}

void SupportLoveDetailController::apply() {
    auto form = std::make_shared<ApplyViewController>();
    // Both pushes pass on the LoveAssist this page was given, which is null if setLove was never
    // called.
    form->setLove(love);
    pushNext(form);
}

void SupportLoveDetailController::loveRecord() {
    auto diary = std::make_shared<LoveRecordController>();
    diary->setLove(love);
    pushNext(diary);
}
