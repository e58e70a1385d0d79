// The share client in a live manager over a transport the test settles: when each request goes
// out, what the posted requests log, how the pollers continue after a stop, and the gift's food.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"
#include "tests/game/live_world_fixture.h"
#include "tests/game/share_fixture.h"

namespace game::testing {
namespace {

constexpr double kFrame = kShareFrame;

// ---- timing ------------------------------------------------------------------------------------

TEST_F(ShareClient, PollersSendAfterAFrameAndTheirPauseThenEachPauseAfterTheReply) {
  const double opened = now();
  openChat();
  EXPECT_EQ(transport.count("act=chat"), 1u) << "the chat text is fetched at once";
  // Settles the fetch made by the opening itself. It stays in the count, so the poller's own first
  // chat request is the second one sent.
  transport.reply("act=chat", "");
  struct Case {
    const char* part;
    double pause;
  } cases[] = {{"act=chat", 3.0}, {"act=cmd", 4.0}, {"act=user", 5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const double sent = untilSent(c.part, std::string(c.part) == "act=chat" ? 2 : 1);
    // A poller first lets one frame pass and then its pause, so chat is due about 3.017 s after
    // the opening, give or take a frame.
    EXPECT_NEAR(sent - opened, c.pause + kFrame, kFrame + 1e-6);
  }
  // A reply 0.5 s after the send: the next poll comes a pause after the reply.
  seconds(0.5);
  // The pause runs from the reply and not from the send: with a reply 0.5 s late, the next user
  // poll comes about 5.5 s after the previous one.
  const double replied = now();
  transport.reply("act=user", "");
  const double next = untilSent("act=user", 2);
  EXPECT_NEAR(next - replied, 5.0, kFrame + 1e-6);
}

TEST_F(ShareClient, RoomIsReadWhenEachRequestStarts) {
  main->env1.chatRoomNo = 1;
  openGhosts();
  // The user poller is still in its 5 s pause at this point. The new room has to appear in its
  // URL, which shows that the URL is built when the request goes out and not when the pause
  // begins.
  seconds(2.0);
  main->env1.chatRoomNo = 3;
  ASSERT_GT(untilSent("act=user", 1), 0.0);
  EXPECT_NE(transport.last("act=user")->url().find("act=user&no=3"), std::string::npos);
  EXPECT_EQ(transport.last("act=cmd")->url(), "http://share.test/share.cgi?act=cmd");
}

TEST_F(ShareClient, RestartedPollersGoOnWhereTheyStopped) {
  openGhosts();
  ASSERT_GT(untilSent("act=cmd", 1), 0.0);  // cmd waits for its reply, user is in its pause
  main->chatOff();
  // Longer than any pause and than the 5 s a poll may wait, yet a stopped poller neither sends nor
  // gives up its open request.
  seconds(10.0);
  EXPECT_EQ(transport.count("act=user"), 0u);
  // The cmd reply comes while stopped; the restart reads it before anything else.
  transport.reply("act=cmd", "Alice<>:Xy7<>give,可乐\n");
  EXPECT_EQ(player->holdItem.get(), nullptr) << "a stopped poller reads nothing";
  // No frame is stepped before the checks below, so the user poll and the gift both have to come
  // from within this call.
  main->startPollers(false);
  EXPECT_EQ(transport.count("act=user"), 1u) << "stopped in its pause: sends in the frame it starts";
  ASSERT_NE(player->holdItem.get(), nullptr) << "stopped waiting: looks at its old request first";
  EXPECT_EQ(player->holdItem->name(), "Cola");
}

TEST_F(ShareClient, LateRepliesAfterTheWindowsClosedChangeNothing) {
  openChat();
  transport.reply("act=chat", "");
  ASSERT_GT(untilSent("act=chat", 2), 0.0);
  // A marker text: if the late reply were still read, it would replace this.
  chatText->setText("before");
  main->chatOff();
  transport.reply("act=chat", "late text");
  frames(3);
  EXPECT_EQ(chatText->text(), "before");
  EXPECT_EQ(transport.count("act=chat"), 2u);
}

TEST_F(ShareClient, PollsThatFailTimeOutOrComeBackEmptyChangeNothingAndLogNothing) {
  openGhosts();
  main->setupGhostSlot(0);
  ASSERT_GT(untilSent("act=user", 1), 0.0);
  eng::LogCapture log;
  const eng::Vec3 before = main->netGhost[0]->position();
  // Two frames past the 5 s limit, so the cancel has surely happened whichever frame the limit
  // falls on.
  seconds(5.0 + 2 * kFrame);
  EXPECT_TRUE(transport.last("act=user")->isDone()) << "a poll waited more than 5 s is cancelled";
  EXPECT_EQ(transport.last("act=user")->error(), "cancelled");
  // Each wait for a higher total shows that the poller goes on after the failure before it: a
  // cancel, a lost connection, then an empty reply.
  ASSERT_GT(untilSent("act=user", 2), 0.0);
  transport.fail("act=user", "Couldn't connect to server");
  ASSERT_GT(untilSent("act=user", 3), 0.0);
  transport.reply("act=user", "");
  ASSERT_GT(untilSent("act=user", 4), 0.0);
  // The body is a valid line that would move the ghost to 1,2,3; the error status alone has to
  // keep it from being read.
  transport.reply("act=user", "A>1,2,3,0", 500);
  frames(2);
  EXPECT_EQ(main->netGhost[0]->position(), before);
  // Failed polls stay silent because they repeat every few seconds, unlike posted requests, which
  // log their outcome.
  EXPECT_FALSE(log.contains("webApi"));
}

// ---- posted requests ---------------------------------------------------------------------------

TEST_F(ShareClient, PostedRequestsLogTheirOutcomeOnce) {
  struct Case {
    const char* what;
    int status;
    const char* error;  // null: a reply
    const char* logged;
  } cases[] = {
      {"a reply", 200, nullptr, "webApi success:ok"},
      {"an HTTP error", 500, nullptr, "webApi error:HTTP 500"},
      {"no connection", 0, "Couldn't connect to server", "webApi error:Couldn't connect to server"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so a line logged by an earlier one cannot satisfy this check.
    eng::LogCapture log;
    main->webPosSendNow("Bob");
    ASSERT_NE(transport.last("act=pos"), nullptr);
    EXPECT_NE(transport.last("act=pos")->url().find("act=pos&no=0&val=Bob%3aXy7<>"), std::string::npos);
    // The size limit has to reach the transport with the request, which is where an oversize body
    // gets cut off.
    EXPECT_EQ(transport.lastDef.maxBodyBytes, share::kBodyCapBytes);
    if (c.error) transport.fail("act=pos", c.error);
    else transport.reply("act=pos", "ok", c.status);
    frames(3);
    EXPECT_TRUE(log.contains(c.logged));
    EXPECT_FALSE(log.contains("TimeOut"));
  }
}

TEST_F(ShareClient, PostedRequestGivenUpAfterFiveSecondsIsCancelledAndLogsNothingMore) {
  main->webPosSendNow("Bob");
  // 298 frames bring the request just short of its limit, and the three frames after that take it
  // to 301, just past 300.
  seconds(5.0 - 2 * kFrame);
  EXPECT_FALSE(quiet.contains("webApi error:TimeOut"));
  seconds(3 * kFrame);
  EXPECT_TRUE(quiet.contains("webApi error:TimeOut"));
  // Cancelling settles the request with an error of its own. The routine that watched it has
  // already logged the time-out, so this second outcome must not reach the log.
  EXPECT_EQ(transport.last("act=pos")->error(), "cancelled");
  frames(5);
  EXPECT_FALSE(quiet.contains("webApi success:"));
  EXPECT_FALSE(quiet.contains("webApi error:cancelled"));
}

TEST_F(ShareClient, AnAcceptedChatLineFetchesTheChatTextOnce) {
  main->webChat("Bob", "hi there");
  ASSERT_EQ(transport.count("act=add"), 1u);
  EXPECT_EQ(transport.last("act=add")->url(), "http://share.test/share.cgi?act=add&no=0&val=Bob<>Xy7%3ahi+there");
  // The chat text is fetched after the server has accepted the line; an earlier fetch could come
  // back without it.
  EXPECT_EQ(transport.count("act=chat"), 0u);
  transport.reply("act=add", "ok");
  frames(3);
  EXPECT_EQ(transport.count("act=chat"), 1u);
  transport.reply("act=chat", "Bob: hi there\n");
  frame();
  EXPECT_EQ(chatText->text(), "Bob: hi there\n");
  // An empty chat reply leaves the display as it was.
  main->ChatUpdateNow();
  transport.reply("act=chat", "");
  frame();
  EXPECT_EQ(chatText->text(), "Bob: hi there\n");
}

TEST_F(ShareClient, RequestsAreWatchedWhileTheGameIsPaused) {
  Main::pause = true;
  world.setPaused(true);
  main->webPosSendNow("Bob");
  // The time-out still falls due although the world is paused, so the watching cannot depend on
  // the game's paused clock.
  seconds(5.5);
  EXPECT_TRUE(quiet.contains("webApi error:TimeOut"));
  // The fixture's destructor does not reset this static flag, so the test has to.
  Main::pause = false;
}

TEST_F(ShareClient, WithoutABaseUrlNothingIsSentAndTheOffLineIsLoggedOnce) {
  main->share.baseUrl.clear();
  openChat();
  main->webChat("Bob", "a");
  main->webPosSendNow("Bob");
  // A false result tells the caller that no request went out.
  EXPECT_FALSE(main->webCmdSend("Bob", "Alice:Qw3", "give,可乐"));
  // Long enough for the 3, 4 and 5 s pauses to end, so each poller has had its turn to send and
  // found the service off.
  seconds(12.0);
  EXPECT_TRUE(transport.sent.empty());
  size_t offLines = 0;
  // Adds 1 for each line that contains the text. The posts, the gift and the polls above all meet
  // the same missing address, yet share a single log line.
  for (const std::string& line : quiet.lines()) offLines += line.find("webApi error:share service off") != std::string::npos;
  EXPECT_EQ(offLines, 1u);
  EXPECT_TRUE(main->chatRoutine.alive()) << "the pollers wait all the same";
}

TEST_F(ShareClient, AFullTransportRefusesAPostWithALogLine) {
  transport.refuse = true;
  main->webPosSendNow("Bob");
  // The refused request is already settled when it comes back, so it is logged like any failed
  // request once the frames run.
  frames(2);
  EXPECT_TRUE(quiet.contains("webApi error:too many open requests (16)"));
}

TEST_F(ShareClient, OnIOSTheServiceDoesNothing) {
  Main::iOS = true;
  // Making a ghost works even with the flag set, which gives the last check a slot to look at.
  main->setupGhostSlot(0);
  main->startPollers(true);
  main->chatOff();
  main->webChat("Bob", "a");
  main->webPosSendNow("Bob");
  seconds(6.0);
  EXPECT_TRUE(transport.sent.empty());
  EXPECT_FALSE(main->ghostRoutine.alive());
  EXPECT_NE(main->netGhost[0].get(), nullptr) << "chatOff leaves the slots alone on iOS";
}

// ---- the gift's food ---------------------------------------------------------------------------

TEST_F(ShareClient, TheGiftsFoodIsDestroyedOrGivenBackByTheOutcome) {
  struct Case {
    const char* what;
    int outcome;  // 0 reply, 1 HTTP error, 2 no connection, 3 time-out
    bool handFull;
    bool back;
  } cases[] = {
      {"taken", 0, false, false},
      {"an HTTP error", 1, false, true},
      {"no connection, hands full", 2, true, true},
      {"a time-out counts as given", 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    message->setText("");
    eng::SceneObject* food = world.resources().instantiate("foods/Cake", eng::Vec3(0.0f), eng::kIdentity);
    Tools::StripClone(food);
    const eng::Ref<eng::SceneObject> held = food;
    // The food is hidden while the gift is under way. The outcome either destroys it or makes it
    // active again.
    food->setActive(false);
    eng::SceneObject* other = nullptr;
    if (c.handFull) {
      // Fills the hand, so that a food coming back cannot be put into it.
      other = world.resources().instantiate("foods/Cola", eng::Vec3(0.0f), eng::kIdentity);
      Tools::StripClone(other);
      player->itemEquipRightHand(other);
    }
    ASSERT_TRUE(main->webCmdSend("Bob", "Alice:Qw3", "give,蛋糕", held));
    if (c.outcome == 0) transport.reply("act=set", "ok");
    if (c.outcome == 1) transport.reply("act=set", "", 500);
    if (c.outcome == 2) transport.fail("act=set", "Couldn't connect to server");
    // A time-out needs more than the 5 s limit; the settled outcomes need just a few frames to be
    // noticed.
    seconds(c.outcome == 3 ? 5.5 : 0.1);
    frame();
    if (!c.back) {
      // After a time-out the sender cannot know whether the server took the gift. Giving the food
      // back could leave both players with one, so it is destroyed as if given.
      EXPECT_EQ(held.get(), nullptr);
      EXPECT_EQ(message->text(), "");
    } else {
      ASSERT_NE(held.get(), nullptr);
      EXPECT_TRUE(held->activeSelf());
      // With a free hand the food is held again. With a full one it comes back active in the world
      // and the hand keeps the cola.
      EXPECT_EQ(player->holdItem.get() == held.get(), !c.handFull);
      EXPECT_EQ(message->text(), "渡せませんでした");
    }
    // Empties the hand before the next case, whether it holds the cola or the returned cake.
    if (other) player->itemDelete();
    if (player->holdItem) player->itemDelete();
    frame();
  }
}

}  // namespace
}  // namespace game::testing
