// The application's resident size over long sessions, against the
// application-server peer on 127.0.0.1, on the signed-in family's fixture.
//
// ClassCircleOfCameraOriginals: a class circle of 40 posts with nine
// 8000 x 8000 JPEG pictures each (360 addresses, each picture about 1 MB as
// a careless school uploads camera originals; decoded whole each would be
// 192 MB) is opened and scrolled from the first post to the last, every
// picture on screen arriving before the next scroll. Counters: the resident
// size before opening (MB), its peak while scrolling (the largest sample,
// one after each post), the growth (peak - before) and the image cache's
// bytes at the end.
//
// ScreenChurn: 1,000 visits (the class circle pushed, its first page
// answered, popped); the resident size after the first 100 visits and after
// the 1,000th, and the growth per 100 visits in KiB between them (the peer's
// record of requests, which lives in the same process, is cleared after
// each visit).
//
// LargeLoginReply: an 18 MB login reply (a family with 4,000 children, each
// with 60 small school notices) answered by the peer, through the login's
// request, judgement and decoding into the models; the resident size's peak
// above the level before the request (the peak is reset first), in MB. The
// peer serves from the same process: its copy of the body while sending
// (about the reply's size) is part of the peak.
//
// Hostile and heavy content, each case's peak resident size above the level
// before it (the peak reset first) against its size; the peer sends every
// body from one shared copy made before the measure:
// - LoginReplyOf22MB: a 22 MB login reply (4,900 children with their
//   notices) through the login's request, judgement and decoding.
// - LoginReplyOf72000Notices: a 22 MB login reply of 72,000 notices under
//   the key Home reads them from, also what stays while it is kept:
//   held_MB, the resident size the process keeps once the answer is
//   delivered (nothing trimmed by the benchmark; more than the reply's
//   size fails the benchmark), and kept_MB, what of it is in use (the
//   allocator's free pages handed back first); the seconds
//   to the answer and what Home's notice strip of the first child's 6,000
//   notices adds (strip_MB).
// - CompressedReplyOf31MB: a 31 MB reply gzip-compressed to about 31 KB on
//   the wire, answered to the login.
// - PageOf31MB: the in-app web page screen opening a 31 MB page (file cache
//   and web view) and reading its text as the front end shows it.
// - ClassCircleOfCompressedPictures/1: a class circle of 10 posts with nine
//   pictures each, every picture a gzip-compressed body that inflates to
//   31 MB, scrolled from the first post to the last; /0: the same with
//   31 MB bodies sent as they are (not pictures: none decodes); with the
//   most reply-body bytes held at once (bodies_peak_MB).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "classlife/ClassFieldCell.h"
#include "classlife/ClassFieldController.h"
#include "common/LogInResult.h"
#include "common/ParentLogin.h"
#include "home/NoticeView.h"
#include "platform/HttpClient.h"
#include "platform/ui/ImageCache.h"
#include "support/LargePicture.h"
#include "tests/classlife/ClassLifeTestSupport.h"
#include "widgets/FunctionViewController.h"

using namespace platform;
using benchsupport::peakResidentMB;
using benchsupport::resetPeakResident;
using benchsupport::residentMB;

namespace {

Json post(int n, int pictures) {
    std::string images;
    for (int i = 0; i < pictures; ++i)
        images += (i ? "," : "") + ("upload/camera/" + std::to_string(n) + "-" + std::to_string(i) + ".jpg");
    return {{"classPostCode", "CP" + std::to_string(n)},
            {"authorCode", "T1"},
            {"authorType", "T"},
            {"authorName", "王老师"},
            {"content", "今天的活动照片 " + std::to_string(n)},
            {"createTime", "2026-12-12 09:00:00"},
            {"zan", 2},
            {"showImages", images},
            {"postComment", ""}};
}

// The signed-in fixture of the class screens, set up outside a test.
class Session : public classlifetest::ClassLifeTest {
public:
    Session() { SetUp(); }
    ~Session() override { TearDown(); }
    void TestBody() override {}

