// MessageBoxA as a dialog of the layer: the text measured in the dialog
// font, a drawn symbol, buttons centred below, laid out in pixels.
#include "windows/message_box.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "windows/controls.h"
#include "windows/detail/widget_text.h"
#include "windows/detail/window_caption.h"
#include "windows/detail/window_realisation.h"
#include "windows/dialog.h"
#include "windows/icon.h"
#include "windows/menu.h"

namespace {

using namespace lumatap::win32;
using namespace lumatap::win32::detail;

constexpr int kMargin = 11;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMaxTextWidth = 420;
constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;

MessageBoxObserver& observer() {
  static MessageBoxObserver o;
  return o;
}

struct Box {
  std::string text;
  std::string caption;
  UINT type = 0;
  std::vector<std::pair<int, const char*>> buttons;
  bool has_cancel = false;
};

std::vector<std::pair<int, const char*>> buttons_of(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
      return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default:
      return {{IDOK, "OK"}};
  }
}

// The classic symbols, drawn rather than taken from an icon theme so every
// installation shows the same thing.
HICON symbol(UINT type) {
  static std::map<UINT, HICON> cache;
  UINT kind = type & MB_ICONMASK;
  if (kind == 0) return nullptr;
  if (auto it = cache.find(kind); it != cache.end()) return it->second;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
  cairo_t* cr = cairo_create(s);
  cairo_select_font_face(cr, "Liberation Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  const char* glyph = "!";
  if (kind == MB_ICONEXCLAMATION) {
    cairo_move_to(cr, 16, 1.5);
    cairo_line_to(cr, 30.5, 29.5);
    cairo_line_to(cr, 1.5, 29.5);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1.0, 0.87, 0.0);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_set_font_size(cr, 20);
    cairo_move_to(cr, 13, 27);
  } else {
    cairo_arc(cr, 16, 16, 14.5, 0, 2 * M_PI);
    if (kind == MB_ICONHAND) {
      cairo_set_source_rgb(cr, 0.85, 0.0, 0.0);
      glyph = "X";
    } else if (kind == MB_ICONQUESTION) {
      cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
      glyph = "?";
    } else {
      cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
      glyph = "i";
    }
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_set_font_size(cr, 20);
    cairo_text_extents_t e;
    cairo_text_extents(cr, glyph, &e);
    cairo_move_to(cr, 16 - e.width / 2 - e.x_bearing, 16 - e.height / 2 - e.y_bearing);
  }
  if (kind == MB_ICONHAND)
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  else if (kind == MB_ICONEXCLAMATION)
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  else
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.75);
  cairo_show_text(cr, glyph);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  lumatap::RgbaImage image;
  image.width = image.height = kIconSize;
  image.pixels.resize(kIconSize * kIconSize * 4);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      uint32_t px = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      unsigned a = px >> 24;
      auto un = [a](unsigned c) {
        return a ? static_cast<uint8_t>(std::min(255u, c * 255 / a)) : uint8_t(0);
      };
      uint8_t* out = &image.pixels[(y * kIconSize + x) * 4];
      out[0] = un((px >> 16) & 0xFF);
      out[1] = un((px >> 8) & 0xFF);
      out[2] = un(px & 0xFF);
      out[3] = static_cast<uint8_t>(a);
    }
  }
  cairo_surface_destroy(s);
  HICON icon = create_icon({image});
  cache[kind] = icon;
  return icon;
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '|':
        out += "\\|";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void log_box(const Box& box) {
  const char* path = std::getenv("LUMATAP_MESSAGEBOX_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s|%s|0x%X\n", escape(box.caption).c_str(), escape(box.text).c_str(), box.type);
    std::fclose(f);
  }
}

