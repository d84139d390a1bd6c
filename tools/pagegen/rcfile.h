// The .rc fragment that lists every page and picture as an HTML resource (type 23).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "languages.h"

namespace pagegen {

// Files without text are stored once, as English (United States), and served to every language.
constexpr uint16_t kNeutralLanguage = 0x0409;

// The resource name of a file: its name in capitals ("Selection.htm" -> "SELECTION.HTM").
// Refuses names windres would read as something other than one name.
bool resource_name(std::string_view path, std::string& name, std::string& error);
// "LANGUAGE 0x07, 0x00": primary and sub-language of the id.
std::string language_statement(uint16_t id);
// A file path as an .rc string literal.
bool rc_path_literal(std::string_view path, std::string& literal, std::string& error);

struct PagesManifest {
  std::vector<std::string> pages;    // file names of the page templates
  std::vector<std::string> neutral;  // paths of the files stored once
};

// Lines "page<TAB>NAME" and "neutral<TAB>PATH".
bool parse_manifest(std::string_view text, PagesManifest& out, std::string& error);

// pages_dir/<language folder>/<page> for every language, then the neutral files.
bool write_pages_rc(const std::vector<Language>& languages, const PagesManifest& manifest,
                    const std::string& pages_dir, std::string& out, std::string& error);

}  // namespace pagegen
