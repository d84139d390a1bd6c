// The resource API over this test program's own .rsrc section (built from
// testdata/resources/lumatest.rc by the resource pipeline) and over real
// Windows programs loaded as data files.
#include "resources/resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/errors.h"
#include "temp_dir.h"
#include "text/locale.h"
#include "text/text.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = LUMATAP_RES_FIXTURES;

// Every test starts from its own prefix and the language it asks for.
class Resources : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The folder and the prefix are static, so files that one test
  // leaves are still there for the next, and tests that write keep to folders of their own.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<lumatap::test::TempDir>("res");
    prefix_ = dir_->path();
    fs::create_directories(prefix_ / "drive_c");
    ::setenv("LUMATAP_PREFIX", prefix_.c_str(), 1);
  }
  static void TearDownTestSuite() { dir_.reset(); }
  // Undoes the locale of the test before, so the order of tests does not matter and a test that
  // names no locale gets English.
  void SetUp() override { use_locale("en_US"); }

  // LC_ALL overrides LANG and the other LC_ variables, so the machine's own settings do not show
  // through. The variable has to be set before reload_locale is called. The locale decides the
  // code page as well as the language: ja_JP gives 932.
  static void use_locale(const char* name) {
    ::setenv("LC_ALL", name, 1);
    lumatap::reload_locale();
  }
  // The text is converted back with the code page in force now, so loading and converting must
  // happen under the same locale. It also checks that the count returned leaves out the zero. An
  // absent string comes back as "".
  static std::string load_utf8(HINSTANCE module, UINT id) {
    char buffer[512];
    int n = LoadStringA(module, id, buffer, sizeof buffer);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
    return lumatap::ansi_to_utf8(buffer);
  }
  // Takes the type before the name, while FindResourceA takes the name first; both are LPCSTR, so
  // the compiler does not notice a swap. The bytes are copied and stay usable after the module is
  // freed. An absent resource gives an empty vector.
  static std::vector<std::uint8_t> bytes_of(HMODULE module, LPCSTR type, LPCSTR name) {
    HRSRC r = FindResourceA(module, name, type);
    if (!r) return {};
    auto* p = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, r)));
    return {p, p + SizeofResource(module, r)};
  }
  static std::string text_of(HMODULE module, LPCSTR type, LPCSTR name) {
    auto b = bytes_of(module, type, name);
    return {b.begin(), b.end()};
  }
  // Reads in binary mode, since the result is compared byte for byte with a resource. A file that
  // cannot be opened gives an empty string.
  static std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static std::unique_ptr<lumatap::test::TempDir> dir_;
  static fs::path prefix_;
};
std::unique_ptr<lumatap::test::TempDir> Resources::dir_;
fs::path Resources::prefix_;

struct PageLanguage {
  const char* locale;
  LANGID stored;  // the language id of the copy that must be chosen
  const char* caption;
};
// The stored id shows which fallback applied. de_AT is 0x0C07 and gets the region-free 0x0007;
// zh_TW is 0x0404 and finds its own copy; zh_HK is 0x0C04, finds neither that nor 0x0004 and ends
// at English.
const PageLanguage kPageLanguages[] = {
    {"de_DE", 0x0007, "Ketrel Lumatap-Tasten: Einstellungen ändern"},
    {"de_AT.UTF-8", 0x0007, "Ketrel Lumatap-Tasten: Einstellungen ändern"},
    {"es_ES.UTF-8", 0x000A, "Configuración de los botones Ketrel Lumatap"},
    {"fr_CA.UTF-8", 0x000C, "Paramètres des boutons Ketrel Lumatap"},
    {"it_IT.UTF-8", 0x0010, "Proprietà dei pulsanti Ketrel Lumatap"},
    {"nl_BE.UTF-8", 0x0013, "Ketrel Lumatap-knoppen: één druk, één programma"},
    {"nb_NO.UTF-8", 0x0014, "Innstillinger for Ketrel Lumatap-knapper på tastaturet"},
    {"pt_BR.UTF-8", 0x0016, "Configurações dos botões Ketrel Lumatap"},
    {"zh_TW", 0x0404, "Ketrel Lumatap 按鈕設定"},
    {"da_DK.UTF-8", 0x0406, "Indstillinger for Ketrel Lumatap-knapper på tastaturet"},
    {"en_US", 0x0409, "Ketrel Lumatap Button Settings"},
    {"fi_FI.UTF-8", 0x040B, "Ketrel Lumatap -näppäinten asetukset"},
    {"ja_JP", 0x0411, "Ketrel Lumatap ボタンの設定"},
    {"sv_SE.UTF-8", 0x041D, "Inställningar för Ketrel Lumatap-knappar"},
    {"zh_CN", 0x0804, "Ketrel Lumatap 按钮设置"},
    // Languages without a copy of their own get English.
    {"ko_KR.UTF-8", 0x0409, "Ketrel Lumatap Button Settings"},
    {"zh_HK.UTF-8", 0x0409, "Ketrel Lumatap Button Settings"},
    {"en_GB.UTF-8", 0x0409, "Ketrel Lumatap Button Settings"},
    {"C", 0x0409, "Ketrel Lumatap Button Settings"},
};

