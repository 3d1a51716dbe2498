/*
 * Checks the platform's core services through their public calls. UserDefaults keeps typed values
 * across a write and a reread of its file, with the file open only to its owner, and starts empty
 * after a corrupt file. NotificationCenter delivers by name and by attached object in registration
 * order. Its observers go by token, by owner, or by owner and name, including removals made during
 * a post and from a block's destructor. The JSON helpers are checked for tolerant reads, the
 * nesting cap and filtered parses, and the digests against known vectors.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AppHome.h"
#include "platform/Crypto.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/PlatformFixture.h"

using namespace platform;

namespace {

class CoreServicesTest : public testsupport::PlatformTest {};

// Each value is written with its own setter and read back with the getter of the same kind after a
// reload from the file.
TEST_F(CoreServicesTest, UserDefaultsPersistTypedValuesInAnOwnerOnlyFile) {
    auto& d = UserDefaults::standard();
    d.setString("qdm_p_autouserPhone", "13800000000");
    d.setBool("qdm_p_isQuit", true);
    d.setInteger("count", 42);
    // A missing key gives no string and false for a bool, rather than failing.
    EXPECT_FALSE(d.stringForKey("missing").has_value());
    EXPECT_FALSE(d.boolForKey("missing"));
    ASSERT_TRUE(d.synchronize());

    // The reload rereads the file, so the checks after it see only what synchronize wrote out.
    d.reload();
    EXPECT_EQ(d.stringForKey("qdm_p_autouserPhone").value(), "13800000000");
    EXPECT_TRUE(d.boolForKey("qdm_p_isQuit"));
    EXPECT_EQ(d.integerForKey("count"), 42);

    // Mode 0600 means read and write for the owner and nothing for group or others.
    struct stat st {};
    ASSERT_EQ(::stat(d.filePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Once its key is removed, the value reads as a null Json.
    d.removeObjectForKey("count");
    EXPECT_TRUE(d.objectForKey("count").is_null());
}

// The corrupt text is put straight into the store's file, so the reload has to cope with a file
// that does not parse.
TEST_F(CoreServicesTest, UserDefaultsSurviveACorruptFile) {
    ASSERT_TRUE(fs_util::writeFileAtomically(UserDefaults::standard().filePath(), "{not json", true));
    UserDefaults::standard().reload();
    // After the bad file the store reads as empty, and it can still be written and synchronized.
    EXPECT_FALSE(UserDefaults::standard().stringForKey("userPhone").has_value());
    UserDefaults::standard().setString("userPhone", "1");
    EXPECT_TRUE(UserDefaults::standard().synchronize());
}

// The first observer is tied to an owner pointer and the second to a returned token, so each way
// of removing is exercised once.
TEST_F(CoreServicesTest, NotificationsReachObserversByNameUntilRemoved) {
    auto& nc = NotificationCenter::defaultCenter();
    int owner = 0;
    std::vector<std::string> seen;
    nc.addObserver(
        "NotificationDiscover", [&](const Notification& n) { seen.push_back(n.name); }, &owner);
    auto token = nc.addObserver("NotificationPassStuInfo", [&](const Notification& n) {
        // info<T> gives a pointer to the value under the key only when it holds that type;
        // otherwise the observer records "none".
        const auto* student = n.info<std::shared_ptr<std::string>>("student");
        seen.push_back(student ? **student : "none");
    });
    nc.post("NotificationDiscover");
    nc.post("NotificationPassStuInfo", {}, {{"student", std::make_shared<std::string>("stu-1")}});
    // A name with no observer reaches nobody but still counts as a post.
    nc.post("Unrelated");
    nc.removeObserver(&owner);
    nc.removeObserver(token);
    nc.post("NotificationDiscover");
    EXPECT_EQ(seen, (std::vector<std::string>{"NotificationDiscover", "stu-1"}));
    // posted() counts all four posts: the unobserved one and the one after both removals are
    // included.
    EXPECT_EQ(nc.posted().size(), 4u);
}

// The first observer removes the second during the same post, so the second is never called and
// calls stays 1.
TEST_F(CoreServicesTest, AnObserverMayRemoveAnotherDuringDelivery) {
    auto& nc = NotificationCenter::defaultCenter();
    int calls = 0;
    // The lambda captures this token by reference, so it sees the value assigned after the first
    // observer is added.
    NotificationCenter::Token second = 0;
    nc.addObserver("n", [&](const Notification&) {
        ++calls;
        nc.removeObserver(second);
    });
    second = nc.addObserver("n", [&](const Notification&) { ++calls; });
    nc.post("n");
    EXPECT_EQ(calls, 1);
}

// Who a post reaches: the observers of its name and of every name that take
// its object, in registration order; removals and additions during a post.
TEST_F(CoreServicesTest, APostReachesTheObserversOfItsNameAndObjectOnly) {
    // An observer with an empty name receives every name. One with an object receives a post only
    // when the posted object matches.
    auto& nc = NotificationCenter::defaultCenter();
    auto record = std::make_shared<std::string>("r"), other = std::make_shared<std::string>("o");
    std::vector<std::string> seen;
    auto note = [&](std::string who) { return [&seen, who](const Notification&) { seen.push_back(who); }; };
    nc.addObserver("a", note("a"));
    nc.addObserver("", note("every"));
    // A number matches only a posted std::int64_t of the same value. A record matches only the
    // same shared_ptr.
    nc.addObserver("a", ObservedObject::number(7), note("a#7"));
    nc.addObserver("a", ObservedObject::record(record), note("a@record"));
    nc.addObserver("b", note("b"));
    nc.addObserver("a", ObservedObject::number(8), note("a#8"));
    struct Case {
        const char* what;
        std::string name;
        std::any object;
        std::vector<std::string> reached;
    };
    // Example: posting "a" with int64 7 reaches "a", then "every", then "a#7", in the order they
    // were added. The plain int 7 and the other record reach only the unfiltered two.
    const Case cases[] = {
        {"no object", "a", {}, {"a", "every"}},
        {"the number 7", "a", std::int64_t{7}, {"a", "every", "a#7"}},
        {"the number 8", "a", std::int64_t{8}, {"a", "every", "a#8"}},
        {"another number", "a", std::int64_t{9}, {"a", "every"}},
        {"the record", "a", record, {"a", "every", "a@record"}},
        {"another record of its type", "a", other, {"a", "every"}},
        {"a number of another type", "a", 7, {"a", "every"}},
        {"another name", "b", std::int64_t{7}, {"every", "b"}},
        {"a name nobody observes", "c", {}, {"every"}},
    };
    for (const auto& c : cases) {
        seen.clear();
        nc.post(c.name, c.object);
        EXPECT_EQ(seen, c.reached) << c.what;
    }
}

// Changes made by an observer mid-post take effect for that post when they remove, and only from
// the next post when they add.
TEST_F(CoreServicesTest, ObserversChangedDuringAPostAndRemovedByOwner) {
    auto& nc = NotificationCenter::defaultCenter();
    std::vector<std::string> seen;
    int owner = 0, otherOwner = 0;
    NotificationCenter::Token later = 0;
    // The first observer removes the third and adds a fourth: the third is
    // not called, the fourth waits for the next post.
    nc.addObserver("n", [&](const Notification&) {
        seen.push_back("first");
        nc.removeObserver(later);
        // The second removal finds nothing and must leave the other observers as they are.
        nc.removeObserver(later);  // removing a removed one does nothing
        nc.addObserver(
            "n", [&](const Notification&) { seen.push_back("added"); }, &otherOwner);
    });
    nc.addObserver(
        "n", [&](const Notification&) { seen.push_back("second"); }, &owner);
    later = nc.addObserver(
        "n", [&](const Notification&) { seen.push_back("third"); }, &owner);
    nc.post("n");
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
    // Removed by owner and name, then by owner: the others stay.
    nc.addObserver(
        "m", [&](const Notification&) { seen.push_back("m"); }, &owner);
    // This removes only the owner's observers of "n", here "second", since "third" is already
    // gone; the owner's "m" observer stays.
    nc.removeObserver(&owner, "n");
    seen.clear();
    nc.post("n");
    nc.post("m");
    // In this second post "first" runs again and adds another "added" observer, so otherOwner now
    // holds two.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "added", "m"}));
    nc.removeObserver(&owner);
    // Removing by otherOwner takes both added observers, which leaves "first" alone on "n".
    nc.removeObserver(&otherOwner);
    seen.clear();
    nc.post("m");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(nc.observerCount("n"), 1u) << "the first alone: those it added went with their owner";
    EXPECT_EQ(nc.observerCount("m"), 0u);
}

// An observer whose block, when dropped, removes another observer (a
// guard it captured): removing it neither deadlocks nor leaves the other.
TEST_F(CoreServicesTest, ABlockDroppedOnRemovalMayRemoveObserversInTurn) {
    // The guard is owned only by the outer observer's block once it is reset. Removing the outer
    // observer destroys the block, and the guard's destructor calls removeObserver again from
    // inside that removal.
    auto& nc = NotificationCenter::defaultCenter();
    int calls = 0;
    auto inner = nc.addObserver("inner", [&](const Notification&) { ++calls; });
    struct RemovesOnDrop {
        NotificationCenter* nc;
        NotificationCenter::Token token;
        ~RemovesOnDrop() { nc->removeObserver(token); }
    };
    std::shared_ptr<RemovesOnDrop> guard(new RemovesOnDrop{&nc, inner});
    auto outer = nc.addObserver("outer", [guard](const Notification&) {});
    guard.reset();
    nc.removeObserver(outer);
    nc.post("inner");
    // The reentrant removal must finish: the inner observer is gone and is never called.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(nc.observerCount("inner"), 0u);
}

// Missing, null or wrong-typed members give empty values, and numbers and numeric text convert
// both ways.
TEST(Json, TolerantAccessorsGiveEmptyValuesForMissingNullOrWrongTypes) {
    Json j = parseJson(R"({"s":"text","n":12,"f":1.5,"ns":"34","null":null,"arr":[1],"obj":{"a":1},"b":true})").value();
    EXPECT_EQ(jString(j, "s"), "text");
    // A number read as a string gives its text, and a numeric string read as an int gives the
    // number.
    EXPECT_EQ(jString(j, "n"), "12");
    EXPECT_EQ(jString(j, "null"), "");
    EXPECT_EQ(jString(j, "arr"), "");
    EXPECT_EQ(jString(j, "missing"), "");
    EXPECT_EQ(jInt(j, "ns"), 34);
    EXPECT_EQ(jInt(j, "s"), 0);
    EXPECT_DOUBLE_EQ(jDouble(j, "f"), 1.5);
    EXPECT_TRUE(jBool(j, "b"));
    EXPECT_EQ(jArray(j, "arr").size(), 1u);
    // jArray of a non-array gives an empty array, not a null, so it can be iterated at once.
    EXPECT_TRUE(jArray(j, "obj").empty());
    EXPECT_TRUE(jArray(j, "s").is_array());
    EXPECT_EQ(jInt(jObject(j, "obj"), "a"), 1);
    EXPECT_TRUE(jObject(j, "arr").empty());
    // A non-object receiver is as empty as a missing member.
    EXPECT_EQ(jString(Json::array(), "s"), "");
    EXPECT_FALSE(parseJson("<html>").has_value());
    EXPECT_FALSE(parseJson("").has_value());
    // Member order is kept for request texts.
    Json req;
    req["requestType"] = "PARENTLOGIN";
    req["mobilePhone"] = "138";
    EXPECT_EQ(toJsonText(req), R"({"requestType":"PARENTLOGIN","mobilePhone":"138"})");
}

// Copying or writing out a value recurses once per level, so the parser
// refuses text that nests past the cap instead of building it.
TEST(Json, ParsingRefusesNestingPastTheCap) {
    // Builds depth copies of the opening text around a 1, then the same number of closing texts.
    auto nested = [](std::size_t depth, const std::string& open, const std::string& close) {
        std::string text;
        for (std::size_t i = 0; i < depth; ++i) text += open;
        text += "1";
        for (std::size_t i = 0; i < depth; ++i) text += close;
        return text;
    };
    // An array at exactly the cap parses. An object at one level below it parses too.
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, "[", "]")).has_value());
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth - 1, R"({"a":)", "}")).has_value());
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1, "[", "]")).has_value());
    // Each {"a":[ pair adds two levels, so half the cap plus one pairs goes past the cap.
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth / 2 + 1, R"({"a":[)", "]}")).has_value());
    // 200000 levels is refused as well, so parsing refuses over-deep text instead of building it.
    EXPECT_FALSE(parseJson(nested(200000, "[", "]")).has_value());
    // Brackets inside texts (escaped quotes included) are not nesting.
    std::string text = "[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]";
    auto v = parseJson(text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(asString((*v)[0]).size(), 2001u);
}

// A filtered parse keeps the members named, with what is named of their
// values; arrays keep every element, filtered alike; what is not JSON, or
// nests too deep, is refused as by the whole parse.
TEST(Json, AFilteredParseKeepsOnlyWhatItNames) {
    // code is kept whole, while items keeps only member a in each element, at any array depth.
    JsonKeep item;
    item.members.push_back({"a", {}});
    JsonKeep keep;
    keep.members.push_back({"code", {}});
    keep.members.push_back({"items", item});
    struct Case {
        const char* text;
        const char* kept;  // null: refused
    };
    const Case cases[] = {
        {R"({"code":"00","pad":"xxxx","items":[{"a":1,"b":2},{"b":{"c":[1,2]}},3,[{"a":[4],"b":5}]]})",
         R"({"code":"00","items":[{"a":1},{},3,[{"a":[4]}]]})"},
        // A member named whole keeps a container without its members.
        {R"({"code":{"x":1},"items":{"a":{"z":2},"q":1}})", R"({"code":{},"items":{"a":{}}})"},
        // Duplicate members: the last one, as in the whole parse.
        {R"({"code":1,"code":2})", R"({"code":2})"},
        {R"([{"code":1,"x":2},"s",null])", R"([{"code":1},"s",null])"},
        {R"("text")", R"("text")"},
        {R"({"code":"00","pad":[1,2)", nullptr},
        {"<html>", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = parseJson(c.text, keep);
        if (!c.kept) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(toJsonText(*v), c.kept);
    }
    // Nesting under a member the filter drops is still counted and refused.
    std::string deep = R"({"pad":)" + std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']') + "}";
    EXPECT_FALSE(parseJson(deep, keep).has_value());
}

TEST(Crypto, DigestsMatchKnownVectors) {
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The second argument gives upper-case hex.
    EXPECT_EQ(md5Hex("abc", true), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
