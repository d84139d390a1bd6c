#include "firefox_places.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

namespace lumatap::desktop {
namespace {

namespace fs = std::filesystem;

struct Row {
  long long id = 0, parent = 0;
  int type = 0;
  std::string title, url, guid;
};

std::string column_text(sqlite3_stmt* s, int i) {
  const unsigned char* t = sqlite3_column_text(s, i);
  return t ? std::string(reinterpret_cast<const char*>(t),
                         static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
           : std::string();
}

void add_children(const std::multimap<long long, const Row*>& by_parent, long long id, Bookmark& into,
                  int depth, std::set<long long>& seen) {
  if (depth >= kMaxBookmarkDepth || !seen.insert(id).second) return;
  auto [from, to] = by_parent.equal_range(id);
  for (auto it = from; it != to; ++it) {
    const Row& r = *it->second;
    Bookmark b;
    b.title = r.title;
    if (r.type == 1) {  // a link
      if (r.url.empty()) continue;
      b.url = r.url;
    } else if (r.type == 2) {  // a folder
      add_children(by_parent, r.id, b, depth + 1, seen);
    } else {
      continue;  // separators
    }
    into.children.push_back(std::move(b));
  }
}

// Our own copy is opened for writing, so the log it came with can be read in.
std::optional<std::vector<Bookmark>> open_and_read(const std::string& uri, bool own_copy) {
  sqlite3* db = nullptr;
  int flags = (own_copy ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(uri.c_str(), &db, flags, nullptr);
  std::optional<std::vector<Bookmark>> out;
  if (rc == SQLITE_OK) out = read_places(db);
  sqlite3_close(db);
  return out;
}

// A URI of a file name: the characters with a meaning in URIs escaped.
std::string file_uri(const std::string& path, const char* query) {
  std::string out = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "?" + query;
}

bool copy_bounded(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  auto size = fs::file_size(from, ec);
  if (ec || size > kMaxPlacesBytes) return false;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

std::optional<std::vector<Bookmark>> read_places(sqlite3* db) {
  // A damaged file must not make us wait on locks or grow without end.
  sqlite3_busy_timeout(db, 0);
  sqlite3_stmt* s = nullptr;
  const char* sql =
      "SELECT b.id, b.parent, b.type, b.title, p.url, b.guid FROM moz_bookmarks b "
      "LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position, b.id LIMIT ?";
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    return std::nullopt;
  }
  sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(kMaxPlacesRows));
  std::vector<Row> rows;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    Row r;
    r.id = sqlite3_column_int64(s, 0);
    r.parent = sqlite3_column_int64(s, 1);
    r.type = sqlite3_column_int(s, 2);
    r.title = column_text(s, 3);
    r.url = column_text(s, 4);
    r.guid = column_text(s, 5);
    rows.push_back(std::move(r));
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) return std::nullopt;

  std::multimap<long long, const Row*> by_parent;
  const Row* root = nullptr;
  for (const Row& r : rows) {
    if (r.guid == "root________")
      root = &r;
    else
      by_parent.emplace(r.parent, &r);
  }
  std::vector<Bookmark> out;
  if (!root) return out;
  // The roots' own titles are internal words; these are the browser's names for them.
  static const std::pair<const char*, const char*> kRoots[] = {{"menu________", "Bookmarks Menu"},
                                                               {"toolbar_____", "Bookmarks Toolbar"},
                                                               {"unfiled_____", "Other Bookmarks"},
                                                               {"mobile______", "Mobile Bookmarks"}};
  std::set<long long> seen{root->id};
  for (const auto& [guid, title] : kRoots) {
    auto [from, to] = by_parent.equal_range(root->id);
    for (auto it = from; it != to; ++it) {
      if (it->second->guid != guid || it->second->type != 2) continue;
      Bookmark folder;
      folder.title = title;
      add_children(by_parent, it->second->id, folder, 1, seen);
      if (!folder.children.empty()) out.push_back(std::move(folder));
    }
  }
  return out;
}

std::optional<std::vector<Bookmark>> read_places_file(const std::string& places_sqlite) {
  std::error_code ec;
  auto size = fs::file_size(places_sqlite, ec);
  if (ec || size > kMaxPlacesBytes) return std::nullopt;
  fs::path wal = places_sqlite + "-wal";
  if (fs::file_size(wal, ec) == 0 || ec)
    return open_and_read(file_uri(places_sqlite, "mode=ro&immutable=1"), false);

  std::string tmpl = (fs::temp_directory_path() / "lumatap-places-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return std::nullopt;
  fs::path dir = tmpl;
  std::optional<std::vector<Bookmark>> out;
  if (copy_bounded(places_sqlite, dir / "places.sqlite") && copy_bounded(wal, dir / "places.sqlite-wal"))
    out = open_and_read(file_uri((dir / "places.sqlite").string(), "mode=rw"), true);
  fs::remove_all(dir, ec);
  return out;
}

}  // namespace lumatap::desktop