TEST_F(Resources, StringTableInEveryPageLanguage) {
  for (const auto& c : kPageLanguages) {
    SCOPED_TRACE(c.locale);
    use_locale(c.locale);
    // Strings are stored sixteen to a block, numbered id / 16 + 1: string 101 is entry 5 of block
    // 7, string 1013 is entry 5 of block 64.
    EXPECT_EQ(load_utf8(nullptr, 101), c.caption);
    auto block = lumatap::find_resource(nullptr, RT_STRING, MAKEINTRESOURCEA(101 / 16 + 1));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->language, c.stored);
    // The language is chosen per block of 16: string 100 shares 101's block, so
    // a language without its own copy of 100 has none; block 64 exists only
    // in English and serves everyone.
    EXPECT_EQ(load_utf8(nullptr, 100),
              c.stored == 0x0409
                  ? "OLE initialization failed.  Make sure that the OLE libraries are the correct version."
                  : "");
    EXPECT_EQ(load_utf8(nullptr, 1013), "Ketrel Lumatap Button Support");
  }
}

TEST_F(Resources, StringBlockHoldsFourteenLanguages) {
  // Ascending by number, so all region-free ids come before 0x0404.
  const std::vector<LANGID> expected = {0x0007, 0x000A, 0x000C, 0x0010, 0x0013, 0x0014, 0x0016,
                                        0x0404, 0x0406, 0x0409, 0x040B, 0x0411, 0x041D, 0x0804};
  EXPECT_EQ(lumatap::resource_languages(nullptr, RT_STRING, MAKEINTRESOURCEA(7)), expected);
  // An exact language asks for that copy only.
  EXPECT_NE(FindResourceExA(nullptr, RT_STRING, MAKEINTRESOURCEA(7), 0x0411), nullptr);
  // Clears the error first, so the code checked below has to come from this call.
  SetLastError(0);
  // With language 0 a German user gets the 0x0007 copy, but a language given by number has no
  // fallback. Type and name exist, so the error names the language.
  EXPECT_EQ(FindResourceExA(nullptr, RT_STRING, MAKEINTRESOURCEA(7), 0x0407), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

TEST_F(Resources, StringIdsAtBlockEdges) {
  // 16 / 16 + 1 and 31 / 16 + 1 are both 2, while 15 / 16 + 1 is 1. To the caller an empty slot
  // and an absent block look the same.
  EXPECT_EQ(load_utf8(nullptr, 16), "first of block 2");
  EXPECT_EQ(load_utf8(nullptr, 31), "last of block 2");
  EXPECT_EQ(load_utf8(nullptr, 17), "");  // inside a present block, but empty
  EXPECT_EQ(load_utf8(nullptr, 15), "");  // block 1 does not exist
  EXPECT_EQ(load_utf8(nullptr, 1013), "Ketrel Lumatap Button Support");
}

TEST_F(Resources, LoadStringBufferRules) {
  // String 2000 is "0123456789" in English.
  struct Case {
    int size;
    int result;
    const char* text;
  };
  // The size counts the zero, so for this ten-character string the result is the smaller of 10 and
  // size - 1.
  const Case cases[] = {
      {11, 10, "0123456789"},  // exact fit with the zero
      {10, 9, "012345678"},    // one short: cut, still terminated
      {2, 1, "0"},
      {1, 0, ""},  // room for the zero only
      {100, 10, "0123456789"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[128];
    // The filling makes a missing zero as visible as a write too far. The sizes must stay below
    // 128, because buffer[c.size] is read afterwards.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(nullptr, 2000, buffer, c.size), c.result);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer";
  }
  // Starts with text to show that an absent id still empties the buffer.
  char buffer[8] = "keep";
  EXPECT_EQ(LoadStringA(nullptr, 4321, buffer, sizeof buffer), 0);  // absent id
  EXPECT_STREQ(buffer, "");
  // Without a buffer, or with a size of 0, there is no room even for the zero, and the result is
  // 0.
  EXPECT_EQ(LoadStringA(nullptr, 2000, nullptr, 10), 0);
  EXPECT_EQ(LoadStringA(nullptr, 2000, buffer, 0), 0);
}

TEST_F(Resources, LoadStringNeverSplitsADoubleByteCharacter) {
  use_locale("ja_JP");  // code page 932: each of these characters is two bytes
  // Stops the test under another code page, as the byte counts below hold only for this one: seven
  // characters make 14 bytes.
  ASSERT_EQ(GetACP(), 932u);
  char buffer[64];
  ASSERT_EQ(LoadStringA(nullptr, 2000, buffer, sizeof buffer), 14);
  EXPECT_EQ(lumatap::ansi_to_utf8(buffer), "日本語の文字列");
  EXPECT_EQ(LoadStringA(nullptr, 2000, buffer, 6), 4);  // 5 bytes of room: two characters
  EXPECT_EQ(lumatap::ansi_to_utf8(buffer), "日本");
  // Size 2 leaves one byte beside the zero, half a character, so nothing is copied.
  EXPECT_EQ(LoadStringA(nullptr, 2000, buffer, 2), 0);
}

TEST_F(Resources, HtmlByNameInAnyCaseAndLanguage) {
  const std::string dir = LUMATAP_RES_TESTDATA;
  // These four lookups must reach one resource: the name in three spellings, and the type as a
  // constant, as a number and as the string "#23".
  EXPECT_EQ(text_of(nullptr, RT_HTML, "Default.htm"), file_text(dir + "/default.htm"));
  EXPECT_EQ(text_of(nullptr, RT_HTML, "default.HTM"), file_text(dir + "/default.htm"));
  EXPECT_EQ(text_of(nullptr, MAKEINTRESOURCEA(23), "DEFAULT.HTM"), file_text(dir + "/default.htm"));
  EXPECT_EQ(text_of(nullptr, "#23", "DEFAULT.HTM"), file_text(dir + "/default.htm"));
  struct Case {
    const char* locale;
    const char* file;
  };
  // The selection page exists as 0x0007, 0x0409 and 0x0411. de_CH is 0x0807 and falls back to
  // 0x0007, ja_JP matches exactly, and fr_FR finds no French copy and gets English.
  for (const Case& c : {Case{"de_CH", "selection_de.htm"}, Case{"ja_JP", "selection_ja.htm"},
                        Case{"fr_FR", "selection_en.htm"}, Case{"en_US", "selection_en.htm"}}) {
    SCOPED_TRACE(c.locale);
    use_locale(c.locale);
    EXPECT_EQ(text_of(nullptr, RT_HTML, "selection.htm"), file_text(dir + "/" + c.file));
    // A German user still gets the English-only start page.
    EXPECT_EQ(text_of(nullptr, RT_HTML, "Default.htm"), file_text(dir + "/default.htm"));
  }
  EXPECT_EQ(lumatap::resource_languages(nullptr, RT_HTML, "Selection.htm"),
            (std::vector<LANGID>{0x0007, 0x0409, 0x0411}));
  auto names = lumatap::resource_names(nullptr, RT_HTML);
  // Each name is listed once, however many languages it has, and in the upper case in which it is
  // stored.
  EXPECT_EQ(names, (std::vector<lumatap::ResourceName>{{"DEFAULT.HTM", 0}, {"SELECTION.HTM", 0}}));
}

TEST_F(Resources, LookupFailuresSetTheirError) {
  struct Case {
    LPCSTR type;
    LPCSTR name;
    DWORD error;
  };
  // The lookup goes from type to name to language, and the first level that fails decides the
  // error. "#103" is read as id 103, so it fails as a missing dialog, not as a malformed name.
  const Case cases[] = {
      {MAKEINTRESOURCEA(77), MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {RT_HTML, "MISSING.HTM", ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_HTML, MAKEINTRESOURCEA(5), ERROR_RESOURCE_NAME_NOT_FOUND},
      {RT_DIALOG, "#103", ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceA(nullptr, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Dialog 102 does exist in the running program, so the handle is the only possible reason for
  // this failure.
  int not_a_module = 0;
  EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&not_a_module), MAKEINTRESOURCEA(102), RT_DIALOG),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(Resources, DialogTemplateAndInitRecord) {
  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandleA("RESOURCES_TEST"), nullptr);  // ".dll" is implied
  EXPECT_EQ(GetModuleHandleA("resources_test"), nullptr);
  EXPECT_EQ(lumatap::module_file_path(self), fs::canonical("/proc/self/exe").string());

  auto t = bytes_of(self, RT_DIALOG, "#102");
  // The last field read below is u16(24), which covers bytes 24 and 25. Stopping here keeps the
  // readers inside the vector.
  ASSERT_GE(t.size(), 26u);
  // Both helpers read little-endian fields at byte offsets of the extended template: extended
  // style at 8, style at 12, number of controls at 16, width at 22 and height at 24.
  auto u16 = [&](std::size_t at) { return t[at] | (t[at + 1] << 8); };
  auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | (u16(at + 2) << 16)); };
  EXPECT_EQ(u16(0), 1);            // extended template
  EXPECT_EQ(u16(2), 0xFFFF);       // its signature
  EXPECT_EQ(u32(8), 0x00040000u);  // WS_EX_APPWINDOW
  EXPECT_EQ(u32(12),
            0x10CA00C0u);  // WS_VISIBLE|WS_CAPTION|WS_SYSMENU|WS_MINIMIZEBOX|DS_MODALFRAME|DS_SETFONT
  EXPECT_EQ(u16(16), 2);   // controls
  EXPECT_EQ(u16(22), 324);
  EXPECT_EQ(u16(24), 308);
  // The browser control's class is stored as its class-id string.
  std::u16string guid = u"{8856F961-340A-11D0-A96B-00C04FD705A2}";
  // The template holds its text as UTF-16, so the search is for the string's raw bytes, two per
  // character.
  std::string raw(reinterpret_cast<const char*>(guid.data()), guid.size() * 2);
  EXPECT_NE(std::string(t.begin(), t.end()).find(raw), std::string::npos);

  EXPECT_EQ(bytes_of(self, RT_DLGINIT, MAKEINTRESOURCEA(102)),
            (std::vector<std::uint8_t>{0xE8, 0x03, 0x76, 0x03, 4, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0}));
  auto version = bytes_of(self, RT_VERSION, MAKEINTRESOURCEA(1));
  EXPECT_GT(version.size(), 92u);
}

// Pixel patterns of the decoder test icon (tools/picgen/test_icon.cpp).
struct Rgba {
  // Plain ints, so that a failure prints numbers; std::uint8_t values would be printed as
  // characters.
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgba& p) {
  return o << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}
// The colours change along both axes, so rows in the wrong order, swapped channels or a shifted
// palette show up as mismatches. Transparent pixels are compared with their colours too, not by
// alpha alone.
Rgba expected_pixel(int image, int x, int y) {
  switch (image) {
    case 0: {
      // The index into a palette of 16 colours: x 3, y 2 gives 5 and so the colour 80, 175, 5,
      // opaque because x is not below 2.
      int i = (x + y) % 16;
      return {i * 16, 255 - i * 16, i, x < 2 ? 0 : 255};
    }
    case 1: {
      // The index runs through 256 colours and wraps. Green is three times the index cut to a
      // byte: index 100 gives 300, stored as 44.
      int i = (x * 7 + y * 3) % 256;
      return {i, (i * 3) & 255, 255 - i, y < 3 ? 0 : 255};
    }
    case 2:
      return {x * 5, y * 5, (x + y) * 2, x == y ? 0 : 255};
    case 3:
      // Here alpha varies with the pixel, from 7 at x 0 to 255 at x 31, so partial values have to
      // come through unchanged and the colours must not be multiplied by them.
      return {x * 8, y * 8, 128, (x * 8 + 7) & 255};
    default:
      return {x * 4, y * 4, 0x40, x + y < 8 ? 0 : 255};
  }
}

void expect_icon_images(HICON icon) {
  auto* images = lumatap::icon_images(icon);
  ASSERT_NE(images, nullptr);
  ASSERT_EQ(images->size(), 5u);
  // Two images are 32 pixels wide, with 8 and 32 bits; the check of best_icon_image at size 32
  // depends on that tie.
  const int sizes[] = {16, 32, 48, 32, 64}, bits[] = {4, 8, 24, 32, 32};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto& image = (*images)[i];
    EXPECT_EQ(image.width, sizes[i]);
    EXPECT_EQ(image.height, sizes[i]);
    EXPECT_EQ(image.bit_count, bits[i]);
    EXPECT_EQ(image.is_png(), i == 4);
    lumatap::RgbaImage rgba;
    ASSERT_TRUE(lumatap::decode_icon_image(image.bytes, rgba));
    ASSERT_EQ(rgba.width, sizes[i]);
    ASSERT_EQ(rgba.height, sizes[i]);
    int wrong = 0;
    for (int y = 0; y < rgba.height; ++y)
      for (int x = 0; x < rgba.width; ++x) {
        // Four bytes per pixel and no padding between rows: in the 16-pixel image, x 3, y 2 starts
        // at (2 * 16 + 3) * 4 = 140.
        const std::uint8_t* p = &rgba.pixels[(y * rgba.width + x) * 4];
        Rgba got{p[0], p[1], p[2], p[3]}, want = expected_pixel(i, x, y);
        // The counter moves only on a mismatch, so each image reports its first three wrong pixels
        // at most instead of thousands.
        if (got != want && wrong++ < 3) ADD_FAILURE() << x << "," << y << ": " << got << " != " << want;
      }
  }
}

TEST_F(Resources, IconImagesDecode) {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(128)), icon);  // shared
  expect_icon_images(icon);
  // Size 16 has an exact match. At 32 two images tie and the one with more bits wins. For 40 the
  // smallest that is big enough is 48, and for 100 none is, so the largest, 64, is taken.
  EXPECT_EQ(lumatap::best_icon_image(icon, 16)->bit_count, 4);
  EXPECT_EQ(lumatap::best_icon_image(icon, 32)->bit_count, 32);
  EXPECT_EQ(lumatap::best_icon_image(icon, 40)->width, 48);
  EXPECT_EQ(lumatap::best_icon_image(icon, 100)->width, 64);
  EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(129)), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(32512)), nullptr);
  // The address of a local variable is a pointer that LoadIconA never gave out, so it has to be
  // recognised as unknown.
  EXPECT_EQ(lumatap::icon_images(reinterpret_cast<HICON>(&icon)), nullptr);
}

