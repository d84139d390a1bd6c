// The hive text form on its own: how each value is written, that it reads
// back byte for byte, and what a damaged file yields.
#include "registry/hive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace lumatap::hive;
using namespace std::string_literals;

// Reads through both routes, the tool's (document, then apply) and the
// store's (straight into a tree); they must agree.
bool same_tree(const Key& a, const Key& b) {
  // The sizes are compared first because the loops below index b by a's count. Names compare here
  // with their case, and values compare by position, so two trees holding the same values in
  // another order count as different.
  if (a.name != b.name || a.values.size() != b.values.size() || a.subkeys.size() != b.subkeys.size())
    return false;
  for (std::size_t i = 0; i < a.values.size(); ++i)
    if (a.values[i].name != b.values[i].name || a.values[i].type != b.values[i].type ||
        a.values[i].data != b.values[i].data)
      return false;
  // Both iterators step together and only ia is tested against its end. The equal sub-key counts
  // checked above keep ib in range.
  for (auto ia = a.subkeys.begin(), ib = b.subkeys.begin(); ia != a.subkeys.end(); ++ia, ++ib)
    if (!same_tree(*ia->second, *ib->second)) return false;
  return true;
}

Key read_tree(const std::string& text, Document* out = nullptr) {
  // The two routes start from separate empty keys, so nothing one of them stores can mask a gap in
  // the other. A disagreement is a non-fatal failure: the caller still gets the tree built by
  // parse and apply.
  Document doc = parse(text);
  Key root;
  apply(doc, "HKEY_LOCAL_MACHINE", root);
  Key direct;
  Document report = parse_tree(text, "HKEY_LOCAL_MACHINE", direct);
  EXPECT_TRUE(same_tree(root, direct));
  EXPECT_EQ(report.error_count, doc.error_count);
  // Moving doc comes last, after its error count has been compared with the other route's. A
  // caller that passes no out gets the tree alone.
  if (out) *out = std::move(doc);
  return root;
}

struct Form {
  const char* label;
  std::uint32_t type;
  // The exact bytes, closing zero included. The s suffix on a literal keeps zeros: "portable6\0"s
  // is 10 bytes, while "abc" without the suffix is 3 bytes and has no closing zero.
  std::string data;
  std::string line;  // as written in the file
};

class ValueForm : public ::testing::TestWithParam<Form> {};

TEST_P(ValueForm, WrittenAsExpectedAndReadBackExactly) {
  const Form& f = GetParam();
  Key root;
  root.child("K").set_value("v", f.type, f.data);
  std::string text;
  write(root, "HKEY_LOCAL_MACHINE", text);
  // The key line, the value line and both newlines are matched as one piece, so the value must
  // stand directly below its key with nothing added at the end of the line.
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\K]\n" + f.line + "\n"), std::string::npos) << text;

  Document doc;
  Key back = read_tree(text, &doc);
  EXPECT_EQ(doc.error_count, 0u);
  const Value* v = back.find("K") ? back.find("K")->value("v") : nullptr;
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->type, f.type);
  EXPECT_EQ(v->data, f.data);
}

