/*
 * Turns the text of a registry hive into a tree of keys and values and turns such a tree back into
 * text. Parser cuts the text into lines, checks them and hands each accepted section and value to
 * a Sink: DocumentSink records them as written, for apply to replay later, while TreeSink changes
 * the tree at once. Both routes have to lead to the same tree, so a change to one belongs in the
 * other as well. The write functions choose for each value a form that the parser reads back to
 * the same type and bytes. Name lookup throughout rests on NameLess and names_equal agreeing about
 * which names are equal.
 */
#include "registry/hive.h"

#include <algorithm>

namespace lumatap::hive {
namespace {

// Bytes outside A to Z come back unchanged, so accented letters in a code page compare by exact
// byte.
constexpr unsigned char ascii_lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_left(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  return s.substr(i);
}

std::string_view trim_right(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (is_space(s[n - 1]) || s[n - 1] == '\r')) --n;
  return s.substr(0, n);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && names_equal(s.substr(0, prefix.size()), prefix);
}

// Reads a quoted string starting at s[pos] == '"'; on success pos is past the
// closing quote. Returns an error message, or null.
const char* parse_quoted(std::string_view s, std::size_t& pos, std::string& out) {
  // The loop copies whole runs up to the next quote or backslash. An escaped character is added
  // without a size check of its own; the check on the next pass catches it before the closing
  // quote can be accepted. A backslash at the very end of the line falls out of the loop as
  // unbalanced quotes.
  ++pos;
  out.clear();
  while (pos < s.size()) {
    std::size_t stop = s.find_first_of("\"\\", pos);
    if (stop == std::string_view::npos) stop = s.size();
    if (out.size() + (stop - pos) > kMaxValueSize) return "value too large";
    out.append(s.substr(pos, stop - pos));
    pos = stop;
    if (pos >= s.size()) break;
    char c = s[pos++];
    if (c == '"') return nullptr;
    if (pos >= s.size()) break;
    char e = s[pos++];
    if (e != '\\' && e != '"') return "unknown escape in quoted text";
    out.push_back(e);
  }
  return "unbalanced quotes";
}

// One line's share of a hex byte list; `more` tells whether it ends in a
// continuation backslash.
const char* parse_hex_bytes(std::string_view s, std::string& data, bool& more) {
  // Bytes are appended to data, so a list spread over several lines builds up across calls. For
  // "1,ab,\" the bytes 01 and ab are added and more becomes true. An empty or blank line adds
  // nothing and ends the list. After an error, data still holds the bytes read so far and the
  // caller has to drop the value.
  std::size_t i = 0, n = s.size();
  more = false;
  for (;;) {
    while (i < n && is_space(s[i])) ++i;
    if (i == n) return nullptr;
    if (s[i] == '\\') {
      ++i;
      while (i < n && (is_space(s[i]) || s[i] == '\r')) ++i;
      if (i != n) return "text after line continuation";
      more = true;
      return nullptr;
    }
    int hi = hex_digit(s[i]);
    if (hi < 0) return "bad hex byte";
    ++i;
    int value = hi;
    // A single digit counts as a full byte: "1," gives 01.
    if (i < n && hex_digit(s[i]) >= 0) value = value * 16 + hex_digit(s[i++]);
    if (data.size() >= kMaxValueSize) return "value too large";
    data.push_back(static_cast<char>(value));
    while (i < n && is_space(s[i])) ++i;
    if (i < n && s[i] == ',') {
      ++i;
    } else if (i < n && s[i] != '\\' && s[i] != '\r') {
      return "bad hex byte list";
    }
  }
}

// Why a key line's path (root name first) cannot be used, or null.
const char* key_path_error(std::string_view path) {
  if (path.empty() || path.size() > kMaxKeyPathLength + 32) return "bad key name";
  if (const char* e = name_error(path)) return e;
  auto parts = split_path(path);
  for (auto part : parts)
    if (part.size() > kMaxKeyNameLength) return "bad key name";
  // The first part is the root name, hence the one extra: 512 levels below the root make 513
  // parts.
  if (parts.size() > kMaxKeyDepth + 1) return "key nested too deep";
  return nullptr;
}

// Where the parser's sections and values go.
class Sink {
 public:
  virtual ~Sink() = default;
  // A value call belongs to the latest section call. Parser makes no value call before it has had
  // a section accepted.
  virtual void section(std::string_view path, bool remove, std::size_t line) = 0;
  // The sink may move the contents out of v; Parser resets its value before filling it again.
  virtual void value(ParsedValue& v) = 0;
};

class DocumentSink : public Sink {
 public:
  explicit DocumentSink(Document& doc) : doc_(doc) {}
  void section(std::string_view path, bool remove, std::size_t line) override {
    doc_.sections.push_back({std::string(path), remove, line, {}});
  }
  // back() needs at least one section, which holds because Parser commits values only while
  // in_section_ is set, and that happens after section() was called.
  void value(ParsedValue& v) override { doc_.sections.back().values.push_back(std::move(v)); }

