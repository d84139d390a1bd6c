// Checks the generated pictures as a browser would read them: names, sizes,
// palettes, frames, looping, transparency, and what the states look like.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "decoded_pictures.h"
#include "process.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using picgen::test::decode_gif;
using picgen::test::DecodedGif;
using picgen::test::pictures_dir;

namespace {

constexpr uint32_t kDesktopPanel = 0xc3bab6;

// What the pages expect, written out independently of the generator's table.
struct Key {
  const char* base;
  int width, height;
  bool transparent;
  const char* selected;   // "_a" or "_active"
  const char* highlight;  // "_sel" or "_pressed"
};

constexpr Key kKeys[] = {
    {"desktop_i", 125, 57, true, "_a", "_sel"},
    {"desktop_mail", 76, 49, true, "_a", "_sel"},
    {"desktop_shopping", 82, 49, true, "_a", "_sel"},
    {"desktop_search", 70, 45, true, "_a", "_sel"},
    {"desktop_people", 79, 57, true, "_a", "_sel"},
    {"desktop_lightbulb", 77, 57, true, "_a", "_sel"},
    {"desktop_q", 70, 45, true, "_a", "_sel"},
    {"desktop_rocket", 59, 40, true, "_a", "_sel"},
    {"desktop_print", 57, 40, true, "_active", "_sel"},
    {"portable_launch", 67, 49, false, "_a", "_pressed"},
    {"portable_search", 66, 49, false, "_a", "_pressed"},
    {"portable_favs", 67, 49, false, "_a", "_pressed"},
    {"portable_email", 68, 49, false, "_a", "_pressed"},
    {"portable_f1", 78, 67, false, "_a", "_pressed"},
    {"portable_f2", 77, 67, false, "_a", "_pressed"},
    {"portable6_launch", 67, 49, false, "_a", "_pressed"},
    {"portable6_email", 68, 49, false, "_a", "_pressed"},
    {"portable6_search", 66, 49, false, "_a", "_pressed"},
    {"portable6_q", 67, 48, true, "_a", "_sel"},
    {"portable6_lightbulb", 67, 48, true, "_a", "_sel"},
    {"portable6_shopping", 67, 48, true, "_a", "_sel"},
};

struct Picture {
  std::string file;
  int width, height;
  bool transparent;
  bool animated;
};

void PrintTo(const Key& k, std::ostream* os) { *os << k.base; }
void PrintTo(const Picture& p, std::ostream* os) { *os << p.file; }

std::vector<Picture> expected_gifs() {
  std::vector<Picture> out;
  for (const Key& k : kKeys) {
    std::string base = k.base;
    out.push_back({base + "_inact.gif", k.width, k.height, k.transparent, false});
    out.push_back({base + k.selected + ".gif", k.width, k.height, k.transparent, true});
    out.push_back({base + k.highlight + ".gif", k.width, k.height, k.transparent, false});
  }
  out.push_back({"desktop_logo.gif", 121, 32, false, false});
  out.push_back({"portable_port_bckgrnd.gif", 432, 160, false, false});
  out.push_back({"portable6_background.gif", 432, 160, true, false});
  return out;
}

template <typename T, typename Pred>
std::vector<T> only(const std::vector<T>& all, Pred keep) {
  std::vector<T> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), keep);
  return out;
}

DecodedGif load(const std::string& file) {
  std::string error;
  auto gif = decode_gif(pictures_dir() + "/" + file, &error);
  if (!gif) ADD_FAILURE() << file << ": " << error;
  return gif ? *gif : DecodedGif{};
}

std::vector<uint8_t> bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int red(uint32_t c) { return int(c >> 16) & 0xff; }
int green(uint32_t c) { return int(c >> 8) & 0xff; }
int blue(uint32_t c) { return int(c) & 0xff; }

// Pixels of a clearly bright red: the highlight symbols and the glow.
int bright_red_pixels(const std::vector<uint32_t>& px) {
  return int(std::count_if(px.begin(), px.end(),
                           [](uint32_t c) { return red(c) >= 200 && green(c) <= 100 && blue(c) <= 100; }));
}

