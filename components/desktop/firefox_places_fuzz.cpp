// places.sqlite on any bytes: the database is taken from the input as it is
// (never written back) and the bookmark tree stays bounded.
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "firefox_places.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumatap::desktop;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 0;
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(size ? size : 1));
  if (copy) {
    if (size) std::memcpy(copy, data, size);
    if (sqlite3_deserialize(db, "main", copy, static_cast<sqlite3_int64>(size),
                            static_cast<sqlite3_int64>(size),
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) == SQLITE_OK) {
      if (auto roots = read_places(db))
        for (const Bookmark& r : *roots)
          if (r.title.empty() || !r.url.empty()) std::abort();
    }
  }
  sqlite3_close(db);
  return 0;
}
