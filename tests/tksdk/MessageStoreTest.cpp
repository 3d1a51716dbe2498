#include <gtest/gtest.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "StoreFixture.h"

namespace storetest {
namespace {

class MessageStoreTest : public StoreTest {};

TEST_F(MessageStoreTest, PagedJsonIsExactNewestFirstAndReadingTheNewestPageMarksRead) {
    int64_t first = Receive("peer", 1, "peer", "{\"content\":\"hi\"}", 1699999999000);
    clock_->advance(1);
    int64_t own = SendOwn("peer", 1, "{\"content\":\"yo\"}");
    ASSERT_EQ(first, 1);
    ASSERT_EQ(own, 2);
    ASSERT_TRUE(store_->SetTextMessageExtra(own, std::string("x")));

    EXPECT_EQ(Paged("peer", 1, -1, 20),
              R"({"result":[)"
              R"({"id":2,"content":"{\"content\":\"yo\"}","push":"push","target_id":"peer","message_direction":false,)"
              R"("read_status":0,"receive_time":1700000001000,"send_time":1700000001000,"object_name":"TK:TxtMsg",)"
              R"("send_status":10,"sender_user_id":"me","conversation_category":1,"extra":"x"},)"
              R"({"id":1,"content":"{\"content\":\"hi\"}","push":"","target_id":"peer","message_direction":true,)"
              R"("read_status":0,"receive_time":1700000000000,"send_time":1699999999000,"object_name":"TK:TxtMsg",)"
              R"("send_status":30,"sender_user_id":"peer","conversation_category":1,"extra":""}]})");
    RawDb raw(Path());
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE WHERE extra_column1 < 1 OR read_status < 1"), 0);
}

// Texts go into the JSON escaped as a standard compact writer escapes them
// (quote, backslash, every control character) and otherwise unchanged.
TEST_F(MessageStoreTest, TextsAreEscapedAsACompactJsonWriterEscapesThem) {
    std::string hostile = "plain \"quoted\" back\\slash /slash \x7F caf\xC3\xA9 \xFF";
    for (char c = 1; c < 0x20; ++c) hostile += std::string("<") + c + ">";
    ASSERT_GT(Receive("peer", 1, "peer", hostile, 1), 0);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(hostile.data(), static_cast<rapidjson::SizeType>(hostile.size()));
    std::string page = Paged("peer", 1, -1, 1);
    EXPECT_NE(page.find(std::string("\"content\":") + buffer.GetString() + ","), std::string::npos) << page;
    std::string list = List({1});
    EXPECT_NE(list.find(std::string("\"content\":") + buffer.GetString() + ","), std::string::npos) << list;
}

// Pages and lists are written into a buffer the store keeps between calls,
// grown for a long text (escaped, a control character takes six bytes) and
// given back when it grew large: every text comes out whole, before and
// after, next to short ones.
TEST_F(MessageStoreTest, LongTextsComeOutWholeInPagesAndLists) {
    auto escaped = [](const std::string& text) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return std::string(buffer.GetString(), buffer.GetSize());
    };
    struct Case {
        const char* name;
        std::string text;
    };
    std::string everyByte;
    for (int i = 0; i < 20000; ++i) everyByte += static_cast<char>(1 + i % 255);
    const Case cases[] = {
        {"short", "hi"},
        {"plain, 100 KB", std::string(100000, 'a')},
        {"control characters, 300 KB (1.8 MB escaped)", std::string(300000, '\x01')},
        {"every byte value", everyByte},
        {"short again", "yo"},
    };
    int64_t time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(Receive("peer", 1, "peer", c.text, ++time), 0);
        std::string member = "\"content\":" + escaped(c.text) + ",";
        std::string page = Paged("peer", 1, -1, 1);
        EXPECT_EQ(page.rfind("]}"), page.size() - 2);
        EXPECT_NE(page.find(member), std::string::npos);
        std::string list = List({1});
        EXPECT_EQ(list.rfind("]}"), list.size() - 2);
        EXPECT_NE(list.find(member), std::string::npos);
    }
}

// A received message can carry the sync time past it into its own
// transaction: forward only, and not with a duplicate.
TEST_F(MessageStoreTest, ASavedMessageMovesTheSyncTimeForwardWithIt) {
    auto save = [&](const char* text, int64_t sendTime, int64_t syncTime) {
        return store_->SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string(text),
                                   std::nullopt, 1, 0, 30, 0, sendTime, nullptr, syncTime);
    };
    int64_t time = -1;
    ASSERT_GT(save("first", 5000, 5000), 0);
    ASSERT_TRUE(store_->GetSyncTime(&time));
    EXPECT_EQ(time, 5000);
    ASSERT_GT(save("late", 4000, 4000), 0);  // an older message arriving late
    ASSERT_TRUE(store_->GetSyncTime(&time));
    EXPECT_EQ(time, 5000);
    EXPECT_EQ(save("first", 5000, 9000), -1);  // a duplicate stores nothing
    ASSERT_TRUE(store_->GetSyncTime(&time));
    EXPECT_EQ(time, 5000);
    ASSERT_GT(save("no sync", 9500, 0), 0);
    ASSERT_GT(save("next", 9000, 9000), 0);
    ASSERT_TRUE(store_->GetSyncTime(&time));
    EXPECT_EQ(time, 9000);
}

