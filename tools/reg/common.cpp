#include "common.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace reg {

namespace hs = lumatap::registry;

bool is_switch(std::string_view arg, std::string_view name) {
  return arg.size() == name.size() + 1 && (arg[0] == '/' || arg[0] == '-') &&
         lumatap::hive::names_equal(arg.substr(1), name);
}

bool looks_like_switch(std::string_view arg) { return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-'); }

int fail(const std::string& message) {
  std::cerr << "ERROR: " << message << "\n";
  return kFailed;
}

bool parse_key(const std::string& text, hs::KeyLocation& out) {
  if (!hs::locate(text, out)) {
    fail("invalid key name '" + text + "' (it must start with HKLM, HKCU or HKCR)");
    return false;
  }
  if (lumatap::hive::name_error(out.path)) {
    fail("a key name cannot hold a line break");
    return false;
  }
  if (out.path.size() > lumatap::hive::kMaxKeyPathLength) {
    fail("key name too long");
    return false;
  }
  auto parts = lumatap::hive::split_path(out.path);
  for (auto part : parts) {
    if (part.size() > lumatap::hive::kMaxKeyNameLength) {
      fail("key name component longer than 255 characters");
      return false;
    }
  }
  if (parts.size() > lumatap::hive::kMaxKeyDepth) {
    fail("key nested deeper than 512 levels");
    return false;
  }
  return true;
}

std::string display_name(const hs::KeyLocation& loc) {
  std::string rel = loc.path.substr(std::min(loc.base.size(), loc.path.size()));
  if (!rel.empty() && rel[0] == '\\') rel.erase(0, 1);
  return rel.empty() ? loc.display_root : loc.display_root + "\\" + rel;
}

bool report_damage(const hs::Damage& damage) {
  if (damage.error_count == 0) return false;
  for (const auto& e : damage.errors) {
    if (e.line)
      std::cerr << "ERROR: " << damage.file << " line " << e.line << ": " << e.message << "\n";
    else
      std::cerr << "ERROR: " << damage.file << ": " << e.message << "\n";
  }
  if (damage.error_count > damage.errors.size())
    std::cerr << "ERROR: " << damage.file << ": " << damage.error_count - damage.errors.size()
              << " more damaged lines\n";
  return true;
}

LONG modify_hive(hs::HiveId id, hs::FunctionRef<LONG(lumatap::hive::Key& root, bool& changed)> fn) {
  std::string kept;
  LONG r = hs::modify(id, fn, &kept);
  if (!kept.empty())
    std::cout << "The hive " << hs::hive_file(id) << " was damaged: its damaged file is kept as " << kept
              << ", and only what could be read from it was written back.\n";
  return r;
}

namespace {

struct TypeName {
  std::uint32_t type;
  const char* name;
};
const TypeName kTypes[] = {{0, "REG_NONE"},
                           {1, "REG_SZ"},
                           {2, "REG_EXPAND_SZ"},
                           {3, "REG_BINARY"},
                           {4, "REG_DWORD"},
                           {5, "REG_DWORD_BIG_ENDIAN"},
                           {6, "REG_LINK"},
                           {7, "REG_MULTI_SZ"},
                           {8, "REG_RESOURCE_LIST"},
                           {9, "REG_FULL_RESOURCE_DESCRIPTOR"},
                           {10, "REG_RESOURCE_REQUIREMENTS_LIST"},
                           {11, "REG_QWORD"}};

bool parse_number(const std::string& text, std::uint64_t max, std::uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  const char* s = text.c_str();
  int base = 10;
  if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) base = 16;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, base);
  if (errno || *end || end == s || v > max) return false;
  out = v;
  return true;
}

bool parse_hex_digits(const std::string& text, std::string& out) {
  if (text.size() % 2) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
        !std::isxdigit(static_cast<unsigned char>(pair[1])))
      return false;
    out.push_back(static_cast<char>(std::strtoul(pair, nullptr, 16)));
  }
  return true;
}

}  // namespace

std::optional<std::uint32_t> type_from_name(std::string_view name) {
  for (const auto& t : kTypes)
    if (lumatap::hive::names_equal(name, t.name)) return t.type;
  return std::nullopt;
}

std::string type_name(std::uint32_t type) {
  for (const auto& t : kTypes)
    if (t.type == type) return t.name;
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%X", type);
  return buf;
}

