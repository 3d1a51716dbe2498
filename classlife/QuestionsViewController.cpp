/*
 * Walks the parent through a questionnaire one question per page, either answering it or, when
 * viewing() is true, reading back the saved answers. initData loads the questions and saved
 * answers with FINDQUESTIONS. initUI then builds the page for currentPage: checkboxes for "M",
 * radio buttons for "R" or a text box for "G", plus an optional typed-answer row. Taps and
 * text-view callbacks write straight into currentQuestion->answers, and otherAnswer tracks the
 * page's typed entry so it is replaced rather than duplicated. showPage fades the old page out
 * before building the next, and the last page sends every answer with ADDANSWER, after which
 * back() returns to returnScreen.
 */
#include "classlife/QuestionsViewController.h"

#include <algorithm>

#include "classlife/ClassLifeOperations.h"
#include "common/CustomMethod.h"
#include "common/ServerRequests.h"
#include "common/SignedInSession.h"
#include "platform/RunLoop.h"
#include "platform/TextMetrics.h"
#include "platform/ui/NavigationController.h"

using namespace platform;

namespace {
// Shown in the typed-answer box until editing begins; textViewShouldBeginEditing clears it only
// when the box still holds exactly this text.
constexpr const char* kOtherPlaceholder = "请用户输入...";
// Option buttons are tagged 1000 + index so a tap maps back to its option: tag 1003 is option 3.
constexpr int kOptionTag = 1000;

// Removes every copy of answer, not just the first.
void removeAll(std::vector<std::string>& answers, const std::string& answer) {
    answers.erase(std::remove(answers.begin(), answers.end(), answer), answers.end());
}
bool holds(const std::vector<std::string>& answers, const std::string& answer) {
    return std::find(answers.begin(), answers.end(), answer) != answers.end();
}
}  // namespace

CheckButton::CheckButton(Rect frame) : Control(frame) {
    // The 20-point icon is centred vertically: in a 50-high frame it sits at y 15, and the label
    // starts at x 44.
    icon = std::make_shared<ImageView>(Rect(10, (frame.height() - 20) / 2, 20, 20));
    addSubview(icon);
    label = std::make_shared<Label>(Rect(44, 0, frame.width() - 44, frame.height()));
    label->font = Font::system(14);
    label->textColor = Color::rgb(143, 143, 143);
    label->numberOfLines = 0;
    label->backgroundColor = Color::clear();
    addSubview(label);
    // Each touch-up goes through clicked(), which toggles the box and then tells the delegate.
    addAction([](Control& c) { static_cast<CheckButton&>(c).clicked(); }, TouchUpInside, this);
    setChecked(false);
}

// Styles 0 and 1 use checkbox images and 2 uses radio images; any other value keeps the previous
// names. The current state is reapplied so the icon switches at once.
void CheckButton::setStyle(int style) {
    style_ = style;
    if (style == 0 || style == 1) {
        checkedName_ = "checked.png";
        uncheckedName_ = "unchecked.png";
    } else if (style == 2) {
        checkedName_ = "radio.png";
        uncheckedName_ = "unradio.png";
    }
    setChecked(checked_);
}

// checked_ and the control's selected state are kept equal, and the icon follows them.
void CheckButton::setChecked(bool checked) {
    checked_ = checked;
    setSelected(checked);
    icon->image = Image::named(checked ? checkedName_ : uncheckedName_);
}

// The new state is set before the delegate runs, so pressCheckBtn reads the state after the tap.
void CheckButton::clicked() {
    setChecked(!checked_);
    if (auto d = delegate.lock()) d->pressCheckBtn(*this);
}

// Gives, for example, "<Option A> (on)".
std::string CheckButton::describe() const {
    return "<" + label->text + "> (" + (checked_ ? "on" : "off") + ")";
}

void QuestionsViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    view()->backgroundColor = Color::whiteColor();
    title = "问卷调查";
    makeHUD();
    // Starts on the first question; initData then builds that page.
    currentPage = 0;
    initData();
}

