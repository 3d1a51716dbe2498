/*
 * Records drawing instead of rasterising it. Path appends one Element per call. DrawingContext
 * turns each fill, stroke or text call into a DrawCommand carrying the scale current at that
 * moment. DrawingView::draw runs drawRect over the view's bounds into a new context and returns
 * it, commands included.
 */
#include "platform/ui/Drawing.h"

#include <cmath>

namespace platform {

void Path::moveTo(Point p) {
    Element e;
    e.kind = Element::Kind::MoveTo;
    e.point = p;
    elements_.push_back(e);
}

void Path::lineTo(Point p) {
    Element e;
    e.kind = Element::Kind::LineTo;
    e.point = p;
    elements_.push_back(e);
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Element e;
    e.kind = Element::Kind::Arc;
    e.center = center;
    e.radius = radius;
    e.startAngle = startAngle;
    e.endAngle = endAngle;
    e.clockwise = clockwise;
    // The arc's end is kept in `point` so that a later lineTo or close continues from where the
    // arc finished. For example, center (10,10), radius 5 and endAngle 0 give (15,10).
    e.point = Point(center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle));
    elements_.push_back(e);
}

void Path::close() {
    Element e;
    e.kind = Element::Kind::Close;
    elements_.push_back(e);
}

void DrawingContext::scale(double sx, double sy) {
    // Scales compound: scale(2,2) then scale(3,1) leaves 6 by 2.
    scale_ = Size(scale_.width * sx, scale_.height * sy);
}

void DrawingContext::fillPath(const Path& path, Color color) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Fill;
    c.path = path;
    c.color = color;
    // The scale is copied into the command, so a later scale() call leaves commands already
    // recorded unchanged.
    c.scale = scale_;
    commands.push_back(std::move(c));
}

void DrawingContext::fillRect(Rect rect, Color color) {
    Path p;
    // The four corners, from the min corner round to the max corner and back, then closed, so the
    // recorded Fill holds five elements.
    p.moveTo(Point(rect.minX(), rect.minY()));
    p.lineTo(Point(rect.maxX(), rect.minY()));
    p.lineTo(Point(rect.maxX(), rect.maxY()));
    p.lineTo(Point(rect.minX(), rect.maxY()));
    p.close();
    fillPath(p, color);
}

void DrawingContext::strokePath(const Path& path, Color color, double lineWidth) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Stroke;
    c.path = path;
    c.color = color;
    c.lineWidth = lineWidth;
    c.scale = scale_;
    commands.push_back(std::move(c));
}

void DrawingContext::drawText(const std::string& text, Point at, Font font, Color color) {
    DrawCommand c;
    c.kind = DrawCommand::Kind::Text;
    c.text = text;
    c.at = at;
    c.font = font;
    c.color = color;
    c.scale = scale_;
    commands.push_back(std::move(c));
}

DrawingContext DrawingView::draw() {
    DrawingContext context;
    drawRect(context, bounds());
    return context;
}

}  // namespace platform
