// A page's reply as its paged list takes it: each outcome of the server's
// reply becomes the page result of the same kind, with the refusal's
// message and, for a good reply, the rows read from its JSON.
#include "common/PageReply.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace {

using platform::Json;

// The row type holds only the name, which is all the good case checks.
struct Entry {
    std::string name;
};

// Builds one Entry per element of the reply's "RESULT" array, each turned to text; the refused
// case passes an empty object and the network failure passes null, so neither has a "RESULT" to
// read.
std::vector<std::shared_ptr<Entry>> entriesOf(const Json& json) {
    std::vector<std::shared_ptr<Entry>> rows;
    for (const auto& name : platform::jArray(json, "RESULT"))
        rows.push_back(std::make_shared<Entry>(Entry{platform::asString(name)}));
    return rows;
}

TEST(PageReplyTest, EachOutcomeBecomesThePageResultOfItsKind) {
    using Outcome = platform::PageResult<Entry>::Outcome;
    // This reply has two names, so the Good case expects 2 rows with "乙" second.
    const Json good = *platform::parseJson(R"({"RETURN_CODE":"00","RETURN_MSG":"操作成功","RESULT":["甲","乙"]})");
    using Reply = ServerResult<std::vector<std::shared_ptr<Entry>>>;
    // Builds a ServerResult from an envelope carrying only the outcome and the message, and the
    // rows read from the JSON.
    auto reply = [](ServerReply::Outcome outcome, const Json& json, std::string message) {
        ServerReply envelope;
        envelope.outcome = outcome;
        envelope.message = std::move(message);
        return Reply(envelope, entriesOf(json));
    };
    struct Case {
        Reply reply;
        Outcome outcome;
        std::string message;
        std::size_t rows;
    } cases[] = {
        {reply(ServerReply::Outcome::Success, good, "操作成功"), Outcome::Good, "", 2},
        {reply(ServerReply::Outcome::Refused, Json::object(), "系统繁忙"), Outcome::Refused, "系统繁忙", 0},
        {reply(ServerReply::Outcome::NetworkFailure, nullptr, ""), Outcome::NetworkFailure, "", 0},
    };
    for (const auto& c : cases) {
        std::vector<platform::PageResult<Entry>> heard;
        // pageReply wraps the page callback and returns a handler; it is applied to the case's
        // reply at once, so that case's pages land in heard.
        pageReply(std::function<void(platform::PageResult<Entry>)>(
            [&](platform::PageResult<Entry> page) { heard.push_back(std::move(page)); }))(c.reply);
        ASSERT_EQ(heard.size(), 1u) << c.reply.message;
        EXPECT_EQ(heard[0].outcome, c.outcome) << c.reply.message;
        // The Success case's "操作成功" is expected to become an empty message on the page, while a
        // refusal keeps "系统繁忙".
        EXPECT_EQ(heard[0].message, c.message);
        ASSERT_EQ(heard[0].rows.size(), c.rows);
        if (c.rows) {
            // Index 1 checks that the rows keep the order of "RESULT": "甲" first, then "乙".
            EXPECT_EQ(heard[0].rows[1]->name, "乙");
        }
    }
}

}  // namespace
