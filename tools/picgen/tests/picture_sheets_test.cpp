// Contact sheet of every picture and mock-ups of the four button panels, kept
// as test artefacts for a person to look at; plus the checks that the keys and
// backdrops fit together where the panels place them.
#include <cairo.h>
#include <gtest/gtest.h>
#include <xvfb_display.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "decoded_pictures.h"

namespace fs = std::filesystem;
using picgen::test::decode_gif;
using picgen::test::DecodedGif;
using picgen::test::pictures_dir;

namespace {

constexpr uint32_t kDesktopPanel = 0xc3bab6;
constexpr uint32_t kGray = 0x808080;
constexpr int kZoom = 2;
constexpr size_t kGlowFrame = 7;  // the pulse's peak

DecodedGif load(const std::string& file) {
  std::string error;
  auto gif = decode_gif(pictures_dir() + "/" + file, &error);
  EXPECT_TRUE(gif.has_value()) << file << ": " << error;
  return gif ? *gif : DecodedGif{};
}

// Pixels of frame k as shown, see-through pixels left out (alpha 0).
struct Shown {
  int width = 0, height = 0;
  std::vector<uint32_t> argb;
};

Shown shown(const DecodedGif& gif, size_t k) {
  Shown s{gif.width, gif.height, {}};
  if (gif.frames.empty()) return s;
  std::vector<uint32_t> rgb = gif.composite(k, 0);
  std::vector<bool> clear = gif.see_through(k);
  for (size_t i = 0; i < rgb.size(); ++i) s.argb.push_back(clear[i] ? 0 : 0xff000000u | rgb[i]);
  return s;
}

void fill(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
}

// Draws a picture at (x, y) in panel pixels, scaled without smoothing.
void place(cairo_t* cr, const Shown& s, double x, double y) {
  if (s.argb.empty()) return;
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.width, s.height);
  cairo_surface_flush(img);
  unsigned char* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);
  for (int row = 0; row < s.height; ++row)
    std::copy_n(&s.argb[size_t(row) * s.width], s.width,
                reinterpret_cast<uint32_t*>(data + size_t(row) * stride));
  cairo_surface_mark_dirty(img);
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_set_source_surface(cr, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(img);
}

void label(cairo_t* cr, const std::string& text, double x, double y, double size, uint32_t colour) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  fill(cr, colour);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

