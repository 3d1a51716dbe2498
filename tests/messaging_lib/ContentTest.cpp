/*
 * Exercises the messaging library's content types from object to body and back. Before each test,
 * every library content class is registered with the shared mapper under its object name, so a
 * body can be decoded again by type identifier. The tests check the exact JSON each content
 * writes, the object names and storage flags, and how bodies that are not objects, or that hold
 * out-of-range numbers, are read. They also cover how received thumbnails are bounded, which
 * base64 each content accepts, and how image files and voice audio become bodies and come back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "messaging/lib/AmrDataConverter.h"
#include "messaging/lib/TKImageMessage.h"
#include "messaging/lib/TKLocationMessage.h"
#include "messaging/lib/TKMessageMapper.h"
#include "messaging/lib/TKNotificationMessages.h"
#include "messaging/lib/TKRichContentMessage.h"
#include "messaging/lib/TKStatusMessages.h"
#include "messaging/lib/TKTextMessage.h"
#include "messaging/lib/TKUtilities.h"
#include "messaging/lib/TKVoiceMessage.h"
#include "messaging/lib/TKVoipMessages.h"
#include "messaging/lib/detail/Base64.h"
#include "platform/Json.h"
#include "support/LargePicture.h"

namespace {

// The library's own contents, registered as the object API does.
void registerLibraryContents() {
    // The list holds the same seventeen classes as the flags table below. Registration repeats in
    // every test's SetUp.
    for (const TKContentClass* c :
         {&TKTextMessage::contentClass(), &TKImageMessage::contentClass(), &TKVoiceMessage::contentClass(),
          &TKLocationMessage::contentClass(), &TKRichContentMessage::contentClass(),
          &TKDiscussionNotification::contentClass(), &TKContactNotificationMessage::contentClass(),
          &TKGroupNotificationMessage::contentClass(), &TKInformationNotificationMessage::contentClass(),
          &TKCommandNotificationMessage::contentClass(), &TKProfileNotificationMessage::contentClass(),
          &TKStatusMessage::contentClass(), &TKHandShakeMessage::contentClass(), &TKSuspendMessage::contentClass(),
          &TKVoipCallMessage::contentClass(), &TKVoipAcceptMessage::contentClass(),
          &TKVoipFinishMessage::contentClass()}) {
        // Each class is registered under its dereferenced objectName, so every listed class must
        // have a name. The base content and TKHasReadNotificationMessage, whose names are absent,
        // are not listed.
        TKMessageMapper::sharedMapper().registerMessageType(*c, *c->objectName);
    }
}

// Builds a w × h RGB image whose red rises left to right and green top to bottom, with blue fixed
// at 90, so it is not flat. For example, gradient(1000, 500) keeps its 2:1 shape and becomes a 240
// × 120 thumbnail.
std::shared_ptr<const platform::Image> gradient(int w, int h) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // (y × w + x) × 3 is the offset of the pixel's three bytes; computing it in size_t
            // keeps large images from overflowing int.
            auto* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            p[1] = static_cast<std::uint8_t>(y * 255 / h);
            p[2] = 90;
        }
    }
    return platform::Image::fromRgb(w, h, std::move(rgb));
}

// The fixture exists so that every test starts with the library's contents registered.
class ContentTest : public ::testing::Test {
protected:
    void SetUp() override { registerLibraryContents(); }
};

// One expected encoding: body is the exact JSON text, or an empty optional where the content
// writes no body.
struct BodyCase {
    const char* name;
    std::shared_ptr<TKMessageContent> content;
    std::optional<std::string> body;
};

}  // namespace

TEST_F(ContentTest, EveryContentTypeWritesItsExactBodyAndReadsItBack) {
    auto textWithExtra = TKTextMessage::messageWithContent("你好");
    textWithExtra->extra = "e";
    auto noMessage = TKContactNotificationMessage::notificationWithOperation("Request", "a", "b", std::nullopt, "x");
    auto image = std::make_shared<TKImageMessage>();
    image->imageUrl = "http://h/a.jpg";
    // A voice with no audio still encodes, writing an empty content and its duration of 3.
    auto voice = TKVoiceMessage::messageWithAudio(std::nullopt, 3);
    auto call = TKVoipCallMessage::messageWithProperties(platform::Json{{"sessionId", "s9"},
                                                                        {"ip", "10.0.0.5"},
                                                                        {"remoteTransferPort", 5000},
                                                                        {"remoteControlPort", 6000},
                                                                        {"toId", "TR1"},
                                                                        {"fromId", "PN1"}});
    // Both names are set to empty rather than left unset, so the expected call body carries them
    // as empty strings.
    call->toUserName = call->fromUserName = "";
    auto accept = std::make_shared<TKVoipAcceptMessage>();
    accept->toId = "PN1";
    auto finish = std::make_shared<TKVoipFinishMessage>();
    finish->finishState = 1;
    auto finishTo = std::make_shared<TKVoipFinishMessage>();
    finishTo->toId = "TR1";
    finishTo->finishState = 1;

    // Bodies are compared as raw text, so these cases also fix key order: for example, group
    // writes operatorUserId before operation, and location writes longitude before latitude.
    const BodyCase cases[] = {
        {"text", TKTextMessage::messageWithContent("hi"), R"({"content":"hi"})"},
        {"text with extra", textWithExtra, "{\"content\":\"你好\",\"extra\":\"e\"}"},
        {"text without text", TKTextMessage::messageWithContent(std::nullopt), std::nullopt},
        {"empty text", TKTextMessage::messageWithContent(""), R"({"content":""})"},
        {"rich content without extra", TKRichContentMessage::messageWithTitle("T", "D", "http://x/y.png", std::nullopt),
         R"({"title":"T","content":"D","imageUri":"http://x/y.png"})"},
        {"discussion", TKDiscussionNotification::notificationWithType(3, "u1", "Trip"),
         R"({"type":3,"operator":"u1","extension":"Trip"})"},
        {"discussion without operator", TKDiscussionNotification::notificationWithType(2, std::nullopt, std::nullopt),
         R"({"type":2})"},
        {"contact", TKContactNotificationMessage::notificationWithOperation("Request", "a", "b", "hello", "x"),
         R"({"operation":"Request","sourceUserId":"a","targetUserId":"b","message":"hello","extra":"x"})"},
        {"contact without message", noMessage,
         R"({"operation":"Request","sourceUserId":"a","targetUserId":"b","extra":"x"})"},
        {"group", TKGroupNotificationMessage::notificationWithOperation("Add", "o", "d", "m", "x"),
         R"({"operatorUserId":"o","operation":"Add","data":"d","message":"m","extra":"x"})"},
        {"information", TKInformationNotificationMessage::notificationWithMessage("m", std::nullopt),
         R"({"message":"m"})"},
        {"command", TKCommandNotificationMessage::notificationWithName("n", "d"), R"({"name":"n","data":"d"})"},
        {"profile", TKProfileNotificationMessage::notificationWithOperation("op", "d", "x"),
         R"({"operation":"op","data":"d","extra":"x"})"},
        {"image without thumbnail", image, R"({"content":"","imageUri":"http://h/a.jpg"})"},
        {"voice without audio", voice, R"({"content":"","duration":3})"},
        {"location without snapshot",
         TKLocationMessage::messageWithLocationImage(nullptr, {30.5, 114.25}, std::nullopt),
         R"({"longitude":114.25,"latitude":30.5,"poi":"114.250000 30.500000","content":""})"},
        {"status", std::make_shared<TKStatusMessage>(), std::nullopt},
        {"hand-shake", std::make_shared<TKHandShakeMessage>(), std::nullopt},
        {"suspend", std::make_shared<TKSuspendMessage>(), std::nullopt},
        {"call", call,
         R"({"sessionId":"s9","ip":"10.0.0.5","remoteTransferPort":5000,"remoteControlPort":6000,"toId":"TR1",)"
         R"("toUserName":"","fromId":"PN1","fromUserName":""})"},
        {"call accept", accept, R"({"toId":"PN1"})"},
        {"call finish without the other party", finish, "{}"},
        {"call finish", finishTo, R"({"toId":"TR1","finish_state":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = c.content->encode();
        EXPECT_EQ(body, c.body);
        // Contents that write no body skip the round trip. For the rest, the decoded object must
        // be of the same class, and its encoding must equal the first body byte for byte.
        if (!body) continue;
        // Decoding through the registry and encoding again gives the same bytes.
        auto name = c.content->klass().objectName;
        ASSERT_TRUE(name);
        auto decoded = TKMessageMapper::sharedMapper().messageContentWithTypeIdentifier(*name, body);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->klass().className, c.content->klass().className);
        EXPECT_EQ(decoded->encode(), body);
    }
}

TEST_F(ContentTest, StorageFlagsAndObjectNames) {
    struct Flag {
        const TKContentClass& c;
        const char* name;
        std::uint32_t flag;
    } flags[] = {
        {TKTextMessage::contentClass(), "TK:TxtMsg", 3},
        {TKImageMessage::contentClass(), "TK:ImgMsg", 3},
        {TKVoiceMessage::contentClass(), "TK:VcMsg", 3},
        {TKLocationMessage::contentClass(), "TK:LBSMsg", 3},
        {TKRichContentMessage::contentClass(), "TK:ImgTextMsg", 3},
        {TKDiscussionNotification::contentClass(), "TK:DizNtf", 1},
        {TKContactNotificationMessage::contentClass(), "TK:ContactNtf", 1},
        {TKGroupNotificationMessage::contentClass(), "TK:GrpNtf", 1},
        {TKInformationNotificationMessage::contentClass(), "TK:InfoNtf", 1},
        {TKCommandNotificationMessage::contentClass(), "TK:CmdNtf", 1},
        {TKProfileNotificationMessage::contentClass(), "TK:ProfileNtf", 1},
        {TKStatusMessage::contentClass(), "TK:StatusMessage", 0},
        {TKHandShakeMessage::contentClass(), "TK:HsMsg", 0},
        {TKSuspendMessage::contentClass(), "TK:SpMsg", 0},
        {TKVoipCallMessage::contentClass(), "TK:VoipCallMsg", 0},
        {TKVoipAcceptMessage::contentClass(), "TK:VoipAcceptMsg", 0},
        {TKVoipFinishMessage::contentClass(), "TK:VoipFinishMsg", 0},
    };
    for (const auto& f : flags) {
        EXPECT_EQ(f.c.objectName, f.name);
        EXPECT_EQ(f.c.persistentFlag, f.flag) << f.name;
    }
    // The base content keeps flag 3 like the message contents but has no object name.
    // TKIsTypingStatusMessage shares the object name of TKStatusMessage.
    EXPECT_EQ(TKMessageContent::contentClass().persistentFlag, 3u);
    EXPECT_FALSE(TKMessageContent::contentClass().objectName);
    EXPECT_FALSE(TKHasReadNotificationMessage::contentClass().objectName);
    EXPECT_EQ(TKIsTypingStatusMessage::contentClass().objectName, "TK:StatusMessage");
}

TEST_F(ContentTest, BodiesThatAreNotJsonObjects) {
    // Notifications keep the raw body; the other contents keep their fields.
    auto info = TKMessageMapper::sharedMapper().messageContentWithTypeIdentifier("TK:InfoNtf", std::string("not json"));
    auto asInfo = std::dynamic_pointer_cast<TKInformationNotificationMessage>(info);
    ASSERT_TRUE(asInfo);
    EXPECT_FALSE(asInfo->message);
    EXPECT_EQ(asInfo->rawJSONData, "not json");

    // A JSON array is not an object either, so the discussion notification keeps it as raw text
    // too.
    auto array = TKMessageMapper::sharedMapper().messageContentWithTypeIdentifier("TK:DizNtf", std::string("[1,2]"));
    EXPECT_EQ(array->rawJSONData, "[1,2]");

    auto text = TKTextMessage::messageWithContent("kept");
    // Empty, non-JSON, array and string bodies, and an absent body, all leave the earlier content
    // in place.
    for (const char* body : {"", "not json", "[]", "\"text\""}) {
        text->decodeWithData(std::string(body));
        EXPECT_EQ(text->content, "kept") << body;
    }
    text->decodeWithData(std::nullopt);
    EXPECT_EQ(text->content, "kept");

    // Keys are read one by one; a missing key leaves the field absent, a
    // number where a text belongs reads as its decimal text.
    text->decodeWithData(std::string(R"({"extra":7})"));
    // Unlike the bodies above, an object body resets content even though it held "kept", because
    // its key is missing.
    EXPECT_FALSE(text->content);
    EXPECT_EQ(text->extra, "7");

    // Status keeps a received body; hand-shake and suspend ignore it.
    auto status = std::make_shared<TKStatusMessage>();
    // A status message stores even an empty object body as its raw text.
    status->decodeWithData(std::string("{}"));
    EXPECT_EQ(status->rawJSONData, "{}");
    auto handShake = std::make_shared<TKHandShakeMessage>();
    handShake->decodeWithData(std::string("{}"));
    EXPECT_FALSE(handShake->rawJSONData);

    // Call messages read their ports from numbers or numeric texts; a body
    // that is not an object leaves every field unset.
    auto call = std::make_shared<TKVoipCallMessage>();
    // The transfer port arrives as a numeric text and the control port as a number; both read as
    // integers.
    call->decodeWithData(std::string(R"({"remoteTransferPort":"5000","remoteControlPort":6000,"fromId":"PN1"})"));
    EXPECT_EQ(call->port, 5000);
    EXPECT_EQ(call->controlPort, 6000);
    EXPECT_EQ(call->fromId, "PN1");
    EXPECT_FALSE(call->sessionId);
    auto unset = std::make_shared<TKVoipCallMessage>();
    // An array body leaves the port at 0 and fromId unset.
    unset->decodeWithData(std::string("[5000]"));
    EXPECT_EQ(unset->port, 0);
    EXPECT_FALSE(unset->fromId);
}

TEST_F(ContentTest, ACallMessagesPortsAreOneTo65535OrNoneNeverAWrappedValue) {
    // Each port of a received call message, as its body carries it, and what
    // it reads as (0: no port, the call cannot be answered).
    const std::pair<std::string, std::int32_t> cases[] = {
        {"5000", 5000},        {"\"5000\"", 5000}, {"1", 1},     {"65535", 65535},  {"0", 0},
        {"-5000", 0},          {"65536", 0},       {"70000", 0}, {"4294972296", 0},  // 2^32 + 5000: narrowed, 5000
        {"2147488648", 0},                                                           // 2^31 + 5000: narrowed, negative
        {"\"4294972296\"", 0}, {"\"65536\"", 0},   {"\"\"", 0},  {"\"50a0\"", 0},   {"\" 5000\"", 0},
        {"\"-1\"", 0},         {"true", 0},        {"null", 0},  {"[5000]", 0},     {"{}", 0},
    };
    // Text values must be plain decimal digits. An empty text, a letter, a leading space or a
    // minus sign all read 0, as do booleans, null, arrays and objects. Values of 65536 and above
    // read 0 rather than their low bits; 2^32 + 5000, for example, does not become 5000.
    for (auto& [value, expected] : cases) {
        for (const char* key : {"remoteTransferPort", "remoteControlPort"}) {
            // The other port is fixed at 6000, so each case varies only the port under test.
            std::string other = std::string(key) == "remoteTransferPort" ? "remoteControlPort" : "remoteTransferPort";
            TKVoipCallMessage call;
            call.decodeWithData(R"({"sessionId":"s","ip":"127.0.0.1",")" + std::string(key) + "\":" + value + ",\"" +
                                other + "\":6000}");
            EXPECT_EQ(std::string(key) == "remoteTransferPort" ? call.port : call.controlPort, expected)
                << key << " " << value;
            // With an address and the other port at 6000, hasUsableAddress is true exactly when
            // the port under test reads non-zero.
            EXPECT_EQ(call.hasUsableAddress(), expected != 0) << key << " " << value;
            // The same through the factory that reads a plain content's raw body.
            auto body = platform::parseJson(R"({")" + std::string(key) + "\":" + value + "}");
            ASSERT_TRUE(body) << value;
            auto made = TKVoipCallMessage::messageWithProperties(*body);
            EXPECT_EQ(std::string(key) == "remoteTransferPort" ? made->port : made->controlPort, expected)
                << key << " " << value;
        }
    }
    // A missing transfer port reads 0 and makes the address unusable, the same as an out-of-range
    // one.
    TKVoipCallMessage missing;
    missing.decodeWithData(std::string(R"({"sessionId":"s","ip":"127.0.0.1","remoteControlPort":6000})"));
    EXPECT_EQ(missing.port, 0);
    EXPECT_FALSE(missing.hasUsableAddress());
}

TEST_F(ContentTest, NumbersBeyondSixtyFourBitsAreRefusedNotWrapped) {
    // Out of the signed 64-bit range a number reads as absent (0); inside it
    // reads as it is.
    const std::pair<std::string, std::int64_t> cases[] = {
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", 0},   // 2^63
        {"18446744073709551615", 0},  // 2^64 - 1
        {"18446744073709551616", 0},  // 2^64
        {"1e30", 0},
        {"\"9223372036854775808\"", 0},
    };
    // A voice duration and a discussion type read the same number, so the limit holds for both
    // fields. INT64_MAX and INT64_MIN pass unchanged; 2^63 and above, 1e30, and a quoted number
    // all read 0.
    for (auto& [number, expected] : cases) {
        TKVoiceMessage voice;
        voice.decodeWithData(std::string(R"({"content":"","duration":)") + number + "}");
        EXPECT_EQ(voice.duration, expected) << number;
        TKDiscussionNotification notice;
        notice.decodeWithData(std::string(R"({"type":)") + number + "}");
        EXPECT_EQ(notice.type, expected) << number;
    }
}

// A peer's thumbnail larger than a thumbnail (a camera original sent as one)
// is reduced to fit while decoding; one beyond 4096 x 4096 pixels is refused.
TEST_F(ContentTest, ReceivedThumbnailsAreBoundedToTheirSize) {
    // One body serves both contents: the image reads content and imageUri, and the location reads
    // content, longitude and latitude.
    auto body = [](const std::string& jpeg) {
        return platform::toJsonText(platform::Json{
            {"content", tkdetail::base64Encode(jpeg)}, {"imageUri", "u"}, {"longitude", 1.5}, {"latitude", 2.5}});
    };
    struct Case {
        int w, h;
        platform::Size image, location;  // the thumbnails' sizes; 0 x 0: none
    } cases[] = {
        {3000, 2000, {240, 160}, {360, 240}},
        {200, 100, {200, 100}, {200, 100}},
        {4096, 4096, {240, 240}, {270, 270}},
        {4100, 4100, {0, 0}, {0, 0}},
    };
    // A 3000 × 2000 JPEG keeps its 3:2 shape: 240 × 160 for an image, 360 × 240 for a location. A
    // 200 × 100 JPEG fits both bounds and is kept as it is. 4096 × 4096 is the largest accepted
    // and gives 240 × 240 and 270 × 270, while 4100 × 4100 gives no thumbnail at all.
    for (auto& c : cases) {
        auto jpeg = testsupport::largeJpeg(c.w, c.h);
        TKImageMessage image;
        image.decodeWithData(body(jpeg));
        TKLocationMessage location;
        location.decodeWithData(body(jpeg));
        for (auto [thumbnail, expected] :
             {std::pair{image.thumbnailImage, c.image}, {location.thumbnailImage, c.location}}) {
            if (expected.width == 0) {
                EXPECT_FALSE(thumbnail) << c.w;
                continue;
            }
            ASSERT_TRUE(thumbnail) << c.w;
            EXPECT_EQ(thumbnail->size(), expected) << c.w;
            // Whatever the source, a thumbnail's pixel data stays within 360 × 270 × 3 bytes.
            EXPECT_LE(thumbnail->pixelBytes(), 360u * 270 * 3) << c.w;
        }
    }
}

TEST_F(ContentTest, ImageThumbnailsUseStrictBase64AndLocationsLenientBase64) {
    auto image = TKImageMessage::messageWithImage(gradient(1000, 500));
    ASSERT_TRUE(image->thumbnailImage);
    EXPECT_EQ(image->thumbnailImage->pixelWidth(), 240);
    EXPECT_EQ(image->thumbnailImage->pixelHeight(), 120);
    EXPECT_TRUE(image->originalImage);
    EXPECT_FALSE(image->imageUrl);

    auto body = platform::parseJson(*image->encode());
    ASSERT_TRUE(body);
    std::string thumb = platform::jString(*body, "content");
    ASSERT_FALSE(thumb.empty());
    // The written thumbnail text has no line breaks, so the strict decoder used when reading an
    // image accepts it.
    EXPECT_EQ(thumb.find('\n'), std::string::npos);

    auto decoded = std::make_shared<TKImageMessage>();
    decoded->decodeWithData(image->encode());
    ASSERT_TRUE(decoded->thumbnailImage);
    EXPECT_EQ(decoded->thumbnailImage->pixelWidth(), 240);

    // A line break inside the base64 text: no image thumbnail, a location one.
    std::string broken = thumb.substr(0, 40) + "\n" + thumb.substr(40);
    decoded->decodeWithData(platform::toJsonText(platform::Json{{"content", broken}, {"imageUri", "u"}}));
    EXPECT_FALSE(decoded->thumbnailImage);
    // The rejected thumbnail does not stop imageUri from being read.
    EXPECT_EQ(decoded->imageUrl, "u");

    auto location = std::make_shared<TKLocationMessage>();
    location->decodeWithData(platform::toJsonText(
        platform::Json{{"longitude", 114.25}, {"latitude", 30.5}, {"poi", "Park"}, {"content", broken}}));
    ASSERT_TRUE(location->thumbnailImage);
    EXPECT_EQ(location->thumbnailImage->pixelWidth(), 240);
    EXPECT_EQ(location->locationName, "Park");
    EXPECT_DOUBLE_EQ(location->location.longitude, 114.25);
    // The description prints longitude first, then latitude, with six decimals each.
    EXPECT_EQ(location->description(), "location info (114.250000, 30.500000)");

    auto snapshot = TKLocationMessage::messageWithLocationImage(gradient(720, 720), {1, 2}, "Here");
    // A 720 × 720 snapshot becomes a 270 × 270 location thumbnail; image thumbnails are bounded at
    // 240 wide instead.
    EXPECT_EQ(snapshot->thumbnailImage->pixelWidth(), 270);
    EXPECT_EQ(snapshot->thumbnailImage->pixelHeight(), 270);
    EXPECT_EQ(snapshot->locationName, "Here");
}

TEST_F(ContentTest, ImageFromALocalFile) {
    std::string path = ::testing::TempDir() + "/content-test-image.jpg";
    // A 480 × 240 JPEG is written to a temporary file so messageWithImageURI has a real file to
    // read; its thumbnail comes out at 240 × 120.
    std::string jpeg = gradient(480, 240)->jpegData(0.9);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(jpeg.data(), 1, jpeg.size(), f);
    std::fclose(f);

    auto image = TKImageMessage::messageWithImageURI(path);
    EXPECT_EQ(image->imageUrl, path);
    ASSERT_TRUE(image->thumbnailImage);
    EXPECT_EQ(image->thumbnailImage->pixelWidth(), 240);
    EXPECT_EQ(image->thumbnailImage->pixelHeight(), 120);
    // Built from a path, the message keeps the path as imageUrl and holds no original image,
    // unlike one built with messageWithImage.
    EXPECT_FALSE(image->originalImage);
    std::remove(path.c_str());

    // A path that cannot be read still yields a message, only without a thumbnail.
    auto missing = TKImageMessage::messageWithImageURI("/nonexistent/file.jpg");
    EXPECT_FALSE(missing->thumbnailImage);
}

TEST_F(ContentTest, VoiceBodiesCarryAmrAndDecodeToWav) {
    std::string pcm;
    // One second of a 300 Hz tone at 8 kHz is 16000 bytes, the same length as the converter test's
    // sine. It therefore encodes to 1606 bytes of AMR: a 6-byte header and 50 frames of 32 bytes.
    for (int i = 0; i < 8000; ++i) {
        auto s = static_cast<std::int16_t>(std::lround(6000 * std::sin(2 * M_PI * 300.0 * i / 8000.0)));
        pcm.push_back(static_cast<char>(s & 0xFF));
        pcm.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    auto voice = TKVoiceMessage::messageWithAudio(pcm, 1);
    voice->extra = "x";
    auto body = platform::parseJson(*voice->encode());
    ASSERT_TRUE(body);
    EXPECT_EQ((*body)["duration"], 1);
    EXPECT_EQ(platform::jString(*body, "extra"), "x");
    auto amr = TKUtilities::dataWithBase64EncodedString(platform::jString(*body, "content"));
    ASSERT_TRUE(amr);
    EXPECT_EQ(amr->size(), 1606u);

    auto decoded = std::make_shared<TKVoiceMessage>();
    decoded->decodeWithData(voice->encode());
    // Decoding turns the AMR back into WAV: a 48-byte header plus 50 frames of 320 sample bytes.
    ASSERT_TRUE(decoded->wavAudioData);
    EXPECT_EQ(decoded->wavAudioData->size(), 48u + 50 * 320);
    EXPECT_EQ(decoded->duration, 1);

    // Invalid base64: no audio, the other keys still read.
    decoded->decodeWithData(std::string(R"({"content":"a*b=","duration":4})"));
    EXPECT_FALSE(decoded->wavAudioData);
    EXPECT_EQ(decoded->duration, 4);
}
