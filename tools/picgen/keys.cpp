// The desktop pebble keys and the portable dark keys.
#include <algorithm>
#include <functional>

#include "canvas.h"
#include "draw.h"
#include "symbols.h"

namespace picgen {

namespace {

// Each desktop key gets its own pebble; the values only need to look natural.
Wobble wobble_for(Symbol s) {
  switch (s) {
    case Symbol::Info:
      return {0.05, 0.6, 0.045, 1.9, 0.04};
    case Symbol::Envelope:
      return {0.06, 2.2, 0.05, 0.4, -0.05};
    case Symbol::Cart:
      return {0.045, 1.1, 0.055, 2.8, 0.06};
    case Symbol::Magnifier:
      return {0.065, 2.9, 0.04, 1.2, -0.04};
    case Symbol::People:
      return {0.045, 0.2, 0.055, 0.9, 0.05};
    case Symbol::Bulb:
      return {0.06, 1.7, 0.045, 2.3, -0.06};
    case Symbol::LetterQ:
      return {0.05, 2.6, 0.05, 0.1, 0.04};
    case Symbol::Rocket:
      return {0.045, 0.9, 0.045, 1.6, -0.04};
    case Symbol::Printer:
      return {0.06, 1.4, 0.04, 2.9, 0.05};
    default:
      return {0, 0, 0, 0, 0};
  }
}

// Paints a coverage mask in `ink` over a copy offset by `engrave_dy` in
// `engrave`, so the legend looks cut into the cap.
void paint_engraved(cairo_t* cr, cairo_pattern_t* mask, Colour ink, Colour engrave, double engrave_dy) {
  cairo_save(cr);
  cairo_translate(cr, 0, engrave_dy);
  set_colour(cr, engrave);
  cairo_mask(cr, mask);
  cairo_restore(cr);
  set_colour(cr, ink);
  cairo_mask(cr, mask);
  cairo_pattern_destroy(mask);
}

void linear_fill(cairo_t* cr, double y0, double y1, Colour top, Colour bottom) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void radial_light(cairo_t* cr, double x, double y, double radius, Colour c) {
  cairo_pattern_t* p = cairo_pattern_create_radial(x, y, 0, x, y, radius);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
}

// The shading every key shares: drop shadow, body gradient, a light from the
// upper left, a dished face and a lit upper rim.
struct KeyLook {
  Colour shadow, top, bottom, light, dish_top, dish_bottom, rim_light, outline;
};

void draw_keycap(cairo_t* cr, const std::function<void(double inset)>& outline, double y0, double y1,
                 double cx, double r, const KeyLook& look) {
  cairo_save(cr);
  cairo_translate(cr, 0.6, 1.8);
  outline(0);
  set_colour(cr, look.shadow);
  cairo_fill(cr);
  cairo_restore(cr);

  outline(0);
  linear_fill(cr, y0, y1, look.top, look.bottom);

  cairo_save(cr);
  outline(0);
  cairo_clip(cr);
  radial_light(cr, cx - 0.35 * r, y0 + 0.2 * (y1 - y0), 1.1 * r, look.light);
  outline((y1 - y0) * 0.16);
  linear_fill(cr, y0, y1, look.dish_top, look.dish_bottom);
  cairo_translate(cr, 0, 1.3);
  outline(0);
  cairo_set_line_width(cr, 1.6);
  set_colour(cr, look.rim_light);
  cairo_stroke(cr);
  cairo_restore(cr);

  outline(0);
  cairo_set_line_width(cr, 1.0);
  set_colour(cr, look.outline);
  cairo_stroke(cr);
}

constexpr double kMargin = 4.0;  // room for the glow around the key

}  // namespace

Image draw_desktop_key(const PictureInfo& info, State state, double glow) {
  Canvas canvas(info.width, info.height);
  cairo_t* cr = canvas.cr();
  const double cx = info.width / 2.0, cy = info.height / 2.0 - 1.0;
  const double rx = info.width / 2.0 - kMargin, ry = info.height / 2.0 - kMargin - 1.0;
  const Wobble wobble = wobble_for(info.symbol);
  auto outline = [&](double inset) { pebble_path(cr, cx, cy, rx - inset, ry - inset, 2.5, wobble); };

  static const KeyLook kLook{.shadow = rgb(0x3c2d28, 0.45),
                             .top = rgb(0xf6f5f3),
                             .bottom = rgb(0xa3a19f),
                             .light = rgb(0xffffff, 0.75),
                             .dish_top = rgb(0xbdbbb9, 0.55),
                             .dish_bottom = rgb(0xf3f2f0, 0.55),
                             .rim_light = rgb(0xffffff, 0.8),
                             .outline = rgb(0x6d6866, 0.9)};
  draw_keycap(cr, outline, cy - ry, cy + ry, cx, std::max(rx, ry), kLook);

  const Colour ink = state == State::Highlight ? rgb(0xe8231a) : rgb(0x8a1712);
  const double size = std::min(2.0 * ry * 0.72, 2.0 * rx * 0.62);
  paint_engraved(cr, symbol_mask(cr, info.symbol, cx, cy + 0.5, size), ink, rgb(0xffffff, 0.75), 1.0);

  if (glow > 0) {
    outline(0);
    rim_glow(cr, glow);
  }
  return canvas.image();
}

Image draw_portable_key(const PictureInfo& info, State state, double glow) {
  Canvas canvas(info.width, info.height);
  cairo_t* cr = canvas.cr();
  const bool square = info.family == Family::FunctionKey;
  const double x0 = kMargin, y0 = kMargin - 0.5;
  const double w = info.width - 2 * kMargin, h = info.height - 2 * kMargin - 0.5;
  const double cx = x0 + w / 2, cy = y0 + h / 2;
  auto outline = [&](double inset) {
    if (square)
      rounded_rect_path(cr, x0 + inset, y0 + inset, w - 2 * inset, h - 2 * inset, 10 - inset * 0.4);
    else
      pebble_path(cr, cx, cy, w / 2 - inset, h / 2 - inset, 2.3, Wobble{0, 0, 0, 0, 0});
  };

  static const KeyLook kLook{.shadow = rgb(0x000000, 0.55),
                             .top = rgb(0x5a5a5f),
                             .bottom = rgb(0x1c1c1f),
                             .light = rgb(0xffffff, 0.22),
                             .dish_top = rgb(0x18181a, 0.55),
                             .dish_bottom = rgb(0x55555a, 0.45),
                             .rim_light = rgb(0xffffff, 0.28),
                             .outline = rgb(0x0b0b0c, 0.95)};
  draw_keycap(cr, outline, y0, y0 + h, cx, std::max(w, h) / 2, kLook);

  const Colour ink = state == State::Highlight ? rgb(0xff3b2e) : rgb(0xf0f0f0);
  const Colour engrave = rgb(0x000000, 0.7);
  if (square) {
    const char* label = info.symbol == Symbol::F1 ? "F1" : "F2";
    cairo_push_group(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    centred_text(cr, label, x0 + 18, y0 + 20, 14.5, false);
    cairo_fill(cr);
    paint_engraved(cr, cairo_pop_group(cr), ink, engrave, 1.0);
    paint_engraved(cr, symbol_mask(cr, info.symbol, cx + 8, cy + 7, h * 0.5), ink, engrave, 1.0);
  } else {
    const double size = std::min(h * 0.62, w * 0.55);
    paint_engraved(cr, symbol_mask(cr, info.symbol, cx, cy + 0.5, size), ink, engrave, 1.0);
  }

  if (glow > 0) {
    outline(0);
    rim_glow(cr, glow);
  }
  return canvas.image();
}

}  // namespace picgen
