/*
 * Unit tests of the transport helpers: the tokenizer, the MD5 digest, address and port parsing
 * with a replaceable host resolver, address and time formatting, and the ordered header list.
 */
#include <gtest/gtest.h>

#include "protocol-stack/Sockets/HeaderList.h"
#include "protocol-stack/Sockets/TransportUtil.h"

// The four fields come back in order; the fifth call, past the end, yields 0 rather than failing.
TEST(TransportUtil, TokenizerReadsDottedQuadThenZero) {
    Tokenizer t("10.0.0.1", ".");
    EXPECT_EQ(t.GetValue(), 10);
    EXPECT_EQ(t.GetValue(), 0);
    EXPECT_EQ(t.GetValue(), 0);
    EXPECT_EQ(t.GetValue(), 1);
    EXPECT_EQ(t.GetValue(), 0);
}

TEST(TransportUtil, Md5OfEmptyRangeIsTheRfcValue) {
    Md5Digest d("", 0);
    EXPECT_EQ(d.GetText(), "d41d8cd98f00b204e9800998ecf8427e");
    // Asked a second time, GetText gives the same text, so reading the digest does not use it up.
    EXPECT_EQ(d.GetText(), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(TransportUtil, DottedQuadsResolveWithoutLookupAndAreRangeChecked) {
    // The resolver counts its calls and always fails: a dotted quad must parse without one, while
    // a text with a missing part or a part above 255 is handed to the resolver.
    int lookups = 0;
    SetHostResolver([&](const std::string&) -> std::optional<uint32_t> {
        ++lookups;
        return std::nullopt;
    });
    uint32_t a = 0;
    EXPECT_TRUE(u2ip("10.0.0.1", a));
    EXPECT_EQ(ip2string(a), "10.0.0.1");
    EXPECT_EQ(lookups, 0);
    EXPECT_FALSE(u2ip("10.0.0", a));  // two dots: a name to look up
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(u2ip("300.1.1.1", a));  // out of range: not an address literal
    EXPECT_EQ(lookups, 2);
    SetHostResolver(nullptr);
}

TEST(TransportUtil, PortTextsAreRangeChecked) {
    // A leading zero is accepted in 08080, but 000000080 is not. Sign, spaces, letters and 0 are
    // refused, as is anything above 65535, including 4294967376, which is 2^32 + 80 and would wrap
    // to 80 in 32 bits.
    for (const char* good : {"1", "80", "08080", "65535"}) EXPECT_TRUE(ParsePort(good).has_value()) << good;
    EXPECT_EQ(ParsePort("8080"), 8080);
    for (const char* bad : {"", "0", "65536", "4294967376", "-80", "+80", " 80", "80 ", "8o", "000000080"})
        EXPECT_FALSE(ParsePort(bad).has_value()) << bad;
}

TEST(TransportUtil, Ipv4AddressText) {
    Ipv4Address a("127.0.0.1", 8000);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.Convert(true), "127.0.0.1:8000");
    EXPECT_EQ(a.GetCopy()->Convert(false), "127.0.0.1");
}

TEST(TransportUtil, TimeToStringPadsFields) {
    struct tm t {};
    t.tm_year = 2014 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(TimeToString(t), "2014-01-02 03:04:05");
}

TEST(HeaderList, KeepsOrderAndLooksUpExactNames) {
    CHeaderList l;
    std::string n, v;
    EXPECT_EQ(l.GetFirst(n, v), 0);
    // Only the given lengths are taken: 5 bytes of appIdXX give appId, and 2 bytes give all of k1.
    l.AddHeader("appIdXX", 5, "k1", 2);
    l.AddHeader("Content-Length", "10");
    ASSERT_EQ(l.GetFirst(n, v), 1);
    EXPECT_EQ(n, "appId");
    EXPECT_EQ(v, "k1");
    ASSERT_EQ(l.GetNext(n, v), 1);
    EXPECT_EQ(n, "Content-Length");
    EXPECT_EQ(l.GetNext(n, v), 0);
    EXPECT_EQ(CHeaderList::GetHeader(l, "Content-Length"), "10");
    // The member lookup is case-sensitive, so the lower-case name finds nothing.
    EXPECT_FALSE(l.GetHeader("content-length").has_value());
}