 private:
  Document& doc_;
};

// Builds the tree as it parses. Sections usually follow one another down the
// tree, so each walk starts where the previous one shares its path.
class TreeSink : public Sink {
 public:
  // The root name is kept as a view, and the tree and report by reference and pointer, so all
  // three must outlive the sink.
  TreeSink(std::string_view root_name, Key& root, Document* report)
      : root_name_(root_name), root_(root), report_(report) {}

  void section(std::string_view path, bool remove, std::size_t line) override {
    // Cleared first, so that values below a foreign root or a removed key find no current key and
    // are dropped.
    current_ = nullptr;
    std::string_view rest;
    if (!strip_root(path, root_name_, rest)) {
      if (report_) {
        if (report_->errors.size() < kMaxReportedErrors)
          report_->errors.push_back({line, "key outside " + std::string(root_name_)});
        ++report_->error_count;
      }
      return;
    }
    auto parts = split_path(rest);
    if (remove) {
      // The remembered pointers may lead into the subtree about to be destroyed, so they are
      // forgotten before the removal.
      prev_parts_.clear();
      prev_keys_.clear();
      remove_key(parts);
      return;
    }
    // After A\B\C, the path A\B\D shares two parts: the walk starts at B and only D has to be
    // looked up. With nothing shared it starts at the root, and a path that is just the root name
    // makes the root itself current.
    std::size_t same = 0;
    while (same < parts.size() && same < prev_parts_.size() && names_equal(parts[same], prev_parts_[same]))
      ++same;
    prev_keys_.resize(same);
    Key* k = same ? prev_keys_.back() : &root_;
    prev_parts_.resize(same);
    for (std::size_t i = same; i < parts.size(); ++i) {
      k = &k->child(parts[i]);
      prev_keys_.push_back(k);
      prev_parts_.push_back(k->name);  // the key's own name outlives the parsed text
    }
    current_ = k;
  }

  void value(ParsedValue& v) override {
    if (!current_) return;
    if (v.remove)
      current_->remove_value(v.name);
    else
      current_->set_value(v.name, v.type, std::move(v.data));
  }

 private:
  void remove_key(const std::vector<std::string_view>& parts) {
    // The root belongs to the caller and cannot be erased, so removing it means emptying it.
    if (parts.empty()) {
      root_.clear_values();
      root_.subkeys.clear();
      return;
    }
    Key* parent = &root_;
    // Stops at the parent of the last part. It uses find and not child, so removing a key that
    // does not exist creates nothing on the way.
    for (std::size_t i = 0; parent && i + 1 < parts.size(); ++i) parent = parent->find(parts[i]);
    if (!parent) return;
    auto it = parent->subkeys.find(parts.back());
    if (it != parent->subkeys.end()) parent->subkeys.erase(it);
  }

