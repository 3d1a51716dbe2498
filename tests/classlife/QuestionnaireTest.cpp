// The questionnaire list, detail and answering screens against the
// application-server peer, and the questionnaire parsers.
#include <gtest/gtest.h>

#include "classlife/QuestionnaireDetailController.h"
#include "classlife/QuestionnaireViewController.h"
#include "classlife/QuestionsViewController.h"
#include "platform/UserDefaults.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::envelope;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

// An object makes an option from a member: a number value becomes text ("3") and null becomes "".
// An empty object, a string, an array or null make no option.
TEST(QuestionnaireParserTest, OptionObjectsGiveTheirOneMemberOrNothing) {
    struct Case {
        const char* json;
        bool made;
        const char* key;
        const char* value;
    } cases[] = {
        {R"({"A": "非常满意"})", true, "A", "非常满意"},
        {R"({"B": 3})", true, "B", "3"},
        {R"({"C": null})", true, "C", ""},
        {R"({})", false, "", ""},
        {R"("A")", false, "", ""},
        {R"(["A", "x"])", false, "", ""},
        {R"(null)", false, "", ""},
    };
    for (const auto& c : cases) {
        auto o = QuestOption::questOptionWithDict(Json::parse(c.json));
        ASSERT_EQ(o != nullptr, c.made) << c.json;
        if (!o) continue;
        EXPECT_EQ(o->key, c.key) << c.json;
        EXPECT_EQ(o->value, c.value) << c.json;
    }
}

// An answer counts as typed when it holds "@" anywhere. shown() removes every "@" ("@a@b" gives
// "ab", "x@y" gives "xy"), and typed() puts one "@" in front, so "" becomes "@".
TEST(QuestionnaireParserTest, TypedAnswersAreTheOnesHoldingAnAt) {
    struct Case {
        const char* answer;
        bool typed;
        const char* shown;
    } cases[] = {
        {"A", false, "A"},    {"@", true, ""},     {"@很好", true, "很好"},
        {"@a@b", true, "ab"}, {"x@y", true, "xy"}, {"", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(answertext::isTyped(c.answer), c.typed) << c.answer;
        EXPECT_EQ(answertext::shown(c.answer), c.shown) << c.answer;
    }
    EXPECT_EQ(answertext::typed(""), "@");
    EXPECT_EQ(answertext::typed("好"), "@好");
}

TEST(QuestionnaireParserTest, QuestionsRepliesReadListsOnlyWhenTheyAreArrays) {
    auto r = QusetionResult::qusetionResultWithDict(Json::parse(R"({"RETURN_CODE": "00", "RETURN_MSG": "操作成功",
        "RESULT": {"quests": [{"questCode": "Q1", "questType": "R", "questOptions": [{"A": "甲"}, "bad", {"B": "乙"}]},
                              {"questCode": "Q2", "questOptions": null}, 7],
                   "answer": {"answerResult": [{"code": "Q1", "answer": ["B", 3, "@写"]}, "x"]}}})"));
    // The bare 7 in quests is not an object and is dropped, leaving two questions.
    ASSERT_EQ(r->questions.size(), 2u);
    // The "bad" option is dropped, so Q1 keeps options A and B.
    ASSERT_EQ(r->questions[0]->optionCount(), 2u);
    EXPECT_EQ((*r->questions[0]->questOptions)[1]->value, "乙");
    // A null questOptions leaves the list unset, not empty.
    EXPECT_FALSE(r->questions[1]->questOptions);
    EXPECT_TRUE(r->questions[1]->answers.empty());
    ASSERT_EQ(r->answers.size(), 1u);
    // Only text answers are kept: the number 3 goes, and the "x" entry in answerResult is dropped,
    // leaving one answer object.
    EXPECT_EQ(r->answers[0]->answers, (std::vector<std::string>{"B", "@写"}));

    auto refusedReply = QusetionResult::qusetionResultWithDict(
        Json::parse(R"({"RETURN_CODE": "01", "RETURN_MSG": "无", "RESULT": {"quests": [{"questCode": "Q1"}]}})"));
    // A non-"00" reply reads no questions but still keeps its message.
    EXPECT_TRUE(refusedReply->questions.empty());
    EXPECT_EQ(refusedReply->returnMsg, "无");

    // Numeric counts and state are read as text.
    auto q = Questionnaire::questionnaireWithDict(Json::parse(R"({"qcount": 3, "dcount": 0, "state": 2})"));
    EXPECT_EQ(q->qcount, "3");
    EXPECT_EQ(q->dcount, "0");
    EXPECT_EQ(q->state, "2");
    auto list = QuestionnaireResult::questionnaireResultWithDict(
        Json::parse(R"({"RETURN_CODE": "00", "RESULT": {"questionnaires": {"qtnCode": "x"}}})"));
    // questionnaires given as an object rather than an array leaves the list unset.
    EXPECT_FALSE(list->questionnaires);
}

// answerResultText writes one object per question in vector order. A question with no answers gets
// an empty array, and quotes inside an answer are escaped.
TEST(QuestionnaireParserTest, TheAnswerResultIsOneObjectPerQuestionInPageOrder) {
    std::vector<std::shared_ptr<Question>> qs;
    for (const char* code : {"Q1", "Q2", "Q3"}) {
        qs.push_back(std::make_shared<Question>());
        qs.back()->questCode = code;
    }
    qs[0]->answers = {"B", "@其他\"引号\""};
    qs[2]->answers = {"@"};
    EXPECT_EQ(
        answerResultText(qs),
        R"([{"code":"Q1","answer":["B","@其他\"引号\""]},{"code":"Q2","answer":[]},{"code":"Q3","answer":["@"]}])");
    EXPECT_EQ(answerResultText({}), "[]");
}

