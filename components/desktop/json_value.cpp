#include "json_value.h"

#include <cstdlib>

#include "text/utf.h"

namespace lumatap::desktop {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view t) : t_(t) {}

  std::optional<JsonValue> document() {
    JsonValue v;
    if (!value(v, 0)) return std::nullopt;
    blanks();
    if (i_ != t_.size()) return std::nullopt;
    return v;
  }

 private:
  void blanks() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  bool value(JsonValue& v, int depth) {
    if (depth > kMaxJsonDepth) return false;
    blanks();
    if (i_ == t_.size()) return false;
    char c = t_[i_];
    if (c == '{') return object(v, depth);
    if (c == '[') return array(v, depth);
    if (c == '"') {
      v.type = JsonValue::Type::string;
      return string(v.string);
    }
    if (literal("true")) {
      v.type = JsonValue::Type::boolean;
      v.boolean = true;
      return true;
    }
    if (literal("false")) {
      v.type = JsonValue::Type::boolean;
      return true;
    }
    if (literal("null")) return true;
    return number(v);
  }

  bool number(JsonValue& v) {
    std::size_t start = i_;
    if (i_ < t_.size() && t_[i_] == '-') ++i_;
    std::size_t digits = i_;
    while (i_ < t_.size() &&
           ((t_[i_] >= '0' && t_[i_] <= '9') || t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E' ||
            ((t_[i_] == '+' || t_[i_] == '-') && i_ > digits && (t_[i_ - 1] == 'e' || t_[i_ - 1] == 'E'))))
      ++i_;
    if (i_ == digits || t_[digits] < '0' || t_[digits] > '9') return false;
    std::string text(t_.substr(start, i_ - start));
    char* end = nullptr;
    v.number = std::strtod(text.c_str(), &end);
    v.type = JsonValue::Type::number;
    return end == text.c_str() + text.size();
  }

  bool hex4(char32_t& out) {
    if (t_.size() - i_ < 4) return false;
    out = 0;
    for (int k = 0; k < 4; ++k) {
      char c = t_[i_++];
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= static_cast<char32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        out |= static_cast<char32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        out |= static_cast<char32_t>(c - 'A' + 10);
      else
        return false;
    }
    return true;
  }

  bool string(std::string& out) {
    ++i_;  // the opening quote
    for (;;) {
      if (i_ == t_.size()) return false;
      char c = t_[i_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ == t_.size()) return false;
      char e = t_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          char32_t cp;
          if (!hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && t_.substr(i_, 2) == "\\u") {
            std::size_t back = i_;
            i_ += 2;
            char32_t low;
            if (!hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF)
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            else
              i_ = back;
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          lumatap::utf::append_utf8(out, cp);
          break;
        }
        default:
          return false;
      }
    }
  }

  bool array(JsonValue& v, int depth) {
    v.type = JsonValue::Type::array;
    ++i_;
    blanks();
    if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
    for (;;) {
      v.items.emplace_back();
      if (!value(v.items.back(), depth + 1)) return false;
      blanks();
      if (i_ == t_.size()) return false;
      char c = t_[i_++];
      if (c == ']') return true;
      if (c != ',') return false;
    }
  }

  bool object(JsonValue& v, int depth) {
    v.type = JsonValue::Type::object;
    ++i_;
    blanks();
    if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
    for (;;) {
      blanks();
      if (i_ == t_.size() || t_[i_] != '"') return false;
      std::string name;
      if (!string(name)) return false;
      blanks();
      if (i_ == t_.size() || t_[i_++] != ':') return false;
      v.members.push_back(JsonMember{std::move(name), JsonValue{}});
      if (!value(v.members.back().value, depth + 1)) return false;
      blanks();
      if (i_ == t_.size()) return false;
      char c = t_[i_++];
      if (c == '}') return true;
      if (c != ',') return false;
    }
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

const JsonValue* JsonValue::member(std::string_view name) const {
  if (type != Type::object) return nullptr;
  for (const JsonMember& m : members)
    if (m.name == name) return &m.value;
  return nullptr;
}

std::string JsonValue::text_of(std::string_view name) const {
  const JsonValue* v = member(name);
  return v && v->type == Type::string ? v->string : std::string();
}

std::optional<JsonValue> parse_json(std::string_view text) {
  if (text.size() > kMaxJsonBytes) return std::nullopt;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Parser(text).document();
}

}  // namespace lumatap::desktop