// How much red the glow adds: summed excess of red over the other channels.
double redness(const std::vector<uint32_t>& px) {
  double sum = 0;
  for (uint32_t c : px) sum += std::max(0, red(c) - std::max(green(c), blue(c)));
  return sum;
}

// ---- the folder as a whole ----

TEST(PictureFolder, HoldsExactlyThePagesPictures) {
  std::set<std::string> expected{"PAPRTN1.JPG"};
  for (const Picture& p : expected_gifs()) expected.insert(p.file);
  ASSERT_EQ(expected.size(), 67u);
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(pictures_dir()))
    found.insert(entry.path().filename().string());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                      std::back_inserter(missing));
  std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
  EXPECT_TRUE(extra.empty()) << "unexpected: " << ::testing::PrintToString(extra);
}

TEST(PictureFolder, FourKeyTwinsAreTheSixKeyFilesByteForByte) {
  for (const char* key : {"launch", "email", "search"})
    for (const char* state : {"_inact", "_a", "_pressed"}) {
      std::string four = std::string("portable_") + key + state + ".gif";
      std::string six = std::string("portable6_") + key + state + ".gif";
      auto a = bytes_of(fs::path(pictures_dir()) / four), b = bytes_of(fs::path(pictures_dir()) / six);
      EXPECT_FALSE(a.empty()) << four;
      EXPECT_EQ(a, b) << four << " differs from " << six;
    }
}

TEST(PictureFolder, GeneratorGivesTheSameBytesOnEveryRun) {
  lumatap::test::TempDir dir("picgen");
  fs::path again = dir / "rerun";
  lumatap::test::Output o =
      lumatap::test::run({(fs::path(picgen::test::build_dir()) / "bin" / "picgen").string(), again.string()});
  ASSERT_EQ(o.exit_code, 0) << o.out << o.err;
  size_t compared = 0;
  for (const auto& entry : fs::directory_iterator(pictures_dir())) {
    auto name = entry.path().filename();
    EXPECT_EQ(bytes_of(entry.path()), bytes_of(again / name)) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 67u);
}