  std::string_view root_name_;
  Key& root_;
  Document* report_;
  // Null while the values that follow are to be dropped.
  Key* current_ = nullptr;
  // Runs in step with prev_keys_: entry i of both describes the same key. Neither owns anything;
  // the keys sit behind unique_ptr in the tree, so adding siblings does not move them.
  std::vector<std::string_view> prev_parts_;
  std::vector<Key*> prev_keys_;
};

// A state machine fed one line at a time. Between lines it is skipping the rest of a damaged list,
// continuing a hex list held in value_, or ready for a new key or value line.
class Parser {
 public:
  Parser(Document& doc, Sink& sink) : doc_(doc), sink_(sink) {}

  void run(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t line_no = 0;
    bool first = true;
    while (!text.empty()) {
      std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
      ++line_no;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      // A first line that is not a header is reported and then still parsed, so a file that starts
      // directly with a key line does not lose that key.
      if (first) {
        first = false;
        std::string_view head = trim_right(trim_left(line));
        if (head == "REGEDIT4" || head == "Windows Registry Editor Version 5.00") continue;
        error(line_no, "missing REGEDIT4 header");
      }
      one_line(line_no, line);
    }
    if (first) error(1, "missing REGEDIT4 header");
    // An unfinished hex list is reported at the line where its value began and is not passed to
    // the sink.
    if (pending_) {
      error(pending_line_, "value cut short at end of file");
      pending_ = false;
    }
  }

 private:
  // The list stops growing at kMaxReportedErrors while the count goes on, so error_count can
  // exceed errors.size().
  void error(std::size_t line, std::string message) {
    if (doc_.errors.size() < kMaxReportedErrors) doc_.errors.push_back({line, std::move(message)});
    ++doc_.error_count;
  }

  void one_line(std::size_t line_no, std::string_view line) {
    if (line.find('\0') != std::string_view::npos) {
      // The damaged line also ends any list in progress. If it looks like a key line, the open
      // section is closed too; otherwise the values below would land in the previous key.
      pending_ = false;
      skipping_continuation_ = false;
      std::string_view s = trim_left(line);
      if (!s.empty() && s[0] == '[') {
        in_section_ = false;
        section_dropped_ = true;
      }
      error(line_no, "NUL byte in line");
      return;
    }
    if (skipping_continuation_) {
      // The first line without a trailing backslash is the last of the damaged list and is skipped
      // as well.
      skipping_continuation_ = !trim_right(line).empty() && trim_right(line).back() == '\\';
      return;
    }
    if (pending_) {
      // On an error the half-built value is simply not committed, and its remaining lines are
      // skipped so that one damaged list gives one report.
      bool more = false;
      if (const char* e = parse_hex_bytes(line, value_.data, more)) {
        pending_ = false;
        error(line_no, e);
        skip_rest_if_continued(line);
        return;
      }
      if (!more) {
        pending_ = false;
        commit_value();
      }
      return;
    }
    std::string_view s = trim_left(line);
    if (s.empty() || s[0] == ';') return;
    if (s[0] == '[') return key_line(line_no, s);
    if (s[0] == '"' || s[0] == '@') return value_line(line_no, s);
    error(line_no, "not a key or value line");
  }

  void skip_rest_if_continued(std::string_view line) {
    std::string_view t = trim_right(line);
    skipping_continuation_ = !t.empty() && t.back() == '\\';
  }

  void key_line(std::size_t line_no, std::string_view s) {
    // The section is closed before any check, so every early return leaves the values below
    // without a key to go to.
    in_section_ = false;
    section_dropped_ = true;
    // Searching from the right allows a ] inside a key name: "[A\b]c]" gives the path A\b]c.
    std::size_t close = s.rfind(']');
    if (close == std::string_view::npos || !trim_right(s.substr(close + 1)).empty()) {
      error(line_no, "key line without closing ]");
      return;
    }
    std::string_view path = s.substr(1, close - 1);
    bool remove = !path.empty() && path[0] == '-';
    if (remove) path.remove_prefix(1);
    if (const char* e = key_path_error(path)) {
      error(line_no, e);
      return;
    }
    // A sink may ignore the section, as TreeSink does for a foreign root. The section still counts
    // as open here, so its values are parsed and passed on without an error for each.
    sink_.section(path, remove, line_no);
    in_section_ = true;
    section_dropped_ = false;
  }

