#include "markup.h"

#include <cstdio>

#include "codepage.h"
#include "text/utf.h"
#include "textutil.h"

namespace pagegen {

std::vector<std::string> Template::msgids() const {
  std::vector<std::string> ids;
  for (const Segment& s : segments) {
    if (s.kind != Segment::Kind::text) continue;
    bool seen = false;
    for (const std::string& id : ids) seen = seen || id == s.value;
    if (!seen) ids.push_back(s.value);
  }
  return ids;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool starts_with_nocase(std::string_view s, size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (ascii_upper(s[at + i]) != ascii_upper(prefix[i])) return false;
  return true;
}

// Template authors wrap long texts; the catalog keeps them on one line.
std::string normalize_text(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n') {
      while (!out.empty() && is_blank(out.back())) out.pop_back();
      while (i + 1 < raw.size() && (is_blank(raw[i + 1]) || raw[i + 1] == '\n')) ++i;
      out.push_back(' ');
    } else {
      out.push_back(raw[i]);
    }
  }
  size_t b = out.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = out.find_last_not_of(" \t\r");
  return out.substr(b, e - b + 1);
}

enum class State { content, tag, comment, raw };

}  // namespace

bool parse_template(std::string_view src, std::string name, TemplateKind kind, Template& out,
                    std::string& error) {
  out = Template{};
  out.name = std::move(name);
  out.kind = kind;
  if (!lumatap::utf::is_valid(src)) {
    error = out.name + ": not valid UTF-8";
    return false;
  }
  std::string literal;
  int line = 1, literal_line = 1;
  State state = State::content;
  char quote = 0;
  std::string tag_name, raw_end;
  bool tag_is_closing = false, in_tag_name = false;

  auto fail = [&](int at, const std::string& why) {
    error = out.name + ":" + std::to_string(at) + ": " + why;
    return false;
  };
  auto flush = [&]() {
    if (!literal.empty())
      out.segments.push_back({Segment::Kind::literal, literal, false, KeyRole::back, literal_line});
    literal.clear();
    literal_line = line;
  };

  for (size_t i = 0; i < src.size();) {
    if (src.compare(i, 2, "{{") == 0) {
      size_t end = src.find("}}", i + 2);
      if (end == std::string_view::npos) return fail(line, "'{{' without its '}}'");
      std::string_view inner = src.substr(i + 2, end - i - 2);
      if (inner.find("{{") != std::string_view::npos) return fail(line, "'{{' inside a marked text");
      Segment seg;
      seg.line = line;
      if (inner == "charset") {
        seg.kind = Segment::Kind::charset;
      } else if (inner.substr(0, 4) == "key:") {
        seg.kind = Segment::Kind::key;
        if (!key_role_from_name(inner.substr(4), seg.role))
          return fail(line,
                      "unknown access-key role '" + std::string(inner.substr(4)) + "' (back, next, yes, no)");
      } else {
        seg.kind = Segment::Kind::text;
        size_t bar = inner.rfind('|');
        if (bar != std::string_view::npos) {
          if (!key_role_from_name(inner.substr(bar + 1), seg.role))
            return fail(line, "unknown access-key role '" + std::string(inner.substr(bar + 1)) +
                                  "' after '|' (back, next, yes, no)");
          seg.underline = true;
          inner = inner.substr(0, bar);
        }
        seg.value = normalize_text(inner);
        if (seg.value.empty()) return fail(line, "empty text");
        if (seg.value.find('|') != std::string::npos) return fail(line, "'|' in a text");
      }
      if (seg.kind != Segment::Kind::text && kind == TemplateKind::rc)
        return fail(line, "only texts can be marked in a resource template");
      if (seg.kind == Segment::Kind::text && kind == TemplateKind::html) {
        if (state == State::tag)
          return fail(line,
                      "text \"" + seg.value + "\" inside a tag: texts held in attributes are not translated");
        if (state == State::raw) return fail(line, "text \"" + seg.value + "\" inside a script or style");
      }
      size_t next = end + 2;
      if (kind == TemplateKind::rc) {
        if (literal.empty() || literal.back() != '"' || next >= src.size() || src[next] != '"')
          return fail(line, "a resource text must be a whole string literal: \"{{Text}}\"");
        literal.pop_back();
        ++next;
      }
      flush();
      for (size_t k = i; k < next; ++k) line += src[k] == '\n';
      out.segments.push_back(std::move(seg));
      literal_line = line;
      i = next;
      continue;
    }

    char c = src[i];
    if (kind == TemplateKind::html) {
      switch (state) {
        case State::content:
          if (c == '<') {
            if (src.compare(i, 4, "<!--") == 0) {
              state = State::comment;
            } else if (i + 1 < src.size() &&
                       (is_alpha(src[i + 1]) || src[i + 1] == '/' || src[i + 1] == '!')) {
              state = State::tag;
              quote = 0;
              tag_name.clear();
              tag_is_closing = src[i + 1] == '/';
              in_tag_name = true;
            }
          }
          break;
        case State::tag:
          if (quote) {
            if (c == quote) quote = 0;
          } else if (c == '"' || c == '\'') {
            quote = c;
            in_tag_name = false;
          } else if (c == '>') {
            std::string n = ascii_upper(tag_name);
            if (!tag_is_closing && (n == "SCRIPT" || n == "STYLE")) {
              state = State::raw;
              raw_end = "</" + n;
            } else {
              state = State::content;
            }
          } else if (in_tag_name) {
            if (is_alpha(c) || (c >= '0' && c <= '9'))
              tag_name.push_back(c);
            else if (c != '<' && c != '/' && c != '!')
              in_tag_name = false;
          }
          break;
        case State::comment:
          if (src.compare(i, 3, "-->") == 0) {
            literal.append("-->");
            i += 3;
            state = State::content;
            continue;
          }
          break;
        case State::raw:
          if (c == '<' && starts_with_nocase(src, i, raw_end)) {
            state = State::tag;
            quote = 0;
            tag_name.clear();
            tag_is_closing = true;
            in_tag_name = true;
          }
          break;
      }
    }
    if (c == '\n') ++line;
    literal.push_back(c);
    ++i;
  }
  flush();
  return true;
}

