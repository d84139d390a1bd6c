#include "canvas.h"

#include <array>
#include <cmath>
#include <vector>

namespace picgen {

Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
  // Fixed font options, so a user's font configuration cannot change the bytes.
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr_, fo);
  cairo_font_options_destroy(fo);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

Image Canvas::image() const {
  cairo_surface_flush(surface_);
  Image img{width_, height_, std::vector<Pixel>(size_t(width_) * height_)};
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    for (int x = 0; x < width_; ++x) {
      uint32_t v = row[x];
      img.px[size_t(y) * width_ + x] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)};
    }
  }
  return img;
}

void pebble_path(cairo_t* cr, double cx, double cy, double rx, double ry, double squareness,
                 const Wobble& w) {
  constexpr int kPoints = 40;
  // Scale down by the ripples' largest swell so the outline stays inside rx, ry.
  const double fit = 1.0 / (1.0 + w.a2 + w.a3);
  std::array<std::array<double, 2>, kPoints> p;
  for (int i = 0; i < kPoints; ++i) {
    double t = 2 * M_PI * i / kPoints;
    double c = std::cos(t), s = std::sin(t);
    double x = std::copysign(std::pow(std::abs(c), 2.0 / squareness), c);
    double y = std::copysign(std::pow(std::abs(s), 2.0 / squareness), s);
    double k = fit * (1 + w.a2 * std::cos(2 * t + w.p2) + w.a3 * std::cos(3 * t + w.p3));
    x *= rx * k;
    y *= ry * k;
    // A tilt of a degree or two, applied as a shear so the box still holds.
    p[i] = {cx + x + w.tilt * y, cy + y - w.tilt * x * ry / rx};
  }
  auto at = [&](int i) { return p[(i % kPoints + kPoints) % kPoints]; };
  cairo_new_path(cr);
  cairo_move_to(cr, p[0][0], p[0][1]);
  for (int i = 0; i < kPoints; ++i) {
    auto p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
    cairo_curve_to(cr, p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6, p2[0] - (p3[0] - p1[0]) / 6,
                   p2[1] - (p3[1] - p1[1]) / 6, p2[0], p2[1]);
  }
  cairo_close_path(cr);
}

void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void rim_glow(cairo_t* cr, double intensity) {
  // Wide faint strokes under narrow strong ones make a soft glow that is
  // brightest on the rim itself.
  static constexpr std::array<std::array<double, 2>, 5> kLayers{
      {{9.0, 0.07}, {6.5, 0.12}, {4.5, 0.20}, {2.8, 0.35}, {1.4, 0.75}}};
  cairo_save(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (auto [width, alpha] : kLayers) {
    cairo_set_line_width(cr, width);
    set_colour(cr, Colour{1.0, width < 2 ? 0.08 + 0.2 * intensity : 0.06, 0.05, alpha * intensity});
    cairo_stroke_preserve(cr);
  }
  cairo_restore(cr);
  cairo_new_path(cr);
}

void centred_text(cairo_t* cr, const char* text, double cx, double baseline, double size, bool italic) {
  cairo_select_font_face(cr, "DejaVu Sans", italic ? CAIRO_FONT_SLANT_OBLIQUE : CAIRO_FONT_SLANT_NORMAL,
                         CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text, &ext);
  cairo_move_to(cr, cx - ext.x_advance / 2, baseline);
  cairo_text_path(cr, text);
}

}  // namespace picgen
