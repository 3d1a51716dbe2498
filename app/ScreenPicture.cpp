#include "app/ScreenPicture.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/HtmlText.h"
#include "platform/TextMetrics.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/MapView.h"
#include "platform/ui/MenuController.h"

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

Color rgb(int r, int g, int b) {
    return Color::rgb(r, g, b);
}

// The application's own pictures for the image names its screens use (the
// images are named resources without pixels of their own): a flat fill (bars,
// button grounds, lines), a framed box, a dot, an icon of the FontAwesome
// font, a white icon on a coloured tile (the Home grid, the logo), an empty
// photo, or a banner (a ground filling the whole frame with its icon low at
// the right, clear of the texts and photos that screens lay over the top
// left of a banner). A name not listed is drawn as a plain neutral shape.
struct Artwork {
    // Calendar: the month calendar's ground, a box with the weekday row
    // (Sunday first) above the day grid.
    enum class Kind { Fill, Box, Dot, Icon, Tile, Photo, Banner, Calendar };
    Kind kind;
    Color color;                    // the fill, the box's border, the dot or the icon
    unsigned glyph = 0;             // FontAwesome code point (Icon, Tile, Photo)
    Color ground = Color::clear();  // a tile's or a box's ground
    double radius = 0;              // corner radius of fills and boxes
};

const Color kGreen = rgb(71, 189, 84), kDockGreen = rgb(87, 153, 18), kDockGrey = rgb(141, 143, 145),
            kGrey = rgb(160, 164, 170), kWhite = rgb(255, 255, 255), kRed = rgb(230, 67, 56),
            kOrange = rgb(255, 152, 0), kLine = rgb(224, 224, 224);

Artwork fill(Color c, double radius = 0) {
    return {Artwork::Kind::Fill, c, 0, Color::clear(), radius};
}
Artwork box(Color border, Color ground, double radius = 4) {
    return {Artwork::Kind::Box, border, 0, ground, radius};
}
Artwork dot(Color c) {
    return {Artwork::Kind::Dot, c};
}
Artwork icon(unsigned glyph, Color c) {
    return {Artwork::Kind::Icon, c, glyph};
}
Artwork tile(unsigned glyph, Color ground) {
    return {Artwork::Kind::Tile, kWhite, glyph, ground, 0};
}
Artwork banner(unsigned glyph, Color c, Color ground) {
    return {Artwork::Kind::Banner, c, glyph, ground, 0};
}
Artwork photo(unsigned glyph) {
    return {Artwork::Kind::Photo, rgb(182, 188, 198), glyph, rgb(226, 230, 236)};
}

// "mk_back.png", "redPoint@2x.png" → "mk_back", "redPoint".
std::string baseName(std::string name) {
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    if (name.size() > 3 && name.compare(name.size() - 3, 3, "@2x") == 0) name.resize(name.size() - 3);
    return name;
}