// Type 1 is quoted only when the data ends in its one zero and holds no line break; otherwise it
// becomes hex(1). Type 4 is written as dword only at exactly four bytes, low byte first: 78 56 34
// 12 gives dword:12345678. Three or five bytes fall back to hex(4), which keeps their count. The
// number in hex(...) is itself hexadecimal, so type 0x12345 gives hex(12345).
INSTANTIATE_TEST_SUITE_P(
    Forms, ValueForm,
    ::testing::Values(Form{"text", 1, "portable6\0"s, "\"v\"=\"portable6\""},
                      Form{"empty_text", 1, "\0"s, "\"v\"=\"\""},
                      Form{"escapes", 1, "C:\\a \"b\"\0"s, "\"v\"=\"C:\\\\a \\\"b\\\"\""},
                      Form{"ansi_bytes_kept", 1, "caf\xE9\0"s, "\"v\"=\"caf\xE9\""},
                      Form{"no_closing_zero", 1, "abc", "\"v\"=hex(1):61,62,63"},
                      Form{"zero_bytes_text", 1, "", "\"v\"=hex(1):"},
                      Form{"inner_zero", 1, "a\0b\0"s, "\"v\"=hex(1):61,00,62,00"},
                      Form{"line_break", 1, "a\nb\0"s, "\"v\"=hex(1):61,0a,62,00"},
                      Form{"dword", 4, "\x01\x00\x00\x00"s, "\"v\"=dword:00000001"},
                      Form{"dword_high", 4, "\x78\x56\x34\x12"s, "\"v\"=dword:12345678"},
                      Form{"dword_three_bytes", 4, "\x01\x00\x00"s, "\"v\"=hex(4):01,00,00"},
                      Form{"dword_five_bytes", 4, "\x01\x00\x00\x00\x00"s, "\"v\"=hex(4):01,00,00,00,00"},
                      Form{"dword_zero_bytes", 4, "", "\"v\"=hex(4):"},
                      Form{"binary", 3, "\x00\xff\x10"s, "\"v\"=hex:00,ff,10"},
                      Form{"none", 0, "", "\"v\"=hex(0):"},
                      Form{"multi_sz", 7, "a\0b\0\0"s, "\"v\"=hex(7):61,00,62,00,00"},
                      Form{"expand_sz", 2, "%x%\0"s, "\"v\"=hex(2):25,78,25,00"},
                      Form{"odd_type", 0x12345, "\x01"s, "\"v\"=hex(12345):01"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HiveFormat, LongValuesWrapAndReadBack) {
  std::string data;
  // 7 shares no factor with 256, so any 256 bytes in a row hold every byte value once. At two
  // digits and a comma for each byte, the value has to spread over thousands of lines.
  for (int i = 0; i < 100000; ++i) data.push_back(static_cast<char>(i * 7));
  Key root;
  root.child("K").set_value("big", 3, data);
  std::string text;
  write(root, "HKEY_LOCAL_MACHINE", text);
  std::size_t longest = 0, start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    longest = std::max(longest, nl - start);
    start = nl + 1;
  }
  EXPECT_LE(longest, 80u);
  Document doc;
  Key back = read_tree(text, &doc);
  EXPECT_EQ(doc.error_count, 0u);
  EXPECT_EQ(back.find("K")->value("big")->data, data);
}

TEST(HiveFormat, NamesKeepTheirCaseAndMatchWithoutIt) {
  // The second section spells the same key and value in another case. It must land in the first
  // one: the data becomes "y" while the spelling stays that of the first appearance, and no second
  // value appears.
  Key root = read_tree(
      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\MiXed]\n\"Machine Type\"=\"x\"\n"
      "[hkey_local_machine\\SOFTWARE\\mixed]\n\"MACHINE TYPE\"=\"y\"\n");
  Key* k = find_path(root, "software\\MIXED");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->name, "MiXed");
  ASSERT_EQ(k->values.size(), 1u);
  EXPECT_EQ(k->values[0].name, "Machine Type");
  EXPECT_EQ(k->values[0].data, "y\0"s);
  // Only ASCII letters fold: bytes of the code page compare as they are.
  root.child("\xC9t\xE9");
  // 0xC9 and 0xE9 are the upper and lower case of one letter in the Western code page, so a
  // locale-aware fold would find this key. The next line differs in t and T alone, which do fold.
  EXPECT_EQ(root.find("\xE9t\xE9"), nullptr);
  EXPECT_NE(root.find("\xC9T\xE9"), nullptr);
}

// Every byte a name may hold is written so that it reads back as the same
// name; the bytes that cannot are exactly the refused ones, and a file that
// carries them is damage, never a key or value of another name.
TEST(HiveFormat, EveryStorableNameByteReadsBackAndTheOthersAreRefused) {
  std::string refused;
  for (int b = 0; b < 256; ++b) {
    char c = static_cast<char>(b);
    // The byte stands alone, in the middle and at the end, since trimming or escaping could treat
    // these places differently. The same name serves as key name and value name, except for the
    // backslash.
    for (std::string name : {std::string(1, c), "a"s + c + "b", "ab"s + c}) {
      if (name_error(name)) {
        if (name.size() == 1) refused.push_back(c);
        continue;
      }
      Key root;
      // A backslash separates key names; in a value name it is a character.
      Key& key = c == '\\' ? root.child("K") : root.child("K").child(name);
      key.set_value(name, 1, "x\0"s);
      std::string text;
      write(root, "HKEY_LOCAL_MACHINE", text);
      Document doc;
      Key back = read_tree(text, &doc);
      EXPECT_EQ(doc.error_count, 0u) << "byte " << b;
      ASSERT_TRUE(same_tree(root, back)) << "byte " << b;
    }
  }
  // The loop runs upwards from 0 and adds a byte once, for its one-character name, so the refused
  // bytes come out in ascending order: 0, 10, 13.
  EXPECT_EQ(refused, "\0\n\r"s);
  // The carriage return sits inside the line, so it can't pass for part of a line ending. In the
  // first text the key line itself is refused and its value goes with it under the same single
  // error; in the second the key stays and its value is dropped.
  for (const char* text : {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\a\rb]\n\"v\"=\"x\"\n",
                           "REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n\"v\rw\"=\"x\"\n"}) {
    Document doc;
    Key back = read_tree(text, &doc);
    EXPECT_EQ(doc.error_count, 1u) << text;
    EXPECT_TRUE(back.subkeys.empty() || back.find("a")->values.empty()) << text;
  }
}