bool save_png(cairo_surface_t* surface, const std::string& name) {
  // Keep the sheets with this build's artefacts even where the test runs
  // without the build's environment.
  if (!std::getenv("LUMATAP_ARTIFACTS") && !std::getenv("LUMATAP_BINARY_DIR"))
    setenv("LUMATAP_ARTIFACTS", (picgen::test::build_dir() + "/artifacts").c_str(), 0);
  std::string path = (fs::path(lumatap::test::artifacts_dir()) / name).string();
  return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// ---- the panels as the pages place the pictures ----

struct Placement {
  const char* base;  // file name without state and extension
  const char* selected;
  const char* highlight;
  int left, top, z;
};

struct Panel {
  const char* name;
  int box_width;
  const char* backdrop;  // nullptr: the desktop area with its logo
  uint32_t hint_colour;
  std::vector<Placement> keys;  // positions in the backdrop's frame of reference
};

const std::vector<Panel>& panels() {
  static const std::vector<Panel> kPanels{
      {"ButtonPanel",
       470,
       nullptr,
       0x0000ff,
       {{"desktop_rocket", "_a", "_sel", 379, 38, 106},
        {"desktop_mail", "_a", "_sel", 14, 79, 115},
        {"desktop_people", "_a", "_sel", 61, 48, 113},
        {"desktop_q", "_a", "_sel", 121, 87, 107},
        {"desktop_i", "_a", "_sel", 134, 25, 114},
        {"desktop_search", "_a", "_sel", 207, 87, 105},
        {"desktop_lightbulb", "_a", "_sel", 256, 48, 110},
        {"desktop_shopping", "_a", "_sel", 298, 81, 108},
        {"desktop_print", "_active", "_sel", 380, 83, 111}}},
      {"ButtonPanelSMB",
       470,
       nullptr,
       0x0000ff,
       {{"desktop_mail", "_a", "_sel", 14, 79, 115},
        {"desktop_people", "_a", "_sel", 61, 48, 113},
        {"desktop_q", "_a", "_sel", 121, 87, 107},
        {"desktop_i", "_a", "_sel", 134, 25, 114},
        {"desktop_search", "_a", "_sel", 207, 87, 105},
        {"desktop_lightbulb", "_a", "_sel", 256, 48, 110},
        {"desktop_shopping", "_a", "_sel", 298, 81, 108}}},
      // The portable panels place keys relative to the box; the backdrop starts at (10, 10).
      {"PButtonPanel",
       450,
       "portable_port_bckgrnd.gif",
       0xffffff,
       {{"portable6_q", "_a", "_sel", 12 - 10, 70 - 10, 106},
        {"portable6_lightbulb", "_a", "_sel", 87 - 10, 70 - 10, 109},
        {"portable_launch", "_a", "_pressed", 175 - 10, 70 - 10, 103},
        {"portable_search", "_a", "_pressed", 241 - 10, 70 - 10, 105},
        {"portable_favs", "_a", "_pressed", 307 - 10, 70 - 10, 108},
        {"portable_email", "_a", "_pressed", 372 - 10, 70 - 10, 104}}},
      {"P6ButtonPanel",
       450,
       "portable6_background.gif",
       0xffffff,
       {{"portable_f1", "_a", "_pressed", 25 - 10, 60 - 10, 106},
        {"portable_f2", "_a", "_pressed", 100 - 10, 60 - 10, 109},
        {"portable6_launch", "_a", "_pressed", 190 - 10, 40 - 10, 106},
        {"portable6_email", "_a", "_pressed", 260 - 10, 40 - 10, 109},
        {"portable6_q", "_a", "_sel", 330 - 10, 40 - 10, 103},
        {"portable6_search", "_a", "_pressed", 190 - 10, 100 - 10, 105},
        {"portable6_lightbulb", "_a", "_sel", 260 - 10, 100 - 10, 108},
        {"portable6_shopping", "_a", "_sel", 330 - 10, 100 - 10, 104}}},
  };
  return kPanels;
}

enum class Look { Rest, Highlight, Selected };

// The panel's box as the browser would draw it, at 1:1.
std::vector<uint32_t> compose_panel(const Panel& panel, Look look, int* width, int* height) {
  const int w = panel.box_width, h = 180;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  fill(cr, kGray);
  cairo_paint(cr);
  cairo_translate(cr, 10, 10);
  if (panel.backdrop) {
    place(cr, shown(load(panel.backdrop), 0), 0, 0);
  } else {
    fill(cr, kDesktopPanel);
    cairo_rectangle(cr, 0, 0, 450, 160);
    cairo_fill(cr);
  }
  std::vector<Placement> keys = panel.keys;
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Placement& a, const Placement& b) { return a.z < b.z; });
  for (const Placement& k : keys) {
    std::string file = std::string(k.base) +
                       (look == Look::Rest        ? "_inact"
                        : look == Look::Highlight ? k.highlight
                                                  : k.selected) +
                       ".gif";
    place(cr, shown(load(file), look == Look::Selected ? kGlowFrame : 0), k.left, k.top);
  }
  if (!panel.backdrop) place(cr, shown(load("desktop_logo.gif"), 0), 0, 0);  // z-index above the keys
  cairo_identity_matrix(cr);
  label(cr, "Click a button to view or change its current setting.", 15, 153 + 15, 13, panel.hint_colour);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<uint32_t> px(size_t(w) * h);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < h; ++y)
    std::copy_n(reinterpret_cast<const uint32_t*>(data + size_t(y) * cairo_image_surface_get_stride(surface)),
                w, &px[size_t(y) * w]);
  cairo_surface_destroy(surface);
  *width = w;
  *height = h;
  return px;
}

TEST(PanelMockups, ShowEachPanelAtRestHighlightedAndSelected) {
  for (const Panel& panel : panels()) {
    const int rows = 3, gap = 24;
    const int sheet_w = panel.box_width * kZoom + 20, sheet_h = rows * (180 * kZoom + gap) + 10;
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheet_w, sheet_h);
    cairo_t* cr = cairo_create(sheet);
    fill(cr, 0xffffff);
    cairo_paint(cr);
    const char* names[] = {"every key at rest", "every key highlighted", "every key selected (glow peak)"};
    for (int r = 0; r < rows; ++r) {
      int w = 0, h = 0;
      std::vector<uint32_t> px = compose_panel(panel, Look(r), &w, &h);
      Shown s{w, h, {}};
      for (uint32_t c : px) s.argb.push_back(0xff000000u | c);
      double y = 10 + r * (180 * kZoom + gap);
      label(cr, std::string(panel.name) + ": " + names[r], 10, y + 14, 13, 0x000000);
      cairo_save(cr);
      cairo_translate(cr, 10, y + 20);
      cairo_scale(cr, kZoom, kZoom);
      place(cr, s, 0, 0);
      cairo_restore(cr);
    }
    cairo_destroy(cr);
    EXPECT_TRUE(save_png(sheet, std::string("panel-") + panel.name + ".png")) << panel.name;
    cairo_surface_destroy(sheet);
  }
}

