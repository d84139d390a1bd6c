#include "recommended_programs.h"

#include <algorithm>
#include <map>
#include <set>

#include "mime_defaults.h"
#include "recommended_list.h"

namespace lumatap::desktop {

std::vector<Recommendation> recommended_programs(
    const std::vector<Application>& apps, const std::vector<std::string>& mimeapps_texts,
    const std::function<std::string(const Application&)>& shortcut_of) {
  std::map<std::string, const Application*> by_id;
  for (const Application& a : apps) by_id[a.id] = &a;
  std::vector<const Application*> order;
  std::set<std::string> chosen;
  auto choose = [&](const Application* a) {
    if (chosen.insert(a->id).second) order.push_back(a);
  };
  std::vector<const Application*> by_name;
  for (const Application& a : apps) by_name.push_back(&a);
  std::stable_sort(by_name.begin(), by_name.end(),
                   [](const Application* x, const Application* y) { return x->entry.name < y->entry.name; });

  // One mime type per role; the first that has a handler counts.
  static const std::vector<std::vector<const char*>> kRoles = {
      {"x-scheme-handler/https", "x-scheme-handler/http", "text/html"},
      {"x-scheme-handler/mailto"},
      {"text/plain"},
      {"inode/directory"},
      {"application/pdf"},
      {"image/jpeg", "image/png"},
      {"audio/mpeg", "audio/x-vorbis+ogg"},
      {"video/mp4", "video/x-matroska"},
  };
  auto usable = [&](const std::string& id) { return by_id.count(id) > 0; };
  for (const auto& role : kRoles) {
    const Application* handler = nullptr;
    for (const char* type : role) {
      if (auto id = default_application(mimeapps_texts, type, usable)) {
        handler = by_id[*id];
        break;
      }
    }
    // Without a default the desktop takes some application for the type; ours is the first by name.
    for (const char* type : role) {
      if (handler) break;
      for (const Application* a : by_name) {
        const auto& types = a->entry.mime_types;
        if (std::find(types.begin(), types.end(), type) != types.end()) {
          handler = a;
          break;
        }
      }
    }
    if (handler) choose(handler);
  }
  for (const Application* a : by_name) choose(a);

  std::vector<Recommendation> out;
  for (const Application* a : order) {
    if (out.size() == kMaxRecommendedPrograms) break;
    std::string target = shortcut_of(*a);
    // The list refuses longer fields altogether.
    if (target.empty() || target.size() > recommendations::kMaxFieldBytes ||
        a->entry.name.size() > recommendations::kMaxFieldBytes)
      continue;
    std::string title = a->entry.name;
    for (char& c : title)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';  // a tab would break the line
    out.push_back(Recommendation{title, target});
  }
  return out;
}

std::string with_programs(const std::string& list_text, const std::vector<Recommendation>& programs) {
  std::string out;
  std::size_t from = 0;
  while (from < list_text.size()) {
    std::size_t end = list_text.find('\n', from);
    std::string line = list_text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? list_text.size() : end + 1;
    std::string kind = line.substr(0, line.find('\t'));
    if (recommendations::kind_of(std::u16string(kind.begin(), kind.end())) == recommendations::Kind::app)
      continue;
    out += line + "\n";
  }
  for (const Recommendation& r : programs) {
    std::string line = "app\t" + r.title + "\t" + r.target + "\n";
    // A list over its bounds would be refused as a whole.
    if (out.size() + line.size() > recommendations::kMaxFileBytes) break;
    out += line;
  }
  return out;
}

}  // namespace lumatap::desktop