void QuestionsViewController::initData() {
    showProgress("努力加载数据...");
    ServerRequests::send(
        op::FINDQUESTIONS{.qtnCode = questionaire ? questionaire->qtnCode : std::string(),
                          .answererCode = SignedInSession::shared()->parentCode(),
                          .answererType = "P"},
        guarded<QuestionsViewController>([](QuestionsViewController& me, const ResultOf<op::FINDQUESTIONS>& r) {
            // A network failure only shows a message, and no page is built.
            if (r.networkFailure()) return me.showMessage(kNetworkFailure);
            const auto& result = r.model();
            if (r.succeeded()) {
                me.hideProgress();
                // When viewing, each question takes the answers of the saved entry whose code
                // matches its questCode. A question with no matching entry keeps what it already
                // had.
                me.dataList = result->questions;
                me.answerList = result->answers;
                if (me.viewing()) {
                    for (auto& q : me.dataList)
                        for (auto& a : me.answerList)
                            if (a->code == q->questCode) q->answers = a->answers;
                }
            } else {
                // On refusal the server's message is shown and initUI is not called, though the
                // empty text below can still appear.
                me.showMessage(result->returnMsg);
            }
            // No question at all: the empty text, and no page to build.
            if (me.dataList.empty()) {
                auto empty = std::make_shared<Label>(Rect(0, 50, me.view()->frame().width(), 30));
                empty->text = "还没有问题";
                empty->textAlignment = TextAlignment::Center;
                empty->font = Font::system(17);
                me.view()->addSubview(empty);
                return;
            }
            if (r.succeeded()) me.initUI();
        }));
}

