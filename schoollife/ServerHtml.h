// Server HTML shown inside the app's pages (a student's family situation, a
// parenting-garden article): rebuilt through the HTML parser with only an
// allow-list of elements and attributes before the web view gets it, and the height its text needs at a width, for the
// pages that size their web view to the article. The pages also refuse every link tapped in such HTML (their
// webViewShouldStartLoad), so it can neither run code nor lead anywhere.
//
// Thread-safe: pure functions.
#pragma once

#include <string>

#include "platform/ui/WebView.h"

// `html` with only what is safe to show (platform::sanitizedHtml): no
// script, handler, frame or "javascript:" address, however it is nested or
// broken.
std::string safeServerHtml(const std::string& html);
// The height of the readable text of `html` in the system font of
// `fontSize` at `width`, with a margin of 8 points above and below.
double htmlTextHeight(const std::string& html, double width, double fontSize = 16);
// What a page that shows server HTML answers before a load: only the HTML
// itself loads, no link it holds.
inline bool serverHtmlMayLoad(platform::WebNavigationType type) {
    return type != platform::WebNavigationType::LinkClicked;
}
