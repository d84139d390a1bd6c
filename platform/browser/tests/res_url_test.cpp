#include "browser/res_url.h"

#include <gtest/gtest.h>

#include "browser/res_protocol.h"

using namespace lumatap::browser;

TEST(ResUrl, Parses) {
  struct Case {
    const char* url;
    bool ok;
    const char* module;
    const char* name;
  };
  const Case cases[] = {
      {"res://brisklet.exe/Default.htm", true, "brisklet.exe", "Default.htm"},
      {"RES://Brisklet.EXE/default.HTM", true, "Brisklet.EXE", "default.HTM"},
      {"res://brisklet.exe/Selection.htm?x=1#top", true, "brisklet.exe", "Selection.htm"},
      {"res://brisklet.exe/a%20b.htm", true, "brisklet.exe", "a b.htm"},
      {"res://brisklet.exe/", false, "", ""},
      {"res:///Default.htm", false, "", ""},
      {"res://brisklet.exe", false, "", ""},
      {"res://brisklet.exe/sub/Default.htm", false, "", ""},
      {"res://brisklet.exe/..%2Fsecret", false, "", ""},
      {"res://brisklet.exe/..%5Csecret", false, "", ""},
      {"res://..%2Fetc/passwd", false, "", ""},
      {"res://C:%5Cdir%5Cx.dll/page.htm", false, "", ""},
      {"res://brisklet.exe/bad%2", false, "", ""},
      {"res://brisklet.exe/nul%00.htm", false, "", ""},
      {"http://brisklet.exe/Default.htm", false, "", ""},
  };
  for (const auto& c : cases) {
    auto u = parse_res_url(c.url);
    EXPECT_EQ(u.has_value(), c.ok) << c.url;
    if (u && c.ok) {
      EXPECT_EQ(u->module, c.module) << c.url;
      EXPECT_EQ(u->name, c.name) << c.url;
    }
  }
}

TEST(ResUrl, NamesTheModuleWithoutRegardToCase) {
  EXPECT_TRUE(res_url_names_module("res://BRISKLET.exe/x.htm", "brisklet.exe"));
  EXPECT_FALSE(res_url_names_module("res://other.dll/x.htm", "brisklet.exe"));
  EXPECT_FALSE(res_url_names_module("res://brisklet.exe/x.htm", ""));
  EXPECT_FALSE(res_url_names_module("data:text/html,res://brisklet.exe/x.htm", "brisklet.exe"));
}

TEST(ResContentType, ByExtensionAndLanguage) {
  struct Case {
    const char* name;
    LANGID language;
    const char* type;
  };
  const Case cases[] = {
      {"Default.htm", 0x0409, "text/html; charset=windows-1252"},
      {"x.HTML", 0x0007, "text/html; charset=windows-1252"},
      {"x.htm", 0x0411, "text/html; charset=shift_jis"},
      {"x.htm", 0x0804, "text/html; charset=gbk"},
      {"x.htm", 0x0404, "text/html; charset=big5"},
      {"default.css", 0x0411, "text/css; charset=shift_jis"},
      {"a.GIF", 0x0409, "image/gif"},
      {"b.jpg", 0x0409, "image/jpeg"},
      {"Helper.js", 0x0409, "text/javascript; charset=windows-1252"},
      {"noext", 0x0409, "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(res_content_type(c.name, c.language), c.type) << c.name;
}