void QuestionsViewController::initUI() {
    // Needs at least one question, because the clamp below relies on size() - 1 being 0 or more.
    if (dataList.empty()) return;
    // Keeps the page in range: with 5 questions a currentPage of 7 becomes 4, and -1 becomes 0.
    currentPage = std::clamp(currentPage, 0, static_cast<int>(dataList.size()) - 1);
    auto root = view();
    const double W = root->frame().width(), H = root->frame().height();
    currentQuestion = dataList[static_cast<std::size_t>(currentPage)];
    // The page's own typed answer, never one typed on another page.
    otherAnswer.clear();
    // If the page holds several typed answers, the last one wins.
    for (const auto& a : currentQuestion->answers)
        if (answertext::isTyped(a)) otherAnswer = a;
    // The previous page's controls are dropped; their choices already live in that question's
    // answers.
    radioBtns.clear();
    checkBtns.clear();
    myTextView.reset();
    // The old scroll view, with all the page content, is removed before a new one is built.
    if (myScrollView) myScrollView->removeFromSuperview();

    const bool multiple = currentQuestion->questType == "M";
    // The typed-answer row is built on every page, but placeInputRow adds it only when the
    // question allows input.
    inputView = std::make_shared<View>(Rect(0, 0, W - 60, 60));
    otherOptionBtn = std::make_shared<Button>(Rect(0, 0, 40, 40));
    otherOptionBtn->titleLabel()->font = Font::system(15);
    otherOptionBtn->setImage(Image::named(multiple ? "unchecked" : "unradio"));
    otherOptionBtn->setImage(Image::named(multiple ? "checked" : "radio"), StateSelected);
    otherOptionBtn->addTarget(self<QuestionsViewController>(), &QuestionsViewController::pressOtherOptionBtn,
                              TouchUpInside);
    inputView->addSubview(otherOptionBtn);
    otherTextView = std::make_shared<TextView>(Rect(45, 10, W - 110, 60));
    otherTextView->borderWidth = 1;
    otherTextView->borderColor = Color::rgb(220, 220, 220);
    otherTextView->cornerRadius = 8;
    otherTextView->font = Font::system(14);
    otherTextView->textColor = Color::rgb(143, 143, 143);
    otherTextView->text = kOtherPlaceholder;
    otherTextView->delegate = self<QuestionsViewController>();
    inputView->addSubview(otherTextView);

    // The page scrolls in the area above the 40-point button bar at the bottom.
    myScrollView = std::make_shared<ScrollView>(Rect(0, 0, W, H - 40));
    myScrollView->showsVerticalScrollIndicator = false;
    myScrollView->showsHorizontalScrollIndicator = false;
    myScrollView->delegate = self<QuestionsViewController>();
    root->addSubview(myScrollView);

    titleLabel = std::make_shared<Label>(Rect(0.05 * W, 10, 0.9 * W, 0));
    titleLabel->text = currentQuestion->questName;
    titleLabel->font = Font::boldSystem(16);
    titleLabel->textColor = CustomMethod::sharedMethod().colorWithHexString("4c4c4c");
    titleLabel->numberOfLines = 0;
    Size s = measureText(titleLabel->text, titleLabel->font, {0.9 * W, 10000}, LineBreakMode::WordWrap);
    titleLabel->setFrame(Rect(0.05 * W, 10, 0.9 * W, s.height));
    myScrollView->addSubview(titleLabel);
    contentView = std::make_shared<View>(Rect(0, titleLabel->frame().maxY() + 10, W, 0));
    // When viewing, the options and text boxes take no touches, so the answers stay as loaded.
    contentView->userInteractionEnabled = !viewing();
    myScrollView->addSubview(contentView);

    // The two navigation buttons are made once and kept across pages, since only the scroll view
    // is rebuilt.
    if (!lastBtn) {
        lastBtn = std::make_shared<Button>(Rect(0, H - 40, W / 2, 40));
        lastBtn->setTitle("上一题");
        lastBtn->setTitleColor(Color::whiteColor());
        lastBtn->backgroundColor = Color::rgb(168, 219, 117);
        lastBtn->titleLabel()->font = Font::system(15);
        lastBtn->addTarget(self<QuestionsViewController>(), &QuestionsViewController::pressLastBtn, TouchUpInside);
        root->addSubview(lastBtn);
        // Starts 1 point right of centre, leaving a thin gap between the two buttons.
        nextBtn = std::make_shared<Button>(Rect(W / 2 + 1, H - 40, W / 2, 40));
        nextBtn->setTitleColor(Color::whiteColor());
        nextBtn->backgroundColor = Color::rgb(142, 203, 112);
        nextBtn->titleLabel()->font = Font::system(15);
        nextBtn->addTarget(self<QuestionsViewController>(), &QuestionsViewController::pressNextBtn, TouchUpInside);
        root->addSubview(nextBtn);
    }
    // Reset on every page because the last page retitles the button and, when viewing, disables
    // it.
    nextBtn->setTitle("下一题");
    nextBtn->userInteractionEnabled = true;

    // "M" gives checkboxes, "R" radio buttons and "G" a free-text box; any other type shows only
    // the title.
    if (multiple || currentQuestion->questType == "R")
        initChoiceView(multiple);
    else if (currentQuestion->questType == "G")
        initFillsUpView();

    // On the last page the button submits when answering, or is disabled when viewing.
    if (currentPage + 1 == static_cast<int>(dataList.size())) {
        if (viewing()) {
            nextBtn->setTitle("没有问题了");
            nextBtn->userInteractionEnabled = false;
        } else {
            nextBtn->setTitle("提交答卷");
        }
    }
    // The HUD is raised over the new scroll view so progress and messages stay on top.
    root->bringSubviewToFront(HUD.get());
}

