// Dialog templates and dialog-init records from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "windows/dialog_template.h"

// Both parsers get the same raw input and their results are dropped, so a run fails only by
// crashing or through a sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto t = lumatap::win32::parse_dialog_template(data, size);
  if (t) {
    for (const auto& item : t->items) (void)lumatap::win32::predefined_class_name(item.window_class.ordinal);
  }
  (void)lumatap::win32::parse_dialog_init(data, size);
  return 0;
}