TEST(HiveFormat, AcceptsWhatHandWrittenFilesContain) {
  Document doc;
  Key root = read_tree(
      "REGEDIT4\r\n\r\n; a comment\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
      "\"hex\"=hex:01,02,\\\r\n  03,\\\r\n  04\r\n"
      "@=\"default\"\r\n"
      "\"spaced\" = dword:0000000a   \r\n",
      &doc);
  EXPECT_EQ(doc.error_count, 0u) << (doc.errors.empty() ? "" : doc.errors[0].message);
  Key* a = root.find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value("hex")->data, "\x01\x02\x03\x04");
  EXPECT_EQ(a->value("")->data, "default\0"s);
  EXPECT_EQ(a->value("spaced")->data, "\x0a\0\0\0"s);
}

TEST(HiveFormat, RemovalLinesDeleteKeysAndValues) {
  // Lines take effect in file order: C exists by the time its removal line is reached, and x was
  // set in the first A\B section before the second one removes it. Its neighbour y has to survive.
  Key root = read_tree(
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\\B]\n\"x\"=\"1\"\n\"y\"=\"2\"\n[HKEY_LOCAL_MACHINE\\C]\n"
      "[-HKEY_LOCAL_MACHINE\\C]\n[HKEY_LOCAL_MACHINE\\A\\B]\n\"x\"=-\n");
  EXPECT_EQ(root.find("C"), nullptr);
  Key* b = find_path(root, "A\\B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->value("x"), nullptr);
  ASSERT_NE(b->value("y"), nullptr);
  EXPECT_EQ(b->values.size(), 1u);
}

struct Damaged {
  const char* label;
  std::string text;
  std::size_t error_line;  // the first reported line
};

// Without a PrintTo in the type's own namespace, gtest prints the raw bytes of the object as the
// parameter. The label keeps the output readable.
void PrintTo(const Damaged& d, std::ostream* os) { *os << d.label; }
void PrintTo(const Form& f, std::ostream* os) { *os << f.label; }

class DamagedHive : public ::testing::TestWithParam<Damaged> {};

// Every case keeps a sound key "Good" with "v"="ok"; whatever the damage,
// that key reads and nothing lands in a wrong key.
TEST_P(DamagedHive, SoundKeysReadAndDamageIsReportedByLine) {
  const Damaged& d = GetParam();
  Document doc;
  Key root = read_tree(d.text, &doc);
  ASSERT_GE(doc.error_count, 1u);
  ASSERT_FALSE(doc.errors.empty());
  EXPECT_EQ(doc.errors[0].line, d.error_line) << doc.errors[0].message;
  Key* good = root.find("Good");
  ASSERT_NE(good, nullptr);
  ASSERT_NE(good->value("v"), nullptr);
  EXPECT_EQ(good->value("v")->data, "ok\0"s);
  // Exactly one value proves that a damaged "w" was not stored here, and that values below a bad
  // key line did not fall back into the key before it.
  EXPECT_EQ(good->values.size(), 1u);
  // What is left writes out as a sound file.
  std::string out;
  write(root, "HKEY_LOCAL_MACHINE", out);
  EXPECT_EQ(parse(out).error_count, 0u);
}

const std::string kGood = "[HKEY_LOCAL_MACHINE\\Good]\n\"v\"=\"ok\"\n";

