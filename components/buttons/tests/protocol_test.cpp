// The key service's line protocol: what parses, what is refused, how lines are cut.
#include <gtest/gtest.h>

#include "keyd_protocol.h"

namespace lumatap::buttons::keyd {
namespace {

TEST(KeydProtocol, ParsesEachVerb) {
  struct Case {
    const char* line;
    Verb verb;
    int id;
    const char* identifier;
    Outcome outcome;
  } cases[] = {
      {"STEAL 203 5F3A2C41-7B1D-4E9A-9C2E-3D8B6A1F4E07", Verb::Steal, 203,
       "5F3A2C41-7B1D-4E9A-9C2E-3D8B6A1F4E07", Outcome::Nothing},
      {"STEAL 201 00000000-0000-0000-0000-00000000000a", Verb::Steal, 201,
       "00000000-0000-0000-0000-00000000000a", Outcome::Nothing},
      {"RELEASE 501", Verb::Release, 501, "", Outcome::Nothing},
      {"PRESS 206", Verb::Press, 206, "", Outcome::Nothing},
      {"TAKEN 206", Verb::Taken, 206, "", Outcome::Nothing},
      {"PRESSED 207", Verb::Pressed, 207, "", Outcome::Nothing},
      {"STOLEN 502", Verb::Stolen, 502, "", Outcome::Nothing},
      {"REFUSED 503", Verb::Refused, 503, "", Outcome::Nothing},
      {"DONE 204 launched", Verb::Done, 204, "", Outcome::Launched},
      {"DONE 204 stolen", Verb::Done, 204, "", Outcome::Stolen},
      {"DONE 204 failed", Verb::Done, 204, "", Outcome::Failed},
  };
  for (const Case& c : cases) {
    auto m = parse(c.line);
    ASSERT_TRUE(m) << c.line;
    EXPECT_EQ(m->verb, c.verb) << c.line;
    EXPECT_EQ(m->id, c.id) << c.line;
    EXPECT_EQ(m->identifier, c.identifier) << c.line;
    EXPECT_EQ(m->outcome, c.outcome) << c.line;
    EXPECT_EQ(format(*m), std::string(c.line) + "\n") << c.line;
  }
}

TEST(KeydProtocol, RefusesMalformedLines) {
  const char* bad[] = {"",
                       "PRESS",
                       "PRESS ",
                       "press 203",
                       "PRESS 203 ",
                       " PRESS 203",
                       "PRESS  203",
                       "PRESS 200",  // no such button
                       "PRESS 0203",
                       "PRESS +203",
                       "PRESS 2030",
                       "PRESS 203 extra",
                       "TAKEN 203 x",
                       "RELEASE 203 x",
                       "STEAL 203",
                       "STEAL 203 {5F3A2C41-7B1D-4E9A-9C2E-3D8B6A1F4E07}",
                       "STEAL 203 5F3A2C41-7B1D-4E9A-9C2E-3D8B6A1F4E0",
                       "STEAL 203 5F3A2C41x7B1D-4E9A-9C2E-3D8B6A1F4E07",
                       "STEAL 203 5F3A2C41-7B1D-4E9A-9C2E-3D8B6A1F4EG7",
                       "DONE 203",
                       "DONE 203 maybe",
                       "HELLO 203"};
  for (const char* line : bad) EXPECT_FALSE(parse(line)) << '"' << line << '"';
  EXPECT_FALSE(parse(std::string("PRESS 203\0", 10)));
}

bool feed(LineBuffer& in, std::string_view text) { return in.feed(text.data(), text.size()); }

TEST(KeydProtocol, LineBufferJoinsPiecesAndStripsCarriageReturns) {
  LineBuffer in;
  std::string line;
  ASSERT_TRUE(feed(in, "PRE"));
  EXPECT_FALSE(in.next(line));
  ASSERT_TRUE(feed(in, "SS 203\r\nPRESS 2"));
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "PRESS 203");
  EXPECT_FALSE(in.next(line));
  ASSERT_TRUE(feed(in, "04\n"));
  ASSERT_TRUE(in.next(line));
  EXPECT_EQ(line, "PRESS 204");
}

TEST(KeydProtocol, LineBufferRefusesAnOverlongLine) {
  LineBuffer in;
  std::string chunk(kMaxLine - 1, 'A');
  EXPECT_TRUE(in.feed(chunk.data(), chunk.size()));
  EXPECT_FALSE(in.feed("A", 1));  // a line can no longer end in time
  EXPECT_TRUE(in.poisoned());
  std::string line;
  EXPECT_FALSE(in.next(line));

  // Many short lines in one piece are fine however long the piece is.
  LineBuffer many;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "PRESS 203\n";
  EXPECT_TRUE(many.feed(text.data(), text.size()));
  int count = 0;
  while (many.next(line)) ++count;
  EXPECT_EQ(count, 100);
}

}  // namespace
}  // namespace lumatap::buttons::keyd
