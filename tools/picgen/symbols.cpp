#include "symbols.h"

#include <cmath>

namespace picgen {

namespace {

// Every symbol is drawn in a unit square centred on the origin. Ink is opaque;
// gaps between parts are cut out with the CLEAR operator.

void ink(cairo_t* cr) {
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
}

void cut(cairo_t* cr) { cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR); }

void info(cairo_t* cr) {
  // A bold serif lower-case i, slightly slanted.
  cairo_matrix_t shear;
  cairo_matrix_init(&shear, 1, 0, -0.18, 1, 0, 0);
  cairo_transform(cr, &shear);
  ink(cr);
  cairo_arc(cr, 0.02, -0.33, 0.105, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_move_to(cr, -0.19, -0.16);
  cairo_line_to(cr, 0.09, -0.16);
  cairo_line_to(cr, 0.09, 0.33);
  cairo_line_to(cr, 0.19, 0.33);
  cairo_line_to(cr, 0.19, 0.42);
  cairo_line_to(cr, -0.19, 0.42);
  cairo_line_to(cr, -0.19, 0.33);
  cairo_line_to(cr, -0.09, 0.33);
  cairo_line_to(cr, -0.09, -0.08);
  cairo_line_to(cr, -0.19, -0.08);
  cairo_close_path(cr);
  cairo_fill(cr);
}

void envelope(cairo_t* cr) {
  ink(cr);
  cairo_rectangle(cr, -0.46, -0.3, 0.92, 0.6);
  cairo_fill(cr);
  cut(cr);
  // The flap as a thin gap, and a narrow inner border.
  cairo_set_line_width(cr, 0.075);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_move_to(cr, -0.46, -0.3);
  cairo_line_to(cr, 0.0, 0.07);
  cairo_line_to(cr, 0.46, -0.3);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.05);
  cairo_move_to(cr, -0.46, 0.3);
  cairo_line_to(cr, -0.12, 0.02);
  cairo_move_to(cr, 0.46, 0.3);
  cairo_line_to(cr, 0.12, 0.02);
  cairo_stroke(cr);
}

void cart(cairo_t* cr) {
  ink(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 0.075);
  // Handle and frame.
  cairo_move_to(cr, -0.49, -0.34);
  cairo_line_to(cr, -0.36, -0.34);
  cairo_line_to(cr, -0.2, 0.2);
  cairo_line_to(cr, 0.36, 0.2);
  cairo_stroke(cr);
  // Basket.
  cairo_move_to(cr, -0.31, -0.2);
  cairo_line_to(cr, 0.47, -0.2);
  cairo_line_to(cr, 0.37, 0.1);
  cairo_line_to(cr, -0.22, 0.1);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  cairo_stroke(cr);
  cut(cr);
  cairo_set_line_width(cr, 0.045);
  for (double x : {-0.1, 0.07, 0.24}) {
    cairo_move_to(cr, x + 0.01, -0.17);
    cairo_line_to(cr, x - 0.01, 0.07);
  }
  cairo_move_to(cr, -0.24, -0.05);
  cairo_line_to(cr, 0.41, -0.05);
  cairo_stroke(cr);
  ink(cr);
  cairo_arc(cr, -0.13, 0.34, 0.085, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_arc(cr, 0.28, 0.34, 0.085, 0, 2 * M_PI);
  cairo_fill(cr);
}

void magnifier(cairo_t* cr) {
  ink(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 0.2);
  cairo_move_to(cr, 0.12, 0.12);
  cairo_line_to(cr, 0.4, 0.4);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.11);
  cairo_arc(cr, -0.1, -0.1, 0.26, 0, 2 * M_PI);
  cairo_stroke(cr);
}

void figure(cairo_t* cr, double x, double y, double s, bool gap) {
  auto shape = [&] {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y - 0.2 * s, 0.13 * s, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, x - 0.27 * s, y + 0.36 * s);
    cairo_curve_to(cr, x - 0.27 * s, y - 0.04 * s, x + 0.27 * s, y - 0.04 * s, x + 0.27 * s, y + 0.36 * s);
    cairo_close_path(cr);
  };
  if (gap) {
    cut(cr);
    shape();
    cairo_set_line_width(cr, 0.09);
    cairo_stroke(cr);
  }
  ink(cr);
  shape();
  cairo_fill(cr);
}

void people(cairo_t* cr) {
  figure(cr, -0.27, -0.02, 0.8, false);
  figure(cr, 0.27, -0.02, 0.8, false);
  figure(cr, 0.0, 0.07, 1.0, true);
}