const Artwork* artworkFor(const std::string& imageName) {
    static const std::map<std::string, Artwork> table = {
        // Bars, button grounds, boxes and lines.
        {"navBar", fill(kGreen)},
        {"tabbar_background", fill(rgb(248, 248, 248))},
        {"navigationbar_button_background", fill(Color::clear())},
        {"navigationbar_button_background_pushed", fill(Color::rgb(255, 255, 255, 0.2), 4)},
        {"退出背景", fill(kGreen, 5)},
        {"button_bg", fill(kGreen, 5)},
        {"btn_bg", fill(kGreen, 5)},
        {"修改密码背景", fill(kGreen, 5)},
        {"框", box(rgb(220, 220, 220), kWhite)},
        {"mk_noticekuang", box(rgb(225, 225, 225), kWhite, 0)},
        {"mk_personkuang", box(rgb(225, 225, 225), kWhite)},
        {"家庭作业日历背景", {Artwork::Kind::Calendar, rgb(225, 225, 225), 0, kWhite, 0}},
        {"Tesmira", box(rgb(228, 228, 228), kWhite)},
        {"扫描框", box(kGreen, Color::clear(), 0)},
        {"line01", fill(kLine)},
        {"mk_noticeshuxian", fill(kLine)},
        {"QRCodeLine", fill(kGreen)},
        // Dots.
        {"mk_markView", dot(kRed)},
        {"redPoint", dot(kRed)},
        {"greenPoint", dot(kGreen)},
        {"today_select", box(kGreen, Color::rgb(71, 189, 84, 0.15), 999)},
        {"img_pagecontrol", dot(rgb(200, 200, 200))},
        {"img_pagecontrol_f", dot(kGreen)},
        // Icons (FontAwesome 4 code points).
        // Class life: tick boxes, radio buttons, the score cards' icons.
        {"radio", icon(0xf192, kGreen)},
        {"unradio", icon(0xf10c, kGrey)},
        {"checked", icon(0xf046, kGreen)},
        {"unchecked", icon(0xf096, kGrey)},
        {"趋势", icon(0xf200, kOrange)},
        {"家庭作业_图标", tile(0xf15c, rgb(0, 150, 136))},
        {"折线", icon(0xf201, kGreen)},
        {"评语", icon(0xf0e5, kOrange)},
        {"mk_back", icon(0xf104, kWhite)},
        {"navigator_btn_back", icon(0xf104, kWhite)},
        {"navigator_btn_add", icon(0xf067, kWhite)},
        {"leftArrow", icon(0xf104, kGrey)},
        {"rightArrow", icon(0xf105, kGrey)},
        {"trigon", icon(0xf0d7, kGrey)},
        {"user_feedback", icon(0xf27a, kWhite)},
        {"music", icon(0xf001, kWhite)},
        {"music_stop", icon(0xf001, rgb(190, 230, 195))},
        {"mk_phone", icon(0xf095, kGreen)},
        {"mk_note", icon(0xf0e0, kGreen)},
        {"mk_notice", icon(0xf0a1, kOrange)},
        {"公告", icon(0xf0a1, kOrange)},
        {"function", icon(0xf141, rgb(90, 110, 150))},
        {"new_zan", icon(0xf087, kWhite)},
        {"new_comment", icon(0xf0e5, kWhite)},
        {"addImg", {Artwork::Kind::Tile, kGrey, 0xf067, rgb(238, 238, 238), 0}},
        {"close", icon(0xf057, kRed)},
        {"remember", icon(0xf14a, kGreen)},
        {"unremember", icon(0xf096, kGrey)},
        {"001登录", icon(0xf007, kGrey)},
        {"002登录", icon(0xf023, kGrey)},
        {"feiji", icon(0xf1d8, kGreen)},
        {"客服", icon(0xf0e6, kGreen)},
        {"缴费_图标", icon(0xf157, kOrange)},
        {"家庭作业图", icon(0xf02d, kGreen)},
        {"network_status_warning", icon(0xf071, kRed)},
        {"map_annotation", icon(0xf041, kRed)},
        {"voice_volume0", icon(0xf130, kWhite)},
        {"voice_volume1", icon(0xf130, kWhite)},
        {"voice_volume2", icon(0xf130, kWhite)},
        {"voice_volume3", icon(0xf130, kWhite)},
        {"voice_volume4", icon(0xf130, kWhite)},
        {"voice_record_cancel", icon(0xf0e2, kWhite)},
        {"downlaod_picture_fail", icon(0xf03e, kGrey)},
        {"block_notification", icon(0xf1f6, kGrey)},
        {"no_message_img", icon(0xf0e6, rgb(210, 214, 220))},
        {"mk_home-green", icon(0xf015, kDockGreen)},
        {"mk_home-gray", icon(0xf015, kDockGrey)},
        {"mk_message-green", icon(0xf0e6, kDockGreen)},
        {"mk_message-gray", icon(0xf0e6, kDockGrey)},
        {"mk_discover-green", icon(0xf14e, kDockGreen)},
        {"mk_discover-gray", icon(0xf14e, kDockGrey)},
        {"mk_my-green", icon(0xf007, kDockGreen)},
        {"mk_my-gray", icon(0xf007, kDockGrey)},
        // Contacts, chat settings and the person picker.
        {"checkbox_selected", icon(0xf14a, kGreen)},
        {"checkbox_unselected", icon(0xf096, kGrey)},
        {"disable_select", icon(0xf14a, rgb(200, 200, 200))},
        {"add_members", {Artwork::Kind::Tile, kGrey, 0xf067, rgb(238, 238, 238), 0}},
        {"delete_members", {Artwork::Kind::Tile, kGrey, 0xf068, rgb(238, 238, 238), 0}},
        {"delete_member_tip", icon(0xf056, kRed)},
        {"red_background", fill(kRed, 5)},
        {"电话", icon(0xf095, kGreen)},
        {"发消息", icon(0xf0e0, kGreen)},
        {"复制", icon(0xf0c5, kGreen)},
        {"又箭头", icon(0xf105, kGrey)},
        {"下箭头", icon(0xf107, kGrey)},
        // The call screens: round mute and speaker keys (green when on), the
        // end and answer buttons, the portrait's frame.
        {"voip/mute_btn_normal", {Artwork::Kind::Tile, kWhite, 0xf131, rgb(80, 80, 80), 36}},
        {"voip/mute_btn_hover", {Artwork::Kind::Tile, kWhite, 0xf131, kGreen, 36}},
        {"voip/speaker_btn_normal", {Artwork::Kind::Tile, kWhite, 0xf028, rgb(80, 80, 80), 36}},
        {"voip/speaker_btn_hover", {Artwork::Kind::Tile, kWhite, 0xf028, kGreen, 36}},
        {"voip/end_btn_normal", fill(kRed, 5)},
        {"voip/end_btn_hover", fill(rgb(190, 40, 40), 5)},
        {"voip/accept_btn_normal", fill(kGreen, 5)},
        {"voip/accept_btn_hover", fill(rgb(50, 150, 70), 5)},
        {"voip/portrait_bg", box(rgb(90, 90, 90), Color::clear(), 6)},
        // The Home grid and the logo: white icons on coloured tiles.
        {"mk_banjiquan", tile(0xf0c0, kGreen)},
        {"mk_payment", tile(0xf157, kOrange)},
        {"mk_kechengbiao", tile(0xf073, rgb(66, 133, 244))},
        {"mk_homework", tile(0xf02d, rgb(0, 150, 136))},
        {"mk_test", tile(0xf080, rgb(156, 39, 176))},
        {"mk_xyfc", tile(0xf03e, rgb(233, 30, 99))},
        {"mk_card", tile(0xf017, rgb(63, 81, 181))},
        {"mk_leave", tile(0xf274, rgb(245, 166, 35))},
        {"mk_wen", tile(0xf0ae, rgb(0, 188, 212))},
        {"logo", tile(0xf19d, kGreen)},
        // The Discover and Personal tabs.
        {"n_scan", tile(0xf029, rgb(66, 133, 244))},
        {"n_xiu", tile(0xf005, rgb(233, 30, 99))},
        {"n_love", tile(0xf004, rgb(229, 57, 53))},
        {"n_service", tile(0xf19d, kGreen)},
        {"more_0", tile(0xf023, kOrange)},
        {"more_1", tile(0xf013, rgb(96, 125, 139))},
        {"more_2", tile(0xf0ad, rgb(0, 150, 136))},
        {"more_3", tile(0xf05a, rgb(66, 133, 244))},
        {"积分", icon(0xf06b, rgb(229, 57, 53))},
        {"feedback", icon(0xf040, kWhite)},
        {"exit_bg", fill(rgb(229, 57, 53), 5)},
        {"feedBack_bg", box(rgb(220, 220, 220), kWhite)},
        {"120", tile(0xf19d, kGreen)},
        {"暂无图片", photo(0xf03e)},
        // Photos not loaded yet: a person or a group on a light ground.
        {"家长", photo(0xf007)},
        {"moren3", photo(0xf007)},
        {"default_portrait", photo(0xf007)},
        {"portrait_kefu", photo(0xf0e6)},
        {"default_group_portrait", photo(0xf0c0)},
        {"default_discussion_portrait", photo(0xf0c0)},
        // The shop and the fees.
        {"button_bg2", fill(kOrange)},
        {"n_address", icon(0xf041, kGreen)},
        {"n_phone", icon(0xf095, kGreen)},
        {"n_about", icon(0xf05a, kGreen)},
        {"n_sp", icon(0xf02c, kGreen)},
        {"n_eye", icon(0xf06e, kGreen)},
        {"ic_close_green", icon(0xf00d, kGreen)},
        {"green_selected", icon(0xf058, kGreen)},
        {"green_nonSelected", icon(0xf10c, kGrey)},
        {"下箭头", icon(0xf107, kGrey)},
        {"又箭头", icon(0xf105, kGrey)},
        {"img_sectionhead", icon(0xf290, kOrange)},
        {"广告默认", photo(0xf03e)},
        {"ad", photo(0xf03e)},
        {"moren", photo(0xf03e)},
        // School life: the charity banner and certificate, the pairing
        // badges (not paired, paired, applied for), the notice icon, the
        // placeholders of articles and activities.
        {"爱的帮扶_02", banner(0xf004, rgb(240, 128, 128), rgb(253, 232, 232))},
        {"爱的帮扶_jiangzhuang", box(rgb(212, 175, 55), rgb(255, 248, 225), 0)},
        {"爱的帮扶_N", icon(0xf08a, kGrey)},
        {"爱的帮扶_Y", icon(0xf004, kRed)},
        {"爱的帮扶_I", icon(0xf017, kOrange)},
        {"新闻", icon(0xf1ea, kOrange)},
        {"班级圈_添加", {Artwork::Kind::Tile, kGrey, 0xf067, rgb(238, 238, 238), 0}},
        {"cat", photo(0xf007)},
        // The chat: bubbles (others' white, the parent's own green under
        // white text), the input bar's microphone, keyboard, smiley and plus,
        // the hold-to-talk button, the settings cog, the resend arrow, the
        // voice rows' speakers and unheard dot, the plus panel's slots.
        {"chat_from_bg_normal", box(rgb(214, 214, 214), kWhite, 8)},
        {"chat_to_bg_normal", fill(kGreen, 8)},
        {"chat_setmode_voice_btn_normal", icon(0xf130, kGrey)},
        {"chat_setmode_key_btn_normal", icon(0xf11c, kGrey)},
        {"chatting_biaoqing_btn_normal", icon(0xf118, kGrey)},
        {"chatting_biaoqing_btn_selected", icon(0xf118, kGreen)},
        {"chat_setmode_add_btn_normal", icon(0xf055, kGrey)},
        {"press_for_audio", box(rgb(190, 190, 190), rgb(250, 250, 250), 4)},
        {"press_for_audio_down", box(rgb(170, 170, 170), rgb(220, 220, 220), 4)},
        {"navigator_btn_more", icon(0xf013, kWhite)},
        {"message_send_fail_status", icon(0xf01e, kRed)},
        {"from_voice_play", icon(0xf028, kGrey)},
        {"from_voice_play0", icon(0xf026, kGrey)},
        {"from_voice_play1", icon(0xf027, kGrey)},
        {"from_voice_play2", icon(0xf028, kGrey)},
        {"from_voice_play3", icon(0xf028, kGrey)},
        {"to_voice_play", icon(0xf028, kWhite)},
        {"to_voice_play0", icon(0xf026, kWhite)},
        {"to_voice_play1", icon(0xf027, kWhite)},
        {"to_voice_play2", icon(0xf028, kWhite)},
        {"to_voice_play3", icon(0xf028, kWhite)},
        {"voice_unread", dot(kRed)},
        {"actionbar_picture_icon", {Artwork::Kind::Tile, kGrey, 0xf03e, kWhite, 6}},
        {"actionbar_camera_icon", {Artwork::Kind::Tile, kGrey, 0xf030, kWhite, 6}},
        {"actionbar_location_icon", {Artwork::Kind::Tile, kGrey, 0xf041, kWhite, 6}},
        {"actionbar_call_icon", {Artwork::Kind::Tile, kGrey, 0xf095, kWhite, 6}},
        {"tk_richcontentmsg_placeholder", photo(0xf03e)},
        // The emoji keyboard: the send key, the delete key, the page dots.
        {"emoji_btn_send_bg", fill(kGreen)},
        {"emoji_btn_delete", icon(0xf177, kGrey)},
        {"emoji_pagecontrol_selected", dot(kGreen)},
        {"emoji_pagecontrol_normol", dot(rgb(200, 200, 200))},
    };
    auto it = table.find(baseName(imageName));
    return it == table.end() ? nullptr : &it->second;
}

