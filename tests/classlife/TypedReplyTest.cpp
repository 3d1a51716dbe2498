// Typed replies against the application-server peer: a reply is read into
// the model its operation declares, judged once (the declared rule, the
// "nothing there" code, the closing code), and a screen's guarded handler
// gets the typed result, or nothing once the screen has gone.
#include <gtest/gtest.h>

#include <type_traits>

#include "classlife/ClassLifeOperations.h"
#include "common/RootViewController.h"
#include "common/ServerRequests.h"
#include "platform/ui/Label.h"
#include "schoollife/SchoolLifeOperations.h"
#include "shop/ShopOperations.h"
#include "tests/classlife/ClassLifeTestSupport.h"

using namespace platform;
using classlifetest::ok;
using classlifetest::refused;
using testsupport::PeerReply;

namespace {

// The model an operation declares is the one its handler gets; an
// operation without one answers with the plain envelope.
static_assert(std::is_same_v<ResultOf<op::FINDSCHEDULE>, ServerResult<classlifereply::Schedule>>);
// A list operation declares a vector of shared Exam pointers as its model.
static_assert(std::is_same_v<ResultOf<op::EXAMRESULES>, ServerResult<std::vector<std::shared_ptr<Exam>>>>);
// An operation that declares no model gets the plain envelope type instead of a ServerResult.
static_assert(std::is_same_v<ResultOf<op::UPDATECLIENT>, ServerReply>);

// A screen that shows the term of the course table it is given.
class TermScreen : public RootViewController {
public:
    // Adds the label that onTable writes into. load must therefore come after the view has loaded,
    // which show() arranges.
    void viewDidLoad() override {
        RootViewController::viewDidLoad();
        line = std::make_shared<Label>(Rect(0, 100, 320, 30));
        view()->addSubview(line);
    }
    void load() {
        // The handler is wrapped by guarded, so it runs only while the screen still exists (see
        // the second test below).
        ServerRequests::send(op::FINDSCHEDULE{.classCode = "C1", .parentCode = "P1"}, guarded(&TermScreen::onTable));
    }
    // Counts and keeps every result, then picks a text in order: success, the empty outcome, then
    // the fixed network text or the server's message. For example, year "2026" and term "1" give
    // "2026学年第1学期".
    void onTable(const ResultOf<op::FINDSCHEDULE>& r) {
        ++delivered;
        results.push_back(r);
        if (r.succeeded())
            line->text = r.model().year + "学年第" + r.model().term + "学期";
        else if (r.empty())
            line->text = "本学期还没有课程表";
        else
            line->text = r.networkFailure() ? kNetworkFailure : r.message;
    }

