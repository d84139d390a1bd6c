// The maker's logo, the portable panels' backdrops and the page paper.
#include <array>
#include <cmath>
#include <cstdint>

#include "canvas.h"
#include "draw.h"

namespace picgen {

namespace {

constexpr const char* kMaker = "Ketrel";

// The logo lettering with a swoosh under it, left edge at x.
void logo_path(cairo_t* cr, double x, double baseline, double size) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_OBLIQUE, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, kMaker, &ext);
  cairo_move_to(cr, x, baseline);
  cairo_text_path(cr, kMaker);
  cairo_fill(cr);
  const double w = ext.x_advance;
  cairo_set_line_width(cr, size * 0.09);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, x + w * 0.02, baseline + size * 0.22);
  cairo_curve_to(cr, x + w * 0.35, baseline + size * 0.36, x + w * 0.7, baseline + size * 0.3, x + w * 1.02,
                 baseline + size * 0.08);
  cairo_stroke(cr);
}

// A groove divider, drawn on the panel grey.
void groove(cairo_t* cr, double x, double y0, double y1) {
  cairo_set_line_width(cr, 1.0);
  cairo_move_to(cr, x - 0.5, y0);
  cairo_line_to(cr, x - 0.5, y1);
  set_colour(cr, rgb(0x575757));
  cairo_stroke(cr);
  cairo_move_to(cr, x + 0.5, y0);
  cairo_line_to(cr, x + 0.5, y1);
  set_colour(cr, rgb(0xa9a9a9));
  cairo_stroke(cr);
}

}  // namespace

Image draw_logo(int width, int height) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr();
  cairo_pattern_t* grey = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(grey, 0, 0.56, 0.56, 0.56);
  cairo_pattern_add_color_stop_rgb(grey, 1, 0.40, 0.40, 0.40);
  cairo_set_source(cr, grey);
  cairo_paint(cr);
  cairo_pattern_destroy(grey);
  set_colour(cr, rgb(0xffffff));
  logo_path(cr, 14, 21, 19);
  return canvas.image();
}

Image draw_backdrop(const PictureInfo& info) {
  Canvas canvas(info.width, info.height);
  cairo_t* cr = canvas.cr();
  if (!info.transparent) {
    set_colour(cr, rgb(0x808080));
    cairo_paint(cr);
  }
  set_colour(cr, rgb(0xffffff));
  logo_path(cr, 12, 26, 19);
  if (info.family == Family::FourKeyBackdrop) {
    // The two left places hold the F1 and F2 keys (q at 2,60 and lightbulb at
    // 77,60 here, each 67 wide); the launch key starts at 165.
    set_colour(cr, rgb(0xffffff));
    centred_text(cr, "F1", 2 + 67 / 2.0, 55, 13, false);
    cairo_fill(cr);
    centred_text(cr, "F2", 77 + 67 / 2.0, 55, 13, false);
    cairo_fill(cr);
    groove(cr, 154, 44, 124);
  }
  return canvas.image();
}

namespace {

// A small deterministic generator; std's distributions differ between libraries.
struct Rng {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    uint32_t x = uint32_t(((state >> 18) ^ state) >> 27), rot = uint32_t(state >> 59);
    return (x >> rot) | (x << ((32 - rot) & 31));
  }
  double unit() { return next() / 4294967296.0; }
};

// Value noise on a lattice of nx × ny cells that wraps at the tile's edges.
double periodic_noise(const std::vector<double>& lattice, int nx, int ny, double u, double v) {
  double x = u * nx, y = v * ny;
  int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  double fx = x - x0, fy = y - y0;
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) { return lattice[size_t(((j % ny) + ny) % ny) * nx + ((i % nx) + nx) % nx]; };
  double a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
  double b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
  return a + (b - a) * fy;
}

}  // namespace

std::vector<Rgb> draw_paper(int width, int height) {
  Rng rng{0x5eed7a9e12345ULL};
  struct Octave {
    int nx, ny;
    double weight;
  };
  static constexpr std::array<Octave, 4> kOctaves{{{4, 2, 3.0}, {12, 6, 2.4}, {29, 15, 1.6}, {87, 33, 1.2}}};
  std::vector<double> field(size_t(width) * height, 0.0);
  for (const Octave& o : kOctaves) {
    std::vector<double> lattice(size_t(o.nx) * o.ny);
    for (double& v : lattice) v = rng.unit() * 2 - 1;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        field[size_t(y) * width + x] +=
            o.weight * periodic_noise(lattice, o.nx, o.ny, double(x) / width, double(y) / height);
  }
  for (double& v : field) v += (rng.unit() * 2 - 1) * 1.4;  // grain

  // Fibres: short faint strokes, drawn once per neighbouring tile so the ones
  // crossing an edge continue on the other side.
  Canvas fibres(width, height);
  cairo_t* cr = fibres.cr();
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < 140; ++i) {
    double x = rng.unit() * width, y = rng.unit() * height;
    double angle = rng.unit() * 2 * M_PI, length = 4 + rng.unit() * 14, bend = (rng.unit() - 0.5) * 6;
    double dark = rng.unit() < 0.5 ? 1.0 : 0.0, alpha = 0.05 + rng.unit() * 0.08;
    double dx = std::cos(angle) * length, dy = std::sin(angle) * length;
    for (int ty = -1; ty <= 1; ++ty)
      for (int tx = -1; tx <= 1; ++tx) {
        double ox = x + tx * width, oy = y + ty * height;
        cairo_move_to(cr, ox, oy);
        cairo_curve_to(cr, ox + dx / 3 - dy / length * bend, oy + dy / 3 + dx / length * bend,
                       ox + 2 * dx / 3 - dy / length * bend, oy + 2 * dy / 3 + dx / length * bend, ox + dx,
                       oy + dy);
      }
    cairo_set_line_width(cr, 0.6 + rng.unit() * 0.6);
    cairo_set_source_rgba(cr, dark, dark, dark, alpha);
    cairo_stroke(cr);
  }
  Image strokes = fibres.image();

  std::vector<Rgb> out(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    double v = field[i];
    double r = 250 + v * 0.9, g = 242 + v, b = 222 + v * 1.2;
    // Light strokes brighten and dark ones darken the paper under them.
    const Pixel& s = strokes.px[i];
    double a = s.a / 255.0, light = a > 0 ? s.r / (255.0 * a) : 0;
    double shift = a * (light * 2 - 1) * 60;
    auto clamp = [](double c) { return uint8_t(std::lround(std::fmin(255, std::fmax(0, c)))); };
    out[i] = {clamp(r + shift), clamp(g + shift), clamp(b + shift)};
  }
  return out;
}

}  // namespace picgen
