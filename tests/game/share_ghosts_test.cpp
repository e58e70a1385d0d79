// The ghost slots, the user list's placement and the command list's gifts, in a live manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/share_fixture.h"


namespace game::testing {
namespace {

std::string labelText(const eng::Ref<eng::SceneObject>& ref) {
  const eng::SceneObject* o = ref.get();
  const eng::TextMesh* t = o ? o->getComponent<eng::TextMesh>() : nullptr;
  return t ? t->text() : "<none>";
}

using ShareGhosts = ShareClient;

TEST_F(ShareGhosts, SlotSetUpMakesGhostMaxGhostsAndChatOffRemovesThem) {
  // Set before the window opens, because opening it is what fills the slots.
  main->env1.ghostMax = 4;
  openGhosts();
  for (size_t i = 0; i < Main::ghostCount; ++i) {
    SCOPED_TRACE(i);
    eng::SceneObject* g = main->netGhost[i].get();
    // Slots 0 to 3 are filled and the rest of the array has to stay null.
    if (i >= 4) {
      EXPECT_EQ(g, nullptr);
      continue;
    }
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name(), "netGhost");
    EXPECT_EQ(g->position(), eng::Vec3(0.0f));
    EXPECT_EQ(main->netGhostName[i]->name(), "StatusText");
    EXPECT_EQ(main->netGhostName2[i]->name(), "StatusTextOutline");
    EXPECT_EQ(main->netGhostIsItemHave[i], 0);
  }
  // A slot that holds a ghost keeps it.
  const eng::Ref<eng::SceneObject> first = main->netGhost[0];
  main->setupGhostSlot(0);
  EXPECT_EQ(main->netGhost[0].get(), first.get());
  main->chatOff();
  // The references are read after a frame has run, when the removed objects are gone and
  // references to them give null.
  frame();
  EXPECT_EQ(first.get(), nullptr);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(main->netGhost[i].get(), nullptr);
}

TEST_F(ShareGhosts, UserLinesPlaceTheirSlotsAndPassedOverLinesLeaveThemAsTheyWere) {
  // The reply below has six lines for five slots. A line's place in the reply picks its slot, and
  // a line that is passed over still uses up its number: Carol stands for slot 2 and Eve for slot
  // 4.
  main->env1.ghostMax = 5;
  openGhosts();
  // Marks slots 3 and 4 with values that differ from a fresh slot, so that being left alone can be
  // told from being reset. Dave's line carries item 5, yet the 8 has to stay.
  main->netGhostIsItemHave[3] = 8;
  main->netGhost[4]->setPosition(eng::Vec3(9.0f, 9.0f, 9.0f));
  main->placeGhosts(
      "Alice:Qw3>1.5,0.0,-2.0,90.0,1,2,3,0,-1,0.0\r\n"  // CRLF
      "Bob:Zz1>4,0,4,180\n"                             // four values: the item stays 0
      "Carol>1,2\n"                                     // passed over
      "Dave>nan,0,0,0,0,0,0,0,5\n"                      // passed over
      "Eve>1e309,0,0,0\n"                               // passed over
      "Frank>7,0,7,0,0,0,0,0,-1\n");                    // past ghostMax
  struct Case {
    size_t slot;
    eng::Vec3 at;
    float yaw;
    const char* label;
    int item;
  } cases[] = {
      {0, {1.5f, 0.0f, -2.0f}, 90.0f, "Alice:Qw3", -1},
      {1, {4.0f, 0.0f, 4.0f}, 180.0f, "Bob:Zz1", 0},
      {2, {0.0f, 0.0f, 0.0f}, 0.0f, "", 0},
      {3, {0.0f, 0.0f, 0.0f}, 0.0f, "", 8},
      {4, {9.0f, 9.0f, 9.0f}, 0.0f, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const eng::SceneObject* g = main->netGhost[c.slot].get();
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(eng::distance(g->position(), c.at), 0.0f, 1e-4f);
    // Adding 360 before the remainder maps a yaw read as -180 to 180 and leaves 90 at 90.
    EXPECT_NEAR(std::fmod(g->eulerAngles().y + 360.0f, 360.0f), c.yaw, 1e-3f);
    EXPECT_EQ(labelText(main->netGhostName[c.slot]), c.label);
    EXPECT_EQ(labelText(main->netGhostName2[c.slot]), c.label);
    EXPECT_EQ(main->netGhostIsItemHave[c.slot], c.item);
  }
  // A slot without a ghost is passed over; the others still follow their lines.
  main->netGhost[0].reset();
  main->placeGhosts("X>1,1,1,1\nY>2,2,2,2");
  EXPECT_EQ(main->netGhostKey[0], "Alice:Qw3");
  EXPECT_EQ(main->netGhostKey[1], "Y");
}

// The label is shortened for display, but the key keeps all 40 letters and the suffix, since a
// gift is addressed by the key and has to match it exactly.
TEST_F(ShareGhosts, LongNamesAreShownClippedAndAddressedWhole) {
  openGhosts();
  const std::string name(40, 'n');
  main->placeGhosts(name + ":Qw3>0,0,0,0,0,0,0,0,-1");
  EXPECT_EQ(main->netGhostKey[0], name + ":Qw3");
  EXPECT_LT(labelText(main->netGhostName[0]).size(), name.size());
}

// ---- commands ----------------------------------------------------------------------------------

struct ShareCommands : ShareClient {
  // With the fixture's unique string Xy7 these names make two own keys, Bob:Xy7 and Ghosty:Xy7,
  // and a gift to either one counts as the player's.
  ShareCommands() {
    chatName->setText("Bob");
    ghostName->setText("Ghosty");
  }
  // Run before each case: an item left in the hand would block the next gift, and an old message
  // would hide whether a new one was shown.
  void empty() {
    if (player->holdItem) player->itemDelete();
    message->setText("");
  }
};

// Verb, key and food name have to match exactly, by case and by space. The food goes by its name
// on the wire, so 可乐 gives Cola while the word Cola itself is unknown. Known items that are not
// food, such as the knife or the bag, are passed over too.
TEST_F(ShareCommands, OnlyAGiveOfAFoodForOwnKeyIsCarriedOutAndAcknowledged) {
  chatWindow->setActive(true);
  struct Case {
    const char* what;
    std::string line;
    const char* held;  // null: nothing received
  } cases[] = {
      {"a cola for the chat key", "Alice<>Bob:Xy7<>give,可乐", "Cola"},
      {"the other window's key", "Alice<>Ghosty:Xy7<>give,蛋糕", "Cake"},
      {"food 12", "Alice<>Bob:Xy7<>give,南瓜", "Pumpkin"},
      {"two fields", "Alice<>Bob:Xy7", nullptr},
      {"an empty second field", "Alice<><>give,可乐", nullptr},
      {"a wrong key", "Alice<>Bob:Abc<>give,可乐", nullptr},
      {"GIVE", "Alice<>Bob:Xy7<>GIVE,可乐", nullptr},
      {"give with a space", "Alice<>Bob:Xy7<>give ,可乐", nullptr},
      {"the medicine", "Alice<>Bob:Xy7<>give,药品", nullptr},
      {"the bag", "Alice<>Bob:Xy7<>give,袋子(包)", nullptr},
      {"a weapon", "Alice<>Bob:Xy7<>give,刀", nullptr},
      {"an unknown name", "Alice<>Bob:Xy7<>give,Cola", nullptr},
      {"a path", "Alice<>Bob:Xy7<>give,../x", nullptr},
      {"a very long name", "Alice<>Bob:Xy7<>give," + std::string(100000, 'x'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    empty();
    // Earlier requests stay in the transport's list, so each case compares with the count from
    // before it.
    const size_t unsets = transport.count("act=unset");
    main->handleCommands(c.line);
    if (c.held) {
      ASSERT_NE(player->holdItem.get(), nullptr);
      EXPECT_EQ(player->holdItem->name(), c.held);
      // Holding the object is not enough: the item number has to agree with it, as that is what
      // other players are told in the position record.
      EXPECT_EQ(player->isItemHave, Character::itemNumber(c.held));
      EXPECT_EQ(transport.count("act=unset"), unsets + 1);
    } else {
      EXPECT_EQ(player->holdItem.get(), nullptr);
      EXPECT_EQ(transport.count("act=unset"), unsets);
      EXPECT_EQ(message->text(), "");
    }
  }
}

// The item appears as it came on the wire, even in the English text. An empty sender is replaced
// by a placeholder in the chosen language.
TEST_F(ShareCommands, TheMessageNamesTheSenderInEitherVariant) {
  struct Case {
    bool english;
    const char* sender;
    const char* shown;
  } cases[] = {
      {true, "Alice", "Alice gives 可乐 to you"},
      {false, "Alice", "Aliceより可乐を受け取った"},
      {true, "", "noname gives 可乐 to you"},
      {false, "", "名無しより可乐を受け取った"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    empty();
    // A static flag; the fixture's destructor sets it back to false.
    Main::English = c.english;
    main->handleCommands(std::string(c.sender) + "<>Bob:Xy7<>give,可乐");
    EXPECT_EQ(message->text(), c.shown);
  }
}

TEST_F(ShareCommands, FullHandsPassAGiftOverUntilALaterReply) {
  // Milk fills the hand, so the first reading of the reply can neither give the cola nor
  // acknowledge it. The gift is not lost: the same line, read again once the hand is empty, gives
  // it and sends one acknowledgement.
  eng::SceneObject* milk = world.resources().instantiate("foods/Milk", eng::Vec3(0.0f), eng::kIdentity);
  Tools::StripClone(milk);
  player->itemEquipRightHand(milk);
  const std::string reply = "Alice<>Bob:Xy7<>give,可乐\n";
  main->handleCommands(reply);
  EXPECT_EQ(transport.count("act=unset"), 0u);
  player->itemDelete();
  main->handleCommands(reply);
  ASSERT_NE(player->holdItem.get(), nullptr);
  EXPECT_EQ(player->holdItem->name(), "Cola");
  EXPECT_EQ(transport.count("act=unset"), 1u);
}

TEST_F(ShareCommands, TwoGiftsInOneReplyGiveTheFirstAndOneAcknowledgement) {
  // Other players' lines first: a full reply is scanned, however long.
  std::string reply;
  // Twenty lines for other keys, so a reader that stops early would not reach the player's own.
  for (int i = 0; i < 20; ++i) reply += "X<>Other" + std::to_string(i) + ":q<>give,可乐\n";
  reply += "Alice<>Bob:Xy7<>give,蛋糕\nCarol<>Bob:Xy7<>give,可乐\n";
  main->handleCommands(reply);
  ASSERT_NE(player->holdItem.get(), nullptr);
  // The first matching gift fills the hand, so the second one in the same reply is not taken.
  EXPECT_EQ(player->holdItem->name(), "Cake");
  ASSERT_EQ(transport.count("act=unset"), 1u);
  // The acknowledgement carries the player's key and not the item, which is why one reply sends
  // just one.
  EXPECT_EQ(transport.last("act=unset")->url(), "http://share.test/share.cgi?act=unset&val=Bob%3aXy7");
}

TEST_F(ShareCommands, EachMatchedKeyIsAcknowledgedWhateverWindowIsOpen) {
  chatWindow->setActive(false);
  ghostWindow->setActive(false);
  // Both windows are closed here, yet the name in the ghost window's field still makes a key that
  // matches. The acknowledgement has to name that matched key, not the chat one.
  main->handleCommands("Alice<>Ghosty:Xy7<>give,可乐\n");
  ASSERT_EQ(transport.count("act=unset"), 1u);
  EXPECT_NE(transport.last("act=unset")->url().find("val=Ghosty%3aXy7"), std::string::npos);
}

TEST_F(ShareCommands, ACmdPollDeliversAGiftThroughTheRunningPoller) {
  openGhosts();
  // Set again after opening, since opening a window can leave its name field empty and the key
  // would then be :Xy7.
  ghostName->setText("Ghosty");
  ASSERT_GT(untilSent("act=cmd", 1), 0.0);
  transport.reply("act=cmd", "Alice<>Ghosty:Xy7<>give,甜甜圈\r\n");
  // Settling a request runs no game code; the poller sees the reply when the next frame runs it.
  frame();
  ASSERT_NE(player->holdItem.get(), nullptr);
  EXPECT_EQ(player->holdItem->name(), "Donuts");
  EXPECT_EQ(transport.count("act=unset"), 1u);
}

}  // namespace
}  // namespace game::testing
