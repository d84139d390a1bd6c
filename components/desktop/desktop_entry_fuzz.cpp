// Desktop entries on any bytes: the key-file reader, the entry's fields and
// its Exec line stay bounded and never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "desktop_entry.h"
#include "exec_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumatap::desktop;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entry = parse_desktop_entry(text, parse_locale("de_DE.UTF-8@euro"));
  if (!entry) return 0;
  if (entry->name.empty() || entry->exec.empty() || entry->name.size() > size) std::abort();
  listed_in_menu(*entry, {"GNOME"});
  main_category(entry->categories);
  if (auto args = exec_arguments(entry->exec, ExecContext{entry->name, entry->icon, "/x.desktop"})) {
    if (args->empty() || args->front().empty()) std::abort();
    join_arguments(*args);
  }
  return 0;
}
