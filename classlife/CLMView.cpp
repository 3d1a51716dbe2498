/*
 * sliceAngles turns valueArr into angle pairs, and drawRect paints them after scaling the context
 * by scaleY. Every slice gets a wedge on the face. Where a slice has angles below π, it also gets
 * a wall between its face arc and the same arc moved down by spaceHeight.
 */
#include "classlife/CLMView.h"

#include <numbers>

using namespace platform;

namespace {
constexpr double kCenterX = 70, kCenterY = 140, kRadius = 60;
}

CLMView::CLMView(Rect frame) : DrawingView(frame) {
    backgroundColor = Color::rgb(240, 240, 240);
}

std::vector<std::pair<double, double>> CLMView::sliceAngles(const std::vector<double>& values) {
    double sum = 0;
    // Negative values count as 0 in both the sum and their own share, so each gives an empty slice
    // (a0 == a1). Example: {1, 3} sums to 4 and gives 0→π/2 and π/2→2π.
    for (double v : values) sum += v > 0 ? v : 0;
    std::vector<std::pair<double, double>> out;
    if (sum <= 0) return out;
    double share = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double a0 = share * 2 * std::numbers::pi;
        share += (values[i] > 0 ? values[i] : 0) / sum;
        // The last slice ends on the full turn whatever the rounding left.
        const double a1 = i + 1 == values.size() ? 2 * std::numbers::pi : share * 2 * std::numbers::pi;
        out.emplace_back(a0, a1);
    }
    return out;
}

void CLMView::drawRect(DrawingContext& context, Rect) {
    context.antialias = true;
    const auto angles = sliceAngles(valueArr);
    // No colours would make the modulo below divide by zero, so nothing is drawn.
    if (angles.empty() || colorArr.empty()) return;
    context.scale(1, scaleY);
    const Point centre(kCenterX, kCenterY);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const auto [a0, a1] = angles[i];
        const Color colour = colorArr[i % colorArr.size()];
        Path face;
        face.moveTo(centre);
        face.addArc(centre, kRadius, a0, a1, true);
        face.close();
        context.fillPath(face, colour);

        if (a0 >= std::numbers::pi) continue;  // wholly in the upper half: no wall
        // A slice that crosses π is walled only up to π; for example, π/2→3π/2 gets a wall from
        // π/2 to π.
        const double end = a1 < std::numbers::pi ? a1 : std::numbers::pi;
        Path wall;
        wall.addArc(centre, kRadius, a0, end, true);
        const Point lowerCentre(kCenterX, kCenterY + spaceHeight);
        // The lower arc runs back the other way, so the closed path outlines the band between the
        // two arcs.
        wall.addArc(lowerCentre, kRadius, end, a0, false);
        wall.close();
        context.fillPath(wall, colour);
        // A second fill lays Color::white(0.1, 0.4) over the wall's own colour, so the wall
        // differs from the face.
        context.fillPath(wall, Color::white(0.1, 0.4));
    }
}