TEST_F(Resources, WindowsProgramsAsDataFiles) {
  for (const char* file : {"vantrel.exe", "vantrel32.exe"}) {
    SCOPED_TRACE(file);
    use_locale("en_US");
    HMODULE m = LoadLibraryExA((kFixtures / file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m, nullptr) << GetLastError();
    EXPECT_EQ(load_utf8(m, 1013), "Ketrel Lumatap Button Support");
    use_locale("de_DE");
    // This program has English but no region-free German, so the German text can only come from an
    // exact 0x0407 copy.
    EXPECT_EQ(load_utf8(m, 1013), "Ketrel Lumatap-Tastenunterstützung");
    use_locale("de_AT.UTF-8");  // no 0x0C07 and no 0x0007 copy: English
    EXPECT_EQ(load_utf8(m, 1013), "Ketrel Lumatap Button Support");
    EXPECT_EQ(text_of(m, RT_RCDATA, "readme.txt"),
              file_text(std::string(LUMATAP_RES_TESTDATA) + "/selection_en.htm"));
    HICON icon = LoadIconA(m, MAKEINTRESOURCEA(1));
    ASSERT_NE(icon, nullptr);
    expect_icon_images(icon);
    // The module was loaded by its full path and is found again by its bare file name.
    EXPECT_EQ(GetModuleHandleA(file), m);
    EXPECT_TRUE(FreeLibrary(m));
    // One load is ended by one free; after that the handle is unknown and a second free fails.
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_NE(lumatap::icon_images(icon), nullptr);  // icons outlive their module
  }
}

TEST_F(Resources, OurOwnFilesAsDataFiles) {
  HMODULE m = LoadLibraryExA("/proc/self/exe", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  // The same file as the running program, but a module of its own with a separate handle.
  EXPECT_NE(m, GetModuleHandleA(nullptr));
  EXPECT_EQ(load_utf8(m, 101), "Ketrel Lumatap Button Settings");
  EXPECT_TRUE(FreeLibrary(m));
  // Running code is not on offer.
  EXPECT_EQ(LoadLibraryExA("/proc/self/exe", nullptr, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(Resources, DosPathsThroughTheDriveTable) {
  const fs::path dir = prefix_ / "drive_c/Program Files/Ketrel/Lumatap Button Support";
  fs::create_directories(dir);
  // The file and its folders are created in one spelling and asked for in another below. Linux
  // file systems usually tell the two apart, so the path lookup has to ignore case itself.
  fs::copy_file(kFixtures / "vantrel.exe", dir / "Vantrel.exe", fs::copy_options::overwrite_existing);
  HMODULE m = LoadLibraryExA("C:\\Program Files\\KETREL\\Lumatap Button Support\\vantrel.EXE", nullptr,
                             LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr) << GetLastError();
  EXPECT_EQ(load_utf8(m, 1013), "Ketrel Lumatap Button Support");
  FreeLibrary(m);
  // Z: stands for the root of the Unix tree. The rest of the path keeps its forward slashes, which
  // have to work as well as backslashes.
  const std::string z = "Z:" + (kFixtures / "vantrel32.exe").string();
  m = LoadLibraryExA(z.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr) << GetLastError();
  FreeLibrary(m);
}

// Files that are not modules, or damaged ones, fail with the platform's error.
TEST_F(Resources, DamagedFilesFail) {
  const fs::path dir = prefix_ / "damaged";
  // Creates the "damaged" folder and, inside it, a folder with a program's name; opening that one
  // must fail with access denied, not as a bad format.
  fs::create_directories(dir / "folder.exe");
  auto pe = file_text(kFixtures / "vantrel.exe");
  auto self = file_text("/proc/self/exe");
  // The stream closes at the end of its statement. The calls stand in the initialiser of the
  // table, so all the files are complete before the first load.
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  auto patched = [](std::string s, std::size_t at, std::string_view with) {
    return s.replace(at, with.size(), with);
  };
  // Reads the low two bytes of the PE header's offset. The casts matter where char is signed: a
  // byte above 0x7F would become negative and spoil the sum.
  const std::uint32_t pe_at =
      static_cast<unsigned char>(pe[0x3C]) | (static_cast<unsigned char>(pe[0x3D]) << 8);
  struct Case {
    std::string path;
    DWORD error;
  };
  // The signature takes 4 bytes and the file header 20, so pe_at + 24 is the optional header's
  // magic; 0x0107 is neither PE32 nor PE32+. The cut at pe_at + 30 ends six bytes into that
  // header, and offset 0x7FFFFFF0 points far past the file. Forty bytes are less than either ELF
  // header, 52 or 64, and class 7 is neither 32-bit nor 64-bit.
  const Case cases[] = {
      {(dir / "missing.exe").string(), ERROR_FILE_NOT_FOUND},
      {(dir / "folder.exe").string(), ERROR_ACCESS_DENIED},
      {write("empty.exe", ""), ERROR_BAD_FORMAT},
      {write("text.exe", "just some text, neither ELF nor PE\n"), ERROR_BAD_FORMAT},
      {write("mz.exe", "MZ"), ERROR_BAD_FORMAT},
      {write("pe-head.exe", pe.substr(0, pe_at + 30)), ERROR_BAD_FORMAT},
      {write("pe-half.exe", pe.substr(0, pe.size() / 2)), ERROR_BAD_FORMAT},
      {write("pe-lfanew.exe", patched(pe, 0x3C, std::string("\xF0\xFF\xFF\x7F", 4))), ERROR_BAD_FORMAT},
      {write("pe-magic.exe", patched(pe, pe_at + 24, "\x07\x01")), ERROR_BAD_FORMAT},
      {write("elf-head.exe", self.substr(0, 40)), ERROR_BAD_FORMAT},
      {write("elf-no-table.exe", self.substr(0, self.size() / 2)), ERROR_BAD_FORMAT},
      {write("elf-class.exe", patched(self, 4, "\x07")), ERROR_BAD_FORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExA(c.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
