#include "text/locale.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "registry/registry.h"

namespace lumatap {
namespace {

struct Language {
  const char* code;
  WORD primary;
};
constexpr Language kLanguages[] = {
    {"da", 0x06}, {"de", 0x07}, {"en", 0x09}, {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C},
    {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"no", 0x14},
    {"nn", 0x14}, {"pt", 0x16}, {"sv", 0x1D}, {"zh", 0x04},
};

struct Region {
  const char* locale;  // language_REGION
  LANGID id;
};
constexpr Region kRegions[] = {
    {"da_DK", 0x0406}, {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007},
    {"de_LI", 0x1407}, {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0C09}, {"en_CA", 0x1009},
    {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"es_MX", 0x080A}, {"es_ES", 0x0C0A}, {"fi_FI", 0x040B},
    {"fr_FR", 0x040C}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
    {"it_IT", 0x0410}, {"it_CH", 0x0810}, {"ja_JP", 0x0411}, {"ko_KR", 0x0412}, {"nl_NL", 0x0413},
    {"nl_BE", 0x0813}, {"nb_NO", 0x0414}, {"no_NO", 0x0414}, {"nn_NO", 0x0814}, {"pt_BR", 0x0416},
    {"pt_PT", 0x0816}, {"sv_SE", 0x041D}, {"sv_FI", 0x081D}, {"zh_TW", 0x0404}, {"zh_CN", 0x0804},
    {"zh_HK", 0x0C04}, {"zh_SG", 0x1004},
};

constexpr LANGID kEnglishUS = 0x0409;

UINT code_page_of(LANGID id) {
  if (PRIMARYLANGID(id) == 0x11) return 932;
  if (PRIMARYLANGID(id) == 0x04) {
    WORD sub = SUBLANGID(id);
    return sub == 2 || sub == 4 ? 936 : 950;  // PRC and Singapore use simplified script
  }
  return 1252;
}

bool supported_code_page(unsigned long cp) {
  return cp == CP_UTF8 || cp == 1252 || cp == 932 || cp == 936 || cp == 950;
}

// "xx_YY.UTF-8@mod", "C.utf8": the codeset part names UTF-8.
bool names_utf8(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string set = name.substr(dot + 1, name.find('@', dot) - dot - 1);
  for (char& c : set) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return set == "utf-8" || set == "utf8";
}

const char* locale_name() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "";
}

// Reads a REG_SZ or REG_DWORD value as a number; the text is decimal or hex.
bool read_number(HKEY key, const char* name, int base, unsigned long* out) {
  BYTE data[64];
  DWORD type = 0;
  DWORD size = sizeof data - 1;
  if (RegQueryValueExA(key, name, nullptr, &type, data, &size) != ERROR_SUCCESS) return false;
  if (type == REG_DWORD && size == 4) {
    DWORD v;
    std::memcpy(&v, data, 4);
    *out = v;
    return true;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  data[size] = 0;
  const char* text = reinterpret_cast<const char*>(data);
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, base);
  if (end == text || (*end != '\0' && *end != ' ')) return false;
  *out = v;
  return true;
}

LocaleInfo from_registry(LocaleInfo info) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return info;
  unsigned long v = 0;
  if (read_number(key, "LangID", 16, &v) && v != 0 && v <= 0xFFFF) {
    info.lang_id = static_cast<LANGID>(v);
    // UTF-8 holds every language; a language's own code page comes with it.
    if (info.code_page != CP_UTF8) info.code_page = code_page_of(info.lang_id);
  }
  if (read_number(key, "ACP", 10, &v) && supported_code_page(v)) info.code_page = static_cast<UINT>(v);
  RegCloseKey(key);
  return info;
}

std::mutex mutex;
std::atomic<bool> loaded{false};
LocaleInfo current{1252, kEnglishUS};
// The registry may convert text while it is read; such calls see the locale alone.
thread_local bool loading = false;

LocaleInfo get() {
  if (loaded.load(std::memory_order_acquire)) return current;
  if (loading) return locale_from_name(locale_name());
  std::lock_guard<std::mutex> lock(mutex);
  if (!loaded.load(std::memory_order_relaxed)) {
    loading = true;
    current = from_registry(locale_from_name(locale_name()));
    loading = false;
    loaded.store(true, std::memory_order_release);
  }
  return current;
}

}  // namespace

LocaleInfo locale_from_name(const char* name) {
  std::string s = name ? name : "";
  const bool utf8 = names_utf8(s);
  s = s.substr(0, s.find_first_of(".@"));
  std::string lang = s.substr(0, s.find('_'));
  std::string region = s.find('_') == std::string::npos ? "" : s.substr(s.find('_') + 1);
  for (char& c : lang) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (char& c : region) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);

  const Language* language = nullptr;
  for (const Language& l : kLanguages)
    if (lang == l.code) language = &l;
  if (!language) return {utf8 ? CP_UTF8 : 1252u, kEnglishUS};

  std::string full = lang + "_" + region;
  LANGID id = MAKELANGID(language->primary, SUBLANG_DEFAULT);
  if (lang == "nn") id = 0x0814;
  for (const Region& r : kRegions)
    if (full == r.locale) id = r.id;
  return {utf8 ? CP_UTF8 : code_page_of(id), id};
}

void reload_locale() {
  std::lock_guard<std::mutex> lock(mutex);
  loaded.store(false, std::memory_order_release);
}

}  // namespace lumatap

UINT GetACP() { return lumatap::get().code_page; }

UINT GetOEMCP() {
  UINT acp = GetACP();
  return acp == 1252 ? 437 : acp;
}

LANGID GetUserDefaultUILanguage() { return lumatap::get().lang_id; }

LANGID GetUserDefaultLangID() { return lumatap::get().lang_id; }