// A batch of received messages (a pull's answer) is one transaction: each
// message as a save would store it (a duplicate of a stored message, or of
// one earlier in the batch, is not stored again), the sync time after the
// last; a refused message stores nothing of the batch and moves no time.
TEST_F(MessageStoreTest, AReceivedBatchIsOneTransactionWithItsSyncTime) {
    ASSERT_GT(Receive("peer", 1, "peer", "{\"content\":\"stored\"}", 1000), 0);
    auto row = [](const char* text, int64_t sendTime, const char* target = "peer") {
        return CStorage::ReceivedRow{target, 1, "TK:TxtMsg", "peer", text, 1, 0, sendTime};
    };
    std::vector<CStorage::ReceivedRow> batch = {row("{\"content\":\"stored\"}", 1000), row("{\"content\":\"a\"}", 2000),
                                                row("{\"content\":\"a\"}", 2000),
                                                row("{\"content\":\"b\"}", 3000, "other")};
    ASSERT_TRUE(store_->SaveReceivedMessages(batch, 3000));
    EXPECT_EQ(batch[0].id, -1);
    EXPECT_GT(batch[1].id, 0);
    EXPECT_EQ(batch[2].id, -1);
    EXPECT_GT(batch[3].id, batch[1].id);
    int64_t time = -1;
    ASSERT_TRUE(store_->GetSyncTime(&time));
    EXPECT_EQ(time, 3000);
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT target_id||'|'||send_status||'|'||read_status FROM TKT_MESSAGE ORDER BY id"),
              (std::vector<std::string>{"peer|30|0", "peer|30|0", "other|30|0"}));
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_CONVERSATION WHERE target_id='other'"), 1);

    ASSERT_TRUE(
        raw.Exec("CREATE TRIGGER full_disk BEFORE INSERT ON TKT_MESSAGE WHEN NEW.content LIKE '%refused%' "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    ASSERT_GT(Receive("peer", 1, "peer", "{\"content\":\"after the trigger\"}", 3500), 0);
    // What the refused batch wrote of "third" (its message, its conversation)
    // is gone with it.
    std::vector<CStorage::ReceivedRow> refused = {row("{\"content\":\"c\"}", 4000, "third"),
                                                  row("{\"content\":\"refused\"}", 5000)};
    EXPECT_FALSE(store_->SaveReceivedMessages(refused, 5000));
    ASSERT_TRUE(store_->GetSyncTime(&time));
    EXPECT_EQ(time, 3000);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 4);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_CONVERSATION WHERE target_id='third'"), 0);
    // The store goes on: the next batch is stored.
    std::vector<CStorage::ReceivedRow> next = {row("{\"content\":\"c\"}", 4000, "third")};
    ASSERT_TRUE(store_->SaveReceivedMessages(next, 0));
    EXPECT_GT(next[0].id, 0);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_CONVERSATION WHERE target_id='third'"), 1);
}

// A batch looks a message up only when it could be stored already (not sent
// after everything its conversation holds) and writes a conversation's rows
// once: whatever the order of a batch, a message stored before or earlier
// in the batch is found, and each conversation a message went to (and the
// groups' summary) exists afterwards, even where its rows were gone.
TEST_F(MessageStoreTest, ABatchFindsEveryDuplicateAndLeavesEveryConversationInPlace) {
    struct Row {
        const char* target;
        int32_t category;
        const char* text;
        int64_t sendTime;
        bool stored;  // a new message (else a duplicate)
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
    };
    // Stored before every case: "a" at 2000 and "b" at 2500 with "peer",
    // "g" at 2000 in group "class"; then the conversation rows are removed
    // (messages of a removed conversation can come back).
    const std::vector<Case> cases = {
        {"newer first, then a stored one", {{"peer", 1, "n", 3000, true}, {"peer", 1, "a", 2000, false}}},
        {"the newest stored again", {{"peer", 1, "b", 2500, false}, {"peer", 1, "n", 2600, true}}},
        {"an older new one between",
         {{"peer", 1, "n", 3000, true}, {"peer", 1, "o", 1000, true}, {"peer", 1, "o", 1000, false}}},
        {"twice within the batch", {{"peer", 1, "n", 3000, true}, {"peer", 1, "n", 3000, false}}},
        {"same time, another text or conversation",
         {{"peer", 1, "c", 2500, true}, {"other", 1, "b", 2500, true}, {"peer", 2, "b", 2500, true}}},
        {"a group's stored message, then a new one",
         {{"class", 3, "g", 2000, false}, {"class", 3, "h", 2000, true}, {"class", 3, "g", 2000, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawDb raw(Path());
        ASSERT_TRUE(raw.Exec("DELETE FROM TKT_MESSAGE"));
        ASSERT_GT(Receive("peer", 1, "peer", "a", 2000), 0);
        ASSERT_GT(Receive("peer", 1, "peer", "b", 2500), 0);
        ASSERT_GT(Receive("class", 3, "teacher", "g", 2000), 0);
        ASSERT_TRUE(raw.Exec("DELETE FROM TKT_CONVERSATION"));
        std::vector<CStorage::ReceivedRow> batch;
        for (const Row& r : c.rows)
            batch.push_back(
                {r.target, r.category, "TK:TxtMsg", r.category == 3 ? "teacher" : "peer", r.text, 1, 0, r.sendTime});
        ASSERT_TRUE(store_->SaveReceivedMessages(batch, 0));
        std::set<std::string> conversations;
        bool group = false;
        int added = 0;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(batch[i].id > 0, c.rows[i].stored) << "row " << i;
            EXPECT_NE(batch[i].id, 0) << "row " << i;
            added += c.rows[i].stored;
            if (c.rows[i].stored)
                conversations.insert(std::string(c.rows[i].target) + "|" + std::to_string(c.rows[i].category));
            group = group || (c.rows[i].stored && c.rows[i].category == 3);
        }
        if (group) conversations.insert(std::string(CStorage::kGroupSummaryTarget) + "|3");
        EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 3 + added);
        std::vector<std::string> listed = raw.Column("SELECT target_id||'|'||category_id FROM TKT_CONVERSATION");
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), conversations);
    }
}