bool underline_key(std::string_view label, std::string_view key, std::string& out) {
  if (key.size() != 1) return false;
  // Letters of markup (tags, entities) are not what the user sees.
  std::vector<size_t> visible;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '<') {
      size_t end = label.find('>', i);
      if (end == std::string_view::npos) break;
      if (starts_with_nocase(label, i, "<u>")) {
        if (i + 3 >= label.size() || ascii_upper(label[i + 3]) != ascii_upper(key[0])) return false;
        out = label;
        return true;
      }
      i = end;
    } else if (label[i] == '&') {
      size_t end = label.find(';', i);
      if (end != std::string_view::npos && end - i <= 10) i = end;
    } else {
      visible.push_back(i);
    }
  }
  size_t found = std::string_view::npos;
  for (size_t at : visible)
    if (label[at] == key[0]) {
      found = at;
      break;
    }
  if (found == std::string_view::npos)
    for (size_t at : visible)
      if (ascii_upper(label[at]) == ascii_upper(key[0])) {
        found = at;
        break;
      }
  if (found == std::string_view::npos) return false;
  out.assign(label.substr(0, found));
  out.append("<u>").push_back(label[found]);
  out.append("</u>").append(label.substr(found + 1));
  return true;
}

std::string missing_id_tag(std::string_view msgid, std::string_view msgstr) {
  for (size_t i = msgid.find('<'); i != std::string_view::npos; i = msgid.find('<', i + 1)) {
    size_t end = msgid.find('>', i);
    if (end == std::string_view::npos) break;
    std::string_view tag = msgid.substr(i, end - i + 1);
    std::string upper = ascii_upper(tag);
    if ((upper.find(" ID=") != std::string::npos || upper.find(" ID =") != std::string::npos) &&
        msgstr.find(tag) == std::string_view::npos)
      return std::string(tag);
  }
  return {};
}

