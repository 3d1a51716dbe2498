// The recorded drawing: paths, shape layers with their animations, and a
// view's draw pass under its scale.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/Drawing.h"

using namespace platform;

namespace {

class Wedge : public DrawingView {
public:
    using DrawingView::DrawingView;
    void drawRect(DrawingContext& context, Rect rect) override {
        context.fillRect(rect, Color::whiteColor());
        // From here on the scale is (1, 0.5), so the red wedge is recorded with that scale, as the
        // test checks.
        context.scale(1, 0.5);
        Path p;
        p.moveTo(Point(10, 10));
        p.addArc(Point(10, 10), 5, 0, std::numbers::pi / 2, true);
        p.close();
        context.fillPath(p, Color::red());
        // Scales multiply rather than replace: (1, 0.5) then (2, 1) gives (2, 0.5), which the text
        // command carries.
        context.scale(2, 1);
        context.drawText("平均分", Point(1, 2), Font::system(9), Color::black());
    }
};

TEST(UiDrawingTest, PathsRecordTheirArcsAndWhereTheyEnd) {
    Path p;
    p.moveTo(Point(0, 0));
    p.lineTo(Point(3, 4));
    p.addArc(Point(10, 10), 2, 0, std::numbers::pi, true);
    p.close();
    // Each call records one element: move, line, arc and close give four.
    ASSERT_EQ(p.elements().size(), 4u);
    const auto& arc = p.elements()[2];
    EXPECT_EQ(arc.kind, Path::Element::Kind::Arc);
    EXPECT_EQ(arc.radius, 2);
    EXPECT_EQ(arc.endAngle, std::numbers::pi);
    // The recorded point is where the arc ends: centre (10, 10), radius 2, angle π gives (10 +
    // 2·cos π, 10 + 2·sin π) = (8, 10). sin π is not exactly zero in floating point, so this
    // compares within a tolerance.
    EXPECT_NEAR(arc.point.x, 8, 1e-12);
    EXPECT_NEAR(arc.point.y, 10, 1e-12);
    EXPECT_EQ(p.elements()[3].kind, Path::Element::Kind::Close);
}

TEST(UiDrawingTest, LayersKeepTheirAnimationsAndViewsRecordTheirDrawPass) {
    Wedge v(Rect(0, 0, 40, 20));
    auto layer = std::make_shared<ShapeLayer>();
    layer->addAnimation({"strokeEnd", 0, 1, 1.5}, "grow");
    layer->addAnimation({"strokeEnd", 0, 1, 0.4}, "grow");  // the same key replaces
    v.addSublayer(layer);
    ASSERT_EQ(v.sublayers().size(), 1u);
    EXPECT_EQ(layer->animations().size(), 1u);
    // A duration of 0.4 shows the second animation replaced the first and did not keep it.
    EXPECT_EQ(layer->animations().at("grow").duration, 0.4);
    layer->removeAnimation("grow");
    EXPECT_TRUE(layer->animations().empty());

    auto drawn = v.draw();
    // The three commands are the white bounds fill, the red wedge and the text, in the order
    // drawRect issued them.
    ASSERT_EQ(drawn.commands.size(), 3u);
    EXPECT_EQ(drawn.commands[0].path.elements().size(), 5u);  // the bounds, closed
    EXPECT_EQ(drawn.commands[0].scale, Size(1, 1));
    EXPECT_EQ(drawn.commands[1].color, Color::red());
    EXPECT_EQ(drawn.commands[1].scale, Size(1, 0.5));
    EXPECT_EQ(drawn.commands[2].kind, DrawCommand::Kind::Text);
    EXPECT_EQ(drawn.commands[2].text, "平均分");
    EXPECT_EQ(drawn.commands[2].scale, Size(2, 0.5));
    EXPECT_EQ(v.draw().commands.size(), 3u);  // each pass starts afresh
}

}  // namespace