std::optional<std::string> encode(std::uint32_t type, const std::string& data, const std::string& separator,
                                  std::string& error) {
  std::string out;
  switch (type) {
    case 1:
    case 2:
      return data + std::string(1, '\0');
    case 7: {
      if (separator.empty()) {
        error = "the separator must not be empty";
        return std::nullopt;
      }
      std::size_t pos = 0;
      while (!data.empty()) {
        std::size_t next = data.find(separator, pos);
        out += data.substr(pos, next - pos);
        out.push_back('\0');
        if (next == std::string::npos) break;
        pos = next + separator.size();
      }
      out.push_back('\0');
      return out;
    }
    case 4:
    case 5:
    case 11: {
      std::uint64_t v = 0;
      std::uint64_t max = type == 11 ? ~0ull : 0xFFFFFFFFull;
      if (!data.empty() && !parse_number(data, max, v)) {
        error = "invalid number '" + data + "' for " + type_name(type) + " (decimal or 0x hex)";
        return std::nullopt;
      }
      int n = type == 11 ? 8 : 4;
      for (int i = 0; i < n; ++i) {
        int shift = type == 5 ? 8 * (n - 1 - i) : 8 * i;
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
      }
      return out;
    }
    default:
      if (!parse_hex_digits(data, out)) {
        error = "invalid hex data '" + data + "' for " + type_name(type) + " (pairs of hex digits)";
        return std::nullopt;
      }
      return out;
  }
}

std::string format_data(const lumatap::hive::Value& v) {
  const std::string& d = v.data;
  char buf[32];
  switch (v.type) {
    case 1:
    case 2:
      return d.substr(0, d.find('\0'));
    case 7: {
      std::string out;
      std::size_t pos = 0;
      while (pos < d.size() && d[pos] != '\0') {
        std::size_t end = d.find('\0', pos);
        if (!out.empty()) out += "\\0";
        out += d.substr(pos, end - pos);
        if (end == std::string::npos) break;
        pos = end + 1;
      }
      return out;
    }
    case 4:
      if (d.size() == 4) {
        std::uint32_t n = 0;
        for (int i = 3; i >= 0; --i)
          n = (n << 8) | static_cast<unsigned char>(d[static_cast<std::size_t>(i)]);
        std::snprintf(buf, sizeof buf, "0x%x", n);
        return buf;
      }
      break;
    case 11:
      if (d.size() == 8) {
        unsigned long long n = 0;
        for (int i = 7; i >= 0; --i)
          n = (n << 8) | static_cast<unsigned char>(d[static_cast<std::size_t>(i)]);
        std::snprintf(buf, sizeof buf, "0x%llx", n);
        return buf;
      }
      break;
  }
  std::string out;
  for (char c : d) {
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
    out += buf;
  }
  return out;
}

bool confirm(const std::string& question) {
  if (!::isatty(0)) return false;
  std::cout << question << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

int usage(int code) {
  (code == kOk ? std::cout : std::cerr) << R"(Usage:
  reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEP] [/d DATA] [/f]
  reg query KEY [/v NAME | /ve] [/s]
  reg delete KEY [/v NAME | /ve | /va] [/f]
  reg import FILE           (REGEDIT4, or Version 5.00 in UTF-16)
  reg export KEY FILE [/y]

KEY      HKLM\path, HKCU\path or HKCR\path (also HKEY_LOCAL_MACHINE,
         HKEY_CURRENT_USER, HKEY_CLASSES_ROOT). HKCR is HKLM\Software\Classes.
/v NAME  the value NAME; /ve the default (unnamed) value; /va all values.
/t TYPE  REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD,
         REG_DWORD_BIG_ENDIAN, REG_BINARY, REG_NONE.
/d DATA  text for the string types (a closing zero is added); for REG_MULTI_SZ
         the strings separated by \0 (or by /s SEP); a decimal or 0x hex number
         for the number types; pairs of hex digits for REG_BINARY, REG_NONE.
/f       overwrite or delete without asking; /y overwrite the export file.

Values the forms above cannot express -- a REG_SZ without its closing zero,
a value of zero bytes, a REG_DWORD of three or five bytes, any type number --
are written with `reg import` of a REGEDIT4 file whose hex(TYPE): lines give
the exact bytes (TYPE in hex: 1 is REG_SZ, 4 is REG_DWORD), for example:

  REGEDIT4

  [HKEY_LOCAL_MACHINE\Software\Example]
  "No closing zero"=hex(1):70,6f,72,74,61,62,6c,65,36
  "Empty text"=hex(1):00
  "Zero bytes"=hex(1):
  "Three bytes"=hex(4):01,00,00

The hives are system.reg (HKLM) and user.reg (HKCU) in $LUMATAP_PREFIX.
)";
  return code;
}

}  // namespace reg
