#include "present.h"

#include <gtest/gtest.h>

#include <cstring>

namespace smbq32 {
namespace {

TEST(Smbq32Ketrel, FirstWordDecides) {
  struct Case {
    const char* manufacturer;
    bool ketrel;
  };
  for (Case c : {Case{"Ketrel", true}, Case{"ketrel", true}, Case{"KETREL Inc.", true},
                 Case{"Ketrel, Inc.", true}, Case{"  Ketrel  ", true}, Case{"Ketrel-Systems", true},
                 Case{"Ketrels", false}, Case{"Ketrel2", false}, Case{"Ketre", false},
                 Case{"NotKetrel", false}, Case{"The Ketrel", false}, Case{"", false}, Case{"   ", false}}) {
    EXPECT_EQ(is_ketrel_manufacturer(c.manufacturer), c.ketrel) << '"' << c.manufacturer << '"';
  }
}

TEST(Smbq32CopyText, CutsToTheSizeAndAlwaysTerminates) {
  struct Case {
    const char* text;
    int size;
    const char* written;
  };
  for (Case c : {Case{"abc", 4, "abc"}, Case{"abc", 3, "ab"}, Case{"abc", 1, ""}, Case{"", 8, ""}}) {
    char buffer[8] = "zzzzzzz";
    EXPECT_EQ(copy_text(buffer, c.size, c.text), static_cast<int>(std::strlen(c.written)));
    EXPECT_STREQ(buffer, c.written);
  }
}

}  // namespace
}  // namespace smbq32