    void answerPosts(int count, int pictures) {
        std::vector<Json> posts;
        for (int i = 0; i < count; ++i) posts.push_back(post(i, pictures));
        peer.setReply("FINDCLASSPOST",
                      testsupport::PeerReply::json(testsupport::ok({{"pageSize", count}, {"classPost", posts}})));
    }
    std::shared_ptr<ClassFieldController> circle() {
        auto screen = std::make_shared<ClassFieldController>();
        screen->student = child;
        screen->classCode = "C1";
        screen->parent = parent;
        return screen;
    }
    // Every picture shown has arrived (none is the placeholder).
    static bool picturesArrived(TableView& table) {
        for (auto& c : table.visibleCells()) {
            auto cell = std::dynamic_pointer_cast<ClassFieldCell>(c);
            if (!cell) continue;
            auto block = cell->viewWithTag(ClassFieldCell::kPicturesTag);
            if (!block) continue;
            for (auto& v : block->subviews())
                if (auto view = std::dynamic_pointer_cast<ImageView>(v);
                    view && (!view->image || view->image->isPlaceholder()))
                    return false;
        }
        return true;
    }
    using ClassLifeTest::nav;
    using ClassLifeTest::peer;
    using ClassLifeTest::showInStack;
    using ClassLifeTest::ui;
    using ClassLifeTest::until;
};

void ClassCircleOfCameraOriginals(benchmark::State& state) {
    const auto camera = std::make_shared<const std::string>(testsupport::largeJpeg(8000, 8000));
    for (auto _ : state) {
        Session s;
        ImageCache::shared().clear();
        s.peer.servePrefix("/portalis/upload/camera/", camera, "image/jpeg");
        s.answerPosts(40, 9);
        const double before = residentMB();
        auto screen = s.circle();
        s.showInStack(screen);
        s.ui.advance(0.5);
        if (!s.until([&] { return screen->list && screen->list->count() == 40; }, 30)) {
            state.SkipWithError("the 40 posts did not arrive");
            break;
        }
        double peak = before;
        auto& table = *screen->myTableView;
        for (int i = 0; i < 40; ++i) {
            table.scrollToRow({0, i + 1}, ScrollPosition::Top, false);
            s.ui.run();
            if (!s.until([&] { return Session::picturesArrived(table); }, 60)) {
                state.SkipWithError("pictures did not arrive");
                break;
            }
            peak = std::max(peak, residentMB());
        }
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = peak;
        state.counters["rss_growth_MB"] = peak - before;
        state.counters["cache_MB"] = static_cast<double>(ImageCache::shared().bytesKept()) / (1024.0 * 1024.0);
        state.counters["camera_jpeg_KB"] = static_cast<double>(camera->size()) / 1024.0;
        ImageCache::shared().clear();
    }
}
BENCHMARK(ClassCircleOfCameraOriginals)->Unit(benchmark::kSecond)->Iterations(1);

void ScreenChurn(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        s.answerPosts(10, 0);
        auto root = std::make_shared<ViewController>();
        s.showInStack(root);
        double after100 = 0;
        for (int visit = 1; visit <= 1000; ++visit) {
            auto screen = s.circle();
            s.nav->pushViewController(screen, false);
            s.ui.advance(0.5);
            if (!s.until([&] { return screen->list && screen->list->count() == 10; }, 30)) {
                state.SkipWithError("a first page did not arrive");
                break;
            }
            s.nav->popViewController(false);
            s.ui.advance(1);
            s.ui.run();
            // The peer's record of requests is the test's, not the app's.
            s.peer.clearRecords();
            if (visit == 100) after100 = residentMB();
        }
        const double after1000 = residentMB();
        state.counters["rss_after_100_MB"] = after100;
        state.counters["rss_after_1000_MB"] = after1000;
        state.counters["growth_KiB_per_100_visits"] = (after1000 - after100) * 1024.0 / 9.0;
    }
}
BENCHMARK(ScreenChurn)->Unit(benchmark::kSecond)->Iterations(1);

void LargeLoginReply(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        Json students = Json::array();
        std::string notice(16, 'x');
        for (int i = 0; i < 4000; ++i) {
            Json child = testsupport::schoolChild();
            child["stuCode"] = "S" + std::to_string(i);
            Json notices = Json::array();
            for (int n = 0; n < 60; ++n)
                notices.push_back(
                    {{"noticeCode", "N" + std::to_string(n)}, {"noticeTitle", "通知"}, {"content", notice}});
            child["schoolNotices"] = std::move(notices);
            students.push_back(std::move(child));
        }
        auto reply = testsupport::PeerReply::json(testsupport::familyLoginReply(std::move(students)));
        const double replyMB = static_cast<double>(reply.body.size()) / (1024.0 * 1024.0);
        s.peer.setReply("PARENTLOGIN", std::move(reply));
        resetPeakResident();
        const double before = residentMB();
        bool done = false;
        std::size_t children = 0;
        sendParentLogin("13800000000", "D", [&](const ServerReply& reply, const std::shared_ptr<LogInResult>& login) {
            if (reply.succeeded() && login && login->result) children = login->result->students.size();
            done = true;
        });
        if (!s.until([&] { return done; }, 120) || children != 4000) {
            state.SkipWithError("the login reply was not decoded");
            break;
        }
        state.counters["reply_MB"] = replyMB;
        state.counters["rss_before_MB"] = before;
        state.counters["peak_above_before_MB"] = peakResidentMB() - before;
    }
}
BENCHMARK(LargeLoginReply)->Unit(benchmark::kSecond)->Iterations(1);

