#include "app/ScreenPicture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/HtmlText.h"
#include "platform/TextMetrics.h"

using namespace platform;

// Fontconfig keeps its font lists for the life of the process; the leak
// checker of sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

constexpr double kPi = 3.14159265358979323846;

bool shows(const View& v) {
    return !v.hidden && v.alpha > 0.01;
}

bool clips(const View& v) {
    return v.clipsToBounds || dynamic_cast<const ScrollView*>(&v);
}

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A named picture that is not a JPEG resource has no pixels of its own.
bool isPlaceholder(const Image& img) {
    return !img.name().empty() && !endsWith(img.name(), ".jpg") && !endsWith(img.name(), ".jpeg");
}

class Painter {
public:
    Painter(cairo_t* cr) : cr_(cr), layout_(pango_cairo_create_layout(cr)) {}
    ~Painter() { g_object_unref(layout_); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void setColor(const Color& c, double alpha = 1) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * alpha); }

    void roundedRect(Rect r, double radius) {
        radius = std::min({radius, r.width() / 2, r.height() / 2});
        if (radius <= 0) {
            cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
            return;
        }
        cairo_new_sub_path(cr_);
        cairo_arc(cr_, r.maxX() - radius, r.y() + radius, radius, -kPi / 2, 0);
        cairo_arc(cr_, r.maxX() - radius, r.maxY() - radius, radius, 0, kPi / 2);
        cairo_arc(cr_, r.x() + radius, r.maxY() - radius, radius, kPi / 2, kPi);
        cairo_arc(cr_, r.x() + radius, r.y() + radius, radius, kPi, 3 * kPi / 2);
        cairo_close_path(cr_);
    }

    void fill(Rect r, const Color& c, double radius = 0) {
        if (c.a <= 0 && c.patternImage.empty()) return;
        roundedRect(r, radius);
        if (!c.patternImage.empty())
            cairo_set_source_rgb(cr_, 0.93, 0.93, 0.93);  // a repeated picture: its placeholder tone
        else
            setColor(c);
        cairo_fill(cr_);
    }

    void stroke(Rect r, const Color& c, double width, double radius = 0) {
        if (width <= 0) return;
        roundedRect(Rect(r.x() + width / 2, r.y() + width / 2, r.width() - width, r.height() - width), radius);
        setColor(c);
        cairo_set_line_width(cr_, width);
        cairo_stroke(cr_);
    }

    // One line at (x, y) (its top), character by character with the text
    // model's advances.
    void line(const std::string& text, const Font& font, double x, double y, const Color& color) {
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, ScreenPicture::kFontFamily);
        pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
        pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_layout_set_font_description(layout_, desc);
        pango_font_description_free(desc);
        setColor(color);
        // The glyph box is about 1.2 ems tall in this font: centre it on the model's line.
        double top = y + (font.lineHeight() - font.size * 1.2) / 2;
        for (auto& ch : charAdvances(text, font)) {
            if (ch.text != " " && ch.text != "\n") {
                pango_layout_set_text(layout_, ch.text.data(), static_cast<int>(ch.text.size()));
                cairo_move_to(cr_, x, top);
                pango_cairo_show_layout(cr_, layout_);
            }
            x += ch.advance;
        }
    }

    // Lines laid out in `r` as a label lays them out: vertically centred,
    // aligned left, centre or right.
    void lines(const std::vector<std::string>& ls, const Font& font, Rect r, TextAlignment align, const Color& c,
               bool centreVertically = true) {
        double h = font.lineHeight() * static_cast<double>(ls.size());
        double y = centreVertically ? r.y() + (r.height() - h) / 2 : r.y();
        for (auto& l : ls) {
            double w = textWidth(l, font);
            double x = align == TextAlignment::Center  ? r.x() + (r.width() - w) / 2
                       : align == TextAlignment::Right ? r.maxX() - w
                                                       : r.x();
            line(l, font, x, y, c);
            y += font.lineHeight();
        }
    }

    // `labelled`: a placeholder shows its name (not for backgrounds).
    void picture(const std::shared_ptr<Image>& img, Rect r, ContentMode mode, bool labelled = true) {
        if (!img || r.width() <= 0 || r.height() <= 0) return;
        if (isPlaceholder(*img)) {
            // A labelled box where the picture would be.
            fill(r, Color::rgb(226, 230, 236));
            stroke(r, Color::rgb(170, 178, 190), 0.5);
            // Large boxes are backgrounds with texts over them: unlabelled.
            if (!labelled || r.width() > 120 || r.height() > 120) return;
            std::string name = img->name();
            if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name = name.substr(0, dot);
            Font f = Font::system(std::clamp(r.height() / 3, 5.0, 9.0));
            if (r.width() >= 16 && r.height() >= f.lineHeight()) {
                cairo_save(cr_);
                cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
                cairo_clip(cr_);
                lines(layoutLines(name, f, r.width(), LineBreakMode::CharWrap), f, r, TextAlignment::Center,
                      Color::rgb(90, 98, 110));
                cairo_restore(cr_);
            }
            return;
        }
        int w = img->pixelWidth(), h = img->pixelHeight();
        if (w <= 0 || h <= 0) return;
        const auto& rgb = img->rgb();
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t at =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
                auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
                *px = at + 2 < rgb.size()
                          ? (std::uint32_t(rgb[at]) << 16) | (std::uint32_t(rgb[at + 1]) << 8) | rgb[at + 2]
                          : 0;
            }
        cairo_surface_mark_dirty(s);
        double sx = r.width() / w, sy = r.height() / h;
        if (mode == ContentMode::ScaleAspectFit) sx = sy = std::min(sx, sy);
        if (mode == ContentMode::ScaleAspectFill) sx = sy = std::max(sx, sy);
        cairo_save(cr_);
        cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height());
        cairo_clip(cr_);
        cairo_translate(cr_, r.x() + (r.width() - w * sx) / 2, r.y() + (r.height() - h * sy) / 2);
        cairo_scale(cr_, sx, sy);
        cairo_set_source_surface(cr_, s, 0, 0);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_surface_destroy(s);
    }

    // What a view of a known kind shows, in its own coordinates.
    void content(View& v) {
        Rect b(0, 0, v.frame().width(), v.frame().height());
        if (auto* l = dynamic_cast<Label*>(&v)) {
            lines(l->displayedLines(), l->font, b, l->textAlignment,
                  l->highlighted ? l->highlightedTextColor : l->textColor);
        } else if (auto* f = dynamic_cast<TextField*>(&v)) {
            bool empty = f->text.empty();
            std::string shown = empty ? f->placeholder : f->visibleText();
            Rect inner(b.x() + 6, b.y(), std::max(0.0, b.width() - 12), b.height());
            lines({shown}, f->font, inner, f->textAlignment, empty ? Color::rgb(199, 199, 205) : f->textColor);
        } else if (auto* t = dynamic_cast<TextView*>(&v)) {
            lines(layoutLines(t->text, t->font, std::max(0.0, b.width() - 10)), t->font,
                  Rect(5, 8, std::max(0.0, b.width() - 10), b.height()), TextAlignment::Left, t->textColor, false);
        } else if (auto* iv = dynamic_cast<ImageView*>(&v)) {
            picture(iv->currentImage(), b, iv->contentMode);
        } else if (auto* btn = dynamic_cast<Button*>(&v)) {
            picture(btn->currentBackgroundImage(), b, ContentMode::ScaleToFill, btn->currentTitle().empty());
        } else if (auto* sw = dynamic_cast<Switch*>(&v)) {
            Rect pill(0, 0, 51, 31);
            fill(pill, sw->isOn() ? sw->onTintColor : Color::rgb(229, 229, 234), 15.5);
            fill(Rect(sw->isOn() ? 22 : 2, 2, 27, 27), Color::whiteColor(), 13.5);
        } else if (auto* pc = dynamic_cast<PageControl*>(&v)) {
            if (pc->numberOfPages > 1 || !pc->hidesForSinglePage) {
                double w = pc->numberOfPages * 16.0 - 9, x = (b.width() - w) / 2;
                for (int i = 0; i < pc->numberOfPages; ++i, x += 16) {
                    setColor(i == pc->currentPage ? pc->currentPageIndicatorTintColor : pc->pageIndicatorTintColor);
                    cairo_arc(cr_, x + 3.5, b.height() / 2, 3.5, 0, 2 * kPi);
                    cairo_fill(cr_);
                }
            }
        } else if (auto* dp = dynamic_cast<DatePicker*>(&v)) {
            Font f = Font::system(21);
            lines({dp->visibleText()}, f, b, TextAlignment::Center, Color::black());
            stroke(Rect(10, b.height() / 2 - 18, b.width() - 20, 36), Color::rgb(200, 200, 205), 0.5);
        } else if (auto* web = dynamic_cast<WebView*>(&v)) {
            Font f = Font::system(14);
            std::vector<std::string> ls;
            for (auto& para : htmlToText(web->pageHTML(), web->currentURL()).lines)
                for (auto& l : layoutLines(para, f, std::max(0.0, b.width() - 16))) ls.push_back(l);
            lines(ls, f, Rect(8, 8, b.width() - 16, b.height()), TextAlignment::Left, Color::black(), false);
        }
    }

    void hud(ProgressHUD& h) {
        Rect b(0, 0, h.frame().width(), h.frame().height());
        if (h.dimBackground) fill(b, Color::black(), 0), setColor(Color::black(), 0.3);
        std::string text = h.labelText;
        Font f = h.labelFont;
        double w = std::max(textWidth(text, f) + 2 * h.margin, h.mode == HUDMode::Text ? 0.0 : 100.0);
        double hh = (h.mode == HUDMode::Text ? 0 : 44) + (text.empty() ? 0 : f.lineHeight()) + 2 * h.margin;
        Rect box((b.width() - w) / 2 + h.xOffset, (b.height() - hh) / 2 + h.yOffset, w, hh);
        fill(box, Color::black(), 10);
        cairo_new_path(cr_);
        if (h.mode != HUDMode::Text) {
            // A spinner: a ring of strokes.
            double cx = box.x() + box.width() / 2, cy = box.y() + h.margin + 18;
            cairo_set_line_width(cr_, 3);
            for (int i = 0; i < 12; ++i) {
                double a = i * kPi / 6;
                cairo_set_source_rgba(cr_, 1, 1, 1, 0.25 + 0.06 * i);
                cairo_move_to(cr_, cx + 8 * std::cos(a), cy + 8 * std::sin(a));
                cairo_line_to(cr_, cx + 15 * std::cos(a), cy + 15 * std::sin(a));
                cairo_stroke(cr_);
            }
        }
        if (!text.empty())
            line(text, f, box.x() + h.margin, box.maxY() - h.margin - f.lineHeight(), Color::whiteColor());
    }

    void view(View& v) {
        if (!shows(v)) return;
        auto* hudView = dynamic_cast<ProgressHUD*>(&v);
        if (hudView && !hudView->isShowing()) return;
        cairo_save(cr_);
        cairo_translate(cr_, v.frame().x(), v.frame().y());
        bool group = v.alpha < 1;
        if (group) cairo_push_group(cr_);
        Rect b(0, 0, v.frame().width(), v.frame().height());
        if (auto* bar = dynamic_cast<NavigationBar*>(&v)) {
            if (bar->barTintColor)
                fill(b, *bar->barTintColor);
            else if (auto img = bar->effectiveBackgroundImage())
                picture(img, b, ContentMode::ScaleToFill, false);
            else
                fill(b, Color::rgb(247, 247, 247));
        }
        fill(b, v.backgroundColor, v.cornerRadius);
        if (hudView) {
            hud(*hudView);
        } else {
            if (clips(v)) {
                roundedRect(b, v.cornerRadius);
                cairo_clip(cr_);
            }
            content(v);
            cairo_translate(cr_, -v.bounds().x(), -v.bounds().y());
            for (auto& s : v.subviews()) view(*s);
        }
        if (group) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, v.alpha);
        }
        cairo_restore(cr_);
        cairo_save(cr_);
        cairo_translate(cr_, v.frame().x(), v.frame().y());
        stroke(b, v.borderColor, v.borderWidth, v.cornerRadius);
        cairo_restore(cr_);
    }

    // An alert in the middle or an action sheet at the bottom, over a dimmed screen.
    void alert(const AlertBase& a, Size screen) {
        setColor(Color::black(), 0.4);
        cairo_paint(cr_);
        bool sheet = dynamic_cast<const ActionSheet*>(&a) != nullptr;
        std::string message;
        if (auto* av = dynamic_cast<const AlertView*>(&a)) message = av->message;
        Font titleFont = Font::boldSystem(17), textFont = Font::system(13), buttonFont = Font::system(17);
        double width = sheet ? screen.width - 16 : 270;
        auto titleLines = a.title.empty() ? std::vector<std::string>{} : layoutLines(a.title, titleFont, width - 32);
        auto messageLines = message.empty() ? std::vector<std::string>{} : layoutLines(message, textFont, width - 32);
        double head = titleLines.size() * titleFont.lineHeight() + messageLines.size() * textFont.lineHeight();
        if (head > 0) head += 36;
        int n = a.numberOfButtons();
        bool row = !sheet && n == 2;
        double buttons = (row ? 1 : n) * 44.0;
        double height = head + buttons;
        Rect box(sheet ? 8 : (screen.width - width) / 2,
                 sheet ? screen.height - height - 8 : (screen.height - height) / 2, width, height);
        fill(box, Color::rgb(248, 248, 248), 13);
        double y = box.y() + 18;
        lines(titleLines, titleFont, Rect(box.x() + 16, y, width - 32, titleLines.size() * titleFont.lineHeight()),
              TextAlignment::Center, Color::black());
        y += titleLines.size() * titleFont.lineHeight();
        lines(messageLines, textFont, Rect(box.x() + 16, y, width - 32, messageLines.size() * textFont.lineHeight()),
              TextAlignment::Center, Color::black());
        double top = box.y() + head;
        for (int i = 0; i < n; ++i) {
            Rect cell =
                row ? Rect(box.x() + i * width / 2, top, width / 2, 44) : Rect(box.x(), top + i * 44, width, 44);
            setColor(Color::rgb(200, 200, 204));
            cairo_set_line_width(cr_, 0.5);
            cairo_move_to(cr_, cell.x(), cell.y());
            cairo_line_to(cr_, cell.maxX(), cell.y());
            if (row && i == 1) cairo_move_to(cr_, cell.x(), cell.y()), cairo_line_to(cr_, cell.x(), cell.maxY());
            cairo_stroke(cr_);
            bool bold = i == a.cancelButtonIndex();
            Color c = Color::rgb(0, 122, 255);
            if (auto* s = dynamic_cast<const ActionSheet*>(&a); s && i == s->destructiveButtonIndex()) c = Color::red();
            lines({a.buttonTitleAtIndex(i)}, bold ? Font::boldSystem(17) : buttonFont, cell, TextAlignment::Center, c);
        }
    }

private:
    cairo_t* cr_;
    PangoLayout* layout_;
};

}  // namespace

std::string ScreenPicture::writePng(const std::string& path) const {
    Window* w = inspector_.window();
    if (!w || !w->isShown()) return "no window shows";
    w->layoutTree();
    Size size = w->frame().size;
    int pw = static_cast<int>(std::lround(size.width * scale_)),
        ph = static_cast<int>(std::lround(size.height * scale_));
    if (pw <= 0 || ph <= 0 || pw > 8192 || ph > 8192) return "the window has no drawable size";
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale_, scale_);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    {
        Painter p(cr);
        cairo_save(cr);
        cairo_translate(cr, -w->frame().x(), -w->frame().y());
        p.view(*w);
        cairo_restore(cr);
        for (auto& a : AlertBase::showing()) p.alert(*a, size);
    }
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return "cannot write " + path + ": " + cairo_status_to_string(status);
    return "";
}
