// Drawing that is recorded instead of rasterised: paths (moves, lines,
// arcs with their angles), shape layers with their stroke and fill colours,
// line width, caps and joins and their running animations ("strokeEnd" over
// a duration), and the commands a view's draw pass gives (fill, stroke,
// text at a position, under the pass's scale). Tests read the recording to
// assert on geometry; the terminal front end's picture renders it with
// cairo.
//
// A DrawingView holds shape layers (drawn in the order added, above the
// view's background and below its subviews) and may override drawRect,
// which draw() runs into a fresh DrawingContext.
//
// Main thread only, like every view.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/TextMetrics.h"
#include "platform/ui/View.h"

namespace platform {

class Path {
public:
    struct Element {
        enum class Kind { MoveTo, LineTo, Arc, Close };
        Kind kind = Kind::MoveTo;
        Point point;  // MoveTo, LineTo: the point; Arc: where the arc ends
        Point center;
        double radius = 0, startAngle = 0, endAngle = 0;
        bool clockwise = true;
    };

    void moveTo(Point p);
    void lineTo(Point p);
    // An arc of the circle (center, radius), angles in radians (0 at 3
    // o'clock, growing downwards on screen first), from startAngle to endAngle; a
    // line joins the current point to the arc's start when there is one.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void close();

    const std::vector<Element>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }

private:
    std::vector<Element> elements_;
};

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

// A property running from one value to another over `duration` seconds.
struct Animation {
    std::string keyPath;
    double fromValue = 0, toValue = 1;
    double duration = 0;
    std::string timing = "easeInEaseOut";
    bool autoreverses = false;
};

// A path drawn with a stroke and a fill; strokeEnd (0 to 1, more counts as
// 1) is the part of the path's length stroked.
class ShapeLayer {
public:
    Path path;
    std::optional<Color> strokeColor;
    std::optional<Color> fillColor;
    double lineWidth = 1;
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;
    double strokeEnd = 1;

    void addAnimation(Animation animation, const std::string& key) { animations_[key] = std::move(animation); }
    void removeAnimation(const std::string& key) { animations_.erase(key); }
    const std::map<std::string, Animation>& animations() const { return animations_; }

private:
    std::map<std::string, Animation> animations_;
};

// One command of a draw pass, in the view's coordinates scaled by `scale`.
struct DrawCommand {
    enum class Kind { Fill, Stroke, Text };
    Kind kind = Kind::Fill;
    Path path;
    Color color;
    double lineWidth = 1;
    std::string text;
    Point at;
    Font font;
    Size scale{1, 1};
};

class DrawingContext {
public:
    // Scales what follows (multiplies the current scale).
    void scale(double sx, double sy);
    void fillPath(const Path& path, Color color);
    void fillRect(Rect rect, Color color);
    void strokePath(const Path& path, Color color, double lineWidth);
    void drawText(const std::string& text, Point at, Font font, Color color);

    bool antialias = true;
    std::vector<DrawCommand> commands;

private:
    Size scale_{1, 1};
};

class DrawingView : public View {
public:
    using View::View;

    void addSublayer(std::shared_ptr<ShapeLayer> layer) { sublayers_.push_back(std::move(layer)); }
    const std::vector<std::shared_ptr<ShapeLayer>>& sublayers() const { return sublayers_; }

    // The draw pass: what drawRect draws into a fresh context.
    DrawingContext draw();
    virtual void drawRect(DrawingContext& context, Rect rect) {}

private:
    std::vector<std::shared_ptr<ShapeLayer>> sublayers_;
};

}  // namespace platform
