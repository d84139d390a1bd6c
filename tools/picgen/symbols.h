// The key symbols, drawn as coverage masks so each key can paint them in its
// own colours (and again, offset, for an engraved look).
#pragma once
#include <cairo.h>

#include "picture_table.h"

namespace picgen {

// Coverage of `symbol` in a square of side `size` centred on (cx, cy). The
// caller owns the pattern.
cairo_pattern_t* symbol_mask(cairo_t* cr, Symbol symbol, double cx, double cy, double size);

}  // namespace picgen
