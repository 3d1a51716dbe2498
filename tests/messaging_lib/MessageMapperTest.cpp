/*
 * Exercises the process-wide TKMessageMapper: registering content classes under type names,
 * looking them up in both directions, building contents from a name and a JSON body, and
 * registering from several threads at once. The mapper is a shared singleton, so registrations
 * made in one test persist into the next. Each test therefore registers "TK:TxtMsg" itself and
 * ignores the result instead of relying on the order the tests run in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/TKTextMessage.h"

namespace {

// A content class that reads nothing from a body.
class PlainProbe : public TKMessageContent {
public:
    int decodes = 0;
    // Counts calls so a test can tell whether the mapper decoded a body into this content.
    void decodeWithData(const TKData& data) override {
        ++decodes;
        // Forwarding to the base keeps its handling of the raw body, which the tests check through
        // rawJSONData.
        TKMessageContent::decodeWithData(data);
    }
};

TKContentClass probeClass(const char* className, bool adoptsCoding) {
    // Builds a descriptor whose identifier is "Test:" plus the class name and whose factory makes
    // a PlainProbe; adoptsCoding decides whether the mapper decodes bodies into it.
    return TKContentClass{className, std::string("Test:") + className, 3, adoptsCoding,
                          [] { return std::make_shared<PlainProbe>(); }};
}

}  // namespace

TEST(TKMessageMapper, FirstRegistrationOfANameWins) {
    auto& mapper = TKMessageMapper::sharedMapper();
    // The result is ignored because an earlier test may already have registered this pair.
    mapper.registerMessageType(TKTextMessage::contentClass(), "TK:TxtMsg");
    // The first registration of a name wins: another class under "TK:TxtMsg" is refused, and so is
    // an empty name.
    EXPECT_FALSE(mapper.registerMessageType(probeClass("Impostor", true), "TK:TxtMsg"));
    EXPECT_FALSE(mapper.registerMessageType(TKTextMessage::contentClass(), ""));
    ASSERT_TRUE(mapper.messageClassWithTypeIdenfifier("TK:TxtMsg"));
    EXPECT_EQ(mapper.messageClassWithTypeIdenfifier("TK:TxtMsg")->className, "TKTextMessage");

    EXPECT_TRUE(mapper.registerMessageType(probeClass("ProbeA", true), "Test:A"));
    EXPECT_FALSE(mapper.registerMessageType(probeClass("ProbeB", true), "Test:A"));
    EXPECT_EQ(mapper.messageClassWithTypeIdenfifier("Test:A")->className, "ProbeA");
    // A freshly built descriptor with the same class finds the name, so reverse lookup does not
    // depend on the descriptor object itself.
    EXPECT_EQ(mapper.messageTypeIdentifierForClass(probeClass("ProbeA", true)), "Test:A");
    EXPECT_FALSE(mapper.messageTypeIdentifierForClass(probeClass("NeverRegistered", true)));
}

TEST(TKMessageMapper, ContentsFromNamesAndBodies) {
    auto& mapper = TKMessageMapper::sharedMapper();
    mapper.registerMessageType(TKTextMessage::contentClass(), "TK:TxtMsg");

    auto text = std::dynamic_pointer_cast<TKTextMessage>(
        mapper.messageContentWithTypeIdentifier("TK:TxtMsg", std::string(R"({"content":"hi"})")));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->content, "hi");
    EXPECT_FALSE(mapper.messageContentWithTypeIdentifier("Test:Unregistered", std::string(R"({"content":"hi"})")));
    // A null class gives no content.
    EXPECT_FALSE(TKMessageMapper::messageContentWithClass(nullptr, std::string("{}")));

    // A class that does not adopt the coding protocol gives a fresh instance.
    auto plain = probeClass("Uncoded", false);
    auto fresh =
        std::dynamic_pointer_cast<PlainProbe>(TKMessageMapper::messageContentWithClass(&plain, std::string("{}")));
    ASSERT_TRUE(fresh);
    // A class that does not adopt coding is never decoded and keeps no raw body.
    EXPECT_EQ(fresh->decodes, 0);
    EXPECT_FALSE(fresh->rawJSONData);

    // The base content keeps the body it cannot read, and clears it for none.
    auto coded = probeClass("Coded", true);
    auto kept = TKMessageMapper::messageContentWithClass(&coded, std::string("{\"a\":1}"));
    EXPECT_EQ(kept->rawJSONData, "{\"a\":1}");
    // Decoding with no data clears the body that was kept.
    kept->decodeWithData(std::nullopt);
    EXPECT_FALSE(kept->rawJSONData);
}

TEST(TKMessageMapper, RegistrationsAndLookUpsFromSeveralThreads) {
    auto& mapper = TKMessageMapper::sharedMapper();
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    // Four threads register the same 200 names, two as "Even" and two as "Odd", racing for each
    // name.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                std::string name = "Test:Concurrent" + std::to_string(i);
                if (mapper.registerMessageType(probeClass(t % 2 ? "Odd" : "Even", true), name)) ++accepted;
                // The lookup must succeed right after the attempt, whichever thread won the name.
                EXPECT_TRUE(mapper.messageClassWithTypeIdenfifier(name));
                mapper.messageTypeIdentifierForClass(TKTextMessage::contentClass());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Each of the 200 names is accepted exactly once across all four threads.
    EXPECT_EQ(accepted.load(), 200);
}
