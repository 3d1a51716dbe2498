// Points, sizes and rectangles in points, as the screens lay things out.
#pragma once

#include <algorithm>

namespace platform {

// Point, Size and EdgeInsets have constructors so that `Size(w, h)` reads the
// same with every compiler (clang 14 does not build aggregates from
// parentheses).
struct Point {
    // The defaulted == compares both coordinates exactly, as doubles.
    double x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(double x, double y) : x(x), y(y) {}
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(double width, double height) : width(width), height(height) {}
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    constexpr EdgeInsets() = default;
    constexpr EdgeInsets(double top, double left, double bottom, double right)
        : top(top), left(left), bottom(bottom), right(right) {}
    bool operator==(const EdgeInsets&) const = default;
};

// A rectangle whose origin is its minimum corner. Negative sizes are not normalised; isEmpty
// treats a zero or negative width or height as empty.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
    Rect(Point o, Size s) : origin(o), size(s) {}

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return {midX(), midY()}; }
    // Half-open: the min edges are inside and the max edges are not. Rect(0,0,10,10) contains
    // (0,0) but not (10,5), so a point on a shared edge belongs to just one of two adjacent rects.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    // Moves each edge inward by dx or dy and clamps the size at zero. Rect(0,0,10,4).insetBy(2,3)
    // gives origin (2,3) and size (6,0), because 4-6 clamps to 0. Negative insets grow the rect.
    Rect insetBy(double dx, double dy) const {
        return {origin.x + dx, origin.y + dy, std::max(0.0, size.width - 2 * dx), std::max(0.0, size.height - 2 * dy)};
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace platform