  void value_line(std::size_t line_no, std::string_view s) {
    // Starts from an empty value, because hex bytes are appended and a previous value may have
    // been moved out or abandoned halfway.
    value_ = ParsedValue{};
    std::size_t pos = 0;
    if (s[0] == '@') {
      pos = 1;
    } else if (const char* e = parse_quoted(s, pos, value_.name)) {
      error(line_no, e);
      return;
    }
    if (value_.name.size() > kMaxValueNameLength) return error(line_no, "value name too long");
    if (const char* e = name_error(value_.name)) return error(line_no, e);
    while (pos < s.size() && is_space(s[pos])) ++pos;
    if (pos >= s.size() || s[pos] != '=') return error(line_no, "expected = after value name");
    ++pos;
    while (pos < s.size() && is_space(s[pos])) ++pos;
    std::string_view rest = s.substr(pos);
    if (!in_section_) {
      // Below a damaged key line the values go with it; that line is reported.
      if (!section_dropped_) error(line_no, "value outside any key");
      // A dropped hex value takes its continuation lines with it; otherwise each would be reported
      // as neither key nor value.
      skip_rest_if_continued(rest);
      return;
    }
    if (trim_right(rest) == "-") {
      value_.remove = true;
      return commit_value();
    }
    if (!rest.empty() && rest[0] == '"') {
      std::size_t p = 0;
      if (const char* e = parse_quoted(rest, p, value_.data)) return error(line_no, e);
      if (!trim_right(rest.substr(p)).empty()) return error(line_no, "text after closing quote");
      // Leaves room for the zero byte added next. The text "ab" is stored as three bytes, the last
      // of them zero.
      if (value_.data.size() >= kMaxValueSize) return error(line_no, "value too large");
      value_.data.push_back('\0');
      value_.type = 1;
      return commit_value();
    }
    if (starts_with_nocase(rest, "dword:")) {
      std::string_view digits = trim_right(rest.substr(6));
      // At most eight digits fit 32 bits, so the sum below cannot overflow.
      if (digits.empty() || digits.size() > 8) return error(line_no, "bad dword");
      std::uint32_t v = 0;
      for (char c : digits) {
        int d = hex_digit(c);
        if (d < 0) return error(line_no, "bad dword");
        v = v * 16 + static_cast<std::uint32_t>(d);
      }
      value_.type = 4;
      // Stored low byte first whatever the host's byte order: "dword:10" is 16 and becomes the
      // bytes 10 00 00 00.
      for (int i = 0; i < 4; ++i) value_.data.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
      return commit_value();
    }
    if (starts_with_nocase(rest, "hex:")) {
      value_.type = 3;
      rest.remove_prefix(4);
    } else if (starts_with_nocase(rest, "hex(")) {
      // For "hex(2):41,00" close is 5, the digits are "2", and dropping close + 2 = 7 characters
      // leaves "41,00".
      std::size_t close = rest.find("):");
      std::string_view digits =
          close == std::string_view::npos ? std::string_view() : rest.substr(4, close - 4);
      if (digits.empty() || digits.size() > 8) return error(line_no, "bad hex(type)");
      std::uint32_t t = 0;
      for (char c : digits) {
        int d = hex_digit(c);
        if (d < 0) return error(line_no, "bad hex(type)");
        t = t * 16 + static_cast<std::uint32_t>(d);
      }
      value_.type = t;
      rest.remove_prefix(close + 2);
    } else {
      error(line_no, "unknown value form");
      skip_rest_if_continued(rest);
      return;
    }
    bool more = false;
    if (const char* e = parse_hex_bytes(rest, value_.data, more)) {
      error(line_no, e);
      skip_rest_if_continued(rest);
      return;
    }
    if (more) {
      // The value waits in value_ until one_line sees a line that does not continue.
      pending_ = true;
      pending_line_ = line_no;
    } else {
      commit_value();
    }
  }

