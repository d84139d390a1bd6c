// The table of pictures the configuration pages use, and its expansion into
// output files (one per state; twins share the bytes of their original).
#pragma once
#include <span>
#include <string>
#include <vector>

namespace picgen {

enum class Family {
  DesktopKey,
  DesktopLogo,
  PortableOval,
  FunctionKey,
  FourKeyBackdrop,
  SixKeyBackdrop,
  Paper
};
enum class Symbol {
  None,
  Info,
  Envelope,
  Cart,
  Magnifier,
  People,
  Bulb,
  LetterQ,
  Rocket,
  Printer,
  Check,
  F1,
  F2
};
enum class State { Single, Rest, Selected, Highlight };

struct PictureInfo {
  const char* name;
  const char* ext;
  int width;
  int height;
  Family family;
  Symbol symbol;
  bool transparent;
  const char* rest;  // suffixes; "-" when absent
  const char* selected;
  const char* highlight;
  const char* twin;  // "-" when none
};

std::span<const PictureInfo> picture_specs();

// One picture to draw and encode, written under every name of `files`.
struct PictureJob {
  const PictureInfo* info;
  State state;
  std::vector<std::string> files;
};

std::vector<PictureJob> picture_jobs();

}  // namespace picgen
