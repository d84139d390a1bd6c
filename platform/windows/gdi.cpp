// Device contexts over cairo for WM_PAINT, brushes and system colours.
#include "windows/gdi.h"

#include <unordered_set>

#include "windows/detail/window_realisation.h"

namespace {

// What an HDC points to. It holds one reference to cr, which EndPaint gives back.
struct Dc {
  cairo_t* cr = nullptr;
  HWND hwnd = nullptr;
};

struct PaintTarget {
  HWND hwnd = nullptr;
  cairo_t* cr = nullptr;
};
// The window being painted on this thread and its cairo context, set only while paint_client runs.
// BeginPaint compares against it to decide whether drawing is real.
thread_local PaintTarget painting;
thread_local std::unordered_set<Dc*> dcs;

// The handle is looked up by address before anything reads through it, so a null, ended or foreign
// HDC gives nullptr. The set is per thread, so a context works only on the thread that began it.
Dc* dc_of(HDC h) {
  auto* d = reinterpret_cast<Dc*>(h);
  return dcs.count(d) ? d : nullptr;
}

// Only colour-index brushes are known: values 1 to 32 stand for indexes 0 to 31, so COLOR_BTNFACE
// (15) arrives as 16. For other handles *color is left unset.
bool color_of(HBRUSH brush, COLORREF* color) {
  auto v = reinterpret_cast<ULONG_PTR>(brush);
  if (v >= 1 && v <= 32) {
    *color = GetSysColor(static_cast<int>(v - 1));
    return true;
  }
  return false;
}

// System colour brushes are stable handles, encoded like the class-background form.
HBRUSH sys_brush(int index) { return reinterpret_cast<HBRUSH>(static_cast<ULONG_PTR>(index + 1)); }

}  // namespace

namespace lumatap::win32::detail {

void fill_rect_color(cairo_t* cr, const RECT& r, COLORREF c) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

void paint_client(HWND hwnd, cairo_t* cr) {
  // The previous target is put back afterwards, so a paint nested inside another window's WM_PAINT
  // does not end the outer one.
  PaintTarget saved = painting;
  painting = PaintTarget{hwnd, cr};
  SendMessageA(hwnd, WM_PAINT, 0, 0);
  painting = saved;
}

}  // namespace lumatap::win32::detail

using namespace lumatap::win32::detail;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  if (!find(hwnd)) return nullptr;
  auto* d = new Dc;
  d->hwnd = hwnd;
  if (painting.hwnd == hwnd && painting.cr) {
    // Takes its own reference so that EndPaint can destroy the context the same way in both
    // branches.
    d->cr = cairo_reference(painting.cr);
  } else {
    // Outside the paint cycle: draw into nothing and ask GTK for a paint.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    // The cairo context keeps the surface alive, so the local reference can go at once.
    d->cr = cairo_create(s);
    cairo_surface_destroy(s);
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  // Pairs with the restore in EndPaint; clips, transforms and sources set by the painter do not
  // leak into the context shared with the paint cycle.
  cairo_save(d->cr);
  dcs.insert(d);
  if (paint) {
    *paint = PAINTSTRUCT{};
    paint->hdc = reinterpret_cast<HDC>(d);
    GetClientRect(hwnd, &paint->rcPaint);
  }
  return reinterpret_cast<HDC>(d);
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
  // The context is found through paint->hdc, so the structure filled by BeginPaint must come back
  // here.
  if (!paint) return FALSE;
  Dc* d = dc_of(paint->hdc);
  if (!d) return FALSE;
  cairo_restore(d->cr);
  cairo_destroy(d->cr);
  dcs.erase(d);
  delete d;
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Dc* d = dc_of(dc);
  COLORREF c;
  if (!d || !rect || !color_of(brush, &c)) return 0;
  fill_rect_color(d->cr, *rect, c);
  return 1;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  Dc* d = dc_of(dc);
  if (!d) return FALSE;
  // The pixbuf is owned here and released after drawing.
  GdkPixbuf* p = pixbuf_for_icon(icon, 32);
  if (!p) return FALSE;
  cairo_save(d->cr);
  gdk_cairo_set_source_pixbuf(d->cr, p, x, y);
  cairo_rectangle(d->cr, x, y, gdk_pixbuf_get_width(p), gdk_pixbuf_get_height(p));
  cairo_fill(d->cr);
  cairo_restore(d->cr);
  g_object_unref(p);
  return TRUE;
}

HBRUSH GetSysColorBrush(int index) { return sys_brush(index); }

DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_BACKGROUND:
      return RGB(58, 110, 165);
    case COLOR_ACTIVECAPTION:
      return RGB(10, 36, 106);
    case COLOR_WINDOW:
    case COLOR_CAPTIONTEXT:
    case COLOR_BTNHIGHLIGHT:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
      return RGB(0, 0, 0);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
      return RGB(128, 128, 128);
    case COLOR_3DDKSHADOW:
      return RGB(64, 64, 64);
    case COLOR_BTNFACE:
    case COLOR_3DLIGHT:
    // Indexes without a case of their own get the button face colour.
    default:
      return RGB(212, 208, 200);
  }
}