// The saves remember each conversation's newest send time so as not to look
// up a message sent after it; whatever moves a conversation's newest behind
// their back, the message saved again is still found: a message written by
// another connection, one's own message taking the server's time (through
// the send-result log, or written at once once the log is gone), a file
// changed while the store was closed.
TEST_F(MessageStoreTest, AMessageStoredBehindTheSavesBackIsStillFoundAsADuplicate) {
    // Later than the clock's now, which one's own messages are stamped with
    // when saved.
    struct Case {
        const char* name;
        int32_t direction;  // of the message that comes again
        std::function<void()> storeIt;
    };
    const std::vector<Case> cases = {
        {"another connection wrote it", 1,
         [this] {
             RawDb raw(Path());
             ASSERT_TRUE(raw.Exec(
                 "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_direction,"
                 "read_status,send_status,receive_time,send_time,extra_column1) VALUES('peer',1,'TK:TxtMsg','peer',"
                 "'again',1,0,30,1,1800000000000,0)"));
         }},
        {"one's own, acknowledged", 0,
         [this] {
             int64_t own = SendOwn("peer", 1, "again");
             ASSERT_TRUE(store_->SetSendResult(own, 1800000000000));
             ASSERT_GT(Receive("peer", 1, "peer", "between", 1500), 0);  // the result goes in with it
         }},
        {"one's own, acknowledged without the log", 0,
         [this] {
             int64_t own = SendOwn("peer", 1, "again");
             ASSERT_EQ(::truncate(tksdk::detail::SendResultLog::PathFor(Path()).c_str(), 0), 0);
             ASSERT_TRUE(store_->SetSendResult(own, 1800000000000));
         }},
        {"written while the store was closed", 1,
         [this] {
             store_->Close();
             RawDb raw(Path());
             ASSERT_TRUE(raw.Exec(
                 "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_direction,"
                 "read_status,send_status,receive_time,send_time,extra_column1) VALUES('peer',1,'TK:TxtMsg','peer',"
                 "'again',1,0,30,1,1800000000000,0)"));
             ASSERT_TRUE(store_->Open(folder_, "me"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            RawDb raw(Path());
            ASSERT_TRUE(raw.Exec("DELETE FROM TKT_MESSAGE"));
        }
        // The saves learn the conversation's newest: 1100.
        ASSERT_GT(Receive("peer", 1, "peer", "first", 1000), 0);
        ASSERT_EQ(Receive("peer", 1, "peer", "first", 1000), -1);
        ASSERT_GT(Receive("peer", 1, "peer", "second", 1100), 0);
        ASSERT_NO_FATAL_FAILURE(c.storeIt());
        const int64_t before = RawDb(Path()).Int("SELECT COUNT(*) FROM TKT_MESSAGE");
        bool failed = true;
        const std::string sender = c.direction == 0 ? "me" : "peer";
        EXPECT_EQ(store_->SaveMessage("peer", 1, std::string("TK:TxtMsg"), sender, std::string("again"), std::nullopt,
                                      c.direction, 0, 30, 0, 1800000000000, &failed),
                  -1);
        EXPECT_FALSE(failed);
        EXPECT_EQ(RawDb(Path()).Int("SELECT COUNT(*) FROM TKT_MESSAGE"), before);
        // A message after it is stored, and once.
        ASSERT_GT(Receive("peer", 1, "peer", "later", 1800000001000), 0);
        EXPECT_EQ(Receive("peer", 1, "peer", "later", 1800000001000), -1);
    }
}

// The saves remember which conversations have their rows, so as not to
// write them with every message; a conversation removed meanwhile, by the
// store itself or by another connection, is written again with its next
// message, and so is the groups' summary.
TEST_F(MessageStoreTest, AConversationRemovedBetweenSavesComesBackWithItsNextMessage) {
    const std::string summary = std::string(CStorage::kGroupSummaryTarget) + "|3";
    struct Case {
        const char* name;
        std::function<void()> remove;
        std::vector<std::string> removed;  // the rows that were gone
    };
    const std::vector<Case> cases = {
        {"removed by the store", [this] { ASSERT_TRUE(store_->RemoveConversation("class", 3)); }, {"class|3"}},
        {"removed by another connection",
         [this] { ASSERT_TRUE(RawDb(Path()).Exec("DELETE FROM TKT_CONVERSATION")); },
         {"class|3", "peer|1", summary}},
    };
    auto rows = [&] {
        std::vector<std::string> listed =
            RawDb(Path()).Column("SELECT target_id||'|'||category_id FROM TKT_CONVERSATION");
        return std::set<std::string>(listed.begin(), listed.end());
    };
    int64_t time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(Receive("class", 3, "teacher", "before", ++time), 0);
        ASSERT_GT(Receive("peer", 1, "peer", "before", ++time), 0);
        ASSERT_EQ(rows(), (std::set<std::string>{"class|3", "peer|1", summary}));
        ASSERT_NO_FATAL_FAILURE(c.remove());
        for (const std::string& gone : c.removed) EXPECT_EQ(rows().count(gone), 0u) << gone;
        ASSERT_GT(Receive("class", 3, "teacher", "after", ++time), 0);
        ASSERT_GT(Receive("peer", 1, "peer", "after", ++time), 0);
        EXPECT_EQ(rows(), (std::set<std::string>{"class|3", "peer|1", summary}));
    }
}

// What the saves remember between them only spares work: over a long run
// of saves, batches, one's own messages and their results, writes of
// another connection, removed conversations and reopenings (a fixed random
// sequence), every save stores exactly the messages not stored yet, as a
// model of the rows says, and every conversation a message went to has
// its row.
TEST_F(MessageStoreTest, WhatTheSavesRememberNeverLetsADuplicateInNorLeavesAConversationOut) {
    struct Row {
        std::string target;
        int64_t time;
        std::string text;
        int32_t direction;  // 1 received (sender: the target), 0 one's own (sender: me)
        int64_t id;
    };
    std::vector<Row> model;
    std::mt19937 random(20261214);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> targets = {"p0", "p1", "p2"};
    // Times on the store's clock, so that one's own messages, stamped now,
    // fall among the others.
    const int64_t base = static_cast<int64_t>(clock_->now() * 1000);
    int64_t clock = base;
    auto oldTime = [&] { return base + pick(static_cast<int>(clock - base + 1)); };
    auto stored = [&](const Row& r) {
        return std::any_of(model.begin(), model.end(), [&](const Row& m) {
            return m.target == r.target && m.time == r.time && m.text == r.text && m.direction == r.direction;
        });
    };
    // A message that may come again: an old one (often the one whose send
    // time a result changed last), an old time, or a new time.
    int64_t changed = 0;  // the id of that one
    auto next = [&] {
        Row r{targets[pick(3)], 0, pick(2) ? "a" : "b", pick(4) ? 1 : 0, 0};
        const int how = pick(3);
        auto last = std::find_if(model.begin(), model.end(), [&](const Row& m) { return m.id == changed; });
        if (how == 0 && last != model.end() && pick(2)) {
            r = *last;
            r.id = 0;
        } else if (how == 0 && !model.empty()) {
            r = model[pick(static_cast<int>(model.size()))];
            r.id = 0;
        } else {
            r.time = how == 1 ? oldTime() : ++clock;
        }
        return r;
    };
    auto sender = [](const Row& r) { return r.direction == 0 ? std::string("me") : r.target; };
    auto hasConversation = [&](const std::string& target) {
        return RawDb(Path()).Int("SELECT COUNT(*) FROM TKT_CONVERSATION WHERE target_id='" + target +
                                 "' AND category_id=1") == 1;
    };
    std::vector<int64_t> own;  // one's own messages' ids, to acknowledge
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        switch (pick(10)) {
            case 0:
            case 1:
            case 2: {  // one message
                Row r = next();
                const bool expectStored = !stored(r);
                bool failed = true;
                r.id = store_->SaveMessage(r.target, 1, std::string("TK:TxtMsg"), sender(r), r.text, std::nullopt,
                                           r.direction, 0, 30, 0, r.time, &failed);
                ASSERT_FALSE(failed);
                ASSERT_EQ(r.id > 0, expectStored) << r.target << " " << r.time << " " << r.text << " " << r.direction;
                if (expectStored) {
                    model.push_back(r);
                    ASSERT_TRUE(hasConversation(r.target)) << r.target;
                }
                break;
            }
            case 3:
            case 4: {  // a batch, duplicates within it too
                std::vector<Row> rows;
                for (int n = 1 + pick(4); n > 0; --n) rows.push_back(pick(4) || rows.empty() ? next() : rows[0]);
                std::vector<std::string> senders;
                for (const Row& r : rows) senders.push_back(sender(r));
                std::vector<CStorage::ReceivedRow> batch;
                for (std::size_t i = 0; i < rows.size(); ++i)
                    batch.push_back(
                        {rows[i].target, 1, "TK:TxtMsg", senders[i], rows[i].text, rows[i].direction, 0, rows[i].time});
                std::vector<bool> expectStored;
                for (Row& r : rows) {
                    expectStored.push_back(!stored(r));
                    if (expectStored.back()) model.push_back(r);
                }
                ASSERT_TRUE(store_->SaveReceivedMessages(batch, 0));
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    ASSERT_EQ(batch[i].id > 0, expectStored[i]) << "batch row " << i;
                    if (expectStored[i]) {
                        ASSERT_TRUE(hasConversation(rows[i].target)) << rows[i].target;
                    }
                }
                break;
            }
            case 5: {  // one's own message, stamped now
                const std::string target = targets[pick(3)];
                clock_->set(static_cast<double>(clock += 2) / 1000);
                int64_t id = SendOwn(target, 1, pick(2) ? "a" : "b");
                ASSERT_GT(id, 0);
                own.push_back(id);
                RawDb raw(Path());
                model.push_back({target, raw.Int("SELECT send_time FROM TKT_MESSAGE WHERE id=" + std::to_string(id)),
                                 raw.Text("SELECT content FROM TKT_MESSAGE WHERE id=" + std::to_string(id)), 0, id});
                clock = std::max(clock, model.back().time);
                break;
            }
            case 6: {  // its result: the server's time, new or old
                if (own.empty()) break;
                const int64_t id = own[pick(static_cast<int>(own.size()))];
                const int64_t time = pick(2) ? clock += 5 : oldTime();
                ASSERT_TRUE(store_->SetSendResult(id, time));
                changed = id;
                for (Row& m : model)
                    if (m.id == id) m.time = time;
                break;
            }
            case 7: {  // another connection writes a message, or removes a conversation's
                RawDb raw(Path());
                if (pick(3)) {
                    Row r = next();
                    r.direction = 1;
                    if (stored(r)) break;
                    ASSERT_TRUE(raw.Exec(
                        "INSERT INTO TKT_MESSAGE(target_id,category_id,clazz_name,sender_id,content,message_direction,"
                        "read_status,send_status,receive_time,send_time,extra_column1) VALUES('" +
                        r.target + "',1,'TK:TxtMsg','" + r.target + "','" + r.text + "',1,0,30,1," +
                        std::to_string(r.time) + ",0)"));
                    r.id = raw.Int("SELECT max(id) FROM TKT_MESSAGE");
                    model.push_back(r);
                } else {
                    const std::string target = targets[pick(3)];
                    ASSERT_TRUE(raw.Exec("DELETE FROM TKT_MESSAGE WHERE target_id='" + target + "'"));
                    std::erase_if(model, [&](const Row& m) { return m.target == target; });
                    std::erase_if(own, [&](int64_t id) {
                        return std::none_of(model.begin(), model.end(), [&](const Row& m) { return m.id == id; });
                    });
                }
                break;
            }
            case 8:  // a conversation removed, by the store or by another connection
                if (pick(2)) {
                    ASSERT_TRUE(store_->RemoveConversation(targets[pick(3)], 1));
                } else {
                    ASSERT_TRUE(RawDb(Path()).Exec("DELETE FROM TKT_CONVERSATION"));
                }
                break;
            case 9:  // the store closes and opens again
                store_->Close();
                ASSERT_TRUE(store_->Open(folder_, "me"));
                break;
        }
    }
    store_->Close();
    EXPECT_EQ(RawDb(Path()).Int("SELECT COUNT(*) FROM TKT_MESSAGE"), static_cast<int64_t>(model.size()));
}