// One questionnaire record with fixed values; each key in extra overwrites or adds its entry.
Json questionnaire(const std::string& code, const std::string& state, Json extra = Json::object()) {
    Json q = {{"qtnCode", code},
              {"qtnName", "满意度调查"},
              {"qtnNote", "请填写"},
              {"state", state},
              {"stateDepict", "进行中"},
              {"qcount", 3},
              {"dcount", 3},
              {"endTime", "2026-12-31 18:00:00"},
              {"startTime", "2026-12-20 08:00:00"},
              {"isAnonymous", "Y"},
              {"isAnonymity", "N"}};
    for (auto& [k, v] : extra.items()) q[k] = v;
    return q;
}

// A question whose options are keyed A, B, C… with texts 选项0, 选项1…. With zero options the
// questOptions key is left out entirely.
Json question(const std::string& code, const std::string& type, const std::string& isInput, int options) {
    Json q = {{"questCode", code}, {"questType", type}, {"isInput", isInput}, {"questName", "问题" + code}};
    Json opts = Json::array();
    for (int i = 0; i < options; ++i)
        opts.push_back({{std::string(1, static_cast<char>('A' + i)), "选项" + std::to_string(i)}});
    if (options) q["questOptions"] = opts;
    return q;
}

class QuestionnaireScreensTest : public classlifetest::ClassLifeTest {
protected:
    // The session's student, school and class codes feed the list request and the
    // "QuestionnaireRefeshLastTime_S1" key.
    void SetUp() override {
        ClassLifeTest::SetUp();
        auto session = SignedInSession::shared();
        session->stuCode = "S1";
        session->schCode = "SCH1";
        session->classCode = "C1";
    }
    template <class T>
    std::shared_ptr<T> topAs() {
        // Settling first lets pushes and pops finish before the top screen is read.
        ui.settle();
        return std::dynamic_pointer_cast<T>(top());
    }
    // The answering screen for `record`, opened from a list and a detail above `below`.
    std::shared_ptr<QuestionsViewController> answering(const Json& record, Json questions,
                                                       Json answers = Json::array()) {
        // Queues the FINDQUESTIONS reply with the given questions and submitted answers, then
        // pushes the answering screen without animation. questionsAsked grows with each call, so a
        // second call in one test waits for the second reply.
        peer.queueReply("FINDQUESTIONS",
                        PeerReply::json(ok({{"quests", questions}, {"answer", {{"answerResult", answers}}}})));
        auto screen = std::make_shared<QuestionsViewController>();
        screen->questionaire = Questionnaire::questionnaireWithDict(record);
        // "N" here is what the ADDANSWER packet sends as isAnonymity.
        screen->anonymity = "N";
        nav->pushViewController(screen, false);
        EXPECT_TRUE(replied("FINDQUESTIONS", "FINDQUESTIONS", ++questionsAsked));
        return screen;
    }
    std::size_t questionsAsked = 0;
};