  void commit_value() { sink_.value(value_); }

  Document& doc_;
  Sink& sink_;
  bool in_section_ = false;
  // Set when a damaged key line closed the section. With in_section_ also false, it tells values
  // below such a line, dropped quietly, from values before the first key line, which are reported.
  bool section_dropped_ = false;
  ParsedValue value_;
  bool pending_ = false;  // a hex list continues on the next line
  std::size_t pending_line_ = 0;
  bool skipping_continuation_ = false;
};

void append_hex(const std::string& data, std::size_t column, std::string& out) {
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < data.size(); ++i) {
    // A byte takes up to three characters with its comma. At column 75 it still fits; at 76 the
    // line is broken. The first byte stays on the line of the name however long that is. Breaks
    // fall after a comma, where parse_hex_bytes accepts the backslash.
    if (column + 3 > 78 && i > 0) {
      out += "\\\n  ";
      column = 2;
    }
    auto b = static_cast<unsigned char>(data[i]);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
    column += 2;
    if (i + 1 < data.size()) {
      out.push_back(',');
      ++column;
    }
  }
}

// The inverse of parse_quoted: these two characters are the ones it accepts after a backslash.
void append_quoted(std::string_view s, std::string& out) {
  out.push_back('"');
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// Reading quoted text adds one zero byte, so the data must end in one and hold no other. Type 1
// data "ab" without it is written as hex(1):61,62 instead, and so is text with line breaks, which
// would split the line.
bool writable_as_text(const std::string& d) {
  if (d.empty() || d.back() != '\0') return false;
  for (std::size_t i = 0; i + 1 < d.size(); ++i)
    if (d[i] == '\0' || d[i] == '\n' || d[i] == '\r') return false;
  return true;
}

}  // namespace

// Compares lowered bytes as unsigned, and a name sorts before any longer name it begins. Two names
// for which neither is less must be exactly those names_equal accepts, since Key::child combines
// both.
bool NameLess::operator()(std::string_view a, std::string_view b) const {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = ascii_lower(static_cast<unsigned char>(a[i]));
    unsigned char y = ascii_lower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

const char* name_error(std::string_view name) {
  for (char c : name) {
    if (c == '\n' || c == '\r') return "line break in a name";
    if (c == '\0') return "NUL byte in a name";
  }
  return nullptr;
}

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(static_cast<unsigned char>(a[i])) != ascii_lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

Key* Key::find(std::string_view child) const {
  auto it = subkeys.find(child);
  return it == subkeys.end() ? nullptr : it->second.get();
}

Key& Key::child(std::string_view child_name) {
  // Files list keys in order, so a new key usually goes at the end.
  auto it = subkeys.lower_bound(child_name);
  // lower_bound gives the first name not less than the wanted one, so an equal name can only be
  // here. The spelling used at creation stays: asking for "SOFTWARE" returns an existing
  // "Software".
  if (it != subkeys.end() && names_equal(it->first, child_name)) return *it->second;
  auto k = std::make_unique<Key>();
  k->name = std::string(child_name);
  // Taken before the move below, which leaves k empty.
  Key& ref = *k;
  subkeys.emplace_hint(it, k->name, std::move(k));
  return ref;
}

namespace {
// Below this many values value_index is empty and lookups scan the vector; from this many on it
// must cover every value. Each method that adds or removes values keeps to this.
constexpr std::size_t kIndexFrom = 16;
}

// The pointer leads into the vector and holds only until values are added or removed.
const Value* Key::value(std::string_view value_name) const {
  if (values.size() < kIndexFrom) {
    for (const Value& v : values)
      if (names_equal(v.name, value_name)) return &v;
    return nullptr;
  }
  auto it = value_index.find(value_name);
  return it == value_index.end() ? nullptr : &values[it->second];
}

Value* Key::value(std::string_view value_name) {
  return const_cast<Value*>(static_cast<const Key*>(this)->value(value_name));
}

void Key::set_value(std::string_view value_name, std::uint32_t type, std::string data) {
  // An existing value keeps its position and the spelling of its name, so the index needs no
  // change.
  if (Value* v = value(value_name)) {
    v->type = type;
    v->data = std::move(data);
    return;
  }
  values.push_back({std::string(value_name), type, std::move(data)});
  // The 16th value builds the whole index; from the 17th on, just the new one is added.
  if (values.size() == kIndexFrom) {
    for (std::size_t i = 0; i < values.size(); ++i) value_index.emplace(values[i].name, i);
  } else if (values.size() > kIndexFrom) {
    value_index.emplace(values.back().name, values.size() - 1);
  }
}

bool Key::remove_value(std::string_view value_name) {
  const Value* v = value(value_name);
  if (!v) return false;
  // Erasing shifts every later value down by one, so the stored positions are stale and the index
  // is rebuilt. Going from 16 to 15 values leaves it empty and lookups scan again.
  values.erase(values.begin() + (v - values.data()));
  value_index.clear();
  if (values.size() >= kIndexFrom)
    for (std::size_t i = 0; i < values.size(); ++i) value_index.emplace(values[i].name, i);
  return true;
}

void Key::clear_values() {
  values.clear();
  value_index.clear();
}

std::unique_ptr<Key> Key::clone() const {
  auto k = std::make_unique<Key>();
  k->name = name;
  k->values = values;
  // The index holds positions, not pointers, so a plain copy fits the copied vector.
  k->value_index = value_index;
  for (const auto& [n, sub] : subkeys) k->subkeys.emplace(n, sub->clone());
  return k;
}

std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    std::size_t sep = path.find('\\');
    std::string_view part = path.substr(0, sep);
    if (!part.empty()) parts.push_back(part);
    if (sep == std::string_view::npos) break;
    path.remove_prefix(sep + 1);
  }
  return parts;
}