TEST_F(MessageStoreTest, PagingByIdReturnsOlderMessagesAndChangesNothing) {
    for (int i = 0; i < 30; ++i) Receive("peer", 1, "peer", "m" + std::to_string(i), 1000 + i);
    Receive("other", 1, "other", "elsewhere", 5);
    CTextBuffer out;
    ASSERT_TRUE(store_->GetPagedMessage("peer", 1, 11, 5, out));
    EXPECT_NE(out.Text().find(R"("id":10,)"), std::string::npos);
    EXPECT_NE(out.Text().find(R"("id":6,)"), std::string::npos);
    EXPECT_EQ(out.Text().find(R"("id":5,)"), std::string::npos);
    EXPECT_EQ(out.Text().find(R"("id":11,)"), std::string::npos);
    EXPECT_EQ(store_->GetUnreadCount("peer", 1), 30);

    ASSERT_TRUE(store_->GetPagedMessage("nobody", 1, -1, 20, out));
    EXPECT_EQ(out.Text(), R"({"result":[]})");
}

TEST_F(MessageStoreTest, DuplicatesAreDetectedWithinOneConversationOnly) {
    struct Case {
        const char* target;
        int32_t category;
        const char* sender;
        std::optional<std::string> content;
        int64_t time;
        bool stored;
    } cases[] = {
        {"g1", 3, "alice", std::string("same"), 77, true},
        {"g1", 3, "alice", std::string("same"), 77, false},  // the same message again
        {"g1", 3, "bob", std::string("same"), 77, true},     // another sender
        {"g2", 3, "alice", std::string("same"), 77, true},   // another conversation
        {"g1", 2, "alice", std::string("same"), 77, true},   // another category
        {"g1", 3, "alice", std::nullopt, 77, true},          // no content
        {"g1", 3, "alice", std::nullopt, 77, false},         // no content, again
        {"g1", 3, "alice", std::string("same"), 78, true},   // another time
    };
    for (const auto& c : cases) {
        int64_t id = store_->SaveMessage(c.target, c.category, std::string("TK:TxtMsg"), std::string(c.sender),
                                         c.content, std::nullopt, 1, 0, 30, 0, c.time);
        EXPECT_EQ(id > 0, c.stored) << c.target << " " << c.category << " " << c.sender;
    }
}