void QuestionsViewController::initChoiceView(bool multiple) {
    const double W = view()->frame().width();
    const auto& q = *currentQuestion;
    const std::size_t n = q.optionCount();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& option = *(*q.questOptions)[i];
        // Options stack 50 points apart from the top of contentView, so option 2 sits at y 100.
        // Checkboxes are indented 15 and radio buttons 25.
        const Rect frame(multiple ? 15 : 25, 50.0 * static_cast<double>(i), W - 40, 50);
        if (multiple) {
            auto box = std::make_shared<CheckButton>(frame);
            box->tag = kOptionTag + static_cast<int>(i);
            box->label->text = option.value;
            box->setStyle(1);
            box->delegate = std::static_pointer_cast<CheckButtonlDelegate>(self<QuestionsViewController>());
            // Checked when the question's answers already hold this option's key, as with loaded
            // answers or ones given before turning the page.
            box->setChecked(holds(q.answers, option.key));
            checkBtns.push_back(box);
            contentView->addSubview(box);
        } else {
            auto radio = std::make_shared<Button>(frame);
            radio->tag = kOptionTag + static_cast<int>(i);
            radio->setImage(Image::named("unradio"));
            radio->setImage(Image::named("radio"), StateSelected);
            radio->setTitle(option.value);
            radio->setTitleColor(Color::rgb(143, 143, 143));
            radio->titleLabel()->font = Font::system(14);
            radio->titleLabel()->numberOfLines = i == 0 ? 1 : 0;
            radio->addTarget(self<QuestionsViewController>(), &QuestionsViewController::pressRadioButton,
                             TouchUpInside);
            // A radio is selected only when it matches the first answer, since a single choice
            // keeps one entry.
            radio->setSelected(!q.answers.empty() && q.answers.front() == option.key);
            radioBtns.push_back(radio);
            contentView->addSubview(radio);
        }
    }
    placeInputRow(n, titleLabel->frame().maxY());
}

void QuestionsViewController::placeInputRow(std::size_t options, double titleBottom) {
    const double W = view()->frame().width();
    // The typed-answer row goes below the options. With 4 options it starts at y 200 and
    // contentView becomes 270 high, or 200 without the row. The scroll content ends 30 points
    // below contentView.
    const double h = 50.0 * static_cast<double>(options);
    if (currentQuestion->isInput == "Y") {
        inputView->setFrame(Rect(15, h, W - 40, 70));
        contentView->addSubview(inputView);
        contentView->setFrame(Rect(0, titleBottom + 10, W, h + 70));
        // Restores the typed-answer row's mark and text from the saved answers.
        judgeTextViewContentIsAnswer();
    } else {
        contentView->setFrame(Rect(0, titleBottom + 10, W, h));
    }
    myScrollView->contentSize = Size(W, contentView->frame().maxY() + 30);
}

void QuestionsViewController::initFillsUpView() {
    const double W = view()->frame().width();
    myTextView = std::make_shared<TextView>(Rect(15, 10, W - 30, 120));
    myTextView->borderWidth = 1;
    myTextView->borderColor = Color::rgb(220, 220, 220);
    myTextView->cornerRadius = 8;
    myTextView->font = Font::system(15);
    myTextView->delegate = self<QuestionsViewController>();
    const auto& answers = currentQuestion->answers;
    // Only a typed first answer is shown. Answers are cleared when editing starts, and one typed
    // answer is appended when it ends.
    if (!answers.empty() && answertext::isTyped(answers.front())) myTextView->text = answertext::shown(answers.front());
    contentView->addSubview(myTextView);
    contentView->setFrame(Rect(0, titleLabel->frame().maxY() + 10, W, 130));
}

void QuestionsViewController::judgeTextViewContentIsAnswer() {
    for (const auto& a : currentQuestion->answers) {
        if (answertext::isTyped(a)) {
            otherOptionBtn->setSelected(true);
            otherTextView->text = answertext::shown(a);
        } else {
            otherOptionBtn->setSelected(false);
        }
    }
}

