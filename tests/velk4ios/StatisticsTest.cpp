// The call statistics report: its text, the stream id both ends share, the
// device model lookup, the HTTP response parser fed in pieces, and an
// upload to a statistics sink on 127.0.0.1.
#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/DeviceInfo.h"
#include "support/PlatformFixture.h"
#include "velk4ios/StatisticsCollector.h"
#include "velk4ios/VelkApi.h"

// The larger ssrc goes into the high 32 bits and the smaller into the low ones, so both ends get
// the same id. For 5 and 7: 7 × 2^32 + 5 = 30064771077, the id seen in the report text.
TEST(StatisticsReport, TheStreamIdIsTheSameAtBothEnds) {
    EXPECT_EQ(StatisticsCollector::StreamId(5, 7), (std::uint64_t{7} << 32) + 5);
    EXPECT_EQ(StatisticsCollector::StreamId(7, 5), (std::uint64_t{7} << 32) + 5);
}

TEST(StatisticsReport, TextLayout) {
    EngineRecord e;
    e.license = "VELK";
    e.machine = "iPhone 4S";
    e.network = 4;
    e.endReason = 3;
    // The fields are given as second, minute, hour, day, month, year. The report prints them
    // unpadded as 2014-1-2 3:4:5.
    e.begin = {5, 4, 3, 2, 1, 2014};
    e.end = {6, 4, 3, 2, 1, 2014};
    AudioRecord a;
    a.codec = "SILK";
    a.localSsrc = 5;
    a.remoteSsrc = 7;
    a.asb = 10;
    a.rtt = {30, 10, 20};
    // Audio fields that are never set print "0". A null video record prints as an empty video
    // object.
    std::string report = StatisticsCollector::FormatReport(e, a, nullptr);
    EXPECT_EQ(
        report,
        "{engine:{\"license\":\"VELK\",\"os\":\"0\",\"machine\":\"iPhone 4S\",\"network\":\"4\",\"treason\":\"3\","
        "\"btime\":\"2014-1-2 3:4:5\",\"etime\":\"2014-1-2 3:4:6\"},audio:{\"id\":\"30064771077\","
        "\"codec\":\"SILK\",\"asb\":\"10\",\"asp\":\"0\",\"arb\":\"0\",\"arp\":\"0\",\"aslp\":\"0\","
        "\"arlp\":\"0\",\"ardp\":\"0\",\"rtt\":{\"max\":\"30\",\"min\":\"10\",\"arg\":\"20\"}},video:{}}");
}

TEST(StatisticsReport, DeviceModels) {
    // Known machine strings map to model names, x86_64 maps to Simulator, and unknown strings come
    // back unchanged.
    EXPECT_EQ(VELK_GetPhoneStr("iPad2,3"), "iPad 2 (CDMA)");
    EXPECT_EQ(VELK_GetPhoneStr("x86_64"), "Simulator");
    EXPECT_EQ(VELK_GetPhoneStr("iPhone9,9"), "iPhone9,9");
    platform::DeviceInfo::setHardwareMachine("iPhone4,1");
    char* text = nullptr;
    int length = 0;
    // This overload reads the machine string from DeviceInfo. It hands back a new[] buffer and its
    // length, which the caller frees with delete[].
    ASSERT_EQ(VELK_GetPhoneStr(&text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "iPhone 4S");
    delete[] text;
    platform::DeviceInfo::setHardwareMachine(std::nullopt);
}

// Rules shown by the cases: a status line without a reason phrase is an error. No Content-Length
// means an empty body. A header line without a colon before Content-Length is an error, while one
// after it is accepted. Header names match regardless of case. A length beyond range is an error,
// and a short body needs more.
TEST(StatisticsReport, ResponseParser) {
    struct Case {
        std::string response;
        HttpResponseParser::Result result;
        int status;
        std::string body;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", HttpResponseParser::kComplete, 200, "ok"},
        {"HTTP/1.1 200\r\n\r\n", HttpResponseParser::kError, -1, ""},
        {"HTTP/1.1 404 Not Found\r\nServer: x\r\n\r\n", HttpResponseParser::kComplete, 404, ""},
        {"HTTP/1.1 200 OK\r\nbroken line\r\nContent-Length: 2\r\n\r\nok", HttpResponseParser::kError, 200, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 12345678901\r\n\r\n", HttpResponseParser::kError, 200, ""},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 3\r\nno colon after it\r\n\r\nabc", HttpResponseParser::kComplete, 200,
         "abc"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", HttpResponseParser::kNeedMore, 200, ""},
    };
    for (const Case& c : cases) {
        // Whole, and one byte at a time: the same answer.
        for (std::size_t step : {c.response.size(), std::size_t{1}}) {
            HttpResponseParser parser;
            HttpResponseParser::Result r = HttpResponseParser::kNeedMore;
            // Feeding stops once the parser leaves kNeedMore, so bytes after a result are never
            // passed in.
            for (std::size_t at = 0; at < c.response.size() && r == HttpResponseParser::kNeedMore; at += step) {
                r = parser.Feed(c.response.data() + at, std::min(step, c.response.size() - at));
            }
            EXPECT_EQ(r, c.result) << c.response;
            if (r == HttpResponseParser::kComplete) {
                EXPECT_EQ(parser.status(), c.status);
                EXPECT_EQ(parser.body(), c.body);
            }
        }
    }
}

TEST(StatisticsReport, TheReportIsPostedToTheStatisticsServer) {
    httplib::Server sink;
    std::string body, path;
    std::mutex mutex;
    // The handler runs on the server thread, so body and path are written under the mutex.
    sink.Post("/velk_statistics", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex);
        body = request.body;
        path = request.path;
        response.set_content("ok", "text/html");
    });
    // Binding to port 0 lets the system choose a free port, and the test reads that port back. The
    // listen thread starts only after binding, and the loop waits until the server is running so
    // the upload cannot arrive first.
    int port = sink.bind_to_any_port("127.0.0.1");
    std::thread server([&] { sink.listen_after_bind(); });
    while (!sink.is_running()) std::this_thread::yield();
    {
        StatisticsCollector collector("127.0.0.1", port);
        EXPECT_EQ(collector.Report(3), -1);  // not started
        collector.SetEngineInfo(0, "iPhone 4S", 9, 4, "VELK-LICENCE", 12);
        ASSERT_EQ(collector.Start(), 0);
        // A second Start fails while the first is active.
        EXPECT_EQ(collector.Start(), -1);
        ASSERT_EQ(collector.Report(3), 0);
        collector.WaitForUpload();
        EXPECT_EQ(collector.lastUploadStatus(), 200);
        // Take the mutex before reading what the server thread wrote.
        std::lock_guard lock(mutex);
        EXPECT_EQ(body, collector.lastReport());
        EXPECT_NE(body.find("\"license\":\"VELK-LICE\""), std::string::npos);  // cut to 9 characters
        EXPECT_NE(body.find("\"treason\":\"3\""), std::string::npos);
    }
    // The server is stopped and joined before the last post, so nothing listens on that port.
    sink.stop();
    server.join();
    // Nobody listening: the upload fails and says so.
    std::string ignored;
    EXPECT_EQ(HttpPost("127.0.0.1", port, "velk_statistics", "{}", &ignored), -1);
}