    std::shared_ptr<Label> line;
    std::vector<ResultOf<op::FINDSCHEDULE>> results;
    // Results delivered to any screen of this class.
    static inline int delivered = 0;
};

class TypedReplyTest : public classlifetest::ClassLifeTest {};

TEST_F(TypedReplyTest, AReplyIsReadIntoTheDeclaredModelAndTheScreenGetsTheTypedResult) {
    // curriculum is sent as the string "[]" and comes back unchanged as a string in the model.
    const Json table = ok({{"year", "2026"}, {"term", "1"}, {"curriculum", "[]"}});
    struct Case {
        const char* name;
        PeerReply reply;
        ServerReply::Outcome outcome;
        const char* shown;
        const char* year;  // the model's
    } cases[] = {
        {"success", PeerReply::json(table), ServerReply::Outcome::Success, "2026学年第1学期", "2026"},
        {"the empty code", PeerReply::json(refused("49", "没有课程表")), ServerReply::Outcome::Empty,
         "本学期还没有课程表", ""},
        {"refused", PeerReply::json(refused("01", "系统繁忙")), ServerReply::Outcome::Refused, "系统繁忙", ""},
        {"no JSON", PeerReply::fail(), ServerReply::Outcome::Refused, "", ""},
        {"connection closed", PeerReply::close(), ServerReply::Outcome::NetworkFailure, "网络连接失败", ""},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peer.queueReply("FINDSCHEDULE", c.reply);
        auto screen = std::make_shared<TermScreen>();
        show(screen);
        screen->load();
        // The peer counts replies across all cases, so the expected count grows by one each time
        // round.
        ASSERT_TRUE(replied("FINDSCHEDULE", "FINDSCHEDULE", ++sent));
        ASSERT_TRUE(until([&] { return !screen->results.empty(); }));
        // The handler has already run; this lets the UI finish drawing before the label is read.
        ui.run();
        ASSERT_EQ(screen->results.size(), 1u);
        const auto& got = screen->results[0];
        EXPECT_EQ(got.outcome, c.outcome);
        // The model can be read for every outcome except network failure. Empty and refused
        // replies leave it at default values, such as an empty year.
        if (!got.networkFailure()) {
            EXPECT_EQ(got.model().year, c.year);
        }
        if (c.outcome == ServerReply::Outcome::Success) {
            EXPECT_EQ(got.model().term, "1");
            EXPECT_EQ(got.model().curriculum, "[]");
        }
        EXPECT_EQ(screen->line->text, c.shown);
        // Empty texts are skipped here, since "sees" cannot check for an empty string.
        if (*c.shown) {
            EXPECT_TRUE(ui.sees(c.shown));
        }
    }
}

TEST_F(TypedReplyTest, AScreenThatWentGetsNoResult) {
    // Replies are held before the request goes out, so the answer cannot arrive while the screen
    // is still alive.
    holdReplies();
    peer.queueReply("FINDSCHEDULE", PeerReply::json(ok({{"year", "2026"}})));
    auto screen = std::make_shared<TermScreen>();
    show(screen);
    screen->load();
    std::weak_ptr<TermScreen> gone = screen;
    // The navigation controller and the window both hold the screen, so all three references must
    // be dropped before it can expire.
    nav.reset();
    window.reset();
    screen.reset();
    ASSERT_TRUE(gone.expired());
    const int before = TermScreen::delivered;
    releaseReplies();
    ASSERT_TRUE(replied("FINDSCHEDULE", "FINDSCHEDULE"));
    ui.run();
    // The reply did arrive and was handled, but the guarded handler of the vanished screen never
    // ran.
    EXPECT_EQ(TermScreen::delivered, before);
}

// The envelope is judged once, by what each operation declares.
TEST(TypedReplyJudgementTest, TheDeclaredRuleEmptyCodeAndClosingCodeJudgeTheEnvelope) {
    using Outcome = ServerReply::Outcome;
    struct Case {
        const char* name;
        // Each case holds a reference to the operation's static description, so judgement follows
        // that operation's declared rules.
        const ServerOperation& operation;
        const char* reply;
        Outcome outcome;
        bool closed;
    } cases[] = {
        {"homework: none", op::HOMEWORKDAYO::operation, R"({"RETURN_CODE":"40","RETURN_MSG":"无"})", Outcome::Empty,
         false},
        {"a day's homework: none", op::HOMEWORKDAYO_OF_A_DAY::operation, R"({"RETURN_CODE":"40","RETURN_MSG":"无"})",
         Outcome::Empty, false},
        {"a day's homework: the message rules", op::HOMEWORKDAYO_OF_A_DAY::operation,
         R"({"RETURN_CODE":"40","RETURN_MSG":"操作成功"})", Outcome::Success, false},
        {"scores: none", op::EXAMRESULES::operation, R"({"RETURN_CODE":"01","RETURN_MSG":"无"})", Outcome::Empty,
         false},
        {"scores: refused", op::EXAMRESULES::operation, R"({"RETURN_CODE":"02","RETURN_MSG":"错"})", Outcome::Refused,
         false},
        {"payment: closed", op::CREATEPAYRECORD::operation, R"({"RETURN_CODE":"64","RETURN_MSG":"已截止"})",
         Outcome::Refused, true},
        {"payment: refused", op::CREATEPAYRECORD::operation, R"({"RETURN_CODE":"01","RETURN_MSG":"错"})",
         Outcome::Refused, false},
        {"posts: code and message", op::FINDSCHOOLPOST::operation, R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功"})",
         Outcome::Success, false},
        {"posts: the code alone", op::FINDSCHOOLPOST::operation, R"({"RETURN_CODE":"00","RETURN_MSG":"成功"})",
         Outcome::Refused, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Judged directly from parsed JSON, with no network involved. The same code can mean
        // different outcomes: "40" is empty or success depending on the message, and "00" needs
        // the message as well.
        const ServerReply r = ServerRequests::judged(c.operation, Json::parse(c.reply));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.closed(), c.closed);
        // The message is always copied from RETURN_MSG, whatever the outcome.
        EXPECT_EQ(r.message, Json::parse(c.reply)["RETURN_MSG"].get<std::string>());
    }
}

}  // namespace
