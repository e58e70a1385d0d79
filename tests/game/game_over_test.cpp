// The game-over screens and the onlookers on a hand-built player with its HUD: the caught
// screen's pose by where the player is, the drop, the texts and the advert button; the death
// screen's texts and the calling off of every chase; what an onlooker does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation/animator.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/ads/rewarded_ad_script.h"
#include "game/character/character.h"
#include "game/combat/combat_counts.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/combat/explosives.h"
#include "advert_provider.h"
#include "game_fixture.h"
#include "live_world_fixture.h"
#include "pad_buttons.h"

namespace game::testing {
namespace {

using eng::Vec3;
using st = Character::st;

// Compared word for word, line breaks included, with the second prompt while Main::English is set.
// The video variant is the caught text plus a (B) line, so a test can tell from the prompt alone
// whether the screen offers the advert.
constexpr const char* kCaughtText = "游戏结束\n你被逮捕了\n(A)再试一次";
constexpr const char* kCaughtVideoText = "游戏结束\n你被逮捕了\n(A)再试一次\n(B)观看广告继续";
constexpr const char* kDeadText = "游戏结束\n你HP等于0了\n(A)再试一次";

// Builds what the screens write to and read from: the HUD texts, crosshairs, aim line and advert
// component. The tests call GameOver or GameOver2 by hand and use frame() for whatever needs time
// to pass.
struct GameOverFixture : LiveWorldFixture {
  PadSource* pad = nullptr;
  Character* player = nullptr;
  eng::Text* prompt[4] = {};
  eng::Text* message = nullptr;

