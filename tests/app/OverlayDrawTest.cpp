// The progress overlay drawn as the "shot" command draws it: a message
// longer than the screen is wide wraps inside its box, which keeps a margin
// to the screen's edges, as a short one does; the pictures are left in the
// temporary folder for a person to look at.
#include <cairo.h>
#include <gtest/gtest.h>

#include "app/ScreenPicture.h"
#include "platform/AppHome.h"
#include "platform/ui/ProgressHUD.h"
#include "support/ScreenDriver.h"

namespace {

class OverlayDrawTest : public testsupport::ScreenTest {};

// The columns of the picture's row `y` that the overlay's box covers (its
// dark pixels on the white screen): the first and the last, -1 for none.
std::pair<int, int> darkColumns(const std::string& png, int y) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    std::pair<int, int> found{-1, -1};
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        const int width = cairo_image_surface_get_width(image), stride = cairo_image_surface_get_stride(image);
        const unsigned char* row = cairo_image_surface_get_data(image) + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = row + 4 * x;
            if (p[0] < 80 && p[1] < 80 && p[2] < 80) {
                if (found.first < 0) found.first = x;
                found.second = x;
            }
        }
    }
    cairo_surface_destroy(image);
    return found;
}

TEST_F(OverlayDrawTest, ALongMessageWrapsInItsBoxAsAShortOneShows) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"overlay-short", "网络连接失败"},
        {"overlay-long", "支付成功，正在等待服务器确认，稍后会自动重新通知"},
        {"overlay-two-lines", "系统繁忙，请稍后再试\n如长时间未确认，请联系学校"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow();
        auto screen = std::make_shared<platform::ViewController>();
        window->setRootViewController(screen);
        screen->view()->backgroundColor = platform::Color::whiteColor();
        auto hud = std::make_shared<platform::ProgressHUD>(screen->view());
        screen->view()->addSubview(hud);
        hud->showText(c.text, 2.0);
        runPending();
        const std::string path = platform::fs_util::join(platform::AppHome::tmp(), std::string(c.name) + ".png");
        ASSERT_EQ(ScreenPicture(platform::Inspector(window.get()), 1.0).writePng(path), "");
        RecordProperty(c.name, path);
        const double height = window->frame().height();
        const auto [left, right] = darkColumns(path, static_cast<int>(height / 2));
        ASSERT_GE(left, 0) << "no box";
        EXPECT_GE(left, 20);
        EXPECT_LE(right, static_cast<int>(window->frame().width()) - 21);
    }
}

}  // namespace
