#include "quantize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace picgen {

namespace {

uint32_t pack(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
Rgb unpack(uint32_t v) { return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
int channel(uint32_t v, int ch) { return int(v >> (16 - 8 * ch)) & 0xff; }

struct Entry {
  uint32_t colour;
  uint32_t count;
};

struct Box {
  size_t begin, end;
  double error;  // weighted squared distance to the box mean
};

double box_error(const std::vector<Entry>& e, size_t begin, size_t end) {
  std::array<double, 3> sum{}, sq{};
  double n = 0;
  for (size_t i = begin; i < end; ++i) {
    for (int ch = 0; ch < 3; ++ch) {
      double v = channel(e[i].colour, ch);
      sum[ch] += v * e[i].count;
      sq[ch] += v * v * e[i].count;
    }
    n += e[i].count;
  }
  double err = 0;
  for (int ch = 0; ch < 3; ++ch) err += sq[ch] - sum[ch] * sum[ch] / n;
  return err;
}

int widest_channel(const std::vector<Entry>& e, size_t begin, size_t end) {
  std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
  for (size_t i = begin; i < end; ++i)
    for (int ch = 0; ch < 3; ++ch) {
      lo[ch] = std::min(lo[ch], channel(e[i].colour, ch));
      hi[ch] = std::max(hi[ch], channel(e[i].colour, ch));
    }
  int best = 0;
  for (int ch = 1; ch < 3; ++ch)
    if (hi[ch] - lo[ch] > hi[best] - lo[best]) best = ch;
  return best;
}

Rgb box_mean(const std::vector<Entry>& e, const Box& box) {
  std::array<double, 3> sum{};
  double n = 0;
  for (size_t i = box.begin; i < box.end; ++i) {
    for (int ch = 0; ch < 3; ++ch) sum[ch] += double(channel(e[i].colour, ch)) * e[i].count;
    n += e[i].count;
  }
  auto avg = [&](int ch) { return uint8_t(std::clamp(int(sum[ch] / n + 0.5), 0, 255)); };
  return {avg(0), avg(1), avg(2)};
}

int distance(Rgb a, Rgb b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

std::vector<Rgb> median_cut(const std::vector<Rgb>& pixels, size_t max_colours) {
  std::vector<uint32_t> packed(pixels.size());
  std::transform(pixels.begin(), pixels.end(), packed.begin(), pack);
  std::sort(packed.begin(), packed.end());
  std::vector<Entry> entries;
  for (uint32_t v : packed) {
    if (!entries.empty() && entries.back().colour == v)
      ++entries.back().count;
    else
      entries.push_back({v, 1});
  }
  std::vector<Rgb> palette;
  if (entries.size() <= max_colours) {
    for (const Entry& e : entries) palette.push_back(unpack(e.colour));
    return palette;
  }
  std::vector<Box> boxes{{0, entries.size(), box_error(entries, 0, entries.size())}};
  while (boxes.size() < max_colours) {
    auto worst = std::max_element(boxes.begin(), boxes.end(),
                                  [](const Box& a, const Box& b) { return a.error < b.error; });
    if (worst->end - worst->begin < 2 || worst->error <= 0) break;
    Box box = *worst;
    int ch = widest_channel(entries, box.begin, box.end);
    // Colours are unique, so ordering by (channel, colour) is total and the split deterministic.
    std::sort(entries.begin() + box.begin, entries.begin() + box.end, [ch](const Entry& a, const Entry& b) {
      int ca = channel(a.colour, ch), cb = channel(b.colour, ch);
      return ca != cb ? ca < cb : a.colour < b.colour;
    });
    uint64_t total = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += entries[i].count;
    uint64_t acc = 0;
    size_t cut = box.begin + 1;
    for (size_t i = box.begin; i < box.end - 1; ++i) {
      acc += entries[i].count;
      cut = i + 1;
      if (acc * 2 >= total) break;
    }
    *worst = {box.begin, cut, box_error(entries, box.begin, cut)};
    boxes.push_back({cut, box.end, box_error(entries, cut, box.end)});
  }
  for (const Box& box : boxes) palette.push_back(box_mean(entries, box));
  return palette;
}

IndexedFrames index_frames(const std::vector<Image>& frames, Rgb matte, bool transparent) {
  IndexedFrames out;
  out.width = frames.front().width;
  out.height = frames.front().height;
  const size_t n = frames.front().px.size();

  std::vector<bool> drawn(n, !transparent);
  if (transparent)
    for (const Image& f : frames)
      for (size_t i = 0; i < n; ++i)
        if (f.px[i].a >= kOpaqueThreshold) drawn[i] = true;

  auto flatten = [&](Pixel p) {
    auto mix = [&](uint8_t c, uint8_t m) {
      return uint8_t(std::min(255, c + (m * (255 - p.a) + 127) / 255));
    };
    return Rgb{mix(p.r, matte.r), mix(p.g, matte.g), mix(p.b, matte.b)};
  };

  std::vector<Rgb> flat;
  flat.reserve(n * frames.size());
  for (const Image& f : frames)
    for (size_t i = 0; i < n; ++i)
      if (drawn[i]) flat.push_back(flatten(f.px[i]));

  const size_t colours = transparent ? 255 : 256;
  out.palette = median_cut(flat, colours);
  const size_t used = std::max<size_t>(out.palette.size(), 1);
  out.palette.resize(256, Rgb{});
  if (transparent) {
    out.transparent_index = 255;
    out.palette[255] = matte;  // what a viewer that ignores transparency shows
  }

  std::unordered_map<uint32_t, uint8_t> nearest;
  auto lookup = [&](Rgb c) {
    auto [it, inserted] = nearest.try_emplace(pack(c), 0);
    if (inserted) {
      int best = 0;
      for (size_t k = 1; k < used; ++k)
        if (distance(c, out.palette[k]) < distance(c, out.palette[best])) best = int(k);
      it->second = uint8_t(best);
    }
    return it->second;
  };
  for (const Image& f : frames) {
    std::vector<uint8_t> plane(n);
    for (size_t i = 0; i < n; ++i)
      plane[i] = drawn[i] ? lookup(flatten(f.px[i])) : uint8_t(out.transparent_index);
    out.frames.push_back(std::move(plane));
  }
  return out;
}

}  // namespace picgen
