/*
 * Sanitizing is handed to the platform, and the height adds up the wrapped height of each text
 * line.
 */
#include "schoollife/ServerHtml.h"

#include "platform/HtmlText.h"
#include "platform/TextMetrics.h"

std::string safeServerHtml(const std::string& html) {
    return platform::sanitizedHtml(html);
}

double htmlTextHeight(const std::string& html, double width, double fontSize) {
    const platform::Font font = platform::Font::system(fontSize);
    double height = 16;
    for (const std::string& line : platform::htmlToText(html).lines)
        height +=
            platform::measureText(line.empty() ? " " : line, font, {width, 100000}, platform::LineBreakMode::CharWrap)
                .height;
    return height;
}
