// What a person checks on a drawn screen, from the frames the picture is
// drawn from: no view with content lies under the navigation bar (or under
// the dock, unless a scroll view can bring it out; a view drawn after the
// bar lies over it, not under), no text runs outside its view, and a list at
// rest does not show its pull-to-refresh header (it lies out of sight above
// the list until a finger pulls it down or a refresh runs), and a list
// scrolled to its end shows its last row whole. Main thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/TextMetrics.h"
#include "platform/ui/UI.h"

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

    // The main screen's tab bar, known by its class name, so that tests of
    // the layers below the application can use the check too.
    auto isDock = [](const View& v) { return v.className() == "SADock"; };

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
        if (isDock(v)) {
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

    // A list scrolled to its end shows its last row whole: not cut by the
    // window or a clipping ancestor, not under a bar drawn over it. `r` is
    // the list's bounds in the window, `seen` the part of it not clipped.
    auto checkLastRow = [&](TableView& table, Rect r, Rect seen) {
        if (seen.width() <= 0.5 || seen.height() <= 0.5) return;
        int section = table.numberOfSections() - 1;
        while (section >= 0 && table.numberOfRows(section) == 0) --section;
        if (section < 0) return;
        const IndexPath last{section, table.numberOfRows(section) - 1};
        const Rect row = table.rectForRow(last);
        const EdgeInsets inset = table.adjustedContentInset();
        const double end = std::max(-inset.top, table.contentSize.height + inset.bottom - table.bounds().height());
        // A transform above (a screen shrunk behind a sheet) scales the rows with it.
        const double scale = table.bounds().height() > 0 ? r.height() / table.bounds().height() : 1;
        const double rowTop = r.y() + (row.minY() - end) * scale, rowBottom = r.y() + (row.maxY() - end) * scale;
        double top = seen.y(), bottom = seen.maxY();
        auto across = [&](const Bar& bar) { return bar.rect.x() < seen.maxX() && bar.rect.maxX() > seen.x(); };
        for (auto& bar : topBars)
            if (order[&table] < bar.order && across(bar)) top = std::max(top, bar.rect.maxY());
        for (auto& bar : bottomBars)
            if (order[&table] < bar.order && across(bar) && bar.rect.y() < bottom) bottom = bar.rect.y();
        const double shown = std::max(0.0, std::min(rowBottom, bottom) - std::max(rowTop, top));
        if (rowTop < top - 0.5 || rowBottom > bottom + 0.5) {
            // The row's first text, when the row is made.
            std::string text;
            std::function<void(const View&)> firstText = [&](const View& in) {
                if (auto* l = dynamic_cast<const Label*>(&in); l && text.empty()) text = l->displayedText();
                for (auto& sub : in.subviews()) firstText(*sub);
            };
            if (auto cell = table.cellForRow(last)) firstText(*cell);
            char what[160];
            std::snprintf(what, sizeof what, " scrolled to its end shows %g of the %g points of its last row (%d, %d)",
                          shown, row.height() * scale, last.section, last.row);
            faults.push_back(table.className() + what + (text.empty() ? "" : " \"" + text + "\""));
        }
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
        if (dynamic_cast<NavigationBar*>(&v) || isDock(v) || dynamic_cast<PullView*>(&v) ||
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
        if (auto* table = dynamic_cast<TableView*>(&v); table && !scrolls) checkLastRow(*table, r, seen);
        Rect inner = clip;
        if (v.clipsToBounds || dynamic_cast<ScrollView*>(&v)) inner = intersect(clip, r);
        bool innerScrolls = scrolls || dynamic_cast<ScrollView*>(&v);
        for (auto& s : v.subviews()) visit(*s, inner, innerScrolls);
    };
    visit(window, window.bounds(), false);
    return faults;
}

}  // namespace apptest
