// The shop's arithmetic and records: money kept in cents, the reply models
// read from the server's shapes, the fee action row, and the address book's
// ids on the device's store.
#include <gtest/gtest.h>

#include <limits>

#include "common/ZorvoDBClient.h"
#include "platform/Json.h"
#include "shop/AddressBook.h"
#include "shop/MerchantDetailViewController.h"
#include "shop/Money.h"
#include "shop/PaymentDetailViewController.h"
#include "shop/ShopModels.h"
#include "support/AppScreenTest.h"

namespace {

using platform::Json;

// A value that is not a plain decimal in range is no amount: shown empty,
// its text empty, and nothing made from it is an amount. A missing value is
// no amount either; "0" and "0.00" are the free price.
TEST(MoneyTest, ServerValuesAreKeptInCentsAndShownWithTwoDecimals) {
    struct Case {
        Json value;
        std::int64_t cents;
        const char* text;  // "" for no amount
        const char* shown;
    };
    const Case cases[] = {
        {Json(19.9), 1990, "19.90", "￥19.90"},
        {Json("19.90"), 1990, "19.90", "￥19.90"},
        {Json(0.1), 10, "0.10", "￥0.10"},
        {Json("0.10"), 10, "0.10", "￥0.10"},
        {Json(12.5), 1250, "12.50", "￥12.50"},
        {Json(300), 30000, "300.00", "￥300.00"},
        {Json("9.95"), 995, "9.95", "￥9.95"},
        {Json("0.105"), 11, "0.11", "￥0.11"},
        {Json("-3"), -300, "-3.00", ""},  // an amount, but none a shop has
        {Json(nullptr), 0, "", ""},       // left out: the server did not price it
        {Json("0.00"), 0, "0.00", "￥0.00"},
        {Json(0), 0, "0.00", "￥0.00"},
        {Json("abc"), 0, "", ""},
        {Json(""), 0, "", ""},
        {Json("12abc"), 0, "", ""},
        {Json("1e300"), 0, "", ""},
        {Json("1e3"), 0, "", ""},
        {Json("1e9999"), 0, "", ""},
        {Json("NaN"), 0, "", ""},
        {Json("inf"), 0, "", ""},
        {Json(1e300), 0, "", ""},
        {Json("9223372036854775807"), 0, "", ""},
        {Json("99999999999999999999"), 0, "", ""},
        {Json(std::numeric_limits<std::int64_t>::max()), 0, "", ""},
        {Json::object(), 0, "", ""},
        {Json(true), 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Money m = Money::fromJson(c.value);
        EXPECT_EQ(m.isAmount(), *c.text != '\0');
        EXPECT_EQ(m.cents(), c.cents);
        EXPECT_EQ(m.text(), c.text);
        EXPECT_EQ(m.shownYuan(), c.shown);
        EXPECT_EQ(m.plausible(), *c.shown != '\0');
        // A total of it is no more an amount than the value itself.
        EXPECT_EQ((m * 3 + Money::fromCents(10)).isAmount(), m.isAmount());
    }
    EXPECT_EQ(Money::fromJson(Json(19.9)).yuan(), "￥19.90");
    // A fee's amount is the server's text.
    EXPECT_EQ(Money::fromText("299.90").cents(), 29990);
    EXPECT_FALSE(Money::fromText("").isAmount());
    EXPECT_FALSE(Money::fromText(" ").isAmount());
}

// What single precision gets wrong: 19.90 and 0.10, and totals of several
// lines and quantities.
TEST(MoneyTest, TotalsOfLinesAndQuantitiesAreExact) {
    struct Line {
        const char* price;
        int count;
    };
    struct Case {
        std::vector<Line> lines;
        const char* total;
    };
    const Case cases[] = {
        {{{"9.95", 2}}, "19.90"},
        {{{"0.10", 10}}, "1.00"},
        {{{"0.10", 3}, {"0.20", 1}}, "0.50"},
        {{{"19.90", 3}, {"0.10", 7}, {"100", 1}}, "160.40"},
        {{{"16777217", 1}, {"0.01", 1}}, "16777217.01"},
        {{{"33.33", 3}}, "99.99"},
    };
    for (const auto& c : cases) {
        Money total;
        for (const auto& line : c.lines) total = total + *Money::parse(line.price) * line.count;
        EXPECT_EQ(total.text(), c.total);
        // Sent as the decimal the server would write itself.
        EXPECT_EQ(Money::parse(total.text())->cents(), total.cents());
    }
}

TEST(ShopModelsTest, RepliesAreReadFromTheirOwnShapes) {
    const Json categories =
        Json::parse(R"({"RETURN_CODE":"00","RESULT":[{"categoryName":"英语","categoryCode":"C1"},3]})");
    auto services = Service::listOf(categories);
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services[0]->categoryName, "英语");

    const Json merchants = Json::parse(R"({"RESULT":{"merchants":[{"mchntName":"甲","mchntId":12}]}})");
    ASSERT_EQ(Merchant::listOf(merchants).size(), 1u);
    EXPECT_EQ(Merchant::listOf(merchants)[0]->mchntId, "12");
    EXPECT_TRUE(Merchant::listOf(Json::parse(R"({"RESULT":{"merchants":"x"}})")).empty());

    const Json goods =
        Json::parse(R"({"RESULT":{"commdities":[{"commName":"书","commPrice":"19.90"},{"commPrice":12.5}]}})");
    auto list = Commodity::listOf(goods);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->commPrice.text(), "19.90");
    EXPECT_EQ(list[1]->commPrice.text(), "12.50");