// The counters of one peak against the size it costs.
void reportPeak(benchmark::State& state, double sizeMB, double before) {
    const double peak = peakResidentMB() - before;
    state.counters["size_MB"] = sizeMB;
    state.counters["peak_above_before_MB"] = peak;
    state.counters["peak_per_size"] = sizeMB > 0 ? peak / sizeMB : 0;
}

Json bigFamily(int children) {
    Json students = Json::array();
    std::string notice(16, 'x');
    for (int i = 0; i < children; ++i) {
        Json child = testsupport::schoolChild();
        child["stuCode"] = "S" + std::to_string(i);
        Json notices = Json::array();
        for (int n = 0; n < 60; ++n)
            notices.push_back({{"noticeCode", "N" + std::to_string(n)}, {"noticeTitle", "通知"}, {"content", notice}});
        child["schoolNotices"] = std::move(notices);
        students.push_back(std::move(child));
    }
    return testsupport::familyLoginReply(std::move(students));
}

// Sends the login and waits for its answer; false when none came.
bool loginAnswered(Session& s, bool* signedIn) {
    bool done = false;
    sendParentLogin("13800000000", "D", [&](const ServerReply& reply, const std::shared_ptr<LogInResult>& login) {
        *signedIn = reply.succeeded() && login && login->result;
        done = true;
    });
    return s.until([&] { return done; }, 120);
}

void LoginReplyOf22MB(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        auto text = std::make_shared<const std::string>(toJsonText(bigFamily(4900)));
        s.peer.setReply("PARENTLOGIN", testsupport::PeerReply::shared(text, "application/octet-stream"));
        resetPeakResident();
        const double before = residentMB();
        bool signedIn = false;
        if (!loginAnswered(s, &signedIn) || !signedIn) {
            state.SkipWithError("the login reply was not decoded");
            break;
        }
        reportPeak(state, static_cast<double>(text->size()) / (1 << 20), before);
    }
}
BENCHMARK(LoginReplyOf22MB)->Unit(benchmark::kSecond)->Iterations(1);

// The shape whose notices Home shows: 72,000 school notices ("notices", 12
// children with 6,000 each, every field a notice has) in a 22 MB reply.
// Besides the peak, what stays while the decoded reply is kept (as the
// signed-in session keeps it for Home): held_MB, the resident size after
// the answer less the level before, the reply's text freed.
void LoginReplyOf72000Notices(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        Json students = Json::array();
        for (int i = 0; i < 12; ++i) {
            Json child = testsupport::schoolChild();
            child["stuCode"] = "S" + std::to_string(i);
            Json notices = Json::array();
            for (int n = 0; n < 6000; ++n)
                notices.push_back(
                    {{"noticeCode", "N" + std::to_string(i) + "-" + std::to_string(n)},
                     {"noticeId", std::to_string(100000 + n)},
                     {"title", "关于期末考试安排的通知"},
                     {"content", "各位家长：本学期期末考试定于下周三开始，请督促孩子认真复习，按时到校。"},
                     {"createTime", "2026-12-01 08:30:00"},
                     {"type", "1"},
                     {"schCode", "SCH1"},
                     {"isvalid", "1"},
                     {"tchCode", "T1"},
                     {"objCode", "C1"},
                     {"classCode", "C1"},
                     {"writer", "王老师"},
                     {"noticeType", "S"}});
            child["notices"] = std::move(notices);
            students.push_back(std::move(child));
        }
        auto text = std::make_shared<const std::string>(toJsonText(testsupport::familyLoginReply(std::move(students))));
        s.peer.setReply("PARENTLOGIN", testsupport::PeerReply::shared(text, "application/octet-stream"));
        resetPeakResident();
        const double before = residentMB();
        std::shared_ptr<LogInResult> kept;
        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        sendParentLogin("13800000000", "D", [&](const ServerReply& reply, const std::shared_ptr<LogInResult>& login) {
            if (reply.succeeded()) kept = login;
            done = true;
        });
        if (!s.until([&] { return done; }, 120) || !kept || !kept->result || kept->result->students.size() != 12 ||
            kept->result->students[0]->homeNotices.size() != 6000) {
            state.SkipWithError("the login reply was not decoded");
            break;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double sizeMB = static_cast<double>(text->size()) / (1 << 20);
        reportPeak(state, sizeMB, before);
        // What the process keeps, as a parent's app keeps it at Home: less
        // than the reply itself.
        const double heldMB = residentMB() - before;
        if (heldMB > sizeMB) {
            state.SkipWithError(("the decoded reply holds " + std::to_string(heldMB) + " MB, more than its " +
                                 std::to_string(sizeMB) + " MB")
                                    .c_str());
            break;
        }
        state.counters["held_MB"] = heldMB;
        malloc_trim(0);
        const double held = residentMB();
        state.counters["kept_MB"] = held - before;
        state.counters["answer_s"] = seconds;
        // Home's notice strip for the first child, swiped to its second page.
        const auto& first = kept->result->students[0];
        auto strip = std::make_shared<NoticeView>(Rect(0, 0, 375, 60), NoticeView::Notices(first, &first->homeNotices));
        strip->myScrollView->setContentOffset({375, 0});
        malloc_trim(0);
        state.counters["strip_MB"] = residentMB() - held;
    }
}
BENCHMARK(LoginReplyOf72000Notices)->Unit(benchmark::kSecond)->Iterations(1);

