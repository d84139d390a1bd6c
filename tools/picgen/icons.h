// The programs' icons and the resource decoder's test icon, drawn pixel by
// pixel: each function gives the images of one .ico file, in file order.
#pragma once
#include <array>
#include <vector>

#include "icon_file.h"

namespace picgen {

// The standard 16-colour palette, in its usual order.
inline constexpr std::array<Rgb, 16> kPalette16 = {{{0, 0, 0},
                                                    {128, 0, 0},
                                                    {0, 128, 0},
                                                    {128, 128, 0},
                                                    {0, 0, 128},
                                                    {128, 0, 128},
                                                    {0, 128, 128},
                                                    {192, 192, 192},
                                                    {128, 128, 128},
                                                    {255, 0, 0},
                                                    {0, 255, 0},
                                                    {255, 255, 0},
                                                    {0, 0, 255},
                                                    {255, 0, 255},
                                                    {0, 255, 255},
                                                    {255, 255, 255}}};

// Brisklet: a keyboard key carrying the Internet "i", 16, 32 and 48 pixels in
// 16 and in 256 colours.
std::vector<IconImage> brisklet_icon();
// One 256-colour image at any size, for the desktop icon themes.
IconImage brisklet_icon_image(int size, int bpp);

// Probelet: a chip on a green board under a magnifier, 32 and 16 pixels in 16 colours.
std::vector<IconImage> probelet_icon();

// The administration program: a rounded key cap, 32 and 16 pixels with alpha.
std::vector<IconImage> vantrel_icon();

// One image per decoder path (4, 8, 24 and 32 bits, PNG), in patterns the
// resource tests recompute.
std::vector<IconImage> decoder_test_icon();

}  // namespace picgen