Key* find_path(const Key& from, std::string_view path) {
  // Follows the same rules as split_path without building a list; an empty path gives the starting
  // key itself.
  const Key* k = &from;
  while (!path.empty()) {
    std::size_t sep = path.find('\\');
    std::string_view part = path.substr(0, sep);
    if (!part.empty()) {
      k = k->find(part);
      if (!k) return nullptr;
    }
    if (sep == std::string_view::npos) break;
    path.remove_prefix(sep + 1);
  }
  return const_cast<Key*>(k);
}

Key& create_path(Key& from, std::string_view path) {
  Key* k = &from;
  for (auto part : split_path(path)) k = &k->child(part);
  return *k;
}

namespace {

std::string_view bounded(std::string_view text, Document& doc) {
  if (text.size() <= kMaxHiveFileSize) return text;
  text = text.substr(0, kMaxHiveFileSize);
  std::size_t nl = text.rfind('\n');
  doc.errors.push_back({0, "file too large; the end is ignored"});
  ++doc.error_count;
  return text.substr(0, nl == std::string_view::npos ? 0 : nl + 1);
}

}  // namespace

Document parse(std::string_view text) {
  Document doc;
  text = bounded(text, doc);
  DocumentSink sink(doc);
  Parser(doc, sink).run(text);
  return doc;
}

Document parse_tree(std::string_view text, std::string_view root_name, Key& root) {
  Document report;
  text = bounded(text, report);
  // The sink and the parser share one report, so both kinds of damage are counted together and in
  // line order.
  TreeSink sink(root_name, root, &report);
  Parser(report, sink).run(text);
  return report;
}

bool strip_root(std::string_view full, std::string_view root_name, std::string_view& rest) {
  if (!starts_with_nocase(full, root_name)) return false;
  std::string_view tail = full.substr(root_name.size());
  // The name must end at a separator or at the end of the path: HKEY_LOCAL_MACHINE2\A does not
  // match HKEY_LOCAL_MACHINE. rest is set only on success.
  if (!tail.empty() && tail[0] != '\\') return false;
  rest = tail;
  return true;
}

