/*
 * Tests the messaging library's helpers against the platform fakes: Base64 and DES coding, image
 * scaling and JPEG compression, paths and device details, the reachability watchers, JSON
 * conversion, the setting files and the network-status watcher. The fixture resets the device and
 * reachability fakes before and after each test, so values one case sets never reach the next.
 * Watcher tests change the fake flags and then call runPending, which delivers the queued
 * notifications before the test counts what arrived.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include "messaging/lib/NetworkStatusWatcher.h"
#include "messaging/lib/TKJSONConverter.h"
#include "messaging/lib/TKReachability.h"
#include "messaging/lib/TKSettingManager.h"
#include "messaging/lib/TKUtilities.h"
#include "platform/AppHome.h"
#include "platform/Dates.h"
#include "platform/DeviceInfo.h"
#include "platform/Json.h"
#include "platform/NotificationCenter.h"
#include "support/PlatformFixture.h"

namespace {

namespace F = platform::ReachabilityFlag;

// Resetting in both SetUp and TearDown keeps any carrier, radio technology, machine id or flags a
// test sets from reaching tests in this file or other files.
class UtilitiesTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::DeviceInfo::reset();
        platform::NetworkReachability::reset();
    }
    void TearDown() override {
        platform::DeviceInfo::reset();
        platform::NetworkReachability::reset();
        PlatformTest::TearDown();
    }
};

}  // namespace

// Decoding is lenient: padding may be missing ("aGk" still gives "hi"), and spaces, newlines and
// stray '=' are skipped. A single character carries only 6 bits, less than one byte, so "a" is
// refused. A non-alphabet character such as '*' or a non-ASCII letter makes the result empty, and
// so does absent input.
TEST(TKUtilitiesBase64, LenientDecoding) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"aGk=", "hi"},         {"aGk", "hi"},
        {"aG k=\n", "hi"},      {"=a=G=k", "hi"},
        {"YWJj", "abc"},        {"", ""},
        {"a", std::nullopt},    {"aGk*", std::nullopt},
        {"aGké", std::nullopt}, {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TKUtilities::dataWithBase64EncodedString(c.text), c.bytes) << c.text.value_or("(absent)");
    }
}

// Lengths 0 through 69 cover all three remainders modulo 3, so each padding form is encoded and
// decoded at least once.
TEST(TKUtilitiesBase64, EncodingRoundTripsEveryLength) {
    EXPECT_EQ(TKUtilities::base64EncodedStringFrom(std::string("abc")), "YWJj");
    EXPECT_EQ(TKUtilities::base64EncodedStringFrom(std::string("hi")), "aGk=");
    EXPECT_EQ(TKUtilities::base64EncodedStringFrom(std::string()), "");
    EXPECT_EQ(TKUtilities::base64EncodedStringFrom(std::nullopt), "");
    std::string bytes;
    // The output length is always a multiple of 4 with no line breaks, so line-wrapped output
    // would fail the loop.
    for (int i = 0; i < 70; ++i) {
        std::string text = TKUtilities::base64EncodedStringFrom(bytes);
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(TKUtilities::dataWithBase64EncodedString(text), bytes);
        // The char cast wraps the value: i = 0 gives 250, and i = 1 gives 287, which wraps to 31,
        // so bytes above 127 are tested as well.
        bytes.push_back(static_cast<char>(i * 37 + 250));
    }
}

TEST(TKUtilitiesDES, KnownVectorRoundTripAndRefusals) {
    // FIPS test vector: key 133457799BBCDFF1, plain 0123456789ABCDEF.
    const std::string key("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8);
    const std::string plain("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
    auto cipher = TKUtilities::DESEncrypt(plain, key);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), 16u);  // one block plus a block of padding
    EXPECT_EQ(cipher->substr(0, 8), std::string("\x85\xE8\x13\x54\x0F\x0A\xB4\x05", 8));
    EXPECT_EQ(TKUtilities::DESDecrypt(*cipher, key), plain);

    // The key is the first 8 bytes of the key text, zero-filled when shorter.
    EXPECT_EQ(TKUtilities::DESEncrypt("x", "com.zorvo.parent"), TKUtilities::DESEncrypt("x", "com.zorv"));
    EXPECT_EQ(TKUtilities::DESEncrypt("x", "ab"), TKUtilities::DESEncrypt("x", std::string("ab\0\0\0\0\0\0", 8)));
    // Seven bytes are not a whole 8-byte block, so decryption refuses them, and it refuses empty
    // input too.
    EXPECT_FALSE(TKUtilities::DESDecrypt("1234567", key));
    EXPECT_FALSE(TKUtilities::DESDecrypt("", key));
    // The test expects decryption with a different key to give no result, not garbage bytes.
    EXPECT_FALSE(TKUtilities::DESDecrypt(*cipher, "wrongkey"));

    // The text helpers wrap DES and Base64 together. Absent or empty text gives an empty string,
    // and non-ASCII text must survive the round trip.
    EXPECT_EQ(TKUtilities::base64StringFromText(std::nullopt), "");
    EXPECT_EQ(TKUtilities::base64StringFromText(""), "");
    std::string hidden = TKUtilities::base64StringFromText("家长 secret");
    EXPECT_NE(hidden, "");
    EXPECT_EQ(TKUtilities::textFromBase64String(hidden), "家长 secret");
}

// Each picture is scaled by the smaller of the two target-to-source ratios, so it fits inside the
// target and keeps its shape. Example: 300x900 into 360x270 uses min(1.2, 0.3) = 0.3, giving
// 90x270. 1000x500 into 240x240 uses 0.24, giving 240x120, and 100x100 is scaled up to 240x240.
TEST(TKUtilitiesImages, ScalingAndCompression) {
    struct Case {
        int w, h;
        double tw, th;
        int ew, eh;
    } cases[] = {{1000, 500, 240, 240, 240, 120},
                 {100, 100, 240, 240, 240, 240},
                 {240, 240, 240, 240, 240, 240},
                 {300, 900, 360, 270, 90, 270}};
    for (const auto& c : cases) {
        auto scaled = TKUtilities::imageByScalingAndCropSize(testsupport::plainPicture(c.w, c.h), {c.tw, c.th});
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->pixelWidth(), c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(scaled->pixelHeight(), c.eh) << c.w << "x" << c.h;
        // The result must have a pixel scale of 1.0, so the pixel sizes above are the logical
        // sizes.
        EXPECT_EQ(scaled->scale(), 1.0);
    }
    EXPECT_FALSE(TKUtilities::imageByScalingAndCropSize(nullptr, {240, 240}));
    // A null picture or a zero target dimension gives no image.
    EXPECT_FALSE(TKUtilities::imageByScalingAndCropSize(testsupport::plainPicture(10, 10), {0, 240}));

    auto half = TKUtilities::scaleImage(testsupport::plainPicture(100, 60), 0.5f);
    EXPECT_EQ(half->pixelWidth(), 50);
    EXPECT_EQ(half->pixelHeight(), 30);

    // Fitted and centred on a canvas: the bands above and below stay black.
    auto boxed = TKUtilities::scaleToSize({100, 100}, testsupport::plainPicture(200, 100));
    ASSERT_TRUE(boxed);
    EXPECT_EQ(boxed->pixelWidth(), 100);
    EXPECT_EQ(boxed->rgb()[0], 0);
    // Pixel (row 50, column 50) lies inside the centred picture, so it holds the picture's value
    // and not black.
    EXPECT_EQ(boxed->rgb()[(50 * 100 + 50) * 3], 200);

    std::vector<std::uint8_t> noise(400 * 400 * 3);
    // Multiplying the index by 7919 modulo 251 gives bytes that JPEG cannot compress well, so
    // quality changes make a real difference to size.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>((i * 7919) % 251);
    auto noisy = platform::Image::fromRgb(400, 400, std::move(noise));
    std::string best = noisy->jpegData(1.0);
    // A budget of a quarter of the best-quality size forces the helper to lower quality until the
    // data is smaller.
    auto small = TKUtilities::compressedImageWithMaxDataLength(noisy, best.size() / 4);
    ASSERT_TRUE(small);
    EXPECT_LT(small->size(), best.size());
    // When the quality 1.0 data already fits the budget, that exact data is returned.
    EXPECT_EQ(TKUtilities::compressedImageWithMaxDataLength(noisy, best.size() + 1), best);
    // The thumbnail helper scales to the target size before compressing. Decoding the result
    // proves it is 100 pixels wide.
    auto thumb = TKUtilities::compressedImageAndScalingSize_targetSize_percent(noisy, {100, 100}, 0.3);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(platform::Image::decodeJpeg(*thumb)->pixelWidth(), 100);
}

TEST_F(UtilitiesTest, PathsAndDeviceInformation) {
    EXPECT_EQ(TKUtilities::applicationDocumentsDirectory(), platform::AppHome::documents());
    EXPECT_EQ(TKUtilities::tokaloDocumentsDirectory(), platform::AppHome::documents() + "/io.tokalo");
    // The image cache directory is expected to be the same path as the documents folder.
    EXPECT_EQ(TKUtilities::tokaloImageCacheDirectory(), TKUtilities::tokaloDocumentsDirectory());

    platform::setTimeZone("Asia/Shanghai");
    clock_->set(1700000000);
    // 1700000000 seconds is 2023-11-14 22:13:20 UTC, and the Shanghai offset of +8 hours gives the
    // local text shown.
    EXPECT_EQ(TKUtilities::currentSystemTime(), "2023-11-15 06:13:20");

    // Known machine ids map to marketing names, and x86_64 means the simulator. An unknown id is
    // returned as it is.
    for (auto [id, name] : {std::pair<const char*, const char*>{"iPhone7,2", "iPhone 6 (A1549/A1586)"},
                            {"iPhone3,2", "iPhone 4 (A1332)"},
                            {"iPad2,4", "iPad 2 (A1395+New Chip)"},
                            {"x86_64", "iPhone Simulator"},
                            {"iPhone8,1", "iPhone8,1"}}) {
        platform::DeviceInfo::setHardwareMachine(id);
        EXPECT_EQ(TKUtilities::currentDeviceModel(), name);
    }

    // The carrier text is the two codes joined together (460 and 01 give 46001). With no carrier
    // it is empty, and with only one code it is just that code.
    EXPECT_EQ(TKUtilities::currentCarrier(), "");
    platform::DeviceInfo::setCarrier("460", "01");
    EXPECT_EQ(TKUtilities::currentCarrier(), "46001");
    platform::DeviceInfo::setCarrier(std::nullopt, "01");
    EXPECT_EQ(TKUtilities::currentCarrier(), "01");

    // With the default fake flags the network is reported as WIFI. Once the link-local address is
    // given plain Reachable flags, no name is reported until a radio technology is set, and then
    // its constant name is returned.
    EXPECT_EQ(TKUtilities::currentNetWork(), "WIFI");
    platform::NetworkReachability::setFlags("169.254.0.0", F::Reachable);
    EXPECT_EQ(TKUtilities::currentNetWork(), std::nullopt);
    platform::DeviceInfo::setRadioAccessTechnology(platform::kRadioAccessTechnologyLTE);
    EXPECT_EQ(TKUtilities::currentNetWork(), "CTRadioAccessTechnologyLTE");

    std::string file = platform::AppHome::documents() + "/f";
    // Excluding a file from backup fails while the file does not exist and succeeds once it has
    // been written.
    EXPECT_FALSE(TKUtilities::excludeBackupKeyForURL(file));
    ASSERT_TRUE(platform::fs_util::writeFileAtomically(file, "x"));
    EXPECT_TRUE(TKUtilities::excludeBackupKeyForURL(file));
}

// Each row is checked twice: once through the static flag mapping and once through a live internet
// watcher reading the same fake flags. Without WWAN, ConnectionRequired drops the status to 0
// unless the connection starts on traffic and needs no intervention. With WWAN, LTE gives 4, Edge
// or GPRS give 3, WCDMA gives 2, and no radio gives 1, raised by TransientConnection and
// ConnectionRequired. WWAN without Reachable gives 0.
TEST_F(UtilitiesTest, NetworkStatusFromFlags) {
    struct Case {
        std::uint32_t flags;
        std::optional<std::string> radio;
        std::int32_t status;
    } cases[] = {
        {0, std::nullopt, 0},
        {F::Reachable, std::nullopt, 1},
        {F::Reachable | F::ConnectionRequired, std::nullopt, 0},
        {F::Reachable | F::ConnectionRequired | F::ConnectionOnTraffic, std::nullopt, 1},
        {F::Reachable | F::ConnectionRequired | F::ConnectionOnDemand | F::InterventionRequired, std::nullopt, 0},
        {F::Reachable | F::IsWWAN, platform::kRadioAccessTechnologyLTE, 4},
        {F::Reachable | F::IsWWAN, platform::kRadioAccessTechnologyEdge, 3},
        {F::Reachable | F::IsWWAN, platform::kRadioAccessTechnologyGPRS, 3},
        {F::Reachable | F::IsWWAN, platform::kRadioAccessTechnologyWCDMA, 2},
        {F::Reachable | F::IsWWAN, std::nullopt, 1},
        {F::Reachable | F::IsWWAN | F::TransientConnection, std::nullopt, 2},
        {F::Reachable | F::IsWWAN | F::TransientConnection | F::ConnectionRequired, std::nullopt, 3},
        {F::IsWWAN, platform::kRadioAccessTechnologyLTE, 0},
    };
    for (const auto& c : cases) {
        platform::DeviceInfo::setRadioAccessTechnology(c.radio);
        EXPECT_EQ(TKReachability::networkStatusForFlags(c.flags), c.status) << c.flags << " " << c.radio.value_or("");
        platform::NetworkReachability::setFlags(c.flags);
        EXPECT_EQ(TKReachability::reachabilityForInternetConnection()->currentReachabilityStatus(), c.status);
    }
    // Local Wi-Fi counts only when the IsDirect flag is present as well.
    EXPECT_EQ(TKReachability::localWiFiStatusForFlags(F::Reachable | F::IsDirect), 1);
    EXPECT_EQ(TKReachability::localWiFiStatusForFlags(F::Reachable), 0);

    // With absent flags the watcher reports status 0 and no connection required.
    // connectionRequired reads the flags live, so a later change shows up on the same watcher.
    platform::NetworkReachability::setFlags(std::nullopt);
    auto watcher = TKReachability::reachabilityForInternetConnection();
    EXPECT_EQ(watcher->currentReachabilityStatus(), 0);
    EXPECT_FALSE(watcher->connectionRequired());
    platform::NetworkReachability::setFlags(F::Reachable | F::ConnectionRequired);
    EXPECT_TRUE(watcher->connectionRequired());
}

TEST_F(UtilitiesTest, WatchersPostChangesWhileTheirNotifierRuns) {
    // An empty host name gives no watcher. An address watcher stores its address as dotted text in
    // reachabilityRef.
    EXPECT_FALSE(TKReachability::reachabilityWithHostName(""));
    auto host = TKReachability::reachabilityWithHostName("im.example.org");
    ASSERT_TRUE(host);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.3", &address.sin_addr);
    auto byAddress = TKReachability::reachabilityWithAddress(address);
    ASSERT_TRUE(byAddress);
    EXPECT_EQ(byAddress->reachabilityRef, "10.1.2.3");

    std::vector<std::shared_ptr<TKReachability>> seen;
    // The observer records each watcher that posts, so the test can tell which watcher reacted and
    // how many times.
    platform::NotificationCenter::defaultCenter().addObserver(
        kNetworkReachabilityChangedNotification, [&](const platform::Notification& n) {
            if (auto w = n.objectAs<std::shared_ptr<TKReachability>>()) seen.push_back(*w);
        });

    auto internet = TKReachability::reachabilityForInternetConnection();
    EXPECT_TRUE(internet->startNotifier());
    EXPECT_TRUE(host->startNotifier());

    // Flags set for one host reach only the watcher for that host, so exactly one post arrives.
    platform::NetworkReachability::setFlags("im.example.org", F::Reachable | F::IsWWAN);
    runPending();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], host);

    // A change of the general flags reaches both watchers; the same flags again reach none.
    platform::NetworkReachability::setFlags(0u);
    platform::NetworkReachability::setFlags(0u);
    runPending();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], internet);

    // After stopNotifier the internet watcher posts nothing, even though the flags change.
    internet->stopNotifier();
    platform::NetworkReachability::setFlags(F::Reachable);
    runPending();
    EXPECT_EQ(seen.size(), 2u);

    // A destroyed watcher stops its notifier.
    seen.clear();
    platform::NotificationCenter::defaultCenter().clearPosted();
    host.reset();
    // Destroying the last watcher still running a notifier leaves no observers on the fake
    // reachability.
    EXPECT_EQ(platform::NetworkReachability::observerCount(), 0u);
}

TEST(TKJSONConverter, TextAndValues) {
    auto dict = platform::Json::parse(R"({"b":1,"a":"名"})");
    auto array = platform::Json::parse(R"([1,"x"])");
    // Keys keep their parsed order and non-ASCII text is written unescaped.
    EXPECT_EQ(TKJSONConverter::jsonStringWithDictionary(&dict), "{\"b\":1,\"a\":\"名\"}");
    EXPECT_EQ(TKJSONConverter::jsonStringWithArray(&array), R"([1,"x"])");
    EXPECT_FALSE(TKJSONConverter::jsonStringWithDictionary(nullptr));
    // A dictionary request given an array is refused, and so is an array request given a
    // dictionary.
    EXPECT_FALSE(TKJSONConverter::jsonStringWithDictionary(&array));
    EXPECT_FALSE(TKJSONConverter::jsonStringWithArray(&dict));
    EXPECT_EQ(TKJSONConverter::dictionaryWithJSONString(std::string(R"({"result":[]})")),
              platform::Json::parse(R"({"result":[]})"));
    EXPECT_FALSE(TKJSONConverter::dictionaryWithJSONString(std::nullopt));
    // Truncated JSON, absent text and bytes that are not valid UTF-8 all give no value.
    EXPECT_FALSE(TKJSONConverter::dictionaryWithJSONString(std::string("{\"a\":")));
    EXPECT_FALSE(TKJSONConverter::jsonObject("\xff\xfe"));
}

TEST_F(UtilitiesTest, SettingFilesStayInTheDocumentsFolder) {
    auto& settings = TKSettingManager::shareSettingManager();
    std::string file = platform::AppHome::documents() + "/setting";
    EXPECT_FALSE(platform::fs_util::exists(file));
    // Creating the setting file makes an empty file, and creating it again still succeeds.
    EXPECT_TRUE(settings.createSettingFile());
    EXPECT_EQ(platform::fs_util::readFile(file), "");
    EXPECT_TRUE(settings.createSettingFile());
    EXPECT_TRUE(settings.createDirectoryWithName("voice/cache"));
    EXPECT_TRUE(platform::fs_util::isDirectory(platform::AppHome::documents() + "/voice/cache"));
    // A name that climbs out of the documents folder is refused, and nothing is created beside it.
    EXPECT_FALSE(settings.createDirectoryWithName("../outside"));
    EXPECT_FALSE(platform::fs_util::exists(platform::AppHome::home() + "/outside"));
    // Loading is expected to fail on the empty setting file just created.
    EXPECT_FALSE(settings.loadSettingFile());
}

namespace {
struct RecordingNetworkDelegate : NetworkStatusWatcherDelegate {
    std::vector<std::tuple<bool, bool, bool>> calls;
    // Records every callback in order, so the test can compare the exact sequence of (available,
    // ipChanged, networkChanged) values.
    void onNetworkChanged(bool available, bool ipChanged, bool networkChanged) override {
        calls.emplace_back(available, ipChanged, networkChanged);
    }
};
}  // namespace

TEST_F(UtilitiesTest, NetworkStatusWatcherReportsEachChange) {
    auto delegate = std::make_shared<RecordingNetworkDelegate>();
    NetworkStatusWatcher watcher;
    // lastStatus stays -1 until watching starts. begin_watch then reads the current status, which
    // is 1 with the default fake flags.
    EXPECT_EQ(watcher.lastStatus, -1);
    watcher.delegate = delegate;
    watcher.begin_watch();
    EXPECT_EQ(watcher.lastStatus, 1);
    EXPECT_TRUE(watcher.available);

    platform::NetworkReachability::setFlags(0u);
    runPending();
    platform::DeviceInfo::setRadioAccessTechnology(platform::kRadioAccessTechnologyLTE);
    platform::NetworkReachability::setFlags(F::Reachable | F::IsWWAN);
    runPending();
    ASSERT_EQ(delegate->calls.size(), 2u);
    // Losing the network reports unavailable with only the network changed. Returning over LTE
    // reports both the address and the network changed, and stores status 4.
    EXPECT_EQ(delegate->calls[0], std::make_tuple(false, false, true));
    EXPECT_EQ(delegate->calls[1], std::make_tuple(true, true, true));
    EXPECT_EQ(watcher.lastStatus, 4);
}