TEST_F(QuestionnaireScreensTest, TheListPagesAndSavesItsTimeOnlyAfterAGoodFirstPage) {
    peer.queueReply("FINDQUESTIONNAIRES", PeerReply::json(refused("暂无问卷")));
    auto failed = std::make_shared<QuestionnaireViewController>();
    show(failed);
    ASSERT_TRUE(replied("FINDQUESTIONNAIRES", "FINDQUESTIONNAIRES"));
    // The first page sends pageNumber as the text "1", and the parent answers as type "P".
    EXPECT_EQ(
        packets("FINDQUESTIONNAIRES").at(0),
        R"({"requestType":"FINDQUESTIONNAIRES","schCode":"SCH1","classCode":"C1","answererCode":"P1","answererType":"P","pageNumber":"1"})");
    EXPECT_EQ(ui.hudText(), "暂无问卷");
    EXPECT_TRUE(ui.sees("还没有问卷调查哦"));
    // A refused first page leaves the time key unset.
    EXPECT_FALSE(UserDefaults::standard().stringForKey("QuestionnaireRefeshLastTime_S1"));

    // A good page without questionnaires is an answer too: the red mark goes.
    peer.queueReply("FINDQUESTIONNAIRES", PeerReply::json(ok({{"questionnaires", Json::array()}})));
    show(std::make_shared<QuestionnaireViewController>());
    ASSERT_TRUE(replied("FINDQUESTIONNAIRES", "FINDQUESTIONNAIRES", 2));
    EXPECT_EQ(UserDefaults::standard().stringForKey("QuestionnaireRefeshLastTime_S1"), "2026-12-12 09:30:00");
    // Removing the key makes the next check prove the third list saves it again by itself.
    UserDefaults::standard().removeObjectForKey("QuestionnaireRefeshLastTime_S1");

    Json ten = Json::array();
    for (int i = 0; i < 10; ++i)
        ten.push_back(questionnaire("Q" + std::to_string(i), "1", {{"qtnName", "问卷" + std::to_string(i)}}));
    peer.queueReply("FINDQUESTIONNAIRES", PeerReply::json(ok({{"questionnaires", ten}})));
    peer.queueReply("FINDQUESTIONNAIRES", PeerReply::json(ok({{"questionnaires", Json::array()}})));
    auto screen = std::make_shared<QuestionnaireViewController>();
    show(screen);
    ASSERT_TRUE(replied("FINDQUESTIONNAIRES", "FINDQUESTIONNAIRES", 3));
    EXPECT_EQ(nav->navigationBar()->title(), "问卷调查");
    EXPECT_EQ(UserDefaults::standard().stringForKey("QuestionnaireRefeshLastTime_S1"), "2026-12-12 09:30:00");
    ASSERT_EQ(screen->myTableView->numberOfRows(0), 10);
    EXPECT_TRUE(ui.sees("问卷0"));
    ui.pullUp(*screen->myTableView);
    ASSERT_TRUE(replied("FINDQUESTIONNAIRES", "FINDQUESTIONNAIRES", 4));
    // Page 2 is sent as a number; its empty reply shows the no-more-data message.
    EXPECT_NE(packets("FINDQUESTIONNAIRES").at(3).find(R"("pageNumber":2})"), std::string::npos);
    EXPECT_EQ(ui.hudText(), "没有更多数据了");
    ui.settle();  // the message holds the screen while it shows

    peer.queueReply("FINDQUESTIONNAIRED", PeerReply::json(ok(questionnaire("Q3", "1"))));
    // Tapping row 3 opens the detail for that record, and the detail remembers the list weakly
    // through listScreen.
    ui.tapRow(*screen->myTableView, {0, 3});
    auto detail = topAs<QuestionnaireDetailController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->questionaire->qtnCode, "Q3");
    EXPECT_EQ(detail->listScreen.lock(), screen);
}