void CompressedReplyOf31MB(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        Json padded = testsupport::familyLoginReply();
        padded["pad"] = std::string(31u << 20, ' ');
        auto reply = testsupport::PeerReply::json(padded).gzipped();
        const double sizeMB = static_cast<double>(toJsonText(padded).size()) / (1 << 20);
        state.counters["wire_KB"] = static_cast<double>(reply.wireSize()) / 1024.0;
        s.peer.setReply("PARENTLOGIN", std::move(reply));
        resetPeakResident();
        const double before = residentMB();
        bool signedIn = false;
        if (!loginAnswered(s, &signedIn)) {
            state.SkipWithError("no answer");
            break;
        }
        state.counters["signed_in"] = signedIn ? 1 : 0;
        reportPeak(state, sizeMB, before);
    }
}
BENCHMARK(CompressedReplyOf31MB)->Unit(benchmark::kSecond)->Iterations(1);

void PageOf31MB(benchmark::State& state) {
    for (auto _ : state) {
        Session s;
        std::string html = "<html><head><title>公告</title></head><body>";
        while (html.size() < (31u << 20)) html += "<p>今天下午三点家长会, 请准时参加。Meeting at three.</p>\n";
        html += "</body></html>";
        auto page = std::make_shared<const std::string>(std::move(html));
        s.peer.serveReply("/portalis/client/big.html",
                          testsupport::PeerReply::shared(page, "application/octet-stream"));
        resetPeakResident();
        const double before = residentMB();
        auto screen = std::make_shared<FunctionViewController>();
        screen->url = s.peer.url("/portalis/client/big.html");
        s.showInStack(screen);
        if (!s.until(
                [&] {
                    return screen->webView && !screen->webView->isLoading() && !screen->webView->currentURL().empty();
                },
                120)) {
            state.SkipWithError("the page did not load");
            break;
        }
        s.ui.run();
        // What the screen shows of it (the front end draws these lines).
        state.counters["lines"] = static_cast<double>(screen->webView->pageText().lines.size());
        reportPeak(state, static_cast<double>(page->size()) / (1 << 20), before);
    }
}
BENCHMARK(PageOf31MB)->Unit(benchmark::kSecond)->Iterations(1);

void ClassCircleOfCompressedPictures(benchmark::State& state) {
    const bool compressed = state.range(0) != 0;
    for (auto _ : state) {
        Session s;
        ImageCache::shared().clear();
        auto reply = testsupport::PeerReply::shared(std::make_shared<const std::string>(31u << 20, '\0'), "image/jpeg");
        if (compressed) reply = reply.gzipped();
        state.counters["wire_KB"] = static_cast<double>(reply.wireSize()) / 1024.0;
        s.peer.serveReply("/portalis/upload/camera/", std::move(reply));
        s.answerPosts(10, 9);
        resetPeakResident();
        platform::resetHttpBodyUse();
        const double before = residentMB();
        auto screen = s.circle();
        s.showInStack(screen);
        s.ui.advance(0.5);
        if (!s.until([&] { return screen->list && screen->list->count() == 10; }, 30)) {
            state.SkipWithError("the 10 posts did not arrive");
            break;
        }
        auto& table = *screen->myTableView;
        for (int i = 0; i < 10; ++i) {
            table.scrollToRow({0, i + 1}, ScrollPosition::Top, false);
            s.ui.run();
            // Each picture ends (refused or not) before the next scroll.
            s.until([&] { return false; }, 0.5);
        }
        s.until([&] { return false; }, 2);
        reportPeak(state, 31.0, before);
        // The reply bodies held at once (the budget's own account).
        state.counters["bodies_peak_MB"] = static_cast<double>(platform::httpBodyUse().peak) / (1 << 20);
        ImageCache::shared().clear();
    }
}
BENCHMARK(ClassCircleOfCompressedPictures)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return benchsupport::runBenchmarks(argc, argv, {});
}