namespace {

struct Piece {
  std::string text;
  const Segment* segment;
};

std::string language_label(const Language& lang) {
  std::string s = lang.name + " (" + lang.dir_name();
  if (!lang.catalog.empty()) s += ", " + lang.catalog + ".po";
  return s + ")";
}

bool render_pieces(const Template& tmpl, const Language& lang, const Catalog* catalog,
                   std::vector<Piece>& pieces, std::string& error) {
  auto fail = [&](const Segment& seg, const std::string& why) {
    error = tmpl.name + ":" + std::to_string(seg.line) + ": " + language_label(lang) + ": " + why;
    return false;
  };
  for (const Segment& seg : tmpl.segments) {
    std::string text;
    switch (seg.kind) {
      case Segment::Kind::literal:
        text = seg.value;
        break;
      case Segment::Kind::charset:
        text = lang.charset;
        break;
      case Segment::Kind::key:
        text = lang.key(seg.role);
        break;
      case Segment::Kind::text: {
        text = seg.value;
        if (catalog) {
          const PoEntry* e = catalog->translation(seg.value);
          if (!e) {
            const PoEntry* any = catalog->entry(seg.value);
            return fail(seg, std::string(any ? (any->fuzzy ? "fuzzy (unreviewed)" : "empty") : "missing") +
                                 " translation of msgid \"" + seg.value + "\"");
          }
          std::string lost = missing_id_tag(e->msgid, e->msgstr);
          if (!lost.empty())
            return fail(seg, "translation of \"" + seg.value + "\" lost the element " + lost);
          text = e->msgstr;
        }
        if (seg.underline) {
          std::string marked;
          if (!underline_key(text, lang.key(seg.role), marked))
            return fail(seg, "label \"" + text + "\" has no letter '" + lang.key(seg.role) +
                                 "' for the access key of " + key_role_name(seg.role));
          text = std::move(marked);
        }
        if (tmpl.kind == TemplateKind::rc) text = rc_string_literal(text);
        break;
      }
    }
    pieces.push_back({std::move(text), &seg});
  }
  return true;
}

}  // namespace

bool render_utf8(const Template& tmpl, const Language& lang, const Catalog* catalog, std::string& out,
                 std::string& error) {
  std::vector<Piece> pieces;
  if (!render_pieces(tmpl, lang, catalog, pieces, error)) return false;
  out.clear();
  for (const Piece& p : pieces) out += p.text;
  return true;
}

bool render(const Template& tmpl, const Language& lang, const Catalog* catalog, std::string& out,
            std::string& error) {
  std::vector<Piece> pieces;
  if (!render_pieces(tmpl, lang, catalog, pieces, error)) return false;
  // Resource templates come out as ASCII .rc source; windres itself makes the UTF-16.
  const std::string& codepage = tmpl.kind == TemplateKind::rc ? std::string("ASCII") : lang.codepage;
  out.clear();
  for (const Piece& p : pieces) {
    std::string bytes, why;
    if (!utf8_to_codepage(p.text, codepage, bytes, why)) {
      const Segment& seg = *p.segment;
      error = tmpl.name + ":" + std::to_string(seg.line) + ": " + language_label(lang) + ": ";
      error += seg.kind == Segment::Kind::text ? "translation of \"" + seg.value + "\": " : "template text: ";
      error += why;
      return false;
    }
    out += bytes;
  }
  return true;
}

std::string rc_string_literal(std::string_view utf8) {
  bool plain = true;
  for (char c : utf8) plain = plain && c >= 0x20 && c < 0x7f;
  std::string out = plain ? "\"" : "L\"";
  if (plain) {
    for (char c : utf8) {
      if (c == '"')
        out += "\"\"";
      else if (c == '\\')
        out += "\\\\";
      else
        out.push_back(c);
    }
  } else {
    for (char16_t u : lumatap::utf::to_utf16(utf8)) {
      if (u == '"') {
        out += "\"\"";
      } else if (u == '\\') {
        out += "\\\\";
      } else if (u >= 0x20 && u < 0x7f) {
        out.push_back(static_cast<char>(u));
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%04x", static_cast<unsigned>(u));
        out += buf;
      }
    }
  }
  return out + "\"";
}

}  // namespace pagegen
