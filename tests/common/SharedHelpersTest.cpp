/*
 * Checks the shared helpers one at a time, mostly as tables of input and expected output run in a
 * loop that streams the failing input into the message. The fixture sets the time zone before each
 * test and puts the screen back to 320×568 after it, so date texts and screen-dependent names do
 * not depend on the machine. setNow moves the fixture's manual clock to a server-format time, so
 * age and today texts are worked out against a known instant. CustomMethod and AppDataCenter are
 * reached through their shared accessors in every test that uses them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/AppDataCenter.h"
#include "common/AppPublic.h"
#include "common/CustomMethod.h"
#include "common/Extensions.h"
#include "common/ShownNumber.h"
#include "common/Util.h"
#include "platform/Dates.h"
#include "platform/Json.h"
#include "platform/Screen.h"
#include "platform/UserDefaults.h"
#include "support/PlatformFixture.h"

using platform::Color;

namespace {

// Returns a reference, so each call reaches the single instance that the concurrency test below
// checks.
const CustomMethod& cm() {
    return CustomMethod::sharedMethod();
}

// Only tests that need the manual clock, the time zone or the screen bounds use this fixture;
// ShownNumberTest needs none of them and uses a plain TEST.
class SharedHelpersTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Parsing and formatting both follow this zone, so a server time text read and written
        // back keeps its wall-clock value in the date tests.
        platform::setTimeZone("Asia/Shanghai");
    }
    void TearDown() override {
        // Reset in TearDown rather than at the end of ScreenScaling, so a failed assertion there
        // still cannot leave 320×480 bounds for the tests that follow.
        platform::Screen::setBounds({0, 0, 320, 568});
        PlatformTest::TearDown();
    }
    // Puts the manual clock at a server time.
    void setNow(const char* serverTime) { clock_->set(*platform::parseDate(serverTime, "yyyy-MM-dd HH:mm:ss")); }
};

// Each of eight threads records the address the accessor gave it, and every address must equal the
// one a later call returns. A thread that had received a second instance would show up as a
// differing pointer.
TEST_F(SharedHelpersTest, SharedInstanceIsCreatedOnceUnderConcurrentFirstCalls) {
    std::vector<const CustomMethod*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // seen is sized before any thread starts, and each thread writes only its own index (i is
        // captured by value), so no two threads write the same slot.
        threads.emplace_back([&seen, i] { seen[i] = &CustomMethod::sharedMethod(); });
    }
    // The threads are joined before seen is read; otherwise the checks could read slots that are
    // still being written.
    for (auto& t : threads) t.join();
    for (const auto* p : seen) EXPECT_EQ(p, &CustomMethod::sharedMethod());
    // AppDataCenter is only checked for returning the same reference on two calls from one thread.
    EXPECT_EQ(&AppDataCenter::sharedManager(), &AppDataCenter::sharedManager());
}

// A count or amount is shown as sent only when it is a decimal number within
// its range (and whole, for a count); anything else shows the empty value.
TEST(ShownNumberTest, OnlyDecimalNumbersWithinTheirRangeShowAsSent) {
    // text is the raw server text, range is one of the shown:: limits, and shownAs is the expected
    // output, where "-" is the placeholder passed below.
    struct Case {
        const char* text;
        shown::Range range;
        const char* shownAs;
    };
    // Boundaries traced by the table: under kPoints, 1000000000 is shown and 1000000001 is not, so
    // the upper bound lies between them. "1e3" is accepted and kept as written, not reformatted.
    // "3.5" fails kCount for not being whole, "-1" fails kCount while "-3" passes kPoints, and
    // kYuan takes "0" but not "-0.01". Surrounding spaces, hex, NaN and inf all give the
    // placeholder.
    const Case cases[] = {
        {"120", shown::kPoints, "120"},
        {"-3", shown::kPoints, "-3"},
        {"1e3", shown::kPoints, "1e3"},
        {"1000000000", shown::kPoints, "1000000000"},
        {"1000000001", shown::kPoints, "-"},
        {"-9223372036854775808", shown::kPoints, "-"},
        {"1e9999", shown::kPoints, "-"},
        {"", shown::kPoints, "-"},
        {"-", shown::kPoints, "-"},
        {".", shown::kPoints, "-"},
        {"NaN", shown::kPoints, "-"},
        {"inf", shown::kPoints, "-"},
        {"0x10", shown::kPoints, "-"},
        {" 12", shown::kPoints, "-"},
        {"12 ", shown::kPoints, "-"},
        {"1-2", shown::kPoints, "-"},
        {"3", shown::kCount, "3"},
        {"3.5", shown::kCount, "-"},
        {"-1", shown::kCount, "-"},
        {"1000000", shown::kQuantity, "1000000"},
        {"1000001", shown::kQuantity, "-"},
        {"19.90", shown::kYuan, "19.90"},
        {"0", shown::kYuan, "0"},
        {"-0.01", shown::kYuan, "-"},
        {"100000000.01", shown::kYuan, "-"},
    };
    // The third argument is the text shown for a rejected value; streaming c.text names the case
    // that failed.
    for (const auto& c : cases) EXPECT_EQ(shown::number(c.text, c.range, "-"), c.shownAs) << c.text;
    // count takes an integer instead of text. Both int64 extremes fall outside kCount and give the
    // empty placeholder, while 0 and 1'000'000'000 fall within it.
    EXPECT_EQ(shown::count(std::numeric_limits<std::int64_t>::min(), shown::kCount, ""), "");
    EXPECT_EQ(shown::count(std::numeric_limits<std::int64_t>::max(), shown::kCount, ""), "");
    EXPECT_EQ(shown::count(1'000'000'000, shown::kCount, ""), "1000000000");
    EXPECT_EQ(shown::count(0, shown::kCount, ""), "0");
}

// Six hex digits are accepted after optional surrounding whitespace and any of "#", "0x", "0X" or
// "0X#" in front. Three, five or eight digits and empty text all give Color::clear().
TEST_F(SharedHelpersTest, HexColours) {
    struct Case {
        const char* text;
        Color expected;
    } cases[] = {
        {"ff8800", Color::rgb(255, 136, 0)},
        {"#FF8800", Color::rgb(255, 136, 0)},
        {"0xff8800", Color::rgb(255, 136, 0)},
        {"  ff8800\n", Color::rgb(255, 136, 0)},
        {"0X#97d16c", Color::rgb(0x97, 0xd1, 0x6c)},
        {"#12345", Color::clear()},
        {"#FFF", Color::clear()},
        {"#FF880011", Color::clear()},
        {"", Color::clear()},
        {"#FF88GG", Color::rgb(255, 136, 0)},  // a pair that is not hexadecimal reads as 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cm().colorWithHexString(c.text), c.expected) << c.text;
    }
    // Each channel is divided by 255: 0xff gives 1.0, and 0x88 = 136 gives 136/255 ≈ 0.533. An
    // accepted six-digit string comes back opaque.
    Color orange = cm().colorWithHexString("ff8800");
    EXPECT_DOUBLE_EQ(orange.r, 1.0);
    EXPECT_DOUBLE_EQ(orange.g, 136 / 255.0);
    EXPECT_DOUBLE_EQ(orange.b, 0.0);
    EXPECT_DOUBLE_EQ(orange.a, 1.0);
}

// compareCurrentDate is true only when newest is strictly later than stored; equal times give
// false. An empty or unparseable stored time behaves like an absent one, so a newest from the
// 2010s wins against it and one from 1970 does not. An unparseable or empty newest is false.
TEST_F(SharedHelpersTest, LastRefreshComparison) {
    struct Case {
        const char* newest;
        std::optional<std::string> stored;
        bool expected;
    } cases[] = {
        {"2015-03-01 08:05:09", std::nullopt, true},  // never refreshed counts as 1971
        {"2015-03-01 08:05:09", "", true},
        {"1970-06-01 00:00:00", "", false},
        {"2015-03-01 08:05:09", "2015-03-01 08:05:09", false},
        {"2015-03-01 08:05:10", "2015-03-01 08:05:09", true},
        {"2015-03-01 08:05:08", "2015-03-01 08:05:09", false},
        {"not a time", "2015-03-01 08:05:09", false},
        {"", std::nullopt, false},
        {"2015-03-01 08:05:09", "garbage", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cm().compareCurrentDate(c.newest, c.stored), c.expected)
            << c.newest << " vs " << c.stored.value_or("<absent>");
    }
}

// compareFirstDate is true when the first date is not later than the second, so equal dates count
// as true. An unparseable first text also gives true, the opposite of compareCurrentDate's result
// for an unparseable newest.
TEST_F(SharedHelpersTest, FirstDateComparison) {
    EXPECT_TRUE(cm().compareFirstDate("2015-03-01", "2015-03-02"));
    EXPECT_TRUE(cm().compareFirstDate("2015-03-01", "2015-03-01"));
    EXPECT_FALSE(cm().compareFirstDate("2015-03-02", "2015-03-01"));
    EXPECT_TRUE(cm().compareFirstDate("soon", "2015-03-01"));
}

// getDateStrFromDateStr needs both date and time. A fractional ".0" or any text after the seconds
// is ignored, while a date alone or empty text gives nullopt. The output is month-day, three
// spaces, then hour:minute. getPayDateStrFromDateStr keeps only the date part.
TEST_F(SharedHelpersTest, ServerTimeTexts) {
    EXPECT_EQ(cm().getDateStrFromDateStr("2015-03-01 08:05:09.0"), "03-01   08:05");
    EXPECT_EQ(cm().getDateStrFromDateStr("2015-03-01 08:05:09"), "03-01   08:05");
    EXPECT_EQ(cm().getPayDateStrFromDateStr("2015-03-01 08:05:09.123"), "2015-03-01");
    EXPECT_EQ(cm().getDateStrFromDateStr("2015-03-01"), std::nullopt);
    EXPECT_EQ(cm().getDateStrFromDateStr(""), std::nullopt);
    EXPECT_EQ(cm().getDateStrFromDateStr("2015-03-01 08:05:09 星期日"), "03-01   08:05");

    // With the clock set and the zone fixed, today's year, month and day come from the manual
    // clock, not from the machine's.
    setNow("2015-03-01 08:05:09");
    auto today = cm().getDateComponentsFromNow();
    EXPECT_EQ(today.year, 2015);
    EXPECT_EQ(today.month, 3);
    EXPECT_EQ(today.day, 1);
}

TEST_F(SharedHelpersTest, RelativeAge) {
    setNow("2016-01-01 12:00:00");
    const double now = clock_->now();
    // Thresholds traced by the table: anything under 60 s, including a time 30 s in the future,
    // gives the first text. 60 s starts minutes, and hours start somewhere between 59:59 and
    // 61:00. 29 days stays in days, 30 days is 1 month, 359 days is 11 months (359/30 ≈ 11.97,
    // rounded down) and 360 days is 1 year, so months are counted in 30-day steps.
    struct Case {
        double ago;
        const char* expected;
    } cases[] = {
        {-30, "刚刚"},
        {0, "刚刚"},
        {59, "刚刚"},
        {60, "1分钟前"},
        {59 * 60 + 59, "59分钟前"},
        {61 * 60, "1小时前"},
        {23 * 3600 + 59 * 60, "23小时前"},
        {29 * 86400, "29天前"},
        {30 * 86400, "1月前"},
        {359 * 86400, "11月前"},
        {360 * 86400, "1年前"},
    };
    for (const auto& c : cases) {
        // Each age is written back as server text at the fixed zone, so the helper parses it the
        // way it would parse a server reply. The ".0" form checks that fractional seconds are
        // accepted too.
        std::string t = platform::formatDate(now - c.ago, "yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(AppPublic::getFormateDateSinceNow(t), c.expected) << c.ago;
        EXPECT_EQ(AppPublic::getFormateDateSinceNow(t + ".0"), c.expected) << c.ago;
    }
    // Text that is not a time gives an empty string instead of an age.
    EXPECT_EQ(AppPublic::getFormateDateSinceNow("yesterday"), "");
}

// An absent or empty path gives the configured base alone. A path that is already escaped passes
// unchanged, query and fragment included. Raw spaces, non-ASCII, a malformed % escape, quotes,
// angle brackets or a second '#' make the whole result nullopt; the path is not escaped on the
// caller's behalf.
TEST_F(SharedHelpersTest, AbsoluteServerAddresses) {
    EXPECT_EQ(cm().getUrlPathFromStr(std::nullopt), "http://127.0.0.1:8080/portalis/");
    EXPECT_EQ(cm().getUrlPathFromStr(""), "http://127.0.0.1:8080/portalis/");
    EXPECT_EQ(cm().getUrlPathFromStr("upload/head/a%20b.jpg?x=1&y=2#top"),
              "http://127.0.0.1:8080/portalis/upload/head/a%20b.jpg?x=1&y=2#top");
    for (const char* bad : {"upload/a b.jpg", "upload/头像.jpg", "a%zz", "a\"b", "a<b>", "a#b#c"}) {
        EXPECT_EQ(cm().getUrlPathFromStr(bad), std::nullopt) << bad;
    }
}

// Each span from '<' to the next '>' is removed along with its attributes, and nothing is put in
// its place, so "x <br/>y<br/>z" becomes "x yz". Text between tags keeps its spaces. A '<' after
// the last tag stays as plain text.
TEST_F(SharedHelpersTest, HtmlFilter) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<p>a<b>b</b></p>", "ab"},
        {"no tags at all", "no tags at all"},
        {"", ""},
        {"x <br/>y<br/>z", "x yz"},
        {"a < b", "a < b"},  // no closing ">": the rest stays
        {"<p>a</p> 1 < 2", "a 1 < 2"},
        {"<span style=\"c\">红</span>色", "红色"},
    };
    for (const auto& c : cases) EXPECT_EQ(cm().filterHTML(c.in), c.out) << c.in;
}

// Space, '%', '#', the double quote and braces are escaped, while the reserved and unreserved URL
// characters in the second check pass unchanged. Non-ASCII text is escaped byte by byte from its
// UTF-8 form, with upper-case hex digits.
TEST_F(SharedHelpersTest, UrlEscapingKeepsWhatAUrlMayCarry) {
    EXPECT_EQ(cm().encode("a b%#\"{}"), "a%20b%25%23%22%7B%7D");
    EXPECT_EQ(cm().encode("-_.!~*'();/?:@&=+$,"), "-_.!~*'();/?:@&=+$,");
    EXPECT_EQ(cm().encode("中"), "%E4%B8%AD");
}

// judgeStr is false only for absent or empty text; a lone space counts, because nothing is
// trimmed. convertStr maps "B" and "G" to two fixed texts and returns any other text unchanged,
// empty text included.
TEST_F(SharedHelpersTest, SmallRules) {
    EXPECT_FALSE(cm().judgeStr(std::nullopt));
    EXPECT_FALSE(cm().judgeStr(""));
    EXPECT_TRUE(cm().judgeStr(" "));
    EXPECT_EQ(cm().convertStr("B"), "男");
    EXPECT_EQ(cm().convertStr("G"), "女");
    EXPECT_EQ(cm().convertStr("X"), "X");
    EXPECT_EQ(cm().convertStr(""), "");
    EXPECT_DOUBLE_EQ(cm().getCurrentHeight(), 20.0);
}

// CustomMethod::md5 returns upper-case hex, while Util::md5Hash and Util::sha1 return lower-case
// hex for the same bytes.
TEST_F(SharedHelpersTest, Digests) {
    // RFC 1321 and FIPS 180 test vectors.
    EXPECT_EQ(cm().md5(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(cm().md5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(Util::md5Hash("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Util::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Util::sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // UTF-8 bytes of "中文" are hashed.
    EXPECT_EQ(Util::md5Hash("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
    EXPECT_EQ(Util::sha1("中文"), "7be2d2d20c106eee0836c9bc2b939890a78e8fb3");
}

// On a screen 568 points tall, a height given for 480 points becomes 568 and image names take the
// "_5" suffix. On a 480-point screen, 100 stays 100 and the plain name is used.
TEST_F(SharedHelpersTest, ScreenScaling) {
    platform::Screen::setBounds({0, 0, 320, 568});
    EXPECT_DOUBLE_EQ(AppPublic::getRealHeight(480), 568);
    EXPECT_EQ(AppPublic::getImageNameByNormalName("bg"), "bg_5.png");
    platform::Screen::setBounds({0, 0, 320, 480});
    EXPECT_DOUBLE_EQ(AppPublic::getRealHeight(100), 100);
    EXPECT_EQ(AppPublic::getImageNameByNormalName("bg"), "bg.png");
}

// getRealTime drops the seconds and accepts either server text or a time value. Absent input or
// unparseable text gives an empty string, and so does getRealTimeByDate for an absent time.
TEST_F(SharedHelpersTest, RealTimeTexts) {
    EXPECT_EQ(AppPublic::getRealTime(std::nullopt), "");
    EXPECT_EQ(AppPublic::getRealTime(std::string("2015-03-01 08:05:09")), "2015-03-01 08:05");
    EXPECT_EQ(AppPublic::getRealTime(std::string("tomorrow")), "");
    double t = *platform::parseDate("2015-03-01 08:05:09", "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(AppPublic::getRealTime(t), "2015-03-01 08:05");
    EXPECT_EQ(AppPublic::getRealTimeByDate(std::nullopt), "");
}

// reload reads the defaults back from the file, so these checks pass only if saveUserInfo and
// clearSecret wrote their values out rather than just caching them. clearSecret empties only the
// password; the phone and the remember flag stay.
TEST_F(SharedHelpersTest, RememberedLoginValuesReachTheDefaultsFile) {
    auto& defaults = platform::UserDefaults::standard();
    AppPublic::saveUserInfo("13800000000", "secret", true);
    defaults.reload();  // read back what was flushed
    EXPECT_EQ(defaults.stringForKey("userPhone"), "13800000000");
    EXPECT_EQ(defaults.stringForKey("userPsw"), "secret");
    EXPECT_TRUE(defaults.boolForKey("isRemember"));
    AppPublic::clearSecret();
    defaults.reload();
    EXPECT_EQ(defaults.stringForKey("userPsw"), "");
    EXPECT_EQ(defaults.stringForKey("userPhone"), "13800000000");
}

// The suffix goes before the extension of the last path component only: the dot in "v1.2" is part
// of a directory name, a name without an extension gets the suffix at its end, and a name that
// starts with a dot counts as having no extension.
TEST_F(SharedHelpersTest, FileAppendPutsTheSuffixBeforeTheExtension) {
    EXPECT_EQ(fileAppend("bg.png", "-568h@2x"), "bg-568h@2x.png");
    EXPECT_EQ(fileAppend("images/v1.2/bg.png", "-568h@2x"), "images/v1.2/bg-568h@2x.png");
    EXPECT_EQ(fileAppend("images/v1.2/bg", "_x"), "images/v1.2/bg_x");
    EXPECT_EQ(fileAppend(".profile", "_x"), ".profile_x");
}

// Each getter returns a value only when the key holds that JSON kind, so a number, null or a
// missing key all give nothing for stringForKey. A Json that is not an object gives nullptr
// instead of failing. setNullSafeObject writes an empty optional as JSON null and keeps the key.
TEST_F(SharedHelpersTest, DictionaryHelperReadsOnlyTheAskedKind) {
    auto d = platform::Json::parse(R"({"s":"t","n":3,"f":1.5,"o":{},"a":[],"z":null})");
    using H = NSMutableDictionaryHelper;
    EXPECT_EQ(H::stringForKey(d, "s"), "t");
    EXPECT_EQ(H::stringForKey(d, "n"), std::nullopt);
    EXPECT_EQ(H::stringForKey(d, "z"), std::nullopt);
    EXPECT_EQ(H::stringForKey(d, "missing"), std::nullopt);
    ASSERT_NE(H::numberForKey(d, "f"), nullptr);
    EXPECT_EQ(H::numberForKey(d, "s"), nullptr);
    EXPECT_NE(H::dictionaryForKey(d, "o"), nullptr);
    EXPECT_EQ(H::dictionaryForKey(d, "a"), nullptr);
    EXPECT_NE(H::arrayForKey(d, "a"), nullptr);
    EXPECT_EQ(H::arrayForKey(platform::Json("text"), "a"), nullptr);

    platform::Json out = platform::Json::object();
    H::setNullSafeObject(out, "a", std::optional<std::string>("x"));
    H::setNullSafeObject(out, "b", std::optional<std::string>());
    EXPECT_EQ(platform::toJsonText(out), R"({"a":"x","b":null})");
}

// An otherwise empty subclass, so the AssociatedObjects mix-in is tested on its own.
struct Holder : AssociatedObjects {};

TEST_F(SharedHelpersTest, AssociatedValuesFollowTheirPolicy) {
    // Keys are compared by address: the three statics all hold 0 but have three distinct
    // addresses, so they are three keys.
    static const char kRetain = 0, kCopy = 0, kAssign = 0;
    auto value = std::make_shared<std::string>("v");
    {
        Holder h;
        h.associateRetainOfValue(value, &kRetain);
        h.associateCopyOfValue(std::string("c"), &kCopy);
        auto weakOnly = std::make_shared<int>(7);
        h.associateAssignOfValue(weakOnly, &kAssign);
        EXPECT_EQ(*h.associatedValueForKey<int>(&kAssign), 7);
        weakOnly.reset();
        // The assign policy keeps only a weak reference: once the last strong owner resets, the
        // lookup gives nullptr.
        EXPECT_EQ(h.associatedValueForKey<int>(&kAssign), nullptr);  // not kept alive
        EXPECT_EQ(h.associatedValueForKey<std::string>(&kRetain), value);
        EXPECT_EQ(*h.associatedValueForKey<std::string>(&kCopy), "c");
        EXPECT_EQ(h.associatedValueForKey<int>(&kRetain), nullptr);  // another type gives nothing
        // value itself plus the strong reference held under kRetain make 2. The copy and the weak
        // assign association add nothing to this count.
        EXPECT_EQ(value.use_count(), 2);
        h.removeAssociatedValueForKey(&kCopy);
        EXPECT_EQ(h.associatedValueForKey<std::string>(&kCopy), nullptr);
        // A copied holder starts with no associations, so the lookup on the copy finds nothing
        // under kRetain.
        Holder copy = h;
        EXPECT_EQ(copy.associatedValueForKey<std::string>(&kRetain), nullptr);
    }
    // Leaving the scope destroys h, and with it the reference held under kRetain, so only the
    // local owner remains.
    EXPECT_EQ(value.use_count(), 1);  // released with the object
}

// setUserDict sets isLogin, takes the "result" array as the user list and login.loginId as
// loginIDStr. A non-array result or a null login leaves an empty list and an empty id without
// failing. The holder is the shared singleton, so the test ends with logOut, which clears both
// isLogin and the list.
TEST_F(SharedHelpersTest, LoginStateHolder) {
    auto& center = AppDataCenter::sharedManager();
    center.setUserDict(platform::Json::parse(R"({"result":[{"a":1},{"b":2}],"login":{"loginId":"L9"}})"));
    EXPECT_TRUE(center.isLogin);
    EXPECT_EQ(center.getUserArray().size(), 2u);
    EXPECT_EQ(center.loginIDStr, "L9");
    center.setUserDict(platform::Json::parse(R"({"result":"x","login":null})"));
    EXPECT_TRUE(center.getUserArray().empty());
    EXPECT_EQ(center.loginIDStr, "");
    center.logOut();
    EXPECT_FALSE(center.isLogin);
    EXPECT_TRUE(center.getUserArray().empty());
}

}  // namespace