void lay_out(HWND dialog, Box* box) {
  HINSTANCE none = nullptr;
  HICON icon = symbol(box->type);
  int text_left = icon ? kMargin + kIconSize + kMargin + 4 : kMargin + 4;
  HWND text =
      CreateWindowExA(0, "Static", box->text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                      text_left, kMargin, 1, 1, dialog, reinterpret_cast<HMENU>(kTextId), none, nullptr);
  int text_w = 0, text_h = 0;
  if (Window* t = find(text)) {
    std::string utf8 = to_utf8(box->text);
    PangoLayout* layout = gtk_widget_create_pango_layout(t->gtk->widget, utf8.c_str());
    pango_layout_set_width(layout, kMaxTextWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_get_pixel_size(layout, &text_w, &text_h);
    g_object_unref(layout);
  }
  text_w += 2;
  int content_h = std::max(text_h, icon ? kIconSize : 0);
  int text_top = kMargin + (content_h - text_h) / 2;
  MoveWindow(text, text_left, text_top, text_w, text_h, TRUE);
  if (icon) {
    HWND i = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, kMargin, kMargin, kIconSize,
                             kIconSize, dialog, reinterpret_cast<HMENU>(kIconId), none, nullptr);
    SendMessageA(i, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  int n = static_cast<int>(box->buttons.size());
  int row_w = n * kButtonWidth + (n - 1) * kButtonGap;
  int client_w = std::max({text_left + text_w + kMargin, row_w + 2 * kMargin, 160});
  int button_top = kMargin + content_h + kMargin + 4;
  int client_h = button_top + kButtonHeight + kMargin;
  int def = static_cast<int>((box->type & MB_DEFMASK) >> 8);
  if (def >= n) def = 0;
  int x = (client_w - row_w) / 2;
  HWND focus = nullptr;
  for (int k = 0; k < n; ++k) {
    auto [id, label] = box->buttons[k];
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (k == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowExA(0, "Button", label, style, x, button_top, kButtonWidth, kButtonHeight, dialog,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), none, nullptr);
    if (k == def) {
      focus = b;
      SendMessageA(dialog, DM_SETDEFID, id, 0);
    }
    x += kButtonWidth + kButtonGap;
  }
  SetWindowPos(dialog, nullptr, 0, 0, client_w, client_h + caption_height(), SWP_NOMOVE | SWP_NOZORDER);
  center_in_work_area(dialog);
  if (focus) SetFocus(focus);
}

INT_PTR box_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<Box*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SetWindowTextA(dialog, box->caption.c_str());
      lay_out(dialog, box);
      if (!box->has_cancel && (box->type & MB_TYPEMASK) != MB_OK) {
        // Nothing to close with: the box needs an answer.
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
        if (Window* w = find(dialog); w && w->caption && w->caption->close_button)
          gtk_widget_set_sensitive(w->caption->close_button, FALSE);
      }
      return FALSE;  // the default button has the focus
    }
    case WM_SHOWWINDOW:
      if (wparam && observer()) {
        // After the window is up, from the loop, so the observer may run its own.
        PostMessageA(dialog, WM_APP + 0x3A1, 0, 0);
      }
      return FALSE;
    case WM_APP + 0x3A1:
      if (observer()) observer()(dialog);
      return TRUE;
    case WM_COMMAND: {
      auto* box = reinterpret_cast<Box*>(GetWindowLongPtrA(dialog, DWLP_USER));
      int id = LOWORD(wparam);
      if (!box) return FALSE;
      if (id == IDCANCEL && !box->has_cancel) {
        if ((box->type & MB_TYPEMASK) == MB_OK) EndDialog(dialog, IDOK);
        return TRUE;
      }
      for (auto& b : box->buttons) {
        if (b.first == id) {
          EndDialog(dialog, id);
          return TRUE;
        }
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// An empty dialog; the box lays out its controls in pixels once it exists.
std::vector<BYTE> empty_template() {
  std::vector<BYTE> t;
  auto word = [&](WORD v) {
    t.push_back(static_cast<BYTE>(v & 0xFF));
    t.push_back(static_cast<BYTE>(v >> 8));
  };
  auto dword = [&](DWORD v) {
    word(static_cast<WORD>(v & 0xFFFF));
    word(static_cast<WORD>(v >> 16));
  };
  word(1);
  word(0xFFFF);
  dword(0);
  dword(WS_EX_DLGMODALFRAME);
  dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER);
  word(0);  // no items
  for (WORD v : {0, 0, 100, 50}) word(v);
  word(0);  // menu
  word(0);  // class
  word(0);  // title
  word(8);
  word(400);
  t.push_back(0);
  t.push_back(0);
  for (char c : std::string("MS Sans Serif")) word(static_cast<WORD>(c));
  word(0);
  return t;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  Box box;
  box.text = text ? text : "";
  box.caption = caption ? caption : "Error";
  box.type = type;
  box.buttons = buttons_of(type);
  for (auto& b : box.buttons)
    if (b.first == IDCANCEL) box.has_cancel = true;
  log_box(box);
  std::vector<BYTE> t = empty_template();
  INT_PTR r = dialog_box_from_bytes(nullptr, t.data(), t.size(), nullptr, 0, owner, box_proc,
                                    reinterpret_cast<LPARAM>(&box));
  return r > 0 ? static_cast<int>(r) : 0;
}

namespace lumatap::win32 {

MessageBoxObserver set_message_box_observer(MessageBoxObserver o) {
  MessageBoxObserver old = std::move(observer());
  observer() = std::move(o);
  return old;
}

}  // namespace lumatap::win32
