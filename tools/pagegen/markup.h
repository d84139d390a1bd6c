// Page and resource templates: English source with its visible texts marked.
//
//   {{Some text.}}        a text; the msgid is the text, a line break inside it
//                         and the blanks around the break count as one blank
//   {{&lt; Back|back}}    a button label whose access-key letter (role back,
//                         next, yes or no) is underlined in every language
//   {{key:back}}          the language's access-key letter of that role
//   {{charset}}           the name of the character set the page is stored in
//
// In .htm templates texts stand in element content only: a text in a tag (an
// attribute) or in a script is refused, since attribute texts are not translated.
// In .rc templates a text is a whole string literal: "{{Text}}".
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "languages.h"
#include "po.h"

namespace pagegen {

enum class TemplateKind { html, rc };

struct Segment {
  enum class Kind { literal, text, key, charset };
  Kind kind = Kind::literal;
  std::string value;  // literal bytes, or the msgid of a text
  bool underline = false;
  KeyRole role = KeyRole::back;
  int line = 0;
};

struct Template {
  std::string name;  // file name, for messages
  TemplateKind kind = TemplateKind::html;
  std::vector<Segment> segments;
  // Every msgid, first use first, once each.
  std::vector<std::string> msgids() const;
};

bool parse_template(std::string_view source, std::string name, TemplateKind kind, Template& out,
                    std::string& error);

// Wraps the first letter equal to key (exact case first, then either case) of
// the label's visible text in <u>…</u>. A label that already underlines a letter
// keeps it, provided it is the key. False when the label lacks the letter.
bool underline_key(std::string_view label, std::string_view key, std::string& out);

// Tags with an id in msgid (script reaches those elements) must stand unchanged
// in msgstr; returns the first one missing, or an empty string.
std::string missing_id_tag(std::string_view msgid, std::string_view msgstr);

// The template filled in for one language, in UTF-8. catalog is null for the
// source language, whose texts are the msgids.
bool render_utf8(const Template& tmpl, const Language& lang, const Catalog* catalog, std::string& out,
                 std::string& error);
// The same, stored in the language's code page.
bool render(const Template& tmpl, const Language& lang, const Catalog* catalog, std::string& out,
            std::string& error);

// An .rc string literal holding text: plain when it is printable ASCII, else
// L"…" with every other character as a four-digit \x escape (independent of the
// code page windres assumes).
std::string rc_string_literal(std::string_view utf8);

}  // namespace pagegen
