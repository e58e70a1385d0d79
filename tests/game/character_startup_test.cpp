// Character start-up: the first state by type, the resets and draws, the opinion and state
// arrays, the player's bones and HUD in the school, a character created dead, the guarded
// lookups, and the restart guards of newGoal and newGoal0.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animator.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/joint.h"
#include "engine/core/log.h"
#include "engine/navigation/nav_agent.h"
#include "engine/render/renderer.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_file.h"
#include "engine/ui/ui_widgets.h"
#include "model_fixture.h"

namespace game::testing {
namespace {

using StartupTest = ModelFixture;

TEST_F(StartupTest, FirstStateByType) {
  struct Case {
    const char* model;
    int type;
    int state;        // after start-up
    bool restarted;   // newGoal asked
    bool zombieFlag;  // animator bool "Zombie"
  } cases[] = {
      {"Sorvane/f02_h", 40, 0, true, false},      {"Sorvane/f02_h", 41, 0, true, false},
      {"Sorvane/sakura", 45, 0, true, false},     {"Sorvane/naoko", 47, 35, true, false},
      {"Sorvane/ZomOyaji", 54, 36, true, true},   {"Sorvane/ZomOyaji", 50, 22, true, true},
      {"Sorvane/f02_h", 51, 22, true, true},      {"Sorvane/f02_h", 53, 22, true, true},
      {"Sorvane/f02_h", 55, 22, true, true},      {"Sorvane/f02_h", 0, -1, false, false},
      {"Sorvane/f02_h", 1, -1, false, false},     {"Sorvane/f02_h", 4, -1, false, false},
      {"Sorvane/f02_h", 44, -1, false, false},
  };
  fillTo(10);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    Character& c = make(k.model, k.type);
    if (eng::SceneObject* body = c.object().childCount() > 0 ? c.object().child(0) : nullptr)
      if (body->getComponent<eng::Animator>()) c.mecanim = body;
    c.onStart();
    EXPECT_EQ(c.state, k.state);
    EXPECT_EQ(calls.count(Call::newGoal, c.no), k.restarted ? 1 : 0);
    if (k.restarted) {
      EXPECT_EQ(calls.last(Call::newGoal, c.no).a, k.state);
    }
    ASSERT_TRUE(c.anim);
    EXPECT_EQ(c.anim->getBool("Zombie"), k.zombieFlag);
  }
}

TEST_F(StartupTest, PlayerNeverStartsAsAZombie) {
  fillTo(2);
  Character& p = make("Sorvane/f02_h_tomoka", 50);
  p.mecanim = p.object().find("f02_h_noRag");
  p.onStart();
  EXPECT_EQ(p.type, 0);
  EXPECT_EQ(p.state, -1);
  EXPECT_EQ(calls.count(Call::newGoal, p.no), 0);
  ASSERT_TRUE(p.anim);
  EXPECT_FALSE(p.anim->getBool("Zombie"));
}

TEST_F(StartupTest, ResetsDrawsAndArrays) {
  fillTo(0);
  for (int i = 0; i < 12; ++i) {
    Character& c = make("", 0);
    c.reputation.assign(i == 5 ? 70 : (i == 6 ? 90 : 40), 7.0f);
    c.timer3 = 0.0f;
    c.stackPoint = 9;
    c.isItemHave = 3;
    c.goalNo = 8;
    c.onStart();
    SCOPED_TRACE(c.no);
    if (c.no <= 3) {
      EXPECT_EQ(c.timer2, 0.0f);
    } else {
      EXPECT_GE(c.timer2, 10.0f);
      EXPECT_LT(c.timer2, 29.0f);
      EXPECT_EQ(c.timer2, static_cast<float>(static_cast<int>(c.timer2)));
    }
    EXPECT_GE(c.timerFast, 0.0f);
    EXPECT_LE(c.timerFast, 0.4f);
    EXPECT_EQ(c.timer3, 5.0f);
    EXPECT_EQ(c.stateStack.size(), 80u);
    EXPECT_EQ(c.stackPoint, 0);
    EXPECT_EQ(c.isItemHave, -1);
    EXPECT_EQ(c.goalNo, -1);
    EXPECT_EQ(c.talkingNo, -1);
    EXPECT_EQ(c.murderNo, -1);
    EXPECT_TRUE(c.isGoal);
    // 70 or more entries (a loaded save) are kept; fewer become 70 zeros.
    if (c.no == 5 || c.no == 6) {
      EXPECT_EQ(c.reputation.size(), c.no == 5 ? 70u : 90u);
      EXPECT_EQ(c.reputation[0], 7.0f);
    } else {
      ASSERT_EQ(c.reputation.size(), 70u);
      EXPECT_EQ(c.reputation[39], 0.0f);
    }
  }
  // Zombies get no opinions.
  Character& z = make("", 50);
  z.onStart();
  EXPECT_TRUE(z.reputation.empty());
}

TEST_F(StartupTest, CharacterCreatedDeadLiesStill) {
  fillTo(10);
  Character& c = make("Sorvane/f02_h", 0);
  c.mecanim = c.object().find("f02_h_noRag");
  c.isDead = true;
  c.onStart();
  ASSERT_TRUE(c.anim && c.agent && c.cc);
  EXPECT_FALSE(c.anim->enabled());
  EXPECT_FALSE(c.agent->enabled());
  EXPECT_FALSE(c.cc->enabled());
  // Nor does a restart start anything for it.
  c.newGoal();
  EXPECT_EQ(calls.count(Call::newGoal, c.no), 0);
}

TEST_F(StartupTest, MissingPlacesAreLoggedOncePerPathAndLeftEmpty) {
  eng::LogCapture log;
  fillTo(2);
  Character& p = make("Sorvane/f02_h_tomoka", 0);
  Character& q = make("", 0);
  p.onStart();  // the player's HUD lookups all miss in this bare world
  q.onStart();
  EXPECT_FALSE(p.home);
  EXPECT_FALSE(p.gameMessage);
  EXPECT_EQ(p.main.get(), main);
  // Once per path for the whole run (an earlier test may have logged it already), never once
  // per character or per lookup.
  int homeLines = 0;
  for (const std::string& l : log.lines())
    if (l.find("'/WayPoint/home'") != std::string::npos) ++homeLines;
  EXPECT_LE(homeLines, 1);
}

TEST_F(StartupTest, PlayerBindsItsBonesLabelAndHudInTheSchool) {
  eng::loadScene(world, assetRoot() / "scenes" / "school.json");
  eng::loadScene(world, assetRoot() / "ui" / "canvas.json");
  Main::canvas = world.findIncludingInactive("/Canvas");
  Main::isTopMenu = true;
  fillTo(2);
  Character& p = make("Sorvane/f02_h_tomoka", 0, 0, 0);
  p.object().setPosition({3.0f, 0.0f, 4.0f});
  p.onStart();

  ASSERT_TRUE(p.playerHead);
  EXPECT_EQ(p.playerHead->name(), "Head");
  EXPECT_EQ(p.playerTorso->name(), "Spine");
  EXPECT_EQ(p.playerHipmaster->name(), "Hips");
  EXPECT_EQ(p.playerRightHand->name(), "RightHand");
  ASSERT_TRUE(p.skinRender);
  EXPECT_EQ(p.skinRender->object().name(), "f02_h_Merged");
  ASSERT_TRUE(p.LR);
  EXPECT_TRUE(p.LR->enabled());
  EXPECT_FLOAT_EQ(p.LR->startWidth(), 0.01f);
  EXPECT_FLOAT_EQ(p.LR->endWidth(), 0.01f);
  ASSERT_TRUE(p.Baloon);
  const eng::Vec3 want = p.playerHead->position() + eng::Vec3(0.0f, 0.25f, 0.0f) + p.object().forward() * 0.25f;
  EXPECT_NEAR(glm::length(p.Baloon->position() - want), 0.0f, 1e-4f);
  EXPECT_FALSE(p.Fukidasi->activeSelf());
  EXPECT_FALSE(p.ob1->activeSelf());
  ASSERT_TRUE(p.myLocker);
  EXPECT_EQ(p.myLocker->path(), "/SCHOOL_ALL/lockers/locker3");
  EXPECT_TRUE(p.mobiles[4]);
  EXPECT_FALSE(p.mobiles[5]);
  ASSERT_TRUE(p.gameMessage && p.crosshair && p.ActionText);
  EXPECT_FALSE(p.crosshair->enabled());
  EXPECT_EQ(p.gameMessage->text(), "");
  // On the title menu the HUD goes off again once its widgets are found.
  EXPECT_FALSE(world.findIncludingInactive("/Canvas/Game")->activeSelf());
  EXPECT_FALSE(p.agent->enabled());
  EXPECT_TRUE(p.cc->enabled());
  // The drag joint sits on the right hand once, however often it is set up.
  p.playerRightHandSetJoint();
  EXPECT_EQ(p.playerRightHand->getComponents<eng::CharacterJoint>().size(), 1u);
  EXPECT_EQ(p.playerRightHand->getComponents<eng::FixedJoint>().size(), 1u);
}

TEST_F(StartupTest, MalePlayerLockerIsTheFirstOfTheMen) {
  eng::loadScene(world, assetRoot() / "scenes" / "school.json");
  fillTo(2);
  Character& p = make("Sorvane/m01_h_satosi", 0, 1, 0);
  p.onStart();
  ASSERT_TRUE(p.myLocker);
  EXPECT_EQ(p.myLocker->path(), "/SCHOOL_ALL/Menslockers/locker1");
  ASSERT_TRUE(p.skinRender);
  EXPECT_EQ(p.skinRender->object().name(), "m01_schoolwear_000_h");
}

TEST_F(StartupTest, SetActiveTouchesOnlyTheFirstDirectChildOfThatName) {
  auto& parent = world.createObject("P");
  auto& a = world.createObject("Game", &parent);
  auto& b = world.createObject("Game", &parent);
  auto& deep = world.createObject("Deep", &a);
  eng::LogCapture log;
  Character::SetActive(&parent, "Game", false);
  EXPECT_FALSE(a.activeSelf());
  EXPECT_TRUE(b.activeSelf());
  Character::SetActive(&parent, "Deep", false);  // a grandchild is no child
  EXPECT_TRUE(deep.activeSelf());
  Character::SetActive(nullptr, "Game", false);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(StartupTest, RestartGuards) {
  fillTo(3);
  Character& p = *Main::character(2);
  Character& c = make("", 0);

  // The player under the user's control is never restarted; walking by itself, it is.
  p.state = 7;
  p.newGoal0(12, nullptr);
  EXPECT_EQ(p.state, 7);
  Main::Auto = true;
  p.newGoal0(12, nullptr);
  EXPECT_EQ(calls.last(Call::newGoal, p.no).a, 12);  // without a seat it goes on to free time
  EXPECT_EQ(calls.count(Call::newGoal, p.no), 1);
  Main::Auto = false;

  struct Case {
    int state;
    bool takes;
  } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}, {11, true}, {-1, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    c.state = k.state;
    c.goalNo = 5;
    const int before = calls.count(Call::newGoal, c.no);
    c.newGoal0(13, &p.object());
    EXPECT_EQ(c.state, k.takes ? 13 : k.state);
    EXPECT_EQ(c.goalNo, k.takes ? -1 : 5);
    EXPECT_EQ(calls.count(Call::newGoal, c.no), before + (k.takes ? 1 : 0));
  }

  // A restart ends a talk on both sides; a state of -1 restarts as free time.
  c.isCommunicate = p.isCommunicate = true;
  c.talkingNo = 2;
  p.talkingNo = c.no;
  c.state = -1;
  c.newGoal();
  EXPECT_FALSE(c.isCommunicate);
  EXPECT_FALSE(p.isCommunicate);
  EXPECT_EQ(p.talkingNo, -1);
  EXPECT_EQ(calls.last(Call::newGoal, c.no).a, 0);

  // Gone, dead or hidden: nothing starts.
  const int before = calls.count(Call::newGoal, c.no);
  c.isExit = true;
  c.newGoal();
  c.isExit = false;
  c.object().setActive(false);
  c.newGoal();
  EXPECT_EQ(calls.count(Call::newGoal, c.no), before);
}

}  // namespace
}  // namespace game::testing
