/*
 * Shows one questionnaire's detail and lets the parent start it or reopen a submitted one.
 * initData sends FINDQUESTIONNAIRED with the listed record's code and the parent as answerer. Only
 * a successful reply stores myQuestionnaire and calls initUI, which stacks views top to bottom,
 * each placed from the previous one's frame. Name, note, counts and state come from the detail
 * reply, while dates and anonymity flags come from the list's record in questionaire. Pressing the
 * button pushes QuestionsViewController with a copy of the detail, the anonymity choice and the
 * screen to return to.
 */
#include "classlife/QuestionnaireDetailController.h"

#include "classlife/ClassLifeOperations.h"
#include "classlife/QuestionsViewController.h"
#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/TextMetrics.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

// Two centred lines stacked in a box 60 high: the value runs from y 15 to 35 and the caption from
// 35 to 55, both as wide as the box.
QuestionnaireStateView::QuestionnaireStateView(Rect frame) : View(frame) {
    titleLabel = std::make_shared<Label>(Rect(0, 15, frame.width(), 20));
    titleLabel->font = Font::system(16);
    contentLabel = std::make_shared<Label>(Rect(0, 35, frame.width(), 20));
    contentLabel->font = Font::system(12);
    for (auto& l : {titleLabel, contentLabel}) {
        l->textColor = Color::whiteColor();
        l->textAlignment = TextAlignment::Center;
        l->backgroundColor = Color::clear();
        addSubview(l);
    }
}

void QuestionnaireDetailController::viewDidLoad() {
    RootViewController::viewDidLoad();
    view()->backgroundColor = Color::whiteColor();
    makeHUD();
    initData();
}

void QuestionnaireDetailController::initData() {
    showProgress("努力加载数据...");
    // Without a list record an empty code is sent. The parent is always the answerer, with type
    // "P".
    ServerRequests::send(op::FINDQUESTIONNAIRED{.qtnCode = questionaire ? questionaire->qtnCode : std::string(),
                                                .answererCode = SignedInSession::shared()->parentCode(),
                                                .answererType = "P"},
                         guarded<QuestionnaireDetailController>(
                             [](QuestionnaireDetailController& me, const ResultOf<op::FINDQUESTIONNAIRED>& r) {
                                 // On network failure or refusal only a message is shown:
                                 // myQuestionnaire stays unset and initUI never runs, so the
                                 // screen gets no content.
                                 if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                                 if (!r.succeeded()) return me.showMessage(r.message);
                                 me.myQuestionnaire = r.model();
                                 me.hideProgress();
                                 me.initUI();
                             }));
}