TEST_F(QuestionnaireScreensTest, TheDetailShowsTheStateAndTheListsTimesAndOffersAnonymity) {
    struct Case {
        const char* state;
        const char* button;
        bool takesTouches;
    } cases[] = {
        {"1", "参加调查", true}, {"2", "已提交-查看", true}, {"3", "开始日期：2026-12-20", false},
        {"4", "已结束", false},  {"9", "", false},
    };
    // Counts detail requests across the loop, since the peer's reply count keeps growing.
    std::size_t sent = 0;
    for (const auto& c : cases) {
        // The detail reply's own times are not the ones shown.
        peer.queueReply("FINDQUESTIONNAIRED",
                        PeerReply::json(ok(questionnaire("QTN", c.state, {{"endTime", "2000-01-01 00:00:00"}}))));
        auto detail = std::make_shared<QuestionnaireDetailController>();
        // The screen's own record is in state 1 with isAnonymity "Y"; only the reply's state
        // changes per case.
        detail->questionaire = Questionnaire::questionnaireWithDict(questionnaire("QTN", "1", {{"isAnonymity", "Y"}}));
        show(detail);
        ASSERT_TRUE(replied("FINDQUESTIONNAIRED", "FINDQUESTIONNAIRED", ++sent));
        EXPECT_EQ(packets("FINDQUESTIONNAIRED").back(),
                  R"({"requestType":"FINDQUESTIONNAIRED","qtnCode":"QTN","answererCode":"P1","answererType":"P"})");
        EXPECT_TRUE(ui.sees("截止日期：2026-12-31")) << c.state;
        EXPECT_TRUE(ui.sees("题量") && ui.sees("剩余") && ui.sees("状态") && ui.sees("3")) << c.state;
        // State 1 offers joining, 2 viewing, 3 shows the start date and takes no touches, 4 is
        // ended, and any other state gives an empty, inert button.
        EXPECT_EQ(detail->participateBtn->currentTitle(), c.button) << c.state;
        EXPECT_EQ(detail->participateBtn->userInteractionEnabled, c.takesTouches) << c.state;
        // Once submitted, anonymity is shown as text: there is no toggle button and anonymity
        // stays "".
        if (std::string(c.state) == "2") {
            EXPECT_TRUE(ui.sees("匿名参加"));
            EXPECT_FALSE(detail->anonymityBtn);
            EXPECT_EQ(detail->anonymity, "");
        } else {
            ASSERT_TRUE(detail->anonymityBtn) << c.state;
            EXPECT_EQ(detail->anonymity, "N");
        }
    }
    peer.queueReply("FINDQUESTIONNAIRED", PeerReply::json(ok(questionnaire("QTN", "1"))));
    auto detail = std::make_shared<QuestionnaireDetailController>();
    detail->questionaire = Questionnaire::questionnaireWithDict(questionnaire("QTN", "1"));
    show(detail);
    ASSERT_TRUE(replied("FINDQUESTIONNAIRED", "FINDQUESTIONNAIRED", ++sent));
    // The toggle turns "N" into "Y", and the answering screen inherits that value.
    ui.tap(detail->anonymityBtn);
    EXPECT_EQ(detail->anonymity, "Y");
    peer.queueReply("FINDQUESTIONS", PeerReply::json(ok({{"quests", Json::array({question("Q1", "G", "N", 0)})}})));
    ui.tap("参加调查");
    auto answering = topAs<QuestionsViewController>();
    ASSERT_TRUE(answering);
    EXPECT_EQ(answering->anonymity, "Y");

    // A refused detail shows the server's message and builds no participate button.
    peer.queueReply("FINDQUESTIONNAIRED", PeerReply::json(refused("问卷已删除")));
    auto gone = std::make_shared<QuestionnaireDetailController>();
    gone->questionaire = Questionnaire::questionnaireWithDict(questionnaire("QTN", "1"));
    show(gone);
    ASSERT_TRUE(replied("FINDQUESTIONNAIRED", "FINDQUESTIONNAIRED", ++sent));
    EXPECT_EQ(ui.hudText(), "问卷已删除");
    EXPECT_FALSE(gone->participateBtn);
}

