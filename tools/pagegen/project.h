// What the commands share: options, and loading the language table and catalogs.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "languages.h"
#include "markup.h"
#include "po.h"

namespace pagegen {

struct Options {
  std::map<std::string, std::string> named;  // --name value
  std::vector<std::string> files;            // everything else
  // The value of --name, or an error naming the command and the option.
  bool need(const std::string& name, std::string& value, std::string& error) const;
};
bool parse_options(int argc, char** argv, int first, Options& out, std::string& error);

bool load_languages(const std::string& path, std::vector<Language>& out, std::string& error);
// Catalogs by language id; the source language has none.
bool load_catalogs(const std::string& dir, const std::vector<Language>& languages,
                   std::map<uint16_t, Catalog>& out, std::string& error);
bool load_catalog(const std::string& path, Catalog& out, std::string& error);
bool load_template(const std::string& path, TemplateKind kind, Template& out, std::string& error);
std::string base_name(const std::string& path);

// One command per file; each returns the process exit code.
int command_page(const Options& options);
int command_strings(const Options& options);
int command_rc(const Options& options);
int command_check(const Options& options);

}  // namespace pagegen