TEST(PanelMockups, OpaqueKeysBlendIntoTheBackdropUnderThem) {
  // An opaque key's corners are its background; they must be the colour the
  // backdrop shows there, or the key shows as a rectangle.
  for (const Panel& panel : panels()) {
    if (!panel.backdrop) continue;
    int w = 0, h = 0;
    std::vector<uint32_t> bare;
    {
      Panel empty = panel;
      empty.keys.clear();
      bare = compose_panel(empty, Look::Rest, &w, &h);
    }
    for (const Placement& k : panel.keys) {
      DecodedGif key = load(std::string(k.base) + "_inact.gif");
      if (key.frames.empty() || key.frames[0].transparent >= 0) continue;
      std::vector<uint32_t> px = key.composite(0, 0);
      const int corners[4][2] = {
          {0, 0}, {key.width - 1, 0}, {0, key.height - 1}, {key.width - 1, key.height - 1}};
      for (auto [x, y] : corners) {
        uint32_t mine = px[size_t(y) * key.width + x];
        uint32_t under = bare[size_t(10 + k.top + y) * w + 10 + k.left + x] & 0xffffff;
        auto diff = [](uint32_t a, uint32_t b, int shift) {
          return std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
        };
        EXPECT_LE(std::max({diff(mine, under, 16), diff(mine, under, 8), diff(mine, under, 0)}), 6)
            << panel.name << " " << k.base << " corner " << x << "," << y;
      }
    }
  }
}

TEST(PanelMockups, FourKeyBackdropLabelsTheTwoLeftPlaces) {
  DecodedGif backdrop = load("portable_port_bckgrnd.gif");
  if (backdrop.frames.empty()) return;
  std::vector<uint32_t> px = backdrop.composite(0, 0);
  // White lettering in the strip above a key place (backdrop coordinates).
  auto white_above = [&](int left, int width) {
    int n = 0;
    for (int y = 36; y < 60; ++y)
      for (int x = left; x < left + width; ++x) {
        uint32_t c = px[size_t(y) * backdrop.width + x];
        n += ((c >> 16) & 0xff) > 230 && ((c >> 8) & 0xff) > 230 && (c & 0xff) > 230;
      }
    return n;
  };
  EXPECT_GT(white_above(2, 67), 20) << "F1 over the q key";
  EXPECT_GT(white_above(77, 67), 20) << "F2 over the light bulb key";
  for (int left : {165, 231, 297, 362}) EXPECT_EQ(white_above(left, 66), 0) << "no label over " << left;
}

// ---- contact sheet ----

TEST(ContactSheet, TilesThePagePaper) {
  auto paper = picgen::test::decode_jpeg(pictures_dir() + "/PAPRTN1.JPG");
  ASSERT_TRUE(paper.has_value());
  Shown tile{paper->width, paper->height, {}};
  for (size_t i = 0; i < paper->rgb.size(); i += 3)
    tile.argb.push_back(0xff000000u | uint32_t(paper->rgb[i]) << 16 | uint32_t(paper->rgb[i + 1]) << 8 |
                        paper->rgb[i + 2]);
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, tile.width * 3, tile.height * 3);
  cairo_t* cr = cairo_create(sheet);
  for (int ty = 0; ty < 3; ++ty)
    for (int tx = 0; tx < 3; ++tx) place(cr, tile, tx * tile.width, ty * tile.height);
  label(cr, "Page text on the paper, tiled 3 x 3", 20, 40, 13, 0x000000);
  cairo_destroy(cr);
  EXPECT_TRUE(save_png(sheet, "paper-tiled.png"));
  cairo_surface_destroy(sheet);
}

TEST(ContactSheet, ShowsEveryPicture) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(pictures_dir()))
    if (entry.path().extension() == ".gif") files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 66u);

  struct Cell {
    std::string file;
    Shown first, glow;
  };
  std::vector<Cell> cells;
  for (const std::string& f : files) {
    DecodedGif gif = load(f);
    Cell c{f, shown(gif, 0), {}};
    if (gif.frames.size() > 1) c.glow = shown(gif, kGlowFrame);
    cells.push_back(std::move(c));
  }

  // Lay cells out in rows of a fixed width.
  const int sheet_w = 1900, pad = 12, label_h = 16;
  struct Pos {
    int x, y;
  };
  std::vector<Pos> pos;
  int x = pad, y = pad, row_h = 0;
  for (const Cell& c : cells) {
    int cw = c.first.width * kZoom * (c.glow.argb.empty() ? 1 : 2) + (c.glow.argb.empty() ? 0 : 6);
    cw = std::max(cw, 150);
    int ch = c.first.height * kZoom + label_h;
    if (x + cw > sheet_w - pad) x = pad, y += row_h + pad, row_h = 0;
    pos.push_back({x, y});
    x += cw + pad;
    row_h = std::max(row_h, ch);
  }
  const int sheet_h = y + row_h + pad;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheet_w, sheet_h);
  cairo_t* cr = cairo_create(sheet);
  fill(cr, kDesktopPanel);
  cairo_paint(cr);
  for (size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    label(cr, c.file, pos[i].x, pos[i].y + 11, 11, 0x000000);
    cairo_save(cr);
    cairo_translate(cr, pos[i].x, pos[i].y + label_h);
    cairo_scale(cr, kZoom, kZoom);
    place(cr, c.first, 0, 0);
    if (!c.glow.argb.empty()) place(cr, c.glow, c.first.width + 3, 0);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  EXPECT_TRUE(save_png(sheet, "pictures-contact-sheet.png"));
  cairo_surface_destroy(sheet);
}

}  // namespace