TEST(PictureFolder, StyleSheetNamesOnlyExistingPictures) {
  std::ifstream in(fs::path(picgen::test::source_dir()) / "pages" / "neutral" / "default.css");
  std::string css{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(css.empty());
  std::set<std::string> present;
  for (const auto& entry : fs::directory_iterator(pictures_dir())) {
    std::string n = entry.path().filename().string();
    std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    present.insert(n);
  }
  std::regex url(R"(url\(\s*['"]?([^'")\s]+)['"]?\s*\))", std::regex::icase);
  int urls = 0;
  for (auto it = std::sregex_iterator(css.begin(), css.end(), url); it != std::sregex_iterator();
       ++it, ++urls) {
    std::string n = (*it)[1];
    std::transform(n.begin(), n.end(), n.begin(), ::tolower);
    EXPECT_TRUE(present.count(n)) << "default.css names " << (*it)[1] << ", which is not generated";
  }
  EXPECT_GE(urls, 1);
}

// ---- every GIF against its row ----

class GifFile : public ::testing::TestWithParam<Picture> {};

TEST_P(GifFile, MatchesItsRow) {
  const Picture& p = GetParam();
  DecodedGif gif = load(p.file);
  EXPECT_EQ(gif.signature, "GIF89a");
  EXPECT_EQ(gif.width, p.width);
  EXPECT_EQ(gif.height, p.height);
  EXPECT_GT(gif.palette_size, 0) << "no global palette";
  EXPECT_LE(gif.palette_size, 256);
  ASSERT_EQ(gif.frames.size(), p.animated ? 14u : 1u);
  for (size_t k = 0; k < gif.frames.size(); ++k) {
    const auto& f = gif.frames[k];
    SCOPED_TRACE("frame " + std::to_string(k));
    EXPECT_FALSE(f.local_palette);
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.width, p.width);
    EXPECT_EQ(f.height, p.height);
    if (p.animated) {
      ASSERT_TRUE(f.has_control);
      EXPECT_EQ(f.delay, 0);
      EXPECT_EQ(f.disposal, 1) << "frames must be left in place";
    }
    if (p.transparent) {
      ASSERT_TRUE(f.has_control);
      EXPECT_GE(f.transparent, 0);
      EXPECT_LT(f.transparent, gif.palette_size);
    } else {
      EXPECT_EQ(f.transparent, -1);
    }
  }
  if (p.animated) {
    EXPECT_TRUE(gif.has_loop) << "no NETSCAPE2.0 loop extension";
    EXPECT_EQ(gif.loop_count, 0) << "must loop without end";
  } else {
    EXPECT_FALSE(gif.has_loop);
  }
}

TEST_P(GifFile, TransparentOnlyAroundTheShape) {
  const Picture& p = GetParam();
  DecodedGif gif = load(p.file);
  if (gif.frames.empty()) return;
  std::vector<bool> clear = gif.see_through(0);
  size_t see_through = size_t(std::count(clear.begin(), clear.end(), true));
  if (!p.transparent) {
    EXPECT_EQ(see_through, 0u);
    return;
  }
  // Keys are rounded, so their corners show the panel and their middle does not.
  EXPECT_TRUE(clear[0]) << "top-left corner";
  EXPECT_TRUE(clear[clear.size() - 1]) << "bottom-right corner";
  if (p.width < 200) {
    EXPECT_FALSE(clear[size_t(p.height / 2) * p.width + p.width / 2]) << "centre";
  }
  EXPECT_LT(see_through, clear.size());
}

std::string picture_name(const ::testing::TestParamInfo<Picture>& info) {
  std::string n = info.param.file;
  std::replace(n.begin(), n.end(), '.', '_');
  return n;
}

INSTANTIATE_TEST_SUITE_P(Pictures, GifFile, ::testing::ValuesIn(expected_gifs()), picture_name);

class Animation : public ::testing::TestWithParam<Picture> {};

TEST_P(Animation, EachFrameShowsAloneWhatItDraws) {
  // With frames left in place, a pixel one frame leaves see-through would keep
  // an earlier frame's glow: the shown picture must equal the frame by itself.
  const Picture& p = GetParam();
  DecodedGif gif = load(p.file);
  for (size_t k = 1; k < gif.frames.size(); ++k) {
    DecodedGif alone = gif;
    alone.frames = {gif.frames[k]};
    EXPECT_EQ(gif.composite(k, kDesktopPanel), alone.composite(0, kDesktopPanel)) << "frame " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, Animation,
                         ::testing::ValuesIn(only(expected_gifs(),
                                                  [](const Picture& p) { return p.animated; })),
                         picture_name);

// ---- what the states look like ----

class KeyStates : public ::testing::TestWithParam<Key> {};

TEST_P(KeyStates, HighlightShowsTheSymbolInBrightRed) {
  const Key& k = GetParam();
  DecodedGif rest = load(std::string(k.base) + "_inact.gif");
  DecodedGif hi = load(std::string(k.base) + k.highlight + ".gif");
  if (rest.frames.empty() || hi.frames.empty()) return;
  int rest_red = bright_red_pixels(rest.composite(0, kDesktopPanel));
  int hi_red = bright_red_pixels(hi.composite(0, kDesktopPanel));
  EXPECT_LE(rest_red, 2) << "the rest picture has no bright red";
  EXPECT_GE(hi_red, 15) << "the highlighted symbol is bright red";
}

TEST_P(KeyStates, SelectedGlowPulsesSmoothly) {
  const Key& k = GetParam();
  DecodedGif rest = load(std::string(k.base) + "_inact.gif");
  DecodedGif sel = load(std::string(k.base) + k.selected + ".gif");
  if (rest.frames.empty() || sel.frames.size() != 14) return;
  const double base = redness(rest.composite(0, kDesktopPanel));
  std::vector<double> glow;
  for (size_t i = 0; i < 14; ++i) glow.push_back(redness(sel.composite(i, kDesktopPanel)) - base);
  auto [lo, hi] = std::minmax_element(glow.begin(), glow.end());
  EXPECT_GT(*lo, 0) << "every frame glows";
  EXPECT_GT(*hi, 2.0 * *lo) << "the glow pulses";
  for (size_t i = 0; i < 14; ++i)
    EXPECT_LT(std::abs(glow[(i + 1) % 14] - glow[i]), 0.5 * (*hi - *lo)) << "jump after frame " << i;
}

std::string key_name(const ::testing::TestParamInfo<Key>& info) { return info.param.base; }

INSTANTIATE_TEST_SUITE_P(Keys, KeyStates,
                         ::testing::ValuesIn(std::vector<Key>(std::begin(kKeys), std::end(kKeys))), key_name);

class TransparentKey : public ::testing::TestWithParam<Key> {};

TEST_P(TransparentKey, StatesShareOneOutline) {
  // Swapping pictures on hover or selection must not make the key jump.
  const Key& k = GetParam();
  DecodedGif rest = load(std::string(k.base) + "_inact.gif");
  DecodedGif hi = load(std::string(k.base) + k.highlight + ".gif");
  if (rest.frames.empty() || hi.frames.empty()) return;
  EXPECT_EQ(rest.see_through(0), hi.see_through(0));
}

INSTANTIATE_TEST_SUITE_P(Keys, TransparentKey,
                         ::testing::ValuesIn(only(std::vector<Key>(std::begin(kKeys), std::end(kKeys)),
                                                  [](const Key& k) { return k.transparent; })),
                         key_name);

// ---- the page background ----

TEST(PagePaper, IsAPaleCreamTileWithoutSeams) {
  auto jpeg = picgen::test::decode_jpeg(pictures_dir() + "/PAPRTN1.JPG");
  ASSERT_TRUE(jpeg.has_value());
  const int w = jpeg->width, h = jpeg->height;
  EXPECT_EQ(w, 348);
  EXPECT_EQ(h, 165);
  EXPECT_EQ(jpeg->components, 3);
  const std::vector<uint8_t>& px = jpeg->rgb;

  double r = 0, g = 0, b = 0;
  for (size_t i = 0; i < px.size(); i += 3) r += px[i], g += px[i + 1], b += px[i + 2];
  const double n = double(w) * h;
  r /= n, g /= n, b /= n;
  EXPECT_GT(b, 200) << "pale";
  EXPECT_GT(r, g) << "warm";
  EXPECT_GT(g, b + 5) << "cream, not grey";

  // A tile edge must differ from its neighbour across the wrap no more than
  // neighbouring columns or rows differ inside the tile.
  auto lum = [&](int x, int y) {
    const uint8_t* p = &px[(size_t(y) * w + x) * 3];
    return 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
  };
  auto column_step = [&](int x0, int x1) {
    double s = 0;
    for (int y = 0; y < h; ++y) s += std::abs(lum(x0, y) - lum(x1, y));
    return s / h;
  };
  auto row_step = [&](int y0, int y1) {
    double s = 0;
    for (int x = 0; x < w; ++x) s += std::abs(lum(x, y0) - lum(x, y1));
    return s / w;
  };
  double inside_x = 0, inside_y = 0;
  for (int x = 0; x + 1 < w; ++x) inside_x += column_step(x, x + 1) / (w - 1);
  for (int y = 0; y + 1 < h; ++y) inside_y += row_step(y, y + 1) / (h - 1);
  EXPECT_LT(column_step(w - 1, 0), 1.5 * inside_x + 0.5) << "seam between right and left edge";
  EXPECT_LT(row_step(h - 1, 0), 1.5 * inside_y + 0.5) << "seam between bottom and top edge";
}

}  // namespace