  GameOverFixture() : LiveWorldFixture(4) {
    Main::English = true;
    auto& floor = world.createObject("Floor");
    // The box is 1 m thick and centred at y -0.5, so its top lies at y 0, the height the mid-jump
    // case expects the player to land on.
    floor.setPosition(Vec3(0.0f, -0.5f, 0.0f));
    floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{.size = Vec3(60.0f, 1.0f, 60.0f)});
    // Input takes over the source, so the raw pointer has to be kept before the move; the tests
    // press buttons through it.
    auto source = std::make_unique<PadSource>();
    pad = source.get();
    world.service<eng::Input>().setSource(std::move(source));
    for (int i = 0; i < 3; ++i) person(Vec3(-20.0f - 2.0f * static_cast<float>(i), 0.0f, -20.0f));
    player = Main::character(Main::playerNo);
    player->object().setPosition(Vec3(0.0f, 0.0f, 5.0f));
    // The order matches the four assignments below the loop: index 1 is ActionText1, where the
    // caught and death texts are expected.
    const char* paths[] = {"/Canvas/Game/ActionText", "/Canvas/Game/ActionText (1)", "/Canvas/Game/ActionText (2)",
                           "/Canvas/Game/ActionStatic"};
    for (int i = 0; i < 4; ++i) prompt[i] = &objectAtPath(world, paths[i]).addComponent<eng::Text>();
    player->ActionText = prompt[0];
    player->ActionText1 = prompt[1];
    player->ActionText2 = prompt[2];
    player->ActionStatic = prompt[3];
    message = &objectAtPath(world, "/Canvas/Game/Text").addComponent<eng::Text>();
    player->gameMessage = message;
    player->crosshair = &objectAtPath(world, "/Canvas/Game/Crosshair").addComponent<eng::Image>();
    player->crosshair2 = &objectAtPath(world, "/Canvas/Game/Crosshair2").addComponent<eng::Image>();
    player->LR = &player->object().addComponent<eng::LineRenderer>();
    main->ads = &world.createObject("Ads").addComponent<RewardedAdScript>();
    frame();
  }
  // Adds a bystander with no goal, chase or talk under way. The number is read after castMemberAt
  // has appended the character, so with three in the cast before the call it is 3.
  Character& person(Vec3 at, int type = 0) {
    Character& c = castMemberAt(at);
    bindBareBody(c);
    c.type = type;
    c.no = Main::castSize() - 1;
    c.state = st::freetime;
    c.goalNo = c.murderNo = c.deadNo = -1;
    c.talkingNo = -1;
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    return c;
  }
  void frame() {
    world.setNextFrameTime(1.0 / 60.0);
    world.step();
  }
  // The next screen sees `button` clicked (released in the latest frame).
  void click(const char* button) {
    // A press in one frame and its release in the next. The click lasts for the latest frame, so
    // the screen has to be run before another frame() or it misses it.
    pad->buttons = {button};
    frame();
    pad->buttons.clear();
    frame();
  }
  eng::Animator& anim() { return *player->anim; }
};

TEST_F(GameOverFixture, TheCaughtScreenStillsThePlayerAndDropsAnArmedBomb) {
  // The values set up here differ from what the screen should leave behind, so a step that did
  // nothing would show.
  Main::isGameOver = true;
  player->ax = player->ay = 0.5f;
  player->speed = 3.0f;
  anim().setFloat("speed", 2.0f);
  anim().setBool("Aim", true);
  anim().setBool("Crouch", true);
  player->crosshair->setEnabled(true);
  player->LR->setPositions({Vec3(1.0f), Vec3(2.0f)});
  // Hanging from the hand and kinematic, the bomb cannot move by itself; a later check that it is
  // no longer kinematic shows that physics has taken it over.
  eng::SceneObject& bomb = world.createObject("TimeBomb", player->playerRightHand.get());
  TimeBomb& fuse = bomb.addComponent<TimeBomb>();
  bomb.addComponent<eng::Rigidbody>().setKinematic(true);
  player->holdItem = &bomb;
  player->isItemHave = 200;
  message->setText("a message");
  player->showActionText("(X)Kick");

  player->GameOver();
  EXPECT_EQ(player->ax, 0.0f);
  EXPECT_EQ(player->ay, 0.0f);
  EXPECT_EQ(player->speed, 0.0f);
  EXPECT_TRUE(fuse.trigger) << "the bomb falls armed";
  EXPECT_EQ(player->isItemHave, -1);
  EXPECT_FALSE(player->crosshair->enabled());
  EXPECT_EQ(player->LR->positions()[1], Vec3(0.0f));
  EXPECT_EQ(anim().getFloat("speed"), 0.0f);
  EXPECT_FALSE(anim().getBool("Aim"));
  EXPECT_FALSE(anim().getBool("Crouch"));
  EXPECT_TRUE(anim().getBool("APPREHENDED"));
  EXPECT_TRUE(player->isCrouch);
  EXPECT_EQ(player->preTalkText, "我很抱歉");
  EXPECT_EQ(prompt[0]->text(), "");
  EXPECT_EQ(message->text(), "");
  EXPECT_EQ(prompt[1]->text(), kCaughtText);
  EXPECT_EQ(combatCounts().gameOvers, 1u);

  // The item number is already -1 right after the call, but the reference to the held object goes
  // and the body is released one frame later.
  frame();
  EXPECT_EQ(player->holdItem.get(), nullptr) << "the drop took its frame";
  EXPECT_FALSE(bomb.getComponent<eng::Rigidbody>()->isKinematic());
  player->GameOver();
  EXPECT_EQ(combatCounts().gameOvers, 1u) << "the same loss";
}

TEST_F(GameOverFixture, TheCaughtPoseByWhereThePlayerIs) {
  // A capsule 1.6 m high with its centre at 0.8 m has its bottom at the object's origin, so
  // standing on the floor means a position of y 0.
  auto& cc = player->object().addComponent<eng::CharacterController>(
      eng::CharacterControllerDef{.height = 1.6f, .radius = 0.3f, .center = Vec3(0.0f, 0.8f, 0.0f)});
  player->cc = &cc;
  struct Case {
    const char* name;
    bool mobile, seated, jumping;
    bool apprehended;
    float height;  // of the player after the frame
  };
  const Case cases[] = {
      {"on foot", false, false, false, true, 0.0f},
      {"on a vehicle", true, false, false, false, 0.0f},
      {"seated", false, true, false, false, 0.0f},
      {"in mid-jump, put down onto the floor", false, false, true, true, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    player->object().setPosition(Vec3(0.0f, k.jumping ? 1.2f : 0.0f, 5.0f));
    // The cases share one player, so the pose and the jump values are set back first; otherwise
    // the first case's APPREHENDED would still be true when the vehicle case checks that it is
    // false.
    anim().setBool("APPREHENDED", false);
    anim().setInteger("FlyMove", 1);
    player->isCrouch = false;
    player->isMobile = k.mobile;
    player->isJump = k.jumping;
    // Being seated is read from the name of the animator state, so a fresh state info means
    // standing.
    player->_stateInfo = eng::AnimatorStateInfo{};
    if (k.seated) player->_stateInfo.name = "SitDown";
    player->GameOver();
    EXPECT_EQ(anim().getBool("APPREHENDED"), k.apprehended);
    EXPECT_EQ(player->isCrouch, k.apprehended);
    // A jump has to be ended as well as posed: from 1.2 m up the player is brought down onto the
    // floor within the same call, with no frame in between.
    if (k.jumping) {
      EXPECT_FALSE(player->isJump);
      EXPECT_EQ(anim().getInteger("FlyMove"), 0);
      EXPECT_NEAR(player->object().position().y, k.height, 0.1f) << "stopped by the floor";
    }
  }
}

TEST_F(GameOverFixture, ButtonBAsksForTheVideoOnlyWhileOneIsReady) {
  Main::isGameOver = true;
  // This click comes while no video is ready. The frame() further down lets it lapse, so it must
  // not count once the (B) line appears.
  click(kB);
  player->GameOver();
  EXPECT_EQ(prompt[1]->text(), kCaughtText);
  EXPECT_EQ(calls.count(Call::ShowRewardedAd), 0);

  frame();
  // With this setting a video does become ready, which is what the (B) line depends on.
  setVideos(world, eng::SimulatedAdSettings::Videos::Fail);
  player->GameOver();
  EXPECT_EQ(prompt[1]->text(), kCaughtVideoText) << "the (B) line as soon as a video is ready";
  EXPECT_EQ(calls.count(Call::ShowRewardedAd), 0) << "the press came before";
  click(kB);
  // The first run sees the click and asks for the video. After the next frame the click is over,
  // so the second run must not ask again.
  player->GameOver();
  frame();
  player->GameOver();
  EXPECT_EQ(calls.count(Call::ShowRewardedAd), 1) << "once per press";
  EXPECT_EQ(calls.last(Call::ShowRewardedAd).a, 0) << "the revive";
  EXPECT_EQ(combatCounts().gameOvers, 1u) << "a new line on the same screen is no new loss";
}

TEST_F(GameOverFixture, TheDeathScreenCallsOffEveryChase) {
  // A teacher on the way to seize the player, with the player's number as its target; the death
  // screen must clear that target and return the teacher to free time.
  Character& teacher = person(Vec3(5.0f, 0.0f, 0.0f), 1);
  teacher.state = st::gotoCapture;
  teacher.murderNo = Main::playerNo;
  player->isDead = true;
  Main::isGameOver = true;
  player->GameOver2();
  EXPECT_EQ(teacher.murderNo, -1);
  EXPECT_EQ(teacher.state, st::freetime);
  EXPECT_EQ(prompt[1]->text(), kDeadText);
  EXPECT_EQ(combatCounts().gameOvers, 1u);
  // Changing the language rewrites the text of a screen that is already up, and the loss is still
  // counted once.
  Main::English = false;
  player->GameOver2();
  EXPECT_EQ(prompt[1]->text(), "ゲームオーバー\nあなたは死んだ\n(A)はじめから");
  EXPECT_EQ(combatCounts().gameOvers, 1u);
}

TEST_F(GameOverFixture, AnOnlookerEndsBothSidesOfItsTalkAndFacesThePlayer) {
  Main::isGameOver = true;
  Character& s = person(Vec3(0.0f, 0.0f, 0.0f));
  Character& partner = person(Vec3(1.0f, 0.0f, 0.0f));
  // The player stands at z 5 and a yaw of 180 looks the other way, so the onlooker has to turn
  // right round. A forward z above 0.99 allows about 8 degrees of error.
  s.object().setEulerAngles(Vec3(0.0f, 180.0f, 0.0f));
  s.isCommunicate = partner.isCommunicate = true;
  s.talkingNo = partner.no;
  partner.talkingNo = s.no;
  // Called on one of the two talkers; the partner is found through talkingNo and released with it.
  s.GameOver();
  EXPECT_FALSE(s.isCommunicate);
  EXPECT_FALSE(partner.isCommunicate);
  EXPECT_EQ(partner.talkingNo, -1);
  EXPECT_GT(s.object().forward().z, 0.99f) << "turned to the player";
  EXPECT_EQ(s.lookTarget, Main::playerNo);
  EXPECT_EQ(s.preTalkText, "很过分");
}

}  // namespace
}  // namespace game::testing