// A message the store stamps with the time of saving (one's own message to
// send, or one the app inserts) is new whatever it says: the same text twice
// within one millisecond is two messages, both kept and both sent.
TEST_F(MessageStoreTest, AMessageStampedWhenSavedIsNeverADuplicate) {
    int64_t first = SendOwn("peer", 1, "ok");
    int64_t second = SendOwn("peer", 1, "ok");
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    int64_t inserted = store_->SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string("ok"),
                                           std::nullopt, 1, 1, 30, 0, 0);
    int64_t again = store_->SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string("ok"),
                                        std::nullopt, 1, 1, 30, 0, 0);
    EXPECT_GT(inserted, second);
    EXPECT_GT(again, inserted);
    EXPECT_EQ(store_->PendingSendCount(), 2u);
    RawDb raw(Path());
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE WHERE content = 'ok'"), 4);
}

TEST_F(MessageStoreTest, FirstGroupMessageCreatesItsConversationAndTheGroupSummary) {
    Receive("g1", 3, "alice", "a", 1);
    Receive("g1", 3, "alice", "b", 2);
    Receive("g2", 3, "alice", "c", 3);
    RawDb raw(Path());
    EXPECT_EQ(raw.Column("SELECT target_id||'/'||category_id||'/'||IFNULL(conversation_title,'') FROM "
                         "TKT_CONVERSATION ORDER BY target_id"),
              (std::vector<std::string>{"2764D3FE-5E9F-43D1-A81E-8751EF3F352C/3/我的群组", "g1/3/", "g2/3/"}));
}

