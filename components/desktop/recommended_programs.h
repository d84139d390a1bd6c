// The recommended programs of the installation's recommended list: the
// desktop's default handlers (web, mail, text, files, documents, pictures,
// music, video) first, then the other applications by name, each under its
// own translated name and started through its mirrored shortcut.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "applications.h"

namespace lumatap::desktop {

inline constexpr std::size_t kMaxRecommendedPrograms = 200;

struct Recommendation {
  std::string title;   // UTF-8
  std::string target;  // DOS path of the shortcut, UTF-8
  bool operator==(const Recommendation&) const = default;
};

// mimeapps_texts: the mimeapps.list files' texts in precedence order.
// shortcut_of: the DOS path of an application's shortcut, empty when it has none.
std::vector<Recommendation> recommended_programs(
    const std::vector<Application>& apps, const std::vector<std::string>& mimeapps_texts,
    const std::function<std::string(const Application&)>& shortcut_of);

// The list file's text with its program lines replaced by `programs`; the
// websites and comments stay as they are.
std::string with_programs(const std::string& list_text, const std::vector<Recommendation>& programs);

}  // namespace lumatap::desktop
