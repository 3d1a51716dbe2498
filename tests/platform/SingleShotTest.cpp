/*
 * Tests SingleShot, which holds a listener, either owned through a unique_ptr or borrowed as a raw
 * pointer, and lets it be answered at most once. If it is closed, destroyed or overwritten while
 * still pending, the SingleShotClosing specialisation for the listener type answers it instead.
 * The tests cover moves carrying that duty, release giving it up, null never being pending, two
 * threads racing to answer, and singleShotCall, which wraps a callable together with the values to
 * pass when it is dropped.
 */
#include "platform/SingleShot.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
// A listener that records what it heard and whether it still exists.
struct Heard {
    std::vector<int> codes;
    int destroyed = 0;
};
struct CodeListener {
    explicit CodeListener(Heard* heard) : heard(heard) {}
    ~CodeListener() { ++heard->destroyed; }
    void OnDone(int code) { heard->codes.push_back(code); }
    Heard* heard;
};
// The code the closing specialisation sends; it differs from every code the tests answer with, so
// a close can be told apart from an answer.
constexpr int kClosed = 100;
}  // namespace

// Specialising SingleShotClosing is how a listener type says what closing unanswered does; here it
// reports kClosed through OnDone.
template <>
struct platform::SingleShotClosing<CodeListener> {
    static void close(CodeListener& l) { l.OnDone(kClosed); }
};

namespace {
using Answer = platform::SingleShot<CodeListener>;

TEST(SingleShotTest, AnswersOnceAndThenNeverAgain) {
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned ? "owned" : "borrowed");
        Heard heard;
        CodeListener borrowed(&heard);
        {
            Answer answer = owned ? Answer(std::make_unique<CodeListener>(&heard)) : Answer(&borrowed);
            EXPECT_TRUE(answer.pending());
            EXPECT_TRUE(answer.answer(&CodeListener::OnDone, 0));
            EXPECT_FALSE(answer.pending());
            EXPECT_EQ(answer.target(), nullptr);
            EXPECT_FALSE(answer.answer(&CodeListener::OnDone, 7));
            // Closing after an answer sends nothing more: the codes stay at the single 0 checked
            // below.
            answer.close();
            // An owned target goes with its answer; a borrowed one stays.
            EXPECT_EQ(heard.destroyed, owned ? 1 : 0);
        }
        EXPECT_EQ(heard.codes, std::vector<int>{0});
        EXPECT_EQ(heard.destroyed, owned ? 1 : 0);
    }
}

TEST(SingleShotTest, DestroyedOrOverwrittenUnansweredAnswersWithTheClosingCode) {
    Heard heard;
    { Answer answer(std::make_unique<CodeListener>(&heard)); }
    EXPECT_EQ(heard.codes, std::vector<int>{kClosed});
    EXPECT_EQ(heard.destroyed, 1);

    Heard first, second;
    Answer answer(std::make_unique<CodeListener>(&first));
    // Assigning over a pending answer closes the old one first, so first hears kClosed and its
    // owned listener is destroyed, while second stays pending.
    answer = Answer(std::make_unique<CodeListener>(&second));
    EXPECT_EQ(first.codes, std::vector<int>{kClosed});
    EXPECT_EQ(first.destroyed, 1);
    EXPECT_TRUE(second.codes.empty());
    answer.answer(&CodeListener::OnDone, 3);
    EXPECT_EQ(second.codes, std::vector<int>{3});
}

TEST(SingleShotTest, TheDutyMovesWithTheValue) {
    Heard heard;
    Answer from(std::make_unique<CodeListener>(&heard));
    Answer to(std::move(from));
    EXPECT_FALSE(from.pending());  // NOLINT(bugprone-use-after-move): moved-from answers nothing
    EXPECT_FALSE(from.answer(&CodeListener::OnDone, 1));
    // Assigning an empty Answer to the moved-from one closes nothing, because the duty left with
    // the move; only the destruction of last sends kClosed.
    from = Answer();
    { Answer last = std::move(to); }
    EXPECT_EQ(heard.codes, std::vector<int>{kClosed});
    EXPECT_EQ(heard.destroyed, 1);
}

TEST(SingleShotTest, AReleasedAnswerIsNotGivenByIt) {
    Heard heard;
    CodeListener listener(&heard);
    {
        Answer duplicate(&listener);
        EXPECT_EQ(duplicate.release(), &listener);
        EXPECT_FALSE(duplicate.pending());
    }
    EXPECT_TRUE(heard.codes.empty());
}

TEST(SingleShotTest, NullIsNeverAnswered) {
    Answer none(nullptr);
    EXPECT_FALSE(none.pending());
    EXPECT_FALSE(none.answer(&CodeListener::OnDone, 0));
    Answer empty{std::unique_ptr<CodeListener>()};
    EXPECT_FALSE(empty.pending());
}

TEST(SingleShotTest, ThreadsRacingToAnswerAnswerOnce) {
    // The answer of a request may come from the transport's thread while the
    // request's owner closes it: whoever comes first answers, the other not.
    for (int round = 0; round < 200; ++round) {
        Heard heard;
        Answer answer(std::make_unique<CodeListener>(&heard));
        int answeredBy = 0;
        std::thread other([&] {
            // answeredBy is written only on this thread and read only after join, so a plain int
            // does; the assertion below ties code 0 to this thread having won.
            if (answer.answer(&CodeListener::OnDone, 0)) answeredBy += 1;
        });
        answer.close();
        other.join();
        ASSERT_EQ(heard.codes.size(), 1u);
        ASSERT_EQ(heard.destroyed, 1);
        ASSERT_EQ(heard.codes[0] == 0, answeredBy == 1);
    }
}
TEST(SingleShotTest, ACallbackIsCalledOnceAndWithTheClosingValuesWhenDropped) {
    std::vector<std::string> heard;
    auto record = [&](std::string what, int n) { heard.push_back(what + std::to_string(n)); };
    {
        // The trailing arguments are the values record gets if the call is dropped unanswered, as
        // the second block shows with "closed0".
        auto call = platform::singleShotCall<std::string, int>(record, "closed", 0);
        EXPECT_TRUE(call.answer([](auto& f) { f("answered", 1); }));
        EXPECT_FALSE(call.answer([](auto& f) { f("again", 2); }));
    }
    { auto dropped = platform::singleShotCall<std::string, int>(record, "closed", 0); }
    EXPECT_EQ(heard, (std::vector<std::string>{"answered1", "closed0"}));
    auto none = platform::singleShotCall<std::string, int>(nullptr, "closed", 0);
    EXPECT_FALSE(none.pending());
}
}  // namespace