void bulb(cairo_t* cr) {
  ink(cr);
  // Globe narrowing into the neck.
  cairo_move_to(cr, -0.12, 0.17);
  cairo_curve_to(cr, -0.14, 0.05, -0.3, -0.03, -0.3, -0.18);
  cairo_arc(cr, 0.0, -0.18, 0.3, M_PI, 2 * M_PI);
  cairo_curve_to(cr, 0.3, -0.03, 0.14, 0.05, 0.12, 0.17);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Screw base.
  cairo_rectangle(cr, -0.13, 0.2, 0.26, 0.06);
  cairo_rectangle(cr, -0.13, 0.29, 0.26, 0.06);
  cairo_fill(cr);
  cairo_move_to(cr, -0.08, 0.38);
  cairo_line_to(cr, 0.08, 0.38);
  cairo_line_to(cr, 0.03, 0.44);
  cairo_line_to(cr, -0.03, 0.44);
  cairo_close_path(cr);
  cairo_fill(cr);
  // A glint on the glass.
  cut(cr);
  cairo_set_line_width(cr, 0.06);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_arc(cr, 0.0, -0.18, 0.19, 1.08 * M_PI, 1.42 * M_PI);
  cairo_stroke(cr);
}

void letter_q(cairo_t* cr) {
  ink(cr);
  cairo_set_line_width(cr, 0.15);
  cairo_save(cr);
  cairo_scale(cr, 0.9, 1.0);
  cairo_arc(cr, 0, -0.04, 0.32, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 0.08, 0.14);
  cairo_line_to(cr, 0.36, 0.42);
  cairo_stroke(cr);
}

void rocket(cairo_t* cr) {
  // Tilted a quarter turn's half, it spans the square's diagonal.
  cairo_rotate(cr, M_PI / 4);
  cairo_scale(cr, 1.2, 1.2);
  ink(cr);
  // Body from the nose down.
  cairo_move_to(cr, 0.0, -0.5);
  cairo_curve_to(cr, 0.12, -0.38, 0.15, -0.2, 0.13, 0.2);
  cairo_line_to(cr, -0.13, 0.2);
  cairo_curve_to(cr, -0.15, -0.2, -0.12, -0.38, 0.0, -0.5);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Fins.
  for (double side : {-1.0, 1.0}) {
    cairo_move_to(cr, side * 0.12, -0.02);
    cairo_line_to(cr, side * 0.27, 0.18);
    cairo_line_to(cr, side * 0.27, 0.3);
    cairo_line_to(cr, side * 0.1, 0.2);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // Flame.
  cairo_move_to(cr, -0.08, 0.25);
  cairo_curve_to(cr, -0.08, 0.36, -0.02, 0.4, 0.0, 0.5);
  cairo_curve_to(cr, 0.02, 0.4, 0.08, 0.36, 0.08, 0.25);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Porthole.
  cut(cr);
  cairo_arc(cr, 0.0, -0.18, 0.065, 0, 2 * M_PI);
  cairo_fill(cr);
}

void printer(cairo_t* cr) {
  ink(cr);
  // Paper going in.
  cairo_set_line_width(cr, 0.06);
  cairo_rectangle(cr, -0.25, -0.42, 0.5, 0.3);
  cairo_stroke(cr);
  // Body.
  cairo_new_path(cr);
  cairo_move_to(cr, -0.48, -0.12);
  cairo_line_to(cr, 0.48, -0.12);
  cairo_line_to(cr, 0.48, 0.22);
  cairo_line_to(cr, -0.48, 0.22);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Printed sheet coming out, with two lines of print.
  cut(cr);
  cairo_rectangle(cr, -0.31, 0.07, 0.62, 0.42);
  cairo_fill(cr);
  ink(cr);
  cairo_rectangle(cr, -0.27, 0.11, 0.54, 0.34);
  cairo_fill(cr);
  cut(cr);
  cairo_rectangle(cr, -0.2, 0.19, 0.4, 0.045);
  cairo_rectangle(cr, -0.2, 0.29, 0.3, 0.045);
  cairo_fill(cr);
  // Status light.
  cairo_arc(cr, 0.36, -0.01, 0.045, 0, 2 * M_PI);
  cairo_fill(cr);
}

void check_mark(cairo_t* cr) {
  ink(cr);
  cairo_set_line_width(cr, 0.17);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, -0.36, 0.02);
  cairo_line_to(cr, -0.1, 0.3);
  cairo_line_to(cr, 0.4, -0.3);
  cairo_stroke(cr);
}

}  // namespace

cairo_pattern_t* symbol_mask(cairo_t* cr, Symbol symbol, double cx, double cy, double size) {
  cairo_save(cr);
  cairo_push_group(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, size, size);
  switch (symbol) {
    case Symbol::Info:
      info(cr);
      break;
    case Symbol::Envelope:
      envelope(cr);
      break;
    case Symbol::Cart:
      cart(cr);
      break;
    case Symbol::Magnifier:
      magnifier(cr);
      break;
    case Symbol::People:
      people(cr);
      break;
    case Symbol::Bulb:
      bulb(cr);
      break;
    case Symbol::LetterQ:
      letter_q(cr);
      break;
    case Symbol::Rocket:
    case Symbol::F1:
    case Symbol::F2:
      rocket(cr);
      break;
    case Symbol::Check:
      check_mark(cr);
      break;
    case Symbol::Printer:
      printer(cr);
      break;
    case Symbol::None:
      break;
  }
  cairo_pattern_t* mask = cairo_pop_group(cr);
  cairo_restore(cr);
  return mask;
}

}  // namespace picgen
