// The QR scan overlay, the reader screens and what a scanned code opens.
// Codes are made with libqrencode and read by zbar from the frames that the
// camera stand-in delivers.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/AppHome.h"
#include "platform/Log.h"
#include "platform/Screen.h"
#include "platform/services/Camera.h"
#include "support/QrPicture.h"
#include "support/ScreenDriver.h"
#include "widgets/FunctionViewController.h"
#include "widgets/QRCodeReaderView.h"
#include "widgets/QRReaderController.h"
#include "widgets/WebAddress.h"
#include "widgets/ZBarViewController.h"

using namespace platform;
using testsupport::qrPicture;

namespace {

// Adds nothing to ScreenTest; the ZBar and reader fixtures below build on it.
class QRCodeReaderViewTest : public testsupport::ScreenTest {};

TEST_F(QRCodeReaderViewTest, OverlayGeometryComesFromTheScreenNotTheFrame) {
    // An empty frame and a 320×528 frame must give the same numbers, so the overlay reads the
    // screen, not its own frame.
    for (Rect frame : {Rect(), Rect(0, 0, 320, 528)}) {
        auto overlay = make<QRCodeReaderView>(frame);
        // On a 320×568 screen the side is 0.72×320 = 230.4. The window's top is (568−230.4)/2 − 30
        // = 138.8, and its bottom is 138.8+230.4 = 369.2. Each side mask is (320−230.4)/2 = 44.8
        // wide.
        EXPECT_NEAR(overlay->readerViewSideLength, 230.4, 1e-4);
        EXPECT_NEAR(overlay->animationLineMinY, 138.8, 1e-4);
        EXPECT_NEAR(overlay->animationLineMaxY, 369.2, 1e-4);

        std::vector<Rect> masks;
        // Masks are collected in subview order, which the index checks below treat as top, left,
        // right, bottom.
        for (auto& v : overlay->subviews())
            if (auto m = std::dynamic_pointer_cast<QRCodeReaderMaskView>(v)) {
                masks.push_back(m->frame());
                EXPECT_EQ(m->backgroundColor, Color::black());
                EXPECT_EQ(m->alpha, 0.5);
            }
        ASSERT_EQ(masks.size(), 4u);
        // Top, left, right, bottom: exactly the 230.4-point square stays open.
        EXPECT_NEAR(masks[0].maxY(), 138.8, 1e-4);
        EXPECT_NEAR(masks[1].maxX(), 44.8, 1e-4);
        EXPECT_NEAR(masks[2].minX(), 275.2, 1e-4);
        EXPECT_NEAR(masks[2].width(), 44.8, 1e-4);
        EXPECT_NEAR(masks[2].minX() - masks[1].maxX(), 230.4, 1e-4);
        EXPECT_NEAR(masks[3].minY(), 369.2, 1e-4);
        EXPECT_NEAR(masks[3].maxY(), 568, 1e-4);

        auto line = overlay->animationLine();
        // Being the first subview, the line is drawn under the four masks.
        EXPECT_EQ(overlay->subviews().front(), line);  // beneath everything
        EXPECT_NEAR(line->frame().width(), 230.4, 1e-4);
        // The line is 230.4×12/320 = 8.64 points high.
        EXPECT_NEAR(line->frame().height(), 230.4 * 12 / 320, 1e-4);
        EXPECT_EQ(line->image->name(), "QRCodeLine");
    }
}

TEST_F(QRCodeReaderViewTest, OverlayShowsTheHintUnderTheWindow) {
    auto window = makeWindow();
    auto overlay = make<QRCodeReaderView>();
    window->addSubview(overlay);
    auto hint = ui.findText("将二维码置于框内, 即可自动扫描");
    ASSERT_TRUE(hint);
    // The hint sits 25 points below the window's bottom, at 394.2, and lines up with the window's
    // left edge at 44.8.
    EXPECT_NEAR(hint->frame().y(), 369.2 + 25, 1e-4);
    EXPECT_NEAR(hint->frame().x(), 44.8, 1e-4);
}

TEST_F(QRCodeReaderViewTest, ScanLineSweepsTheWindowWhileScanning) {
    auto overlay = make<QRCodeReaderView>();
    auto line = overlay->animationLine();
    overlay->startScanning();
    std::vector<double> ys;
    // 300 ticks of 0.02 s is 6 s. At 2 points a tick, one sweep from 140.8 to about 357.2 takes
    // roughly 110 ticks, so the line must wrap at least once.
    for (int i = 0; i < 300; ++i) {
        ui.advance(0.02);
        ys.push_back(line->frame().y());
    }
    const double minY = overlay->animationLineMinY;
    // Within two ticks the line starts from the top of the window.
    ASSERT_TRUE(std::abs(ys[0] - (minY + 2)) < 1e-6 || std::abs(ys[1] - (minY + 2)) < 1e-6);
    double top = 0;
    bool wrapped = false;
    // The loop starts at 2 because either of the first two samples may come before the first
    // movement.
    for (std::size_t i = 2; i < ys.size(); ++i) {
        double step = ys[i] - ys[i - 1];
        top = std::max(top, ys[i]);
        // A sample back at minY counts as a wrap. Every other sample must be exactly 2 points
        // below the previous one's position plus 2.
        if (std::abs(ys[i] - minY) < 1e-6) {
            wrapped = true;
            EXPECT_GE(ys[i - 1], 357.2 - 1e-4);  // turned only near the bottom
        } else {
            EXPECT_NEAR(step, 2, 1e-6) << i;
        }
    }
    EXPECT_TRUE(wrapped);
    // The peak reaches 357.2 but stays under 359.2, so the line turns back before taking one more
    // 2-point step.
    EXPECT_GE(top, 357.2 - 1e-4);
    EXPECT_LT(top, 359.2);

    // After stopping, a further second of time must leave the line still.
    overlay->stopScanning();
    double stopped = line->frame().y();
    ui.advance(1);
    EXPECT_EQ(line->frame().y(), stopped);
    // A second stop must change nothing and leave the timer null.
    overlay->stopScanning();  // again: nothing
    EXPECT_EQ(overlay->lineTimer, nullptr);
}

TEST_F(QRCodeReaderViewTest, OnlyWebAddressesCountAsPagesToOpen) {
    struct Case {
        const char* text;
        bool web;
    };
    // Accepted: an upper-case scheme, user info, a port and a bracketed IPv6 host. Rejected: other
    // schemes, no scheme, an empty host, a space, and a trailing newline.
    const Case cases[] = {
        {"http://example.com", true},
        {"HTTPS://Example.com/a?b=c#d", true},
        {"http://user@host:8080/x", true},
        {"http://[::1]:80/", true},
        {"", false},
        {"example.com", false},
        {"tel:10086", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"http://", false},
        {"http:///path", false},
        {"http://exa mple.com", false},
        {"http://host\n", false},
        {"ftp://example.com", false},
    };
    for (auto& c : cases) EXPECT_EQ(isWebAddress(c.text), c.web) << c.text;
}

class ZBarScreenTest : public QRCodeReaderViewTest {
protected:
    // The reader screen sits inside a navigation stack inside a window, and settle lets it appear
    // and start its reader before each test.
    void SetUp() override {
        QRCodeReaderViewTest::SetUp();
        window = makeWindow();
        screen = std::make_shared<ZBarViewController>();
        nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        ui.settle();
    }
    // A camera frame as large as the reader, with the code in the scan window.
    std::shared_ptr<Image> frameWithCode(const std::string& text, bool insideWindow = true) {
        Rect b = screen->readerView->bounds();
        Rect crop = screen->readerView->scanCrop;
        // scanCrop holds fractions of the reader's bounds, so the code's centre in points is the
        // crop's midpoint times the bounds size. Putting the centre at (40,40) places it outside
        // the scan window.
        Point c = insideWindow ? Point{(crop.midX()) * b.width(), crop.midY() * b.height()} : Point{40, 40};
        return qrPicture(text, b.size, c, 3);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<ZBarViewController> screen;
    std::shared_ptr<NavigationController> nav;
};

TEST_F(ZBarScreenTest, ScreenLayout) {
    auto v = screen->view();
    EXPECT_EQ(screen->title, "扫一扫");
    EXPECT_TRUE(screen->readerView->isRunning());
    EXPECT_FALSE(screen->readerView->tracksSymbols);
    EXPECT_FALSE(Camera::shared().torchOn);
    Rect b = screen->readerView->bounds();
    // The window is a 200-point square, centred across the reader and 126 points above its
    // vertical middle. On a 320-wide reader it starts at x 60.
    Rect window((b.width() - 200) / 2, b.height() / 2 - 126, 200, 200);
    EXPECT_EQ(screen->img->frame(), window);
    EXPECT_EQ(screen->img->image->name(), "扫描框");
    Rect crop = screen->readerView->scanCrop;
    // The crop is the window frame divided by the reader bounds, so x = 60/320 = 0.1875 on a
    // 320-wide reader.
    EXPECT_NEAR(crop.x(), window.x() / b.width(), 1e-9);
    EXPECT_NEAR(crop.height(), 200 / b.height(), 1e-9);
    EXPECT_TRUE(ui.sees(ZBarViewController::kHint));
    // An empty reader rectangle gives an empty crop.
    EXPECT_EQ(ZBarViewController::getScanCrop(window, Rect()), Rect());
}

TEST_F(ZBarScreenTest, ScannedWebAddressOpensItsPage) {
    // A readable web address pushes a FunctionViewController with that exact URL, then stops both
    // the reader and camera capture.
    Camera::shared().deliverFrame(frameWithCode("http://127.0.0.1:9/notice?id=7"));
    ui.settle();
    ASSERT_EQ(testsupport::ScreenDriver::stack(*nav),
              (std::vector<std::string>{"ZBarViewController", "FunctionViewController"}));
    auto page = std::dynamic_pointer_cast<FunctionViewController>(nav->topViewController());
    EXPECT_EQ(page->url, "http://127.0.0.1:9/notice?id=7");
    EXPECT_FALSE(screen->readerView->isRunning());
    EXPECT_FALSE(Camera::shared().isCapturing());
}

TEST_F(ZBarScreenTest, FramesWithoutAWebAddressOpenNothing) {
    struct Case {
        const char* what;
        std::string text;
        bool inside;
    };
    const Case cases[] = {
        {"no code at all", "", true},          {"a code outside the scan window", "http://example.com/", false},
        {"a phone number", "tel:10086", true}, {"a script", "javascript:alert(1)", true},
        {"plain words", "你好", true},
    };
    // Each frame must leave only the reader on the stack and keep it running. This covers a frame
    // with no code and a code outside the scan window.
    for (auto& c : cases) {
        Camera::shared().deliverFrame(frameWithCode(c.text, c.inside));
        ui.settle();
        EXPECT_EQ(nav->viewControllers().size(), 1u) << c.what;
        EXPECT_TRUE(screen->readerView->isRunning()) << c.what;
    }
    // Still scanning: a web address afterwards opens.
    Camera::shared().deliverFrame(frameWithCode("http://127.0.0.1:9/"));
    ui.settle();
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // A code may be private: the log says that one was read, never its text.
    std::string logged = platform::fs_util::readFile(platform::logFilePath()).value_or("");
    EXPECT_NE(logged.find("code read"), std::string::npos) << logged;
    for (const char* text : {"tel:10086", "javascript:alert(1)", "你好", "127.0.0.1:9"})
        EXPECT_EQ(logged.find(text), std::string::npos) << text << " in " << logged;
}

struct ReaderDelegate : QRReaderControllerDelegate {
    // Records every result and counts cancels, so the tests can check that each was reported
    // exactly once.
    std::vector<std::string> results;
    int cancels = 0;
    void readerDidScanResult(QRReaderController&, const std::string& r) override { results.push_back(r); }
    void readerDidCancel(QRReaderController&) override { ++cancels; }
};

class ReaderControllerTest : public QRCodeReaderViewTest {
protected:
    void SetUp() override {
        QRCodeReaderViewTest::SetUp();
        window = makeWindow();
        // The delegate is set before the controller becomes the root, and ui.run lets the view
        // load and scanning start before any frame arrives.
        reader->delegate = delegate;
        window->setRootViewController(reader);
        ui.run();
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<QRReaderController> reader = std::make_shared<QRReaderController>();
    std::shared_ptr<ReaderDelegate> delegate = std::make_shared<ReaderDelegate>();
};

TEST_F(ReaderControllerTest, HandsOnTheTextOfTheFirstCodeOnce) {
    // The overlay covers the screen down to the cancel button, above the camera picture.
    EXPECT_EQ(reader->cameraView->frame(), Rect(0, 0, 320, 528));
    EXPECT_TRUE(reader->cameraView->clipsToBounds);
    EXPECT_EQ(reader->cameraView->subviews().front(), reader->reader);
    EXPECT_TRUE(reader->isScanning());
    EXPECT_NE(reader->cameraView->lineTimer, nullptr);

    Size frame{320, 528};
    // Empty text yields a frame with no code, so nothing is reported and scanning continues.
    Camera::shared().deliverFrame(qrPicture("", frame, {160, 260}));
    EXPECT_TRUE(delegate->results.empty());
    Camera::shared().deliverFrame(qrPicture("班级 QR 1", frame, {160, 260}));
    Camera::shared().deliverFrame(qrPicture("second", frame, {160, 260}));
    // Only the first code is delivered. Scanning stops with it, so the "second" frame is ignored
    // and the line timer is cleared.
    EXPECT_EQ(delegate->results, (std::vector<std::string>{"班级 QR 1"}));
    EXPECT_FALSE(reader->isScanning());
    EXPECT_EQ(reader->cameraView->lineTimer, nullptr);
}

// The cancel button reads against what lies under it: its title's
// brightness differs from the first ground below the title by more than half.
TEST_F(ReaderControllerTest, TheCancelButtonCanBeSeen) {
    auto cancel = std::dynamic_pointer_cast<Button>(ui.findText("取消"));
    ASSERT_TRUE(cancel) << ui.dump();
    // This is the usual 0.299/0.587/0.114 luma weighting of the red, green and blue components.
    auto brightness = [](const Color& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; };
    Color ground = Color::whiteColor();  // the window's
    // Walks up from the button to the first mostly opaque background (alpha above 0.5). If none is
    // found, the window's white is used.
    for (View* v = cancel.get(); v; v = v->superview())
        if (v->backgroundColor.a > 0.5) {
            ground = v->backgroundColor;
            break;
        }
    EXPECT_GT(std::abs(brightness(cancel->currentTitleColor()) - brightness(ground)), 0.5)
        << ::testing::PrintToString(cancel->currentTitleColor()) << " on " << ::testing::PrintToString(ground);
    EXPECT_EQ(cancel->frame(), Rect(0, 528, 320, 40));
}

TEST_F(ReaderControllerTest, StopsOnCancelAndWhenItGoes) {
    // Tapping the cancel button notifies the delegate once and stops camera capture.
    ui.tap("取消");
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_FALSE(Camera::shared().isCapturing());

    reader->startScanning();
    EXPECT_TRUE(Camera::shared().isCapturing());
    // Restarting and then taking the controller out of the window must also stop capture and clear
    // the line timer.
    window->setRootViewController(nullptr);  // it disappears
    ui.run();
    EXPECT_FALSE(Camera::shared().isCapturing());
    EXPECT_EQ(reader->cameraView->lineTimer, nullptr);
}

}  // namespace