void apply(Document& doc, std::string_view root_name, Key& root) {
  // Sections usually follow one another down the tree: start each walk from
  // where the previous one shares its path.
  std::vector<std::string_view> prev_parts;
  std::vector<Key*> prev_keys;  // prev_keys[i] is the key of prev_parts[0..i]
  for (Section& s : doc.sections) {
    std::string_view rest;
    // A skipped section leaves the tree alone, so the remembered walk remains usable.
    if (!strip_root(s.path, root_name, rest)) continue;
    auto parts = split_path(rest);
    if (s.remove) {
      // As in TreeSink, pointers into a subtree must go before it is erased. Values listed below a
      // removed key are ignored.
      prev_parts.clear();
      prev_keys.clear();
      if (parts.empty()) {
        root.clear_values();
        root.subkeys.clear();
        continue;
      }
      Key* parent = &root;
      for (std::size_t i = 0; parent && i + 1 < parts.size(); ++i) parent = parent->find(parts[i]);
      if (parent) {
        auto it = parent->subkeys.find(parts.back());
        if (it != parent->subkeys.end()) parent->subkeys.erase(it);
      }
      continue;
    }
    std::size_t same = 0;
    while (same < parts.size() && same < prev_parts.size() && names_equal(parts[same], prev_parts[same]))
      ++same;
    prev_keys.resize(same);
    Key* k = same ? prev_keys.back() : &root;
    for (std::size_t i = same; i < parts.size(); ++i) {
      k = &k->child(parts[i]);
      prev_keys.push_back(k);
    }
    // These views point into the section's path, which stays in the document for the whole loop.
    prev_parts = std::move(parts);
    for (ParsedValue& v : s.values) {
      if (v.remove)
        k->remove_value(v.name);
      else
        k->set_value(v.name, v.type, std::move(v.data));
    }
  }
}

void write_value(const Value& v, std::string& out) {
  // out may already hold earlier lines; the column for wrapping counts from here.
  std::size_t start = out.size();
  if (v.name.empty())
    out.push_back('@');
  else
    append_quoted(v.name, out);
  out.push_back('=');
  if (v.type == 1 && writable_as_text(v.data)) {
    append_quoted(std::string_view(v.data).substr(0, v.data.size() - 1), out);
  } else if (v.type == 4 && v.data.size() == 4) {
    std::uint32_t n = 0;
    for (int i = 3; i >= 0; --i)
      n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
    char buf[16];
    static const char digits[] = "0123456789abcdef";
    // Takes the highest four bits first: the bytes 10 00 00 00 give n = 16 and the text 00000010.
    for (int i = 0; i < 8; ++i) buf[i] = digits[(n >> (28 - 4 * i)) & 15];
    out += "dword:";
    out.append(buf, 8);
  } else {
    if (v.type == 3) {
      out += "hex:";
    } else {
      static const char digits[] = "0123456789abcdef";
      out += "hex(";
      char buf[8];
      int n = 0;
      std::uint32_t t = v.type;
      // Digits come out lowest first and are then reversed. The loop runs at least once, so type 0
      // is written as hex(0), and 32 bits fill at most the eight places.
      do {
        buf[n++] = digits[t & 15];
        t >>= 4;
      } while (t);
      while (n) out.push_back(buf[--n]);
      out += "):";
    }
    append_hex(v.data, out.size() - start, out);
  }
  out.push_back('\n');
}

void write(const Key& key, std::string_view path, std::string& out, bool with_header) {
  if (with_header) out += "REGEDIT4\n\n";
  // The section is written even when the key has no values, so empty keys survive. A parent comes
  // before its children, which lets the reader continue each walk from a shared path.
  out.push_back('[');
  out += path;
  out += "]\n";
  for (const Value& v : key.values) write_value(v, out);
  out.push_back('\n');
  std::string child_path;
  for (const auto& [n, sub] : key.subkeys) {
    child_path.assign(path);
    child_path.push_back('\\');
    child_path += sub->name;
    write(*sub, child_path, out, false);
  }
}

}  // namespace lumatap::hive