// Whether a character belongs to the one before it in an emoji sequence:
// the zero-width joiner, variation selectors, the keycap, tags, tones.
bool joinsPrevious(std::string_view c) {
    return c == "\u200d" || c == "\ufe0e" || c == "\ufe0f" || c == "\u20e3" ||
           (c.size() == 4 && static_cast<unsigned char>(c[0]) == 0xF3 && static_cast<unsigned char>(c[1]) == 0xA0) ||
           (c.size() == 4 && c >= "\U0001F3FB" && c <= "\U0001F3FF");
}

std::string utf8(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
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
        // A repeated picture: the colour of its drawing when it has a plain
        // one (a dot, a fill), else a placeholder tone.
        const Artwork* art = c.patternImage.empty() ? nullptr : artworkFor(c.patternImage);
        if (art && (art->kind == Artwork::Kind::Dot || art->kind == Artwork::Kind::Fill))
            setColor(art->color);
        else if (!c.patternImage.empty())
            cairo_set_source_rgb(cr_, 0.93, 0.93, 0.93);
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

    // One line at (x, y) (its top). The text model gives each character its
    // advance; the font's own are narrower for Latin letters and wider for
    // some signs, so the line is drawn in runs of characters of one width
    // class, each shaped by pango as a whole and fitted to the width the
    // model gives it: letters keep their natural spacing and every run
    // starts where the layout measured it.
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
        auto chars = charAdvances(text, font);
        double em = font.size * (font.bold ? 1.1 : 1.0);
        // A joiner, a variation selector, a keycap, a tag or anything else
        // the model gives no advance (a flag's second half) stays in the run
        // of the character before it, and a character after a joiner joins
        // too: an emoji sequence (a family, a flag, a tone) is shaped as one
        // glyph.
        std::vector<bool> wideClass(chars.size());
        for (std::size_t k = 0; k < chars.size(); ++k) {
            bool extends = chars[k].advance <= 0 && chars[k].text != "\n" && chars[k].text != "\r";
            bool joins = k > 0 && (extends || joinsPrevious(chars[k].text) || chars[k - 1].text == "\u200d");
            wideClass[k] = joins ? wideClass[k - 1] : chars[k].advance >= em - 1e-9;
        }
        for (std::size_t i = 0; i < chars.size();) {
            std::size_t j = i;
            double width = 0;
            std::string run;
            while (j < chars.size() && wideClass[j] == wideClass[i]) {
                width += chars[j].advance;
                if (chars[j].text != "\n" && chars[j].text != "\r") run += chars[j].text;
                ++j;
            }
            if (run.find_first_not_of(' ') != std::string::npos) {
                pango_layout_set_text(layout_, run.data(), static_cast<int>(run.size()));
                int w = 0, h = 0;
                pango_layout_get_size(layout_, &w, &h);
                double natural = static_cast<double>(w) / PANGO_SCALE;
                // Narrower text is widened a little and centred in its room, never spaced out.
                double fit = natural > 0 ? std::clamp(width / natural, 0.5, 1.15) : 1.0;
                double left = std::max(0.0, (width - natural * fit) / 2);
                cairo_save(cr_);
                cairo_translate(cr_, x + left, top);
                cairo_scale(cr_, fit, 1);
                cairo_move_to(cr_, 0, 0);
                pango_cairo_show_layout(cr_, layout_);
                cairo_restore(cr_);
            }
            x += width;
            i = j;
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

    // A FontAwesome glyph of `size` points centred in `r`.
    void glyph(unsigned cp, double size, Rect r, const Color& c) {
        PangoFontDescription* desc = pango_font_description_new();
        pango_font_description_set_family(desc, ScreenPicture::kIconFontFamily);
        pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
        pango_layout_set_font_description(layout_, desc);
        pango_font_description_free(desc);
        std::string text = utf8(cp);
        pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout_, &ink, &logical);
        double iw = static_cast<double>(ink.width) / PANGO_SCALE, ih = static_cast<double>(ink.height) / PANGO_SCALE;
        double ix = static_cast<double>(ink.x) / PANGO_SCALE, iy = static_cast<double>(ink.y) / PANGO_SCALE;
        setColor(c);
        cairo_move_to(cr_, r.x() + (r.width() - iw) / 2 - ix, r.y() + (r.height() - ih) / 2 - iy);
        pango_cairo_show_layout(cr_, layout_);
    }

    // The application's own drawing of a named picture without pixels.
    void artwork(const std::string& name, Rect r) {
        const Artwork* art = artworkFor(name);
        double side = std::min(r.width(), r.height());
        if (!art) {
            // A picture the application has no drawing for: a plain neutral shape.
            fill(r, Color::rgb(228, 231, 236), std::min(4.0, side / 4));
            return;
        }
        switch (art->kind) {
            case Artwork::Kind::Fill:
                fill(r, art->color, art->radius);
                break;
            case Artwork::Kind::Box:
                fill(r, art->ground, art->radius);
                stroke(r, art->color, 1, art->radius);
                break;
            case Artwork::Kind::Dot: {
                double d = std::min(side, 10.0);
                fill(Rect(r.midX() - d / 2, r.midY() - d / 2, d, d), art->color, d / 2);
                break;
            }
            case Artwork::Kind::Icon:
                // Narrow icons (arrows) take the height of a tall picture.
                glyph(art->glyph, std::min(r.height(), r.width() * 1.6) * 0.85, r, art->color);
                break;
            case Artwork::Kind::Tile: {
                double t = side * 0.9;
                Rect sq(r.midX() - t / 2, r.midY() - t / 2, t, t);
                fill(sq, art->ground, t * 0.22);
                glyph(art->glyph, t * 0.55, sq, art->color);
                break;
            }
            case Artwork::Kind::Photo:
                fill(r, art->ground, 0);
                glyph(art->glyph, side * 0.6, r, art->color);
                break;
            case Artwork::Kind::Calendar: {
                fill(r, art->ground, 0);
                stroke(r, art->color, 1, 0);
                // The picture is 310 by 350 points: seven columns of 42.5
                // points with 25/12 between them, the weekday row between
                // the month's name and the first row of days (y 45 to 76.5).
                const double sx = r.width() / 310, sy = r.height() / 350;
                const char* days[] = {"日", "一", "二", "三", "四", "五", "六"};
                for (int c = 0; c < 7; ++c) {
                    Rect cell(r.x() + c * (42.5 + 25.0 / 12) * sx, r.y() + 45 * sy, 42.5 * sx, 31.5 * sy);
                    lines({days[c]}, Font::system(13), cell, TextAlignment::Center, rgb(110, 110, 110), true);
                }
                break;
            }
            case Artwork::Kind::Banner: {
                fill(r, art->ground, 0);
                const double g = r.height() * 0.45;
                glyph(art->glyph, g, Rect(r.maxX() - g * 1.6, r.maxY() - g * 1.4, g * 1.2, g * 1.2), art->color);
                break;
            }
        }
    }

    // A picture in `r` as `mode` places it.
    void picture(const std::shared_ptr<Image>& img, Rect r, ContentMode mode) {
        if (!img || r.width() <= 0 || r.height() <= 0) return;
        if (img->isPlaceholder()) {
            if (endsWith(img->name(), ".jpg") || endsWith(img->name(), ".jpeg")) {
                // A photo the sample has no file for: an empty photo.
                fill(r, Color::rgb(226, 230, 236));
                glyph(0xf03e, std::min({r.width(), r.height()}) * 0.4, r, Color::rgb(182, 188, 198));
                return;
            }
            artwork(img->name(), r);
            return;
        }
        int w = img->pixelWidth(), h = img->pixelHeight();
        if (w <= 0 || h <= 0) return;
        const auto& rgb = img->rgb();
        const auto& alpha = img->alpha();
        cairo_surface_t* s =
            cairo_image_surface_create(img->hasAlpha() ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
        unsigned char* data = cairo_image_surface_get_data(s);
        int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::size_t at =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
                auto* px = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
                if (at + 2 >= rgb.size()) {
                    *px = 0;
                    continue;
                }
                // ARGB32 holds premultiplied colour.
                const std::uint32_t a = alpha.size() == rgb.size() / 3 ? alpha[at / 3] : 255;
                auto pre = [a](std::uint8_t c) { return (std::uint32_t(c) * a + 127) / 255; };
                *px = (a << 24) | (pre(rgb[at]) << 16) | (pre(rgb[at + 1]) << 8) | pre(rgb[at + 2]);
            }
        cairo_surface_mark_dirty(s);
        double sx = r.width() / w, sy = r.height() / h;
        if (mode == ContentMode::ScaleAspectFit) sx = sy = std::min(sx, sy);
        if (mode == ContentMode::ScaleAspectFill) sx = sy = std::max(sx, sy);
        if (mode != ContentMode::ScaleToFill && mode != ContentMode::ScaleAspectFit &&
            mode != ContentMode::ScaleAspectFill && mode != ContentMode::Redraw) {
            // Centre and the edge modes show the picture at its own size.
            sx = img->size().width / w;
            sy = img->size().height / h;
        }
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
            // A label's text ends at its edges, as on the phone.
            cairo_save(cr_);
            cairo_rectangle(cr_, 0, -b.height(), b.width(), 3 * b.height());
            cairo_clip(cr_);
            lines(l->displayedLines(), l->font, b, l->textAlignment,
                  l->highlighted ? l->highlightedTextColor : l->textColor);
            cairo_restore(cr_);
        } else if (auto* f = dynamic_cast<TextField*>(&v)) {
            if (f->borderStyle == TextBorderStyle::RoundedRect) {
                fill(b, Color::whiteColor(), 5);
                stroke(b, Color::rgb(205, 205, 210), 1, 5);
            } else if (f->borderStyle != TextBorderStyle::None) {
                stroke(b, Color::rgb(160, 160, 165), 1);
            }
            bool empty = f->text.empty();
            std::string shown = empty ? f->placeholder : f->visibleText();
            Rect inner(b.x() + 6, b.y(), std::max(0.0, b.width() - 12), b.height());
            lines({shown}, f->font, inner, f->textAlignment, empty ? Color::rgb(199, 199, 205) : f->textColor);
        } else if (auto* t = dynamic_cast<TextView*>(&v)) {
            lines(layoutLines(t->text, t->font, std::max(0.0, b.width() - 10)), t->font,
                  Rect(5, 8, std::max(0.0, b.width() - 10), b.height()), TextAlignment::Left, t->textColor, false);
        } else if (auto* iv = dynamic_cast<ImageView*>(&v)) {
            // A button's picture is shrunk into its image view, as on the phone.
            bool inButton = dynamic_cast<Button*>(v.superview()) != nullptr;
            picture(iv->currentImage(), b, inButton ? ContentMode::ScaleAspectFit : iv->contentMode);
        } else if (auto* btn = dynamic_cast<Button*>(&v)) {
            picture(btn->currentBackgroundImage(), b, ContentMode::ScaleToFill);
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
        } else if (auto* map = dynamic_cast<MapView*>(&v)) {
            mapWithoutTiles(*map, b);
        } else if (auto* d = dynamic_cast<DrawingView*>(&v)) {
            drawing(*d);
        } else if (auto* web = dynamic_cast<WebView*>(&v)) {
            Font f = Font::system(14);
            std::vector<std::string> ls;
            for (auto& para : web->pageText().lines)
                for (auto& l : layoutLines(para, f, std::max(0.0, b.width() - 16))) ls.push_back(l);
            lines(ls, f, Rect(8, 8, b.width() - 16, b.height()), TextAlignment::Left, Color::black(), false);
        }
    }

    // A map has no tiles to draw here: what it knows instead. A pale ground
    // with a grid, each pin at its place (its callout with the place name
    // when selected), and along the top the selected (else the first)
    // place: its name, its address (the annotation's subtitle) and its
    // coordinates.
    void mapWithoutTiles(MapView& map, Rect b) {
        fill(b, rgb(233, 229, 218));
        setColor(rgb(214, 208, 194));
        cairo_set_line_width(cr_, 1);
        for (double x = 40; x < b.width(); x += 40) {
            cairo_move_to(cr_, x + 0.5, 0);
            cairo_line_to(cr_, x + 0.5, b.height());
        }
        for (double y = 40; y < b.height(); y += 40) {
            cairo_move_to(cr_, 0, y + 0.5);
            cairo_line_to(cr_, b.width(), y + 0.5);
        }
        cairo_stroke(cr_);
        std::shared_ptr<MapAnnotation> shown;
        auto selected = map.selectedAnnotations();
        for (auto& a : map.annotations()) {
            Point p = map.pointForCoordinate(a->coordinate());
            Color head = rgb(220, 60, 50);
            if (auto pin = std::dynamic_pointer_cast<PinAnnotationView>(map.viewForAnnotation(a)))
                head = pin->pinColor == PinAnnotationView::PinColor::Green    ? kGreen
                       : pin->pinColor == PinAnnotationView::PinColor::Purple ? rgb(150, 80, 190)
                                                                              : head;
            // The pin's tip on the place, its head above.
            setColor(rgb(90, 90, 90));
            cairo_set_line_width(cr_, 2);
            cairo_move_to(cr_, p.x, p.y);
            cairo_line_to(cr_, p.x, p.y - 18);
            cairo_stroke(cr_);
            setColor(head);
            cairo_arc(cr_, p.x, p.y - 24, 7, 0, 2 * kPi);
            cairo_fill(cr_);
            bool isSelected = std::find(selected.begin(), selected.end(), a) != selected.end();
            if (isSelected || !shown) shown = a;
            if (auto text = isSelected ? map.calloutText() : std::nullopt; text && !text->empty()) {
                Font f = Font::system(15);
                double w = std::min(b.width() - 20, textWidth(*text, f) + 24);
                Rect bubble(std::clamp(p.x - w / 2, 10.0, std::max(10.0, b.width() - 10 - w)), p.y - 78, w, 40);
                fill(bubble, Color::whiteColor(), 8);
                stroke(bubble, rgb(200, 200, 200), 1, 8);
                lines({*text}, f, Rect(bubble.x() + 12, bubble.y(), bubble.width() - 24, bubble.height()),
                      TextAlignment::Center, Color::black());
            }
        }
        if (!shown) return;
        std::vector<std::pair<std::string, Font>> foot;
        if (auto name = shown->title(); name && !name->empty()) foot.push_back({*name, Font::boldSystem(15)});
        if (auto address = shown->subtitle(); address && !address->empty())
            foot.push_back({*address, Font::system(13)});
        char at[96];
        std::snprintf(at, sizeof at, "纬度 %.6f  经度 %.6f", shown->coordinate().latitude,
                      shown->coordinate().longitude);
        foot.push_back({at, Font::system(13)});
        double h = 16;
        for (auto& [text, f] : foot) h += f.lineHeight() + 2;
        // Along the top, which shows whatever part of the map the screen cuts off below.
        Rect band(0, 0, b.width(), h);
        fill(band, Color::white(1, 0.92));
        double y = band.y() + 8;
        for (auto& [text, f] : foot) {
            lines({text}, f, Rect(12, y, b.width() - 24, f.lineHeight()), TextAlignment::Left, Color::black());
            y += f.lineHeight() + 2;
        }
    }

    void path(const Path& p) {
        cairo_new_path(cr_);
        for (const auto& e : p.elements()) {
            switch (e.kind) {
                case Path::Element::Kind::MoveTo:
                    cairo_move_to(cr_, e.point.x, e.point.y);
                    break;
                case Path::Element::Kind::LineTo:
                    cairo_line_to(cr_, e.point.x, e.point.y);
                    break;
                case Path::Element::Kind::Arc:
                    if (e.clockwise)
                        cairo_arc(cr_, e.center.x, e.center.y, e.radius, e.startAngle, e.endAngle);
                    else
                        cairo_arc_negative(cr_, e.center.x, e.center.y, e.radius, e.startAngle, e.endAngle);
                    break;
                case Path::Element::Kind::Close:
                    cairo_close_path(cr_);
                    break;
            }
        }
    }

    // A recorded drawing: its draw pass, then its layers in their final state.
    void drawing(DrawingView& v) {
        for (const auto& c : v.draw().commands) {
            cairo_save(cr_);
            cairo_scale(cr_, c.scale.width, c.scale.height);
            setColor(c.color);
            if (c.kind == DrawCommand::Kind::Text) {
                lines({c.text}, c.font, Rect(c.at.x, c.at.y, 1000, c.font.lineHeight()), TextAlignment::Left, c.color);
            } else {
                path(c.path);
                if (c.kind == DrawCommand::Kind::Fill) {
                    cairo_fill(cr_);
                } else {
                    cairo_set_line_width(cr_, c.lineWidth);
                    cairo_stroke(cr_);
                }
            }
            cairo_restore(cr_);
        }
        for (const auto& layer : v.sublayers()) {
            if (layer->path.empty() || layer->strokeEnd <= 0) continue;
            cairo_save(cr_);
            path(layer->path);
            cairo_set_line_width(cr_, layer->lineWidth);
            cairo_set_line_cap(cr_, layer->lineCap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                                    : layer->lineCap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                                        : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr_, layer->lineJoin == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                                     : layer->lineJoin == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                                          : CAIRO_LINE_JOIN_MITER);
            if (layer->strokeColor) {
                setColor(*layer->strokeColor);
                cairo_stroke(cr_);
            }
            cairo_restore(cr_);
        }
    }

    void hud(ProgressHUD& h) {
        Rect b(0, 0, h.frame().width(), h.frame().height());
        if (h.dimBackground) fill(b, Color::black(), 0), setColor(Color::black(), 0.3);
        std::string text = h.labelText;
        Font f = h.labelFont;
        // A long text wraps in the box, which keeps a margin to the screen's edges.
        const auto textLines =
            text.empty() ? std::vector<std::string>{} : layoutLines(text, f, std::max(0.0, b.width() - 4 * h.margin));
        double textW = 0;
        for (const auto& l : textLines) textW = std::max(textW, textWidth(l, f));
        const double textH = static_cast<double>(textLines.size()) * f.lineHeight();
        double w = std::max(textW + 2 * h.margin, h.mode == HUDMode::Text ? 0.0 : 100.0);
        double hh = (h.mode == HUDMode::Text ? 0 : 44) + textH + 2 * h.margin;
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
        lines(textLines, f, Rect(box.x() + h.margin, box.maxY() - h.margin - textH, box.width() - 2 * h.margin, textH),
              TextAlignment::Center, Color::whiteColor());
    }

    // Moves the origin to the view's frame, scaled about its centre by its transform.
    void place(const View& v) {
        cairo_translate(cr_, v.frame().x(), v.frame().y());
        if (v.transform.isIdentity()) return;
        const double w = v.frame().width(), h = v.frame().height();
        cairo_translate(cr_, w / 2, h / 2);
        cairo_scale(cr_, v.transform.sx, v.transform.sy);
        cairo_translate(cr_, -w / 2, -h / 2);
    }

    void view(View& v) {
        if (!shows(v) || v.transform.sx == 0 || v.transform.sy == 0) return;
        auto* hudView = dynamic_cast<ProgressHUD*>(&v);
        if (hudView && !hudView->isShowing()) return;
        cairo_save(cr_);
        place(v);
        bool group = v.alpha < 1;
        if (group) cairo_push_group(cr_);
        Rect b(0, 0, v.frame().width(), v.frame().height());
        if (auto* bar = dynamic_cast<NavigationBar*>(&v)) {
            if (bar->barTintColor)
                fill(b, *bar->barTintColor);
            else if (auto img = bar->effectiveBackgroundImage())
                picture(img, b, ContentMode::ScaleToFill);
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
        place(v);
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

    // The shown edit menu: a dark bar of its titles above the rectangle it
    // points at (below it when there is no room above), with its arrow.
    void menu(const MenuController& m, Window& w) {
        auto target = m.targetView();
        auto titles = m.visibleTitles();
        if (!target || titles.empty()) return;
        Rect t = target->convertRect(m.targetRect(), &w);
        Font font = Font::system(14);
        std::vector<double> widths;
        double width = 0;
        for (auto& title : titles) width += widths.emplace_back(textWidth(title, font) + 28);
        const double height = 36, arrow = 8;
        Size screen = w.frame().size;
        bool above = t.y() - height - arrow >= 64;
        double x = std::clamp(t.midX() - width / 2, 4.0, std::max(4.0, screen.width - width - 4));
        double y = above ? t.y() - height - arrow : std::min(t.maxY() + arrow, screen.height - height);
        Color ground = Color::rgb(40, 40, 40, 0.92);
        fill(Rect(x, y, width, height), ground, 7);
        double ax = std::clamp(t.midX(), x + 12, x + width - 12);
        cairo_move_to(cr_, ax - arrow, above ? y + height : y);
        cairo_line_to(cr_, ax, above ? y + height + arrow : y - arrow);
        cairo_line_to(cr_, ax + arrow, above ? y + height : y);
        cairo_close_path(cr_);
        setColor(ground);
        cairo_fill(cr_);
        double cx = x;
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (i > 0) {
                setColor(Color::rgb(110, 110, 110));
                cairo_set_line_width(cr_, 0.5);
                cairo_move_to(cr_, cx, y + 8);
                cairo_line_to(cr_, cx, y + height - 8);
                cairo_stroke(cr_);
            }
            lines({titles[i]}, font, Rect(cx, y, widths[i], height), TextAlignment::Center, Color::whiteColor());
            cx += widths[i];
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
        // Windows above it (the floating music button) at their places.
        for (Window* above : inspector_.windowsAbove()) {
            above->layoutTree();
            p.view(*above);
        }
        cairo_restore(cr);
        if (MenuController::shared().isMenuVisible()) p.menu(MenuController::shared(), *w);
        for (auto& a : AlertBase::showing()) p.alert(*a, size);
    }
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) return "cannot write " + path + ": " + cairo_status_to_string(status);
    return "";
}