    auto detail = CommodityDetailResult::of(Json::parse(
        R"({"RESULT":{"commdity":{"commName":"书","commShowImgs":"a.jpg,b.jpg,"},"specifs":[{"specifNote":"大","specifAmount":25}]}})"));
    EXPECT_EQ(detail.commodityDetail->showImages, (std::vector<std::string>{"a.jpg", "b.jpg", ""}));
    ASSERT_EQ(detail.specifs.size(), 1u);
    EXPECT_EQ(detail.specifs[0]->specifAmount.text(), "25.00");
    EXPECT_TRUE(CommodityDetailResult::of(Json(nullptr)).commodityDetail->showImages.empty());

    // An order's goods count is the sum of its lines.
    auto orders = PayOrder::listOf(Json::parse(
        R"({"RESULT":{"payOrders":[{"amount":"39.80","orderComms":[{"buyCount":"2"},{"buyCount":"3"},{"buyCount":"x"}]}]}})"));
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]->goodsCount(), 5);
    EXPECT_EQ(orders[0]->amount.text(), "39.80");

    // A fee project: no "RESULT" object, no project; options absent or null are none.
    EXPECT_EQ(PayDetailInfoResult::of(Json::parse(R"({"RETURN_CODE":"00","RESULT":""})")), nullptr);
    auto project = PayDetailInfoResult::of(Json::parse(R"({"RESULT":{"options":null,"merchantCodes":[
        {"accType":"YL","merchantCode":"M1"},{"accType":"ZFB","merchantCode":"M2"},
        {"accType":"YL","merchantCode":"M3","isValid":"N"},{"accType":"YL","merchantCode":""}]}})"));
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->options.empty());
    EXPECT_EQ(project->cardMerchantCode(), "M1");
}

TEST(ShopModelsTest, SeveralCardAccountsNameTheLastValidOne) {
    struct Case {
        const char* accounts;
        const char* code;
    };
    const Case cases[] = {
        {R"([])", ""},
        {R"([{"accType":"YL","merchantCode":"M1"}])", "M1"},
        {R"([{"accType":"YL","merchantCode":"M1"},{"accType":"YL","merchantCode":"M2"}])", "M2"},
        {R"([{"accType":"YL","merchantCode":"M1"},{"accType":"YL","merchantCode":"M2","isValid":"N"}])", "M1"},
        {R"([{"accType":"ZFB","merchantCode":"M1"}])", ""},
    };
    for (const auto& c : cases) {
        auto p =
            PayDetailInfoResult::of(Json::parse(std::string(R"({"RESULT":{"merchantCodes":)") + c.accounts + "}}"));
        EXPECT_EQ(p->cardMerchantCode(), c.code) << c.accounts;
    }
}