void QuestionsViewController::pressRadioButton(Button& button) {
    // Typing is ended first, so any typed answer that textViewDidEndEditing writes is then
    // overwritten by this option's key.
    otherOptionBtn->setSelected(false);
    otherTextView->resignFirstResponder();
    const auto index = static_cast<std::size_t>(button.tag - kOptionTag);
    // A tag outside the options is ignored.
    if (index >= currentQuestion->optionCount()) return;
    // A single choice keeps exactly one answer: this option's key.
    currentQuestion->answers = {(*currentQuestion->questOptions)[index]->key};
    // Buttons are matched by address, so only the tapped one stays selected.
    for (auto& r : radioBtns) r->setSelected(r.get() == &button);
}

void QuestionsViewController::pressCheckBtn(CheckButton& button) {
    const auto index = static_cast<std::size_t>(button.tag - kOptionTag);
    if (index >= currentQuestion->optionCount()) return;
    const std::string& key = (*currentQuestion->questOptions)[index]->key;
    auto& answers = currentQuestion->answers;
    // Checking appends the key; unchecking removes only its first copy.
    if (button.checked())
        answers.push_back(key);
    else if (auto it = std::find(answers.begin(), answers.end(), key); it != answers.end())
        answers.erase(it);
}

void QuestionsViewController::pressOtherOptionBtn() {
    // For a single choice, the typed-answer row is selected, the keyboard is raised and every
    // radio is cleared. The answers change only when typing ends.
    if (currentQuestion->questType == "R") {
        otherOptionBtn->setSelected(true);
        otherTextView->becomeFirstResponder();
        for (auto& r : radioBtns) r->setSelected(false);
        return;
    }
    if (currentQuestion->questType != "M") return;
    otherOptionBtn->setSelected(!otherOptionBtn->isSelected());
    const bool selected = otherOptionBtn->isSelected();
    if (selected)
        otherTextView->becomeFirstResponder();
    else
        otherTextView->resignFirstResponder();
    // A multiple choice toggles the row. This page's typed answer is then taken out, and put back
    // only when the row ends up selected, provided CustomMethod's judgeStr accepts it.
    if (CustomMethod::sharedMethod().judgeStr(otherAnswer)) {
        removeAll(currentQuestion->answers, otherAnswer);
        if (selected) currentQuestion->answers.push_back(otherAnswer);
    }
}

bool QuestionsViewController::textViewShouldBeginEditing(TextView& tv) {
    if (&tv == otherTextView.get()) {
        // The typed answer leaves answers while it is being edited; textViewDidEndEditing adds the
        // new text back.
        if (!otherAnswer.empty()) removeAll(currentQuestion->answers, otherAnswer);
        if (tv.text == kOtherPlaceholder) tv.text.clear();
        // The page moves 180 points up while typing and returns to 0 when editing ends.
        myScrollView->setContentOffset(Point(0, 180), true);
        otherOptionBtn->setSelected(true);
        for (auto& r : radioBtns) r->setSelected(false);
    } else if (&tv == myTextView.get()) {
        // A fill-in question's answer is rebuilt from scratch each time editing begins.
        currentQuestion->answers.clear();
    }
    return true;
}

void QuestionsViewController::textViewDidEndEditing(TextView& tv) {
    if (&tv == otherTextView.get()) {
        // The page's earlier typed answer is replaced, not kept beside the new one.
        if (!otherAnswer.empty()) removeAll(currentQuestion->answers, otherAnswer);
        // otherAnswer keeps the typed form, so later edits and toggles can find and remove it.
        otherAnswer = answertext::typed(tv.text);
        myScrollView->setContentOffset(Point(0, 0), true);
        // An "R" page ends with only the typed answer, replacing any option key. An "M" page keeps
        // its checked keys and appends the typed answer.
        if (currentQuestion->questType == "R")
            currentQuestion->answers = {otherAnswer};
        else if (currentQuestion->questType == "M")
            currentQuestion->answers.push_back(otherAnswer);
    } else if (&tv == myTextView.get()) {
        // Since editing cleared the answers when it began, a fill-in page ends with one typed
        // answer.
        currentQuestion->answers.push_back(answertext::typed(tv.text));
    }
}

