// A cairo image surface for one picture frame, and the shapes the keys share.
#pragma once
#include <cairo.h>

#include "image.h"

namespace picgen {

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }
  Image image() const;

 private:
  int width_, height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

struct Colour {
  double r, g, b, a = 1.0;
};

inline void set_colour(cairo_t* cr, Colour c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }
inline Colour rgb(int hex, double alpha = 1.0) {
  return {((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0, alpha};
}

// Irregularity of a pebble outline: small second- and third-order ripples of
// the radius and a slight tilt, so no two keys share one exact shape.
struct Wobble {
  double a2, p2, a3, p3, tilt;
};

// A soft closed outline through points on a superellipse of exponent
// `squareness` (2 = ellipse), rippled by `wobble`, smoothed as Catmull-Rom.
void pebble_path(cairo_t* cr, double cx, double cy, double rx, double ry, double squareness,
                 const Wobble& wobble);
void rounded_rect_path(cairo_t* cr, double x, double y, double w, double h, double radius);

// The selected keys' rim glow; `intensity` 0..1.
void rim_glow(cairo_t* cr, double intensity);

// Text in a bold sans face, centred on (cx, baseline).
void centred_text(cairo_t* cr, const char* text, double cx, double baseline, double size, bool italic);

}  // namespace picgen
