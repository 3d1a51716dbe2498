// What a person checks on a drawn screen, from the frames the picture is
// drawn from: no view with content lies under the navigation bar (or under
// the dock, unless a scroll view can bring it out; a view drawn after the
// bar lies over it, not under), no text runs outside its view, and a list at
// rest does not show its pull-to-refresh header (it lies out of sight above
// the list until a finger pulls it down or a refresh runs). Main thread
// only.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/TextMetrics.h"
#include "platform/ui/UI.h"
#include "widgets/SADock.h"

namespace apptest {

// One line per fault, naming the view by its class and what it shows.
inline std::vector<std::string> frameFaults(platform::Window& window) {
    using namespace platform;
    std::vector<std::string> faults;
    window.layoutTree();
    auto inWindow = [&](const View& v) { return v.convertRect(v.bounds(), &window); };
    auto intersect = [](Rect a, Rect b) {
        double x0 = std::max(a.x(), b.x()), y0 = std::max(a.y(), b.y());
        double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
        return Rect(x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
    };
    auto shows = [](const View& v) { return !v.hidden && v.alpha > 0.01; };
    auto name = [](const View& v) {
        std::string text = v.visibleText();
        if (auto* iv = dynamic_cast<const ImageView*>(&v); iv && iv->currentImage()) text = iv->currentImage()->name();
        return v.className() + " \"" + text + "\"";
    };

    // Painter's order (back to front): a view drawn after a bar lies over
    // it (a picture shown over the whole window), not under it.
    std::map<const View*, int> order;
    std::function<void(View&)> number = [&](View& v) {
        order.emplace(&v, static_cast<int>(order.size()));
        for (auto& s : v.subviews()) number(*s);
    };
    number(window);
    struct Bar {
        Rect rect;
        int order;
    };

    // The bars on screen: the navigation bar(s) with the status bar above,
    // and the dock.
    std::vector<Bar> topBars, bottomBars;
    std::function<void(View&)> findBars = [&](View& v) {
        if (!shows(v)) return;
        if (dynamic_cast<NavigationBar*>(&v)) {
            Rect r = inWindow(v);
            topBars.push_back({Rect(r.x(), 0, r.width(), r.maxY()), order[&v]});
            return;
        }
        if (dynamic_cast<SADock*>(&v)) {
            bottomBars.push_back({inWindow(v), order[&v]});
            return;
        }
        for (auto& s : v.subviews()) findBars(*s);
    };
    findBars(window);
    auto covers = [&](const Bar& bar, const View& v, Rect seen) {
        Rect common = intersect(seen, bar.rect);
        return order[&v] < bar.order && common.height() > 0.5 && common.width() > 0.5;
    };

    // `clip`: the part of the window not cut off by a clipping ancestor;
    // `scrolls`: inside a scroll view.
    std::function<void(View&, Rect, bool)> visit = [&](View& v, Rect clip, bool scrolls) {
        if (!shows(v)) return;
        // The bars, the dock, the pull and load views (above and below the
        // content by design) and the overlay are not content.
        if (auto* header = dynamic_cast<PullRefreshHeader*>(&v); header && header->state() == RefreshState::Normal) {
            Rect seen = intersect(inWindow(v), clip);
            double top = seen.y();
            for (auto& bar : topBars)
                if (order[&v] < bar.order) top = std::max(top, bar.rect.maxY());
            if (seen.maxY() - top > 0.5 && seen.width() > 0.5)
                faults.push_back(name(*header->statusLabel()) + " of the pull-to-refresh header shows at rest");
        }
        if (dynamic_cast<NavigationBar*>(&v) || dynamic_cast<SADock*>(&v) || dynamic_cast<PullView*>(&v) ||
            dynamic_cast<ProgressHUD*>(&v))
            return;
        Rect r = inWindow(v);
        Rect seen = intersect(r, clip);
        auto* label = dynamic_cast<Label*>(&v);
        auto* image = dynamic_cast<ImageView*>(&v);
        bool content = (label && !label->displayedText().empty()) || (image && image->currentImage()) ||
                       dynamic_cast<TextField*>(&v) || dynamic_cast<TextView*>(&v);
        if (content && seen.width() > 0.5 && seen.height() > 0.5) {
            for (auto& bar : topBars)
                if (covers(bar, v, seen)) faults.push_back(name(v) + " lies under the navigation bar");
            if (!scrolls)
                for (auto& bar : bottomBars)
                    if (covers(bar, v, seen)) faults.push_back(name(v) + " lies under the dock");
        }
        if (label && seen.height() > 0.5) {
            auto lines = label->displayedLines();
            // In the label's own coordinates: a transform above scales its
            // text with it.
            double w = v.bounds().width(), h = v.bounds().height();
            for (auto& line : lines)
                if (textWidth(line, label->font) > w + 0.5)
                    faults.push_back(name(v) + " runs out of its view on the right: \"" + line + "\"");
            // A line may overhang a frame a little shorter than the line height.
            double lh = label->font.lineHeight();
            if (lines.size() > 1 && static_cast<double>(lines.size()) * lh > h + lh / 2)
                faults.push_back(name(v) + " runs out of its view at the bottom");
        }
        Rect inner = clip;
        if (v.clipsToBounds || dynamic_cast<ScrollView*>(&v)) inner = intersect(clip, r);
        bool innerScrolls = scrolls || dynamic_cast<ScrollView*>(&v);
        for (auto& s : v.subviews()) visit(*s, inner, innerScrolls);
    };
    visit(window, window.bounds(), false);
    return faults;
}

}  // namespace apptest
