// Drawing of every picture of the table, frame by frame.
#pragma once
#include <vector>

#include "image.h"
#include "picture_table.h"

namespace picgen {

constexpr int kGlowFrames = 14;

// Glow of frame k of a selected key: a smooth pulse that never quite goes out,
// so the key reads as selected in every frame.
double glow_intensity(int frame);

// One frame, or kGlowFrames for the selected state.
std::vector<Image> draw_frames(const PictureInfo& info, State state);

// The colour the picture sits on in the panels; edges are blended toward it.
Rgb matte_for(const PictureInfo& info);

// Picture families drawn in their own files.
Image draw_desktop_key(const PictureInfo& info, State state, double glow);
Image draw_portable_key(const PictureInfo& info, State state, double glow);
Image draw_logo(int width, int height);
Image draw_backdrop(const PictureInfo& info);

// A seamlessly tiling paper texture.
std::vector<Rgb> draw_paper(int width, int height);

}  // namespace picgen