TEST_F(QuestionnaireScreensTest, AnsweringEveryKindSendsTheAnswersAndReturnsToTheRememberedList) {
    // The list is not the stack's second screen: the way back finds it by identity.
    auto home = std::make_shared<ViewController>();
    show(home);
    auto other = std::make_shared<ViewController>();
    nav->pushViewController(other, false);
    // setReply rather than queueReply, so every list request in this test gets the same empty
    // page.
    peer.setReply("FINDQUESTIONNAIRES", PeerReply::json(ok({{"questionnaires", Json::array()}})));
    auto list = std::make_shared<QuestionnaireViewController>();
    nav->pushViewController(list, false);
    auto detail = std::make_shared<ViewController>();
    nav->pushViewController(detail, false);
    ui.settle();

    auto screen =
        answering(questionnaire("QTN", "1"),
                  Json::array({question("Q1", "R", "Y", 3), question("Q2", "M", "Y", 3), question("Q3", "G", "N", 0)}));
    // The answering screen returns to this list by identity, even though it is neither the second
    // screen nor the one just below.
    screen->returnScreen = list;
    EXPECT_EQ(packets("FINDQUESTIONS").at(0),
              R"({"requestType":"FINDQUESTIONS","qtnCode":"QTN","answererCode":"P1","answererType":"P"})");
    EXPECT_TRUE(ui.sees("问题Q1"));
    EXPECT_EQ(screen->nextBtn->currentTitle(), "下一题");
    // With no answer chosen, next shows a prompt and stays on page 0.
    ui.tap(screen->nextBtn);
    EXPECT_EQ(ui.hudText(), "请先回答当前题");
    EXPECT_EQ(screen->currentPage, 0);
    ui.settle();  // the message holds the screen while it shows

    // A typed "other" answer replaces the chosen option; an option afterwards replaces it.
    ui.tap("选项1");
    // Choosing option index 1 stores its key "B".
    EXPECT_EQ(screen->currentQuestion->answers, (std::vector<std::string>{"B"}));
    ui.tap(screen->otherOptionBtn);
    ui.typeInto(*screen->otherTextView, "都不错");
    ui.tap(screen->nextBtn);  // editing ends as the page is left
    // The typed text replaces the chosen option, stored as "@" plus the text.
    EXPECT_EQ(screen->dataList[0]->answers, (std::vector<std::string>{"@都不错"}));
    ASSERT_EQ(screen->currentPage, 1);
    // Waits out the page fade so the next page is built.
    ui.advance(QuestionsViewController::kPageFade);

    // Multiple choice: the other row starts from this page's own typed answer (none).
    EXPECT_EQ(screen->otherAnswer, "");
    ui.tap("选项0");
    ui.tap("选项2");
    ui.tap("选项0");
    // Taps toggle: 0 on, 2 on, 0 off, which leaves only "C".
    EXPECT_EQ(screen->currentQuestion->answers, (std::vector<std::string>{"C"}));
    ui.tap(screen->otherOptionBtn);
    // Selecting the other row adds nothing until text is typed.
    EXPECT_EQ(screen->currentQuestion->answers, (std::vector<std::string>{"C"}));
    ui.typeInto(*screen->otherTextView, "编程");
    ui.tap(screen->nextBtn);
    // In multiple choice the typed answer is appended after the chosen options.
    EXPECT_EQ(screen->dataList[1]->answers, (std::vector<std::string>{"C", "@编程"}));
    ui.advance(QuestionsViewController::kPageFade);

    // Back and forth keeps the answers and shows them again.
    ui.tap(screen->lastBtn);
    ui.advance(QuestionsViewController::kPageFade);
    ASSERT_EQ(screen->currentPage, 1);
    // Returning to the page restores the checked options, the other row and its text from the
    // stored answers.
    EXPECT_TRUE(screen->checkBtns[2]->checked());
    EXPECT_FALSE(screen->checkBtns[0]->checked());
    EXPECT_TRUE(screen->otherOptionBtn->isSelected());
    EXPECT_EQ(screen->otherTextView->text, "编程");
    ui.tap(screen->nextBtn);
    ui.advance(QuestionsViewController::kPageFade);
    ASSERT_EQ(screen->currentPage, 2);
    EXPECT_EQ(screen->nextBtn->currentTitle(), "提交答卷");
    // A free-text question's answer is stored as "@" plus the text, as the packet below shows.
    ui.typeInto(*screen->myTextView, "多组织活动");

    // The held reply keeps the request open, so the submitting message can be seen before release.
    peer.queueReply("ADDANSWER", PeerReply::json(refused("服务器忙")).held());
    ui.tap(screen->nextBtn);
    ASSERT_TRUE(peer.waitForHeld(1));
    ui.run();
    EXPECT_EQ(ui.hudText(), "提交答卷中...");
    peer.release();
    ASSERT_TRUE(replied("ADDANSWER", "ADDANSWER"));
    // answerResult is sent as JSON text inside a string field, so its quotes appear escaped.
    EXPECT_EQ(
        packets("ADDANSWER").at(0),
        R"({"requestType":"ADDANSWER","qtnCode":"QTN","answererCode":"P1","answererType":"P","isAnonymity":"N","answerResult":"[{\"code\":\"Q1\",\"answer\":[\"@都不错\"]},{\"code\":\"Q2\",\"answer\":[\"C\",\"@编程\"]},{\"code\":\"Q3\",\"answer\":[\"@多组织活动\"]}]"})");
    EXPECT_EQ(ui.hudText(), "服务器忙");
    // A refused submission shows the server's message and stays on the answering screen.
    EXPECT_EQ(top(), screen);
    ui.settle();  // the message holds the screen while it shows

    peer.queueReply("ADDANSWER", PeerReply::json(ok()));
    ui.tap(screen->nextBtn);
    ASSERT_TRUE(replied("ADDANSWER", "ADDANSWER", 2));
    // Resubmitting sends exactly the same packet as the first attempt.
    EXPECT_EQ(packets("ADDANSWER").at(1), packets("ADDANSWER").at(0));
    EXPECT_EQ(ui.hudText(), "提交成功");
    // One second after the success message the stack pops to the remembered list, leaving home,
    // other and list: three screens.
    ui.advance(1.0);
    ui.settle();
    EXPECT_EQ(top(), list);
    EXPECT_EQ(nav->viewControllers().size(), 3u);
}

TEST_F(QuestionnaireScreensTest, ATypedAnswerNeverLeaksToTheNextPage) {
    show(std::make_shared<ViewController>());
    auto screen =
        answering(questionnaire("QTN", "1"),
                  Json::array({question("Q1", "M", "Y", 2), question("Q2", "M", "Y", 2), question("Q3", "G", "N", 0)}));
    ui.tap(screen->otherOptionBtn);
    ui.typeInto(*screen->otherTextView, "甲");
    ui.tap(screen->nextBtn);
    ASSERT_EQ(screen->currentPage, 1);
    ui.advance(QuestionsViewController::kPageFade);
    // Selecting the other row on page 2 then choosing option B stores only "B" there; page 1's
    // typed answer stays where it was.
    ui.tap(screen->otherOptionBtn);  // selected: the keyboard comes, nothing typed yet
    ui.tap("选项1");
    EXPECT_EQ(screen->dataList[1]->answers, (std::vector<std::string>{"B"}));
    EXPECT_EQ(screen->dataList[0]->answers, (std::vector<std::string>{"@甲"}));
}

TEST_F(QuestionnaireScreensTest, ViewingShowsTheSubmittedAnswersAndZeroQuestionsShowTheEmptyText) {
    show(std::make_shared<ViewController>());
    auto screen =
        answering(questionnaire("QTN", "2"),
                  Json::array({question("Q1", "R", "N", 2), question("Q2", "G", "N", 0), question("Q3", "X", "N", 0)}),
                  Json::array({{{"code", "Q1"}, {"answer", {"A"}}},
                               {{"code", "Q9"}, {"answer", {"B"}}},
                               {{"code", "Q2"}, {"answer", {"@带@雨具"}}}}));
    // In viewing mode the submitted answer A preselects the first radio button, and the content
    // takes no touches.
    EXPECT_TRUE(screen->radioBtns[0]->isSelected());
    EXPECT_FALSE(screen->radioBtns[1]->isSelected());
    EXPECT_FALSE(screen->contentView->userInteractionEnabled);
    ui.tap(screen->nextBtn);  // no answer check while viewing
    ui.advance(QuestionsViewController::kPageFade);
    ASSERT_EQ(screen->currentPage, 1);
    // The unknown code Q9 is ignored, and Q2's "@带@雨具" is shown with every "@" removed.
    EXPECT_EQ(screen->myTextView->text, "带雨具");
    ui.tap(screen->nextBtn);
    ui.advance(QuestionsViewController::kPageFade);
    ASSERT_EQ(screen->currentPage, 2);
    // In viewing mode the last page has no submit: its button is relabelled and disabled.
    EXPECT_EQ(screen->nextBtn->currentTitle(), "没有问题了");
    EXPECT_FALSE(screen->nextBtn->userInteractionEnabled);

    // With zero questions, the empty text shows and neither a next button nor a current question
    // exists.
    auto empty = answering(questionnaire("QTN", "1"), Json::array());
    EXPECT_TRUE(ui.sees("还没有问题"));
    EXPECT_FALSE(empty->nextBtn);
    EXPECT_FALSE(empty->currentQuestion);
}

TEST_F(QuestionnaireScreensTest, APageFadesOutForATenthOfASecondBeforeTheNextIsBuilt) {
    show(std::make_shared<ViewController>());
    auto screen =
        answering(questionnaire("QTN", "1"),
                  Json::array({question("Q1", "R", "N", 2), question("Q2", "R", "N", 2), question("Q3", "R", "N", 2)}));
    ui.tap("选项1");
    auto first = screen->myScrollView;
    View::clearAnimations();
    ui.tap(screen->nextBtn);
    // Fading: the old page is still there, nothing new is built yet.
    ASSERT_EQ(View::animations().size(), 1u);
    EXPECT_EQ(View::animations()[0].duration, 0.1);
    EXPECT_EQ(screen->myScrollView, first);
    EXPECT_TRUE(first->superview());
    EXPECT_EQ(first->alpha, 0);
    // Halfway through the fade the old page is still attached; at the full 0.1 seconds it is gone
    // and Q2 is on screen.
    ui.advance(0.05);
    EXPECT_TRUE(first->superview());
    ui.advance(0.05);
    EXPECT_FALSE(first->superview());
    ASSERT_NE(screen->myScrollView, first);
    EXPECT_TRUE(ui.sees("问题Q2"));
    EXPECT_EQ(screen->myScrollView->alpha, 1);

    // Back: the same fade.
    auto second = screen->myScrollView;
    ui.tap(screen->lastBtn);
    EXPECT_TRUE(second->superview());
    ui.advance(0.1);
    EXPECT_FALSE(second->superview());
    EXPECT_TRUE(ui.sees("问题Q1"));
    EXPECT_EQ(screen->currentPage, 0);

    // A second tap while a page fades does nothing: no page is skipped, and
    // the last page is not submitted before it was shown.
    ui.tap(screen->nextBtn);
    ui.tap(screen->nextBtn);
    ui.advance(0.1);
    EXPECT_EQ(screen->currentPage, 1);
    ui.tap("选项0");
    ui.tap(screen->nextBtn);
    // On the second page the double tap must not reach the last page's submit, so no submitting
    // message appears.
    ui.tap(screen->nextBtn);
    EXPECT_NE(ui.hudText(), "提交答卷中...");
    ui.advance(0.1);
    EXPECT_EQ(screen->currentPage, 2);
    EXPECT_TRUE(ui.sees("问题Q3"));
    EXPECT_EQ(screen->nextBtn->currentTitle(), "提交答卷");
    // Only the last page's own page is on screen.
    int pages = 0;
    // Exactly one ScrollView is left among the screen's subviews after all the fades.
    for (auto& v : screen->view()->subviews()) pages += std::dynamic_pointer_cast<ScrollView>(v) != nullptr;
    EXPECT_EQ(pages, 1);
}

}  // namespace
