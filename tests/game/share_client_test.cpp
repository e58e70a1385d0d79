// The share client's wire texts and reply readers: what goes out, and what a reply line gives.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "game/share/share_client.h"

namespace game::share {
namespace {

// Whole strings are compared, so parameter order and the lower-case hex digits count as much as
// the values. The record text built first is reused in the position case, where its commas come
// out as %2c.
TEST(ShareRequests, TextsAreThoseTheServerParses) {
  PositionRecord r;
  r.position = eng::Vec3(12.3f, 0.0f, -45.6f);
  // A heading outside the circle, to show that the record writes it wrapped: -90 + 360 gives
  // 270.0.
  r.heading = -90.0f;
  r.sex = 0;
  r.hairNo = 1;
  r.cosNo = 1;
  r.megane = 0;
  r.isItemHave = -1;
  r.speed = 0.0f;
  const std::string record = positionRecordText(r);
  // Ten values: position, heading, four integers for the looks, the item and the speed. Floats
  // carry exactly one decimal, integers none, so the item reads -1 and the speed 0.0.
  EXPECT_EQ(record, "12.3,0.0,-45.6,270.0,0,1,1,0,-1,0.0");

  // The <> between fields goes out raw, while the same characters inside a field are escaped as
  // %3c%3e, so a chat line such as a<>b,c cannot be taken for two fields. A space becomes +, and
  // 蛋糕 goes out as its six UTF-8 bytes.
  struct Case {
    const char* what;
    std::string got, expected;
  } cases[] = {
      {"a chat line", addTarget(0, "Bob", "Xy7", "hi there"), "share.cgi?act=add&no=0&val=Bob<>Xy7%3ahi+there"},
      {"a position", posTarget(0, "Bob:Xy7", record),
       "share.cgi?act=pos&no=0&val=Bob%3aXy7<>12.3%2c0.0%2c-45.6%2c270.0%2c0%2c1%2c1%2c0%2c-1%2c0.0"},
      {"a gift", setTarget("Bob:Xy7", "Alice:Qw3", "give,蛋糕"),
       "share.cgi?act=set&val=Bob%3aXy7<>Alice%3aQw3<>give%2c%e8%9b%8b%e7%b3%95"},
      {"the acknowledgement", unsetTarget("Bob:Xy7"), "share.cgi?act=unset&val=Bob%3aXy7"},
      {"the chat poll of room 2", chatTarget(2), "share.cgi?act=chat&no=2"},
      {"the user poll of room 2", userTarget(2), "share.cgi?act=user&no=2"},
      {"the cmd poll has no room", cmdTarget(), "share.cgi?act=cmd"},
      {"the unset with a room", unsetRoomTarget(2, "a b"), "share.cgi?act=unset&no=2&val=a+b"},
      {"separators inside a line stay one value", addTarget(2, "Bo b", "Xy7", "a<>b,c"),
       "share.cgi?act=add&no=2&val=Bo+b<>Xy7%3aa%3c%3eb%2cc"},
      {"an empty name is still a key", posTarget(0, ":Xy7", "0"), "share.cgi?act=pos&no=0&val=%3aXy7<>0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
  }
}

TEST(ShareRequests, NumbersAreUngroupedWithAPointInEveryLocale) {
  // A decimal-comma locale for the C library and the C++ global one, where the system has one.
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that the returned pointer
  // refers to.
  const std::string saved = old ? old : "C";
  // setlocale returns null for a locale the system lacks, and the loop then skips that name.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "C.UTF-8"}) {
    if (!std::setlocale(LC_ALL, name)) continue;
    SCOPED_TRACE(name);
    EXPECT_EQ(formatN1(1234.56f), "1234.6");
    // Rounding to one decimal would leave a negative zero; the expected text has no sign.
    EXPECT_EQ(formatN1(-0.04f), "0.0");
    // The rounding carries through all five nines and makes the number one digit longer.
    EXPECT_EQ(formatN1(99999.96f), "100000.0");
    // Reading is checked as well: a parser that follows a decimal-comma locale would stop at the
    // point and give 1234.
    const auto line = parseUserLine("k>1234.6,0.5,-2.25,90.0");
    ASSERT_TRUE(line);
    EXPECT_FLOAT_EQ(line->position.x, 1234.6f);
  }
  // The locale belongs to the whole process, so later tests would otherwise run under the last one
  // set.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ShareRequests, HeadingLiesInTheHalfOpenCircle) {
  struct Case {
    float in, out;
  } cases[] = {{0.0f, 0.0f}, {359.9f, 359.9f}, {360.0f, 0.0f}, {-90.0f, 270.0f}, {-1e-7f, 0.0f}, {725.0f, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // The input -1e-7 is the hard case: adding 360 in float rounds to exactly 360, which lies
    // outside the range and has to become 0. The plain wraps are 725 - 720 = 5 and -90 + 360 =
    // 270.
    const float h = heading0To360(c.in);
    EXPECT_GE(h, 0.0f);
    EXPECT_LT(h, 360.0f);
    EXPECT_NEAR(h, c.out, 1e-3f);
  }
}

TEST(ShareRequests, OnlyHttpAddressesAreBaseUrls) {
  struct Case {
    const char* in;
    const char* out;  // null: refused
  } cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
      {"https://share.example/sub/", "https://share.example/sub/"},
      {"ftp://share.example/", nullptr},
      {"file:///etc/passwd", nullptr},
      {"http://", nullptr},
      {"http://a b/", nullptr},
      {"", nullptr},
      {"HTTP://upper/", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const auto url = normaliseBaseUrl(c.in);
    if (c.out) {
      ASSERT_TRUE(url);
      EXPECT_EQ(*url, c.out);
    } else {
      EXPECT_FALSE(url);
    }
  }
}

TEST(ShareReplies, UserLinesGiveAPlaceOnlyFromFourFiniteNumbers) {
  struct Case {
    const char* what;
    const char* line;
    bool placed;
    const char* name;
    float x;
    // Empty when the line has no ninth value or one that is not a whole number. That differs from
    // -1, which is a value the line really carried.
    std::optional<int> item;
  } cases[] = {
      {"four values", "Alice:Qw3>1,2,3,90", true, "Alice:Qw3", 1.0f, std::nullopt},
      {"nine values give the item", "A>1,2,3,90,0,1,1,0,-1", true, "A", 1.0f, -1},
      {"ten values", "A>1,2,3,90,0,1,1,0,5,0.0", true, "A", 1.0f, 5},
      {"a further piece is ignored", "A>1,2,3,90,0,1,1,0,4>junk", true, "A", 1.0f, 4},
      {"CRLF", "A>1,2,3,90,0,1,1,0,7\r", true, "A", 1.0f, 7},
      {"an item that is no whole number", "A>1,2,3,90,0,1,1,0,1.5", true, "A", 1.0f, std::nullopt},
      {"an empty name", ">1,2,3,90", true, "", 1.0f, std::nullopt},
      {"no >", "A 1,2,3,90", false, "", 0.0f, std::nullopt},
      {"three values", "A>1,2,3", false, "", 0.0f, std::nullopt},
      {"nan", "A>nan,2,3,90", false, "", 0.0f, std::nullopt},
      {"1e309", "A>1e309,2,3,90", false, "", 0.0f, std::nullopt},
      {"beyond the world", "A>100001,2,3,90", false, "", 0.0f, std::nullopt},
      {"grouped numbers shift the values", "A>1,234.5,2,3,90", true, "A", 1.0f, std::nullopt},
      {"a space before a number", "A> 1,2,3,90", false, "", 0.0f, std::nullopt},
      {"an empty line", "", false, "", 0.0f, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto u = parseUserLine(c.line);
    ASSERT_EQ(u.has_value(), c.placed);
    if (!u) continue;
    EXPECT_EQ(u->name, c.name);
    // In the grouped case 1,234.5,2,3,90 the comma always separates, so x is 1, y is 234.5, z is 2
    // and the heading 3; the line still has enough numbers to be placed.
    EXPECT_FLOAT_EQ(u->position.x, c.x);
    EXPECT_EQ(u->item, c.item);
  }
}

// A command line reads sender<>addressee<>verb,item. The sender may be empty but the addressee may
// not, and whatever follows the third field or the item's second comma is dropped.
TEST(ShareReplies, CmdLinesNeedThreeFieldsAnAddresseeAndAComma) {
  struct Case {
    const char* what;
    const char* line;
    bool read;
    const char* sender;
    const char* addressee;
    const char* verb;
    const char* item;
  } cases[] = {
      {"a gift", "Alice<>Bob:Xy7<>give,可乐", true, "Alice", "Bob:Xy7", "give", "可乐"},
      {"further fields", "Alice<>Bob:Xy7<>give,可乐<>x<>y", true, "Alice", "Bob:Xy7", "give", "可乐"},
      {"CRLF leaves the item whole", "Alice<>Bob:Xy7<>give,可乐\r", true, "Alice", "Bob:Xy7", "give", "可乐"},
      {"an empty sender", "<>Bob:Xy7<>give,可乐", true, "", "Bob:Xy7", "give", "可乐"},
      {"a third piece", "A<>B<>give,可乐,extra", true, "A", "B", "give", "可乐"},
      {"two fields", "Alice<>Bob:Xy7", false, "", "", "", ""},
      {"an empty addressee", "Alice<><>give,可乐", false, "", "", "", ""},
      {"no comma", "Alice<>Bob:Xy7<>give", false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto cmd = parseCmdLine(c.line);
    ASSERT_EQ(cmd.has_value(), c.read);
    if (!cmd) continue;
    EXPECT_EQ(cmd->sender, c.sender);
    EXPECT_EQ(cmd->addressee, c.addressee);
    EXPECT_EQ(cmd->verb, c.verb);
    EXPECT_EQ(cmd->item, c.item);
  }
}

// N separators give N + 1 pieces, so an empty text still gives one empty piece. The separator
// matches as a whole: a lone < or > stays in its piece.
TEST(ShareReplies, SplitKeepsEmptyPieces) {
  EXPECT_EQ(Split("a<><>b", "<>"), (std::vector<std::string_view>{"a", "", "b"}));
  EXPECT_EQ(Split("", "<>"), (std::vector<std::string_view>{""}));
  EXPECT_EQ(Split("<>", "<>"), (std::vector<std::string_view>{"", ""}));
  EXPECT_EQ(Split("a<b>c", "<>"), (std::vector<std::string_view>{"a<b>c"}));
}

TEST(ShareReplies, ChatDisplayDropsControlsAndKeepsTheLastCharacters) {
  // The newline survives while the carriage return, tab, escape and delete characters go. Only the
  // escape byte itself is dropped, so the printable [31m after it stays visible.
  EXPECT_EQ(chatDisplayText("a\r\nb\tc\x1b[31m\x7f"), "a\nbc[31m");
  std::string many;
  for (int i = 0; i < 5000; ++i) many += "あ";  // three bytes each
  many += "end";
  const std::string shown = chatDisplayText(many);
  // The limit counts characters, not bytes: the three of "end" take one byte each and the others
  // kept take three.
  EXPECT_EQ(shown.size(), (kChatDisplayChars - 3) * 3 + 3);
  EXPECT_EQ(shown.substr(0, 3), "あ") << "never half a character";
  EXPECT_EQ(shown.substr(shown.size() - 3), "end");
}

}  // namespace
}  // namespace game::share