void QuestionnaireDetailController::initUI() {
    auto root = view();
    const double w = root->frame().width();
    // Dereferenced without a check, which holds only because initUI runs solely after initData
    // stored a reply.
    const auto& m = *myQuestionnaire;
    // With no record from the opener, a default-constructed Questionnaire is read instead, so the
    // dates and flags below come from its default fields.
    const Questionnaire listed = questionaire ? *questionaire : Questionnaire{};
    const Color dark = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");

    // Adds a multi-line label with 5% side margins, its height measured for word wrapping. With w
    // = 320 it sits at x 16 and is 288 wide. Each following view is placed from the returned
    // label's frame, so a long name pushes everything below it down.
    auto wrapped = [&](const std::string& text, Font font, Color colour, double y) {
        auto l = std::make_shared<Label>(Rect(0.05 * w, y, 0.9 * w, 0));
        l->text = text;
        l->font = font;
        l->textColor = colour;
        l->numberOfLines = 0;
        l->backgroundColor = Color::clear();
        Size s = measureText(text, font, {0.9 * w, 10000}, LineBreakMode::WordWrap);
        l->setFrame(Rect(0.05 * w, y, 0.9 * w, s.height));
        root->addSubview(l);
        return l;
    };
    auto name = wrapped(m.qtnName, Font::system(16), dark, 10);
    auto note = wrapped(m.qtnNote, Font::system(14), Color::rgb(110, 110, 110), name->frame().maxY() + 20);

    auto strip = std::make_shared<View>(Rect(15, note->frame().maxY() + 30, w - 30, 60));
    root->addSubview(strip);
    // Three equal boxes across the strip: with w = 375 the strip is 345 wide and each box is 115,
    // at x 0, 115 and 230.
    const double third = (w - 30) / 3;
    const struct {
        Color colour;
        std::string value;
        const char* caption;
    } boxes[] = {{Color::rgb(231, 151, 37), m.qcount, "题量"},
                 {Color::rgb(86, 151, 252), m.dcount, "剩余"},
                 {Color::rgb(181, 102, 102), m.stateDepict, "状态"}};
    for (int i = 0; i < 3; ++i) {
        auto box = std::make_shared<QuestionnaireStateView>(Rect(third * i, 0, third, 60));
        box->backgroundColor = boxes[i].colour;
        box->titleLabel->text = boxes[i].value;
        box->contentLabel->text = boxes[i].caption;
        strip->addSubview(box);
    }

    // The deadline and the anonymity row share this y: the deadline is right aligned and the
    // anonymity control sits at the left.
    const double line = strip->frame().maxY() + 30;
    auto deadline = std::make_shared<Label>(Rect(15, line, w - 30, 30));
    deadline->font = Font::system(12);
    deadline->textColor = CustomMethod::sharedMethod().colorWithHexString("999999");
    deadline->textAlignment = TextAlignment::Right;
    // When the end time can't be converted, value_or leaves only the caption.
    deadline->text = "截止日期：" + CustomMethod::sharedMethod().getPayDateStrFromDateStr(listed.endTime).value_or("");
    root->addSubview(deadline);

    // State "2" is an answered questionnaire: only a label for anonymous participation is shown,
    // and anonymity stays unset. Any other state resets the choice to "N" and offers the checkbox
    // only when the listed record allows it.
    if (m.state == "2") {
        auto answered = std::make_shared<Label>(Rect(15, line, 100, 30));
        answered->font = Font::system(14);
        answered->textColor = dark;
        answered->text = listed.isAnonymity == "Y" ? "匿名参加" : "";
        root->addSubview(answered);
    } else {
        anonymity = "N";
        if (listed.isAnonymous == "Y") {
            anonymityBtn = std::make_shared<Button>(Rect(15, line, 30, 30));
            anonymityBtn->setImage(Image::named("unchecked"));
            anonymityBtn->setImage(Image::named("checked"), StateSelected);
            anonymityBtn->addTarget(self<QuestionnaireDetailController>(),
                                    &QuestionnaireDetailController::pressAnonymityBtn, TouchUpInside);
            root->addSubview(anonymityBtn);
            auto label = std::make_shared<Label>(Rect(anonymityBtn->frame().maxX() + 10, line, 100, 30));
            label->font = Font::system(15);
            label->textColor = dark;
            label->text = "匿名";
            root->addSubview(label);
        }
    }

    participateBtn = std::make_shared<Button>(Rect(15, deadline->frame().maxY() + 50, w - 30, 40));
    participateBtn->setBackgroundImage(Image::named("退出背景"));
    participateBtn->titleLabel()->font = Font::system(15);
    // "1" starts answering and "2" reopens the submitted answers; both push the answering screen.
    // "3" shows the start date, "4" shows that it ended, and any other state leaves the button
    // untitled. The button takes no touches in these last three cases.
    if (m.state == "1" || m.state == "2") {
        participateBtn->setTitle(m.state == "1" ? "参加调查" : "已提交-查看");
        participateBtn->addTarget(self<QuestionnaireDetailController>(),
                                  &QuestionnaireDetailController::pressParticipateBtn, TouchUpInside);
    } else {
        if (m.state == "3")
            participateBtn->setTitle(
                "开始日期：" + CustomMethod::sharedMethod().getPayDateStrFromDateStr(listed.startTime).value_or(""));
        else if (m.state == "4")
            participateBtn->setTitle("已结束");
        participateBtn->userInteractionEnabled = false;
    }
    root->addSubview(participateBtn);
    if (HUD) root->bringSubviewToFront(HUD.get());
}

void QuestionnaireDetailController::pressAnonymityBtn() {
    // Toggles the checkbox and mirrors it into anonymity, which pressParticipateBtn hands on;
    // initUI sets it to "N" first.
    anonymityBtn->setSelected(!anonymityBtn->isSelected());
    anonymity = anonymityBtn->isSelected() ? "Y" : "N";
}

void QuestionnaireDetailController::pressParticipateBtn() {
    auto nav = navigationController();
    if (!nav || !myQuestionnaire) return;
    auto answering = std::make_shared<QuestionsViewController>();
    // The list's code goes out again: the detail reply may leave it out.
    auto record = std::make_shared<Questionnaire>(*myQuestionnaire);
    if (record->qtnCode.empty() && questionaire) record->qtnCode = questionaire->qtnCode;
    // A copy of the detail is handed on, and it carries the code that QuestionsViewController
    // sends.
    answering->questionaire = record;
    answering->anonymity = anonymity;
    // Held weakly; the answering screen pops back to it after a successful submission.
    answering->returnScreen = listScreen;
    pushNext(answering);
}
