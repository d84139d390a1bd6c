#include "project.h"

#include "textutil.h"

namespace pagegen {

namespace {
constexpr size_t kMaxTemplateBytes = 1u << 20;
constexpr size_t kMaxTableBytes = 64u << 10;
}  // namespace

bool Options::need(const std::string& name, std::string& value, std::string& error) const {
  auto it = named.find(name);
  if (it == named.end()) {
    error = "missing option --" + name;
    return false;
  }
  value = it->second;
  return true;
}

bool parse_options(int argc, char** argv, int first, Options& out, std::string& error) {
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      if (i + 1 >= argc) {
        error = "option " + arg + " needs a value";
        return false;
      }
      out.named[arg.substr(2)] = argv[++i];
    } else {
      out.files.push_back(arg);
    }
  }
  return true;
}

std::string base_name(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool load_languages(const std::string& path, std::vector<Language>& out, std::string& error) {
  std::string text;
  if (!read_file(path, text, kMaxTableBytes)) {
    error = path + ": cannot read";
    return false;
  }
  if (!parse_languages(text, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool load_catalog(const std::string& path, Catalog& out, std::string& error) {
  std::string text;
  if (!read_file(path, text, kMaxPoBytes)) {
    error = path + ": cannot read (missing, or larger than " + std::to_string(kMaxPoBytes) + " bytes)";
    return false;
  }
  PoError why;
  if (!parse_po(text, out, why)) {
    error = path + ":" + std::to_string(why.line) + ": " + why.message;
    return false;
  }
  return true;
}

bool load_catalogs(const std::string& dir, const std::vector<Language>& languages,
                   std::map<uint16_t, Catalog>& out, std::string& error) {
  for (const Language& lang : languages) {
    if (lang.catalog.empty()) continue;
    if (!load_catalog(dir + "/" + lang.catalog + ".po", out[lang.id], error)) return false;
  }
  return true;
}

bool load_template(const std::string& path, TemplateKind kind, Template& out, std::string& error) {
  std::string text;
  if (!read_file(path, text, kMaxTemplateBytes)) {
    error = path + ": cannot read";
    return false;
  }
  return parse_template(text, base_name(path), kind, out, error);
}

}  // namespace pagegen