TEST_F(MessageStoreTest, UnreadFlagFollowsDirectionAndCategory) {
    Receive("peer", 1, "peer", "counts", 1, 0);
    Receive("peer", 1, "peer", "does not count", 2, 1);
    Receive("room", 4, "x", "chat room", 3, 0);
    SendOwn("peer", 1, "own");
    EXPECT_EQ(store_->GetUnreadCount("peer", 1), 1);
    EXPECT_EQ(store_->GetUnreadCount("room", 4), 0);
}

TEST_F(MessageStoreTest, SendStateFollowsAcknowledgementsAndRestarts) {
    int64_t sent = SendOwn("peer", 1, "a");
    int64_t failed = SendOwn("peer", 1, "b");
    int64_t waiting = SendOwn("peer", 1, "c");
    ASSERT_TRUE(store_->SetSendResult(sent, 1700000123000));
    ASSERT_TRUE(store_->SetSendResult(failed, 0));
    // The store's next read shows them, and from then on the file holds them.
    std::string page = Paged("peer", 1, 100, 3);
    for (const char* state : {R"("send_status":10)", R"("send_status":20)", R"("send_status":30)"})
        EXPECT_NE(page.find(state), std::string::npos) << state << " in " << page;
    EXPECT_NE(page.find(R"("send_time":1700000123000)"), std::string::npos) << page;
    RawDb raw(Path());
    EXPECT_EQ(raw.Text("SELECT send_status||'/'||send_time FROM TKT_MESSAGE WHERE id=" + std::to_string(sent)),
              "30/1700000123000");
    EXPECT_EQ(raw.Int("SELECT send_status FROM TKT_MESSAGE WHERE id=" + std::to_string(failed)), 20);

    // A message still sending when the application stopped shows as failed.
    store_ = std::make_unique<CStorage>();
    ASSERT_TRUE(store_->Open(folder_, "me"));
    EXPECT_EQ(raw.Int("SELECT send_status FROM TKT_MESSAGE WHERE id=" + std::to_string(waiting)), 20);

    // Stored 10 without a pending id is reported as 20.
    ASSERT_TRUE(store_->SetSendStatus(waiting, 10));
    page = Paged("peer", 1, 100, 1);
    EXPECT_NE(page.find(R"("send_status":20)"), std::string::npos) << page;
}

TEST_F(MessageStoreTest, OnlyMessagesAwaitingAnAcknowledgementArePending) {
    for (int i = 0; i < 50; ++i) Receive("peer", 1, "peer", "in" + std::to_string(i), 1000 + i);
    SendOwn("peer", 1, "failed at once", 20);
    int64_t acknowledged = SendOwn("peer", 1, "acknowledged");
    int64_t given_up = SendOwn("peer", 1, "given up");
    int64_t waiting = SendOwn("peer", 1, "waiting");
    EXPECT_EQ(store_->PendingSendCount(), 3u);
    ASSERT_TRUE(store_->SetSendResult(acknowledged, 1700000123000));
    ASSERT_TRUE(store_->SetSendStatus(given_up, 20));
    EXPECT_EQ(store_->PendingSendCount(), 1u);
    std::string page = Paged("peer", 1, waiting + 1, 1);
    EXPECT_NE(page.find(R"("send_status":10)"), std::string::npos) << page;
    store_->FailSendingMessages();
    EXPECT_EQ(store_->PendingSendCount(), 0u);
}

