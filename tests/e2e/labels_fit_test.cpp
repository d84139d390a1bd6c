// Every label fits its fixed-width button in the languages with the longest
// words: no wider than its button, and on no more lines than the English
// label takes there. Each page is shown in the lower frame and measured.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "journey.h"

namespace lumatap::e2e {
namespace {

// "id lines wider" for each shown button, one a line.
const char kButtonLines[] =
    "Array.prototype.filter.call(document.querySelectorAll('button, input[type=button]'), function (b) { "
    "return b.offsetWidth > 0; }).map(function (b) { var r = document.createRange(), tops = {}; "
    "r.selectNodeContents(b); Array.prototype.forEach.call(r.getClientRects(), function (c) { "
    "tops[Math.round(c.top)] = 1; }); return b.id + ' ' + Math.max(1, Object.keys(tops).length) + ' ' + "
    "(b.scrollWidth > b.clientWidth ? 1 : 0) + ' ' + (b.value || b.textContent).trim(); }).join('\\n')";

struct Label {
  int lines = 0;
  bool wider = false;
  std::string text;
};

using LabelsFit = Journey;

TEST_F(LabelsFit, EveryButtonLabelFitsInGermanItalianAndNorwegian) {
  // A setting of the user's own: the selection pane then shows all three of its buttons.
  const std::string key = "HKCU\\Software\\Ketrel\\Ketrel Lumatap Button Support\\Buttons\\501";
  Reg({"add", key, "/v", "Title", "/t", "REG_SZ", "/d", "Mine", "/f"});
  Reg({"add", key, "/v", "Path", "/t", "REG_SZ", "/d", "http://example.org/", "/f"});
  const char* pages[] = {"Selection.htm",   "ChooseNewSite.htm", "ChooseRecSite.htm", "ChooseFavorites.htm",
                         "TypeWebAddr.htm", "ChooseNewProg.htm", "ChooseRecProg.htm", "ChooseOwnProg.htm",
                         "ConfigAgain.htm", "Portal.htm"};
  std::map<std::string, Label> english;  // page/id
  for (const char* lang : {"C.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", "nb_NO.UTF-8"}) {
    SCOPED_TRACE(lang);
    Env("LANG", lang);
    Start();
    for (const char* page : pages) {
      SCOPED_TRACE(page);
      Lower("location.href = " + json_quote(page));
      ASSERT_TRUE(WaitForPage(page));
      if (std::string(page) == "Selection.htm" || std::string(page) == "ChooseOwnProg.htm")
        Screenshot(std::string("labels-") + lang + "-" + page);
      std::istringstream lines(Lower(kButtonLines));
      for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string id;
        Label label;
        fields >> id >> label.lines >> label.wider;
        std::getline(fields >> std::ws, label.text);
        EXPECT_FALSE(label.wider) << id << " \"" << label.text << "\" is wider than its button";
        std::string where = std::string(page) + "/" + id;
        if (english.count(where) == 0) {
          english[where] = label;
          continue;
        }
        EXPECT_LE(label.lines, english[where].lines)
            << id << " \"" << label.text << "\" takes more lines than \"" << english[where].text << "\"";
      }
    }
    Stop();
  }
}

}  // namespace
}  // namespace lumatap::e2e