// A path below the root through `levels` keys, each named "k".
std::string nested_path(std::size_t levels) {
  // The path starts with one name, so the loop adds levels - 1 more: 3 gives k\k\k.
  std::string path = "k";
  for (std::size_t i = 1; i < levels; ++i) path += "\\k";
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedHive,
    ::testing::Values(Damaged{"unbalanced_quotes", "REGEDIT4\n" + kGood + "\"w\"=\"no end\n", 4},
                      Damaged{"unbalanced_name", "REGEDIT4\n" + kGood + "\"w=\"x\"\n", 4},
                      Damaged{"truncated_hex", "REGEDIT4\n" + kGood + "\"w\"=hex:01,02,\\\n  03,\\", 4},
                      Damaged{"truncated_key_line", "REGEDIT4\n" + kGood + "[HKEY_LOCAL_MACH", 4},
                      Damaged{"garbage", "REGEDIT4\n" + kGood + "\x8f\xff\x01garbage\x7f\n", 4},
                      Damaged{"nul_bytes", "REGEDIT4\n" + kGood + "\"w\"=\"a\0b\"\n"s, 4},
                      Damaged{"nul_in_key_line",
                              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Go\0od]\n\"v\"=\"bad\"\n"s + kGood, 2},
                      Damaged{"ten_megabyte_line",
                              "REGEDIT4\n" + kGood + "\"w\"=\"" + std::string(10u << 20, 'x') + "\"\n", 4},
                      Damaged{"missing_header", kGood, 1},
                      Damaged{"binary_header", "\x01\x02\x03\n" + kGood, 1},
                      Damaged{"value_before_any_key", "REGEDIT4\n\"w\"=\"x\"\n" + kGood, 2},
                      Damaged{"bad_key_line_takes_its_values",
                              "REGEDIT4\n" + kGood + "[HKEY_LOCAL_MACHINE\\Bad\n\"w\"=\"lost\"\n", 4},
                      Damaged{"bad_dword", "REGEDIT4\n" + kGood + "\"w\"=dword:xyz\n", 4},
                      Damaged{"overlong_dword", "REGEDIT4\n" + kGood + "\"w\"=dword:123456789\n", 4},
                      Damaged{"bad_hex", "REGEDIT4\n" + kGood + "\"w\"=hex:zz,\\\n  01,02\n", 4},
                      Damaged{"unknown_form", "REGEDIT4\n" + kGood + "\"w\"=qword:1\n", 4},
                      Damaged{"unknown_escape", "REGEDIT4\n" + kGood + "\"w\"=\"a\\nb\"\n", 4},
                      Damaged{"overlong_key_name",
                              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + std::string(256, 'k') + "]\n" + kGood, 2},
                      // Deeper than the platform nests keys: such trees write out
                      // quadratically, and every walk over them recurses.
                      Damaged{"nested_too_deep",
                              "REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + nested_path(kMaxKeyDepth + 1) +
                                  "]\n\"w\"=\"x\"\n" + kGood,
                              2}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(HiveFormat, KeysNestAsDeepAsThePlatformAllows) {
  Document doc;
  Key root =
      read_tree("REGEDIT4\n[HKEY_LOCAL_MACHINE\\" + nested_path(kMaxKeyDepth) + "]\n\"w\"=\"x\"\n", &doc);
  EXPECT_EQ(doc.error_count, 0u);
  // This depth is the last one accepted; the nested_too_deep case goes one further and is refused.
  // Together they pin the limit from both sides, and the write below shows that the deepest key
  // also survives a round trip.
  const Key* deepest = find_path(root, nested_path(kMaxKeyDepth));
  ASSERT_NE(deepest, nullptr);
  ASSERT_NE(deepest->value("w"), nullptr);
  std::string out;
  write(root, "HKEY_LOCAL_MACHINE", out);
  Document again;
  Key back = read_tree(out, &again);
  EXPECT_EQ(again.error_count, 0u);
  EXPECT_TRUE(same_tree(root, back));
}

TEST(HiveFormat, ContinuationOfADamagedValueIsSkippedWithIt) {
  Document doc;
  Key root =
      read_tree("REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"w\"=hex:zz,\\\n  01,\\\n  02\n\"q\"=\"x\"\n", &doc);
  // The backslash still joins the two lines that follow, although the value is already bad at zz.
  // Were they read as lines of their own, each would add an error.
  EXPECT_EQ(doc.error_count, 1u);
  Key* k = root.find("K");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->value("w"), nullptr);
  ASSERT_NE(k->value("q"), nullptr);
}

TEST(HiveFormat, ValuesAfterDamageInAnotherKeyStayInTheirKey) {
  // The damaged line sits inside Good; the value after it still belongs there.
  Document doc;
  Key root = read_tree("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Good]\n\"a\"=\"1\n\"b\"=\"2\"\n", &doc);
  EXPECT_EQ(doc.error_count, 1u);
  Key* good = root.find("Good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->value("a"), nullptr);
  ASSERT_NE(good->value("b"), nullptr);
}

TEST(HiveFormat, ReportsAreBoundedOnGarbage) {
  std::string text = "REGEDIT4\n";
  for (int i = 0; i < 100000; ++i) text += "junk\n";
  Document doc = parse(text);
  EXPECT_EQ(doc.error_count, 100000u);
  EXPECT_EQ(doc.errors.size(), kMaxReportedErrors);
  EXPECT_EQ(doc.errors[5].line, 7u);
}

}  // namespace