TEST_F(MessageStoreTest, AStoreFailureIsToldApartFromADuplicate) {
    RawDb raw(Path());
    ASSERT_TRUE(
        raw.Exec("CREATE TRIGGER full_disk BEFORE INSERT ON TKT_MESSAGE WHEN NEW.content = 'lost' BEGIN "
                 "SELECT RAISE(ABORT, 'disk full'); END"));
    struct Case {
        const char* content;
        bool stored, failed;
    } cases[] = {{"kept", true, false}, {"kept", false, false}, {"lost", false, true}};
    // The conversation cannot be written: the message is not kept either.
    ASSERT_TRUE(
        raw.Exec("CREATE TRIGGER no_room BEFORE INSERT ON TKT_CONVERSATION WHEN NEW.target_id = 'nowhere' "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    bool nowhere = false;
    EXPECT_EQ(store_->SaveMessage("nowhere", 1, std::string("TK:TxtMsg"), std::string("peer"), std::string("x"),
                                  std::nullopt, 1, 0, 30, 0, 5, &nowhere),
              -1);
    EXPECT_TRUE(nowhere);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE WHERE target_id = 'nowhere'"), 0);
    for (const auto& c : cases) {
        bool failed = !c.failed;
        int64_t id = store_->SaveMessage("peer", 1, std::string("TK:TxtMsg"), std::string("peer"),
                                         std::string(c.content), std::nullopt, 1, 0, 30, 0, 5, &failed);
        EXPECT_EQ(id > 0, c.stored) << c.content;
        EXPECT_EQ(failed, c.failed) << c.content;
    }
}

TEST_F(MessageStoreTest, IdsAreSixtyFourBitEndToEnd) {
    RawDb raw(Path());
    const int64_t big = 5000000000;  // beyond 32 bits
    ASSERT_TRUE(raw.Exec("INSERT OR REPLACE INTO sqlite_sequence(name,seq) VALUES('TKT_MESSAGE'," +
                         std::to_string(big - 1) + ")"));
    int64_t id = Receive("peer", 1, "peer", "far", 1);
    ASSERT_EQ(id, big);
    EXPECT_TRUE(store_->SetReadStatus(id, 2));
    EXPECT_EQ(raw.Int("SELECT read_status FROM TKT_MESSAGE WHERE id=5000000000"), 2);
    EXPECT_NE(Paged("peer", 1, -1, 20).find(R"("id":5000000000,)"), std::string::npos);
    EXPECT_NE(List({1}).find(R"("last_message_id":5000000000,)"), std::string::npos);
    // Paging from above the newest id still works (no 999999999 ceiling).
    EXPECT_NE(Paged("peer", 1, big + 1, 20).find(R"("id":5000000000,)"), std::string::npos);
    ASSERT_TRUE(store_->DeleteMessage({big}));
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 0);
}

TEST_F(MessageStoreTest, OneColumnUpdatesAndDeletes) {
    int64_t a = Receive("peer", 1, "peer", "a", 1);
    int64_t b = Receive("peer", 1, "peer", "b", 2);
    int64_t c = Receive("other", 1, "other", "c", 3);
    ASSERT_TRUE(store_->UpdateContent(a, std::nullopt));
    ASSERT_TRUE(store_->SetReadStatus(999, 1));  // no such row: still done
    RawDb raw(Path());
    EXPECT_EQ(raw.Text("SELECT content FROM TKT_MESSAGE WHERE id=" + std::to_string(a)), "NULL");
    ASSERT_TRUE(store_->DeleteMessage({a, b}));
    EXPECT_FALSE(store_->DeleteMessage({}));
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE"), 1);
    ASSERT_TRUE(store_->ClearMessages("other", 1));
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE WHERE id=" + std::to_string(c)), 0);
    // Conversation rows stay.
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_CONVERSATION"), 2);
}

// A server sends a message again (a pull gets the one at its sync time once
// more, a live message may come twice). One the parent removed stays
// removed, however it was removed and whether it comes alone or in a
// batch; another message at the same time (another text, sender or
// conversation, or one without content) is stored. A removed conversation
// keeps its messages, so they are found as before. A chat room's clear
// (each join clears the room and fetches its history anew) keeps nothing.
TEST_F(MessageStoreTest, AReceivedMessageTheParentRemovedStaysRemovedWhenSentAgain) {
    struct Case {
        const char* name;
        std::function<void()> remove;
        int32_t category = 1;
        bool comesBack = false;
    };
    int64_t newest = 0;  // the id of "b", the conversation's newest
    const std::vector<Case> cases = {
        {"the newest message deleted", [&] { ASSERT_TRUE(store_->DeleteMessage({newest})); }},
        {"every message deleted",
         [&] {
             ASSERT_TRUE(store_->DeleteMessage({newest - 2, newest - 1, newest}));
         }},
        {"the chat cleared", [&] { ASSERT_TRUE(store_->ClearMessages("peer", 1)); }},
        {"its category cleared",
         [&] {
             ASSERT_TRUE(store_->ClearConversations({1, 3}));
         }},
        {"the conversation removed", [&] { ASSERT_TRUE(store_->RemoveConversation("peer", 1)); }},
        {"the discussion left", [&] { ASSERT_TRUE(store_->RemoveConversation("peer", 2)); }, 2},
        {"a chat room cleared", [&] { ASSERT_TRUE(store_->ClearMessages("peer", 4)); }, 4, true},
    };
    auto receive = [&](int32_t category, const char* sender, std::optional<std::string> text, int64_t time) {
        return store_->SaveMessage("peer", category, std::string("TK:TxtMsg"), std::string(sender), text, std::nullopt,
                                   1, 0, 30, 0, time);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawDb raw(Path());
        ASSERT_TRUE(raw.Exec("DELETE FROM TKT_MESSAGE; DELETE FROM TKT_CONVERSATION"));
        raw.Exec("DELETE FROM TKT_REMOVED_MESSAGE");
        ASSERT_GT(receive(c.category, "peer", std::nullopt, 2000), 0);
        ASSERT_GT(receive(c.category, "peer", std::string("a"), 2000), 0);
        ASSERT_GT(newest = receive(c.category, "peer", std::string("b"), 2500), 0);
        const int64_t stored = raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE");
        ASSERT_NO_FATAL_FAILURE(c.remove());
        const int64_t left = raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE");
        const bool listed = List({c.category}).find("\"target_id\":\"peer\"") != std::string::npos;

        // Live, one by one: the removed ones are duplicates, not failures.
        bool failed = true;
        EXPECT_EQ(store_->SaveMessage("peer", c.category, std::string("TK:TxtMsg"), std::string("peer"),
                                      std::string("b"), std::nullopt, 1, 0, 30, 0, 2500, &failed) > 0,
                  c.comesBack);
        EXPECT_FALSE(failed);
        // In a pull's batch, with the messages before it.
        std::vector<CStorage::ReceivedRow> batch = {{"peer", c.category, "TK:TxtMsg", "peer", std::nullopt, 1, 0, 2000},
                                                    {"peer", c.category, "TK:TxtMsg", "peer", "a", 1, 0, 2000},
                                                    {"peer", c.category, "TK:TxtMsg", "peer", "b", 1, 0, 2500}};
        ASSERT_TRUE(store_->SaveReceivedMessages(batch, 2500));
        const int64_t back = raw.Int("SELECT COUNT(*) FROM TKT_MESSAGE") - left;
        EXPECT_EQ(back, c.comesBack ? stored : 0);
        EXPECT_EQ(List({c.category}).find("\"target_id\":\"peer\"") != std::string::npos, listed || c.comesBack);
        if (c.comesBack) continue;

        // Other messages at the same time are new.
        EXPECT_GT(receive(c.category, "peer", std::string("c"), 2500), 0);
        EXPECT_GT(receive(c.category, "teacher", std::string("b"), 2500), 0);
        EXPECT_GT(store_->SaveMessage("other", c.category, std::string("TK:TxtMsg"), std::string("peer"),
                                      std::string("b"), std::nullopt, 1, 0, 30, 0, 2500),
                  0);
        EXPECT_EQ(receive(c.category, "peer", std::string("c"), 2500), -1);
    }
}

// What the store keeps of removed messages stays bounded: whether a chat of
// many messages is cleared or messages are deleted one at a time, it keeps
// the keys of the latest send times and no more. The latest, which a
// server's repeat brings, stay removed; only a message older than every
// kept key may be stored again.
TEST_F(MessageStoreTest, WhatTheStoreKeepsOfRemovedMessagesStaysBoundedAndKeepsTheLatest) {
    const int kept = CStorage::kRemovedKeysKept;
    RawDb raw(Path());
    auto keys = [&] { return raw.Int("SELECT COUNT(*) FROM TKT_REMOVED_MESSAGE"); };
    auto fill = [&](const std::string& target, int count, int64_t from) {
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i) texts.push_back("m" + std::to_string(i));
        std::vector<CStorage::ReceivedRow> rows;
        for (int i = 0; i < count; ++i) rows.push_back({target, 1, "TK:TxtMsg", target, texts[i], 1, 0, from + i});
        ASSERT_TRUE(store_->SaveReceivedMessages(rows, 0));
    };
    // A chat of one and a half times as many messages, cleared.
    ASSERT_NO_FATAL_FAILURE(fill("peer", kept * 3 / 2, 1000));
    ASSERT_TRUE(store_->ClearMessages("peer", 1));
    EXPECT_EQ(keys(), kept);
    EXPECT_EQ(raw.Int("SELECT MIN(send_time) FROM TKT_REMOVED_MESSAGE"), 1000 + kept / 2);
    EXPECT_EQ(Receive("peer", 1, "peer", "m" + std::to_string(kept * 3 / 2 - 1), 1000 + kept * 3 / 2 - 1), -1);
    EXPECT_GT(Receive("peer", 1, "peer", "m0", 1000), 0);

    // Later messages of another chat deleted one at a time push the oldest
    // keys out.
    ASSERT_NO_FATAL_FAILURE(fill("other", 300, 100000));
    for (const std::string& id : raw.Column("SELECT id FROM TKT_MESSAGE WHERE target_id = 'other' ORDER BY id"))
        ASSERT_TRUE(store_->DeleteMessage({std::stoll(id)}));
    EXPECT_EQ(keys(), kept);
    EXPECT_EQ(raw.Int("SELECT COUNT(*) FROM TKT_REMOVED_MESSAGE WHERE target_id = 'other'"), 300);
    EXPECT_EQ(Receive("other", 1, "other", "m299", 100299), -1);
    EXPECT_EQ(Receive("other", 1, "other", "m0", 100000), -1);
    EXPECT_EQ(RawDb(Path()).Int("SELECT COUNT(*) FROM TKT_MESSAGE WHERE target_id = 'other'"), 0);
}

TEST_F(MessageStoreTest, HistoryFiltersByObjectNameWithoutPuttingItIntoSql) {
    store_->SaveMessage("peer", 1, std::string("TK:ImgMsg"), std::string("peer"), std::string("img"), std::nullopt, 1,
                        0, 30, 0, 1);
    Receive("peer", 1, "peer", "text", 2);
    store_->SaveMessage("peer", 1, std::string("x') OR 1=1 --"), std::string("peer"), std::string("odd"), std::nullopt,
                        1, 0, 30, 0, 3);
    CTextBuffer out;
    ASSERT_TRUE(store_->GetHistoryMessages("peer", 1, "TK:ImgMsg", -1, 20, out));
    EXPECT_NE(out.Text().find(R"("content":"img")"), std::string::npos);
    EXPECT_EQ(out.Text().find(R"("content":"text")"), std::string::npos);
    ASSERT_TRUE(store_->GetHistoryMessages("peer", 1, "x') OR 1=1 --", 100, 20, out));
    EXPECT_NE(out.Text().find(R"("content":"odd")"), std::string::npos);
    EXPECT_EQ(out.Text().find(R"("content":"img")"), std::string::npos);
}

}  // namespace
}  // namespace storetest