bool QuestionsViewController::textViewShouldChangeText(TextView& tv, TextRange, const std::string& text) {
    // Return ends editing instead of adding a line break, which records the answer.
    if (text == "\n") {
        tv.resignFirstResponder();
        return false;
    }
    return true;
}

void QuestionsViewController::scrollViewDidEndDragging(ScrollView&, bool) {
    // Dragging the page ends any typing so its text becomes the answer.
    endEditing();
}

void QuestionsViewController::endEditing() {
    // Either text box may be editing; only the one that is gets resigned.
    if (otherTextView && otherTextView->isFirstResponder()) otherTextView->resignFirstResponder();
    if (myTextView && myTextView->isFirstResponder()) myTextView->resignFirstResponder();
}

void QuestionsViewController::showPage(int page) {
    // currentPage moves before the fade; initUI clamps it when it builds the page.
    currentPage = page;
    auto leaving = myScrollView;
    // With no page shown yet there is nothing to fade, so the page is built at once.
    if (!leaving) return initUI();
    // The page fades out, then the new one is built in its place.
    turning_ = true;
    auto turned = guarded<QuestionsViewController>([](QuestionsViewController& me) {
        me.turning_ = false;
        me.initUI();
    });
    View::animate(
        kPageFade, [leaving] { leaving->alpha = 0; },
        [turned, leaving](bool) {
            // The faded page is removed before initUI builds the next one.
            leaving->removeFromSuperview();
            turned();
        });
}

void QuestionsViewController::pressLastBtn() {
    // A tap while a page fades would skip the page that is coming.
    if (turning_) return;
    endEditing();
    // The first page has no earlier one, and going back applies no answer check.
    if (currentPage == 0) return;
    showPage(currentPage - 1);
}

void QuestionsViewController::pressNextBtn() {
    // A tap while a page fades would skip (or submit before) the page that is coming.
    if (turning_) return;
    // What is being typed is the page's answer before the page is left.
    endEditing();
    // Nothing happens before the first page is built.
    if (!currentQuestion) return;
    const bool last = currentPage + 1 == static_cast<int>(dataList.size());
    // On the last page, answering submits every page's answers and viewing does nothing; no
    // empty-answer check is made here.
    if (last) {
        if (!viewing()) submit();
        return;
    }
    // When answering, a page must hold at least one answer before the next one opens; the message
    // shows for one second.
    if (!viewing() && currentQuestion->answers.empty()) {
        showMessage("请先回答当前题", 1.0);
        return;
    }
    showPage(currentPage + 1);
}

void QuestionsViewController::submit() {
    showProgress("提交答卷中...");
    // The answers of every question in dataList are sent together with the anonymity choice passed
    // from the detail screen.
    ServerRequests::send(op::ADDANSWER{.qtnCode = questionaire ? questionaire->qtnCode : std::string(),
                                       .answererCode = SignedInSession::shared()->parentCode(),
                                       .answererType = "P",
                                       .isAnonymity = anonymity,
                                       .answerResult = answerResultText(dataList)},
                         guarded<QuestionsViewController>([](QuestionsViewController& me, const ServerReply& r) {
                             // On failure or refusal only the message shows and the screen stays,
                             // so pressing the last page's button sends again.
                             if (r.networkFailure()) return me.showMessage(kNetworkFailure);
                             if (!r.succeeded()) return me.showMessage(r.message);
                             me.showMessage("提交成功", 1.0);
                             // After the one-second success message, back() leaves the screen.
                             callAfter(1.0, me.guarded(&QuestionsViewController::back));
                         }));
}

void QuestionsViewController::back() {
    hideProgress();
    auto nav = navigationController();
    if (!nav) return;
    // Back to the screen the opener named, wherever it stands in the stack.
    if (auto target = returnScreen.lock()) {
        for (auto& s : nav->viewControllers())
            if (s == target) {
                nav->popToViewController(target.get(), true);
                return;
            }
    }
    nav->popViewController(true);
}