TEST(FeeActionsTest, TheActionRowFollowsTheAnswerAndThePaymentState) {
    using S = FeeActions::Shown;
    struct Case {
        const char* isMust;
        const char* isAgree;
        const char* orderState;
        bool declinedHere;
        std::vector<S> shown;
    };
    const Case cases[] = {
        {"Y", "", "P", false, {{3, "已完成支付", false}}},
        {"Y", "Y", "C", false, {{3, "缴费已取消", false}}},
        {"Y", "", "G", false, {{3, "正在受理中", false}}},
        {"Y", "", "N", false, {{3, "同意缴费", true}}},
        {"N", "", "N", false, {{1, "不同意缴费", true}, {2, "同意缴费", true}}},
        {"N", "N", "N", false, {{3, "同意缴费", true}}},
        {"N", "Y", "N", false, {{1, "不同意缴费", true}, {2, "去支付", true}}},
        {"N", "Y", "", false, {{1, "不同意缴费", true}, {2, "去支付", true}}},
        {"N", "Y", "N", true, {{3, "同意缴费", true}}},
        {"N", "Y", "P", false, {{3, "已完成支付", false}}},
        {"N", "Y", "C", false, {{3, "缴费已取消", false}}},
        {"N", "Y", "G", false, {{3, "正在受理中", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeeActions::of(c.isMust, c.isAgree, c.orderState, c.declinedHere), c.shown)
            << c.isMust << "/" << c.isAgree << "/" << c.orderState;
    // A payment under way (on any screen) or awaiting the server takes no
    // tap, unless the server has the fee paid already.
    EXPECT_EQ(FeeActions::of("N", "Y", "N", false, false, true), (std::vector<S>{{3, "支付中", false}}));
    EXPECT_EQ(FeeActions::of("N", "", "N", false, true, false), (std::vector<S>{{3, "待确认", false}}));
    EXPECT_EQ(FeeActions::of("Y", "Y", "P", false, true, true), (std::vector<S>{{3, "已完成支付", false}}));
}

// The address book on the device's store.
class AddressBookTest : public testsupport::AppScreenTest {};

std::shared_ptr<ContactManInfo> address(const char* id, const char* name) {
    auto c = std::make_shared<ContactManInfo>();
    c->objId = id;
    c->name = name;
    c->tel = "13800000000";
    c->address = "阳光路 1 号";
    return c;
}

TEST_F(AddressBookTest, NewIdsNeverNameAStoredAddress) {
    struct Case {
        std::vector<const char*> stored;
        const char* next;
    };
    const Case cases[] = {
        {{}, "0001"},
        {{"0000"}, "0002"},
        {{"0000", "0002", "0003"}, "0004"},
        // The first of three numbered addresses deleted: the count names a stored one.
        {{"0002", "0003"}, "0004"},
        {{"0001", "0003"}, "0004"},
        {{"0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009"}, "00010"},
    };
    for (const auto& c : cases) {
        AddressBook::Addresses stored;
        for (auto id : c.stored) stored.push_back(address(id, "x"));
        EXPECT_EQ(AddressBook::newObjId(stored), c.next);
    }
}

TEST_F(AddressBookTest, AddingAfterADeleteKeepsEveryAddressAndEditingReplacesOnlyItself) {
    ASSERT_TRUE(AddressBook::contacts().empty());
    auto seed = AddressBook::defaultAddress(nullptr);
    EXPECT_EQ(seed->objId, "0000");
    for (const char* name : {"甲", "乙", "丙"}) {
        auto c = address("", name);
        c->objId = AddressBook::newObjId(AddressBook::contacts());
        ASSERT_TRUE(AddressBook::save(c));
    }
    ASSERT_EQ(AddressBook::contacts().size(), 4u);  // 0000, 0002, 0003, 0004
    ASSERT_TRUE(AddressBook::remove("0002"));
    auto added = address("", "丁");
    added->objId = AddressBook::newObjId(AddressBook::contacts());
    EXPECT_EQ(added->objId, "0005");
    ASSERT_TRUE(AddressBook::save(added));
    std::vector<std::string> names;
    for (auto& c : AddressBook::contacts()) names.push_back(c->name.value_or(""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"", "丁", "丙", "乙"}));

    auto edited = address("0003", "乙改");
    ASSERT_TRUE(AddressBook::save(edited));
    EXPECT_EQ(AddressBook::contacts().size(), 4u);
    // The first stored address is the default from now on.
    EXPECT_EQ(AddressBook::defaultAddress(nullptr)->objId, "0000");
}

}  // namespace

namespace {

// Only a phone number goes into a "tel:" address.
TEST(MerchantPhoneTest, OnlyAPhoneNumberIsDialled) {
    struct Case {
        const char* text;
        bool dialable;
    };
    const Case cases[] = {
        {"0571-88886666", true},
        {"13900001111", true},
        {"+86 139 0000 1111", true},
        {"", false},
        {"12", false},
        {"110", true},
        {"139;rm -rf", false},
        {"javascript:x", false},
        {"0571-", false},
        {"-0571", false},
        {"1234567890123456789012", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MerchantDetailViewController::isDialable(c.text), c.dialable) << c.text;
}

}  // namespace
