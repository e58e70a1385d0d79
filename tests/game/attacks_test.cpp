// The close attacks on hand-built characters: the knife's turn and stab, the injection with an
// empty and a filled syringe, both characters free again however the attack ends; the death
// cries, a blood pool, the removal of a sold body; the mission reward and the share requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/world/item_records.h"
#include "live_world_fixture.h"
#include "tests/game/share_fixture.h"

namespace game::testing {
namespace {

// Runs the attack routines in a live world with three hand-made cast members and checks what they
// leave behind. Runner is an empty behaviour that carries the attack routines, so stopping it ends
// an attack without touching either character. The fixture fills the shared cast in order and
// steps the world by chosen frame times; the tests then read the call log, the audio record and
// the characters' fields. Logged calls and played sounds pile up within a test, so a later count
// includes earlier steps unless the log is cleared.
struct Runner final : eng::Behaviour {};

struct AttackFixture : LiveWorldFixture {
  Runner* runner = nullptr;

  // The three stand at x = 0, 1 and 2, and number 2 acts as the player in the tests below. The
  // clips carry their own names, so a test can tell from the name which of the four was played.
  AttackFixture() : LiveWorldFixture(3) {
    for (int i = 0; i < 3; ++i) person(eng::Vec3(1.0f * static_cast<float>(i), 0.0f, 3.0f));
    runner = &world.createObject("Runner").addComponent<Runner>();
    eng::Audio& audio = world.service<eng::Audio>();
    main->se3 = audio.clip("se3");
    main->se4 = audio.clip("se4");
    main->se27 = audio.clip("se27");
    main->se28 = audio.clip("se28");
    frame();
  }

  Character& ch(int n) { return *Main::character(n); }

  void person(eng::Vec3 at) {
    // The name is built before the append, while the cast size still equals the new index: the
    // first object becomes ch0, the next ch1. The removal test looks up /ch1 by this name.
    auto& o = world.createObject("ch" + std::to_string(Main::castSize()));
    o.setPosition(at);
    auto& c = o.addComponent<Character>();
    Main::appendCharacter(&o, &c);
    c.main = main;
    c.playerTorso = &world.createObject("Torso", &o);
    c.playerTorso->setLocalPosition(eng::Vec3(0.0f, 1.2f, 0.0f));
    c.audioSource = &o.addComponent<eng::AudioSource>();
    c.hp = c.hpMax = 100.0f;
    c.distCamera = 1.0f;
    c.setEnabled(false);  // only the attacks act
    main->chIndex = Main::castSize();
  }

  void frame(double dt = 1.0 / 60.0) {
    world.setNextFrameTime(dt);
    world.step();
  }
  // Steps whole frames until s is covered, so 0.4 s at 0.1 makes four frames. The small margin
  // absorbs rounding: ten additions of 0.1 end just below 1.0, and without it seconds(1.0) would
  // run an eleventh frame.
  void seconds(double s, double dt = 0.1) {
    for (double t = 0.0; t < s - 1e-9; t += dt) frame(dt);
  }
  // Sounds are matched by the path of the object they came from and returned in the order played,
  // from the start of the test onwards.
  std::vector<std::string> playedOn(const Character& c) {
    std::vector<std::string> out;
    for (const auto& p : world.service<eng::Audio>().played())
      if (p.source == c.object().path()) out.push_back(p.clip);
    return out;
  }
};

TEST_F(AttackFixture, KnifeTurnsForItsTimeThenStabsTheSpineAndFreesBoth) {
  Character& player = ch(2);
  Character& victim = ch(0);
  // Both are frozen by hand first, so the checks at the end prove that the attack itself released
  // them.
  player.freeze = victim.freeze = true;
  runner->start(player.KnifeAttack(0), "stab");
  seconds(3.0);
  EXPECT_EQ(calls.count(Call::getDamage2, 0), 0) << "still turning to the victim";
  EXPECT_TRUE(player.freeze);
  // The stab falls between 3.0 and 3.4 s after the start; the two waits bracket it.
  seconds(0.4);
  ASSERT_EQ(calls.count(Call::getDamage2, 0), 1);
  const CallNote hit = calls.last(Call::getDamage2, 0);
  EXPECT_EQ(hit.a, 0) << "the victim's own number stands as the attacker";
  EXPECT_EQ(hit.text, "Spine");
  EXPECT_FLOAT_EQ(hit.x, 10.0f);
  EXPECT_FLOAT_EQ(hit.y, 60.0f);
  EXPECT_EQ(calls.count(Call::getBloodFlush, 0), 1);
  // 60 times 1.95 is 117, which takes 100 hp to -17: the damage is not cut off at zero.
  EXPECT_FLOAT_EQ(victim.hp, 100.0f - 117.0f) << "60 on the spine, times 1.95";
  EXPECT_FALSE(player.freeze);
  EXPECT_FALSE(victim.freeze);
}

TEST_F(AttackFixture, AnAttackStoppedOrLeftWithoutItsSyringeStillFreesBoth) {
  Character& player = ch(2);
  Character& victim = ch(1);
  {
    SCOPED_TRACE("the stab stopped while turning");
    player.freeze = victim.freeze = true;
    runner->start(player.KnifeAttack(1), "stab");
    seconds(1.0);
    // No frame is stepped between the stop and the checks, so the release has to happen as the
    // routine is dropped, not in a later step of it.
    runner->stopAll();
    EXPECT_FALSE(player.freeze);
    EXPECT_FALSE(victim.freeze);
    EXPECT_EQ(calls.count(Call::getDamage2, 1), 0);
  }
  {
    SCOPED_TRACE("an empty syringe does nothing");
    eng::SceneObject& syringe = world.createObject("syringe");
    syringe.addComponent<Syringe>().empty = true;
    player.holdItem = &syringe;
    // The stopped stab has just freed both, so they must be frozen again for this check to mean
    // anything.
    player.freeze = victim.freeze = true;
    runner->start(player.SyringeAttack(1), "injection");
    frame();
    EXPECT_FALSE(player.freeze);
    EXPECT_FALSE(victim.freeze);
    EXPECT_EQ(calls.count(Call::getDamage2, 1), 0);
  }
}

TEST_F(AttackFixture, InjectionPricksEmptiesTheSyringeAndNamesTheMedicine) {
  Character& player = ch(2);
  Character& victim = ch(1);
  eng::SceneObject& syringe = world.createObject("syringe");
  Syringe& s = syringe.addComponent<Syringe>();
  s.empty = false;
  s.no = 2;
  s.mname = "睡眠薬";
  auto& r = syringe.addComponent<eng::MeshRenderer>();
  const eng::MaterialPtr emptyLook = std::make_shared<eng::Material>();
  // Entry 0 is the empty look and entry 1 the filled one; the injection has to swap the renderer
  // from the second to the first.
  main->syringeMat = {emptyLook, std::make_shared<eng::Material>()};
  r.setMaterial(main->syringeMat[1]);
  player.holdItem = &syringe;
  player.freeze = victim.freeze = true;
  for (bool english : {false, true}) {
    SCOPED_TRACE(english ? "second variant" : "Japanese");
    Main::English = english;
    // The first pass leaves the syringe empty with its look changed. Without the refill the second
    // pass would do nothing, and without clearing the log its counts of exactly one would fail.
    s.empty = false;
    r.setMaterial(main->syringeMat[1]);
    calls.clear();
    runner->start(player.SyringeAttack(1), "injection");
    frame();
    EXPECT_TRUE(s.empty);
    ASSERT_EQ(calls.count(Call::getDamage2, 1), 1);
    EXPECT_FLOAT_EQ(calls.last(Call::getDamage2, 1).x, 5.0f);
    EXPECT_FLOAT_EQ(calls.last(Call::getDamage2, 1).y, 5.0f);
    // With the first frame of 1/60 s this reaches about 1.52 s, just short of 1.6; the next 0.2 s
    // goes past it.
    seconds(1.5);
    EXPECT_EQ(calls.count(Call::SyringeAttack, 1), 0) << "the medicine waits 1.6 s";
    seconds(0.2);
    ASSERT_EQ(calls.count(Call::SyringeAttack, 1), 1);
    EXPECT_EQ(calls.last(Call::SyringeAttack, 1).b, 2);
    EXPECT_EQ(r.sharedMaterial(), emptyLook);
    EXPECT_EQ(player.preTalkText, english ? "I injected 睡眠薬" : "睡眠薬注入");
    EXPECT_FALSE(player.freeze);
    EXPECT_FALSE(victim.freeze);
  }
}

TEST_F(AttackFixture, DeathCriesByKindAndThePunchSound) {
  Character& boy = ch(0);
  Character& girl = ch(1);
  boy.sex = 1;
  girl.sex = 0;
  // The argument is the number of the one who dies, and the cry comes from that character's own
  // audio source, not from the caller's.
  ch(2).killedVoice(0);
  EXPECT_EQ(playedOn(boy), std::vector<std::string>{"se28"});
  std::vector<std::string> cries;
  // A girl's cry is picked at random from two clips. If both are equally likely, 40 draws miss one
  // of them about twice in 10^12 runs, so the two checks above zero are practically stable.
  for (int i = 0; i < 40; ++i) ch(2).killedVoice(1);
  cries = playedOn(girl);
  ASSERT_EQ(cries.size(), 40u);
  const auto se3 = std::count(cries.begin(), cries.end(), "se3");
  const auto se4 = std::count(cries.begin(), cries.end(), "se4");
  EXPECT_EQ(se3 + se4, 40);
  EXPECT_GT(se3, 0);
  EXPECT_GT(se4, 0);
  boy.type = 50;
  // The boy's one recorded sound is the se28 from the start of the test, so the size must stay 1.
  // The numbers -1 and 999 lie outside the cast and must simply be ignored.
  ch(2).killedVoice(0);
  ch(2).killedVoice(-1);
  ch(2).killedVoice(999);
  EXPECT_EQ(playedOn(boy).size(), 1u) << "a zombie has no cry";
  ch(2).punchSound();
  EXPECT_EQ(playedOn(ch(2)), std::vector<std::string>{"se27"});
}

TEST_F(AttackFixture, BloodPoolOnlyWithBlood) {
  eng::SceneObject& at = world.createObject("Head");
  at.setPosition(eng::Vec3(1.0f, 0.5f, 2.0f));
  const auto pools = [this] {
    int n = 0;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and a suffix after Blood still counts.
    for (eng::SceneObject* o : world.roots()) n += o->name().rfind("Blood", 0) == 0;
    return n;
  };
  Main::BloodOk = false;
  ch(2).SplashBlood(at);
  EXPECT_EQ(pools(), 0);
  Main::BloodOk = true;
  ch(2).SplashBlood(at);
  // The skip comes after the check with blood switched off, so that half runs even where the
  // resource does not exist.
  if (!world.resources().exists("Blood")) GTEST_SKIP() << "no blood resource in the assets";
  EXPECT_EQ(pools(), 1);
}

TEST_F(AttackFixture, ASoldBodyLeavesTheWorld) {
  Character& player = ch(2);
  Character& human = ch(0);
  Character& zombie = ch(1);
  player.makeDeadbodyToExit(0);
  EXPECT_FALSE(human.isExit) << "the living are not sold";
  human.isDead = zombie.isDead = true;
  zombie.type = 54;
  // The player is dragging number 0, so selling that body must also let go of it, which sets
  // isDrag back to -1.
  player.isDrag = 0;
  player.makeDeadbodyToExit(0);
  EXPECT_TRUE(human.isExit);
  EXPECT_EQ(player.isDrag, -1);
  EXPECT_NE(Main::character(0), nullptr);
  player.makeDeadbodyToExit(1);
  // The human keeps its slot and is merely marked as sold, while the zombie's object is removed.
  // The frame gives the world the chance to carry out the removal before the lookup.
  frame();
  EXPECT_EQ(Main::character(1), nullptr) << "a zombie's slot is emptied";
  EXPECT_EQ(world.find("/ch1"), nullptr);
  // Neither a negative number nor the slot just emptied may crash the call.
  player.makeDeadbodyToExit(-1);
  player.makeDeadbodyToExit(1);
}

TEST_F(AttackFixture, MissionRewardsPayTheLowestWaitingOneAtATime) {
  Character& player = ch(2);
  player.money = 0;
  main->mis1.GP = 0;
  main->mis1.locked = {};
  // In locked, 1 means waiting for its reward and 2 means paid. Entry 5 is set before entry 2 to
  // show that the index decides, and entry 0 is already paid and must be passed over.
  main->mis1.locked[5] = 1;
  main->mis1.locked[2] = 1;
  main->mis1.locked[0] = 2;
  main->GetMissionReward();
  EXPECT_EQ(main->mis1.locked[2], 2);
  EXPECT_EQ(main->mis1.locked[5], 1);
  EXPECT_EQ(player.money, 500);
  EXPECT_EQ(main->mis1.GP, 5);
  main->GetMissionReward();
  EXPECT_EQ(main->mis1.locked[5], 2);
  // Mission 2 brought 500 money and 5 GP; mission 5 adds 1000 and 10, giving 1500 and 15.
  EXPECT_EQ(player.money, 1500);
  EXPECT_EQ(main->mis1.GP, 15);
  main->GetMissionReward();
  EXPECT_EQ(player.money, 1500) << "nothing waits";
}

TEST_F(AttackFixture, ShareCommandsNeedAnOwnName) {
  // The service off: nothing is sent, whatever the name.
  EXPECT_FALSE(main->webCmdSend("Ann", "Bob", "give,Cola"));
  FakeTransport transport;
  // With an address and a transport set the service counts as on, so the sender's name is the sole
  // difference between the refused call and the accepted one.
  main->share.baseUrl = "http://share.test/";
  main->share.transport = &transport;
  EXPECT_FALSE(main->webCmdSend("", "Bob", "give,Cola"));
  // The log is not cleared in between, so zero covers the attempt with the service off as well.
  EXPECT_EQ(calls.count(Call::webCmdSend), 0);
  EXPECT_TRUE(main->webCmdSend("Ann", "Bob", "give,Cola"));
  EXPECT_EQ(calls.last(Call::webCmdSend).text, "give,Cola");
  main->webPosSendNow("Ann");
  EXPECT_EQ(calls.last(Call::webPosSendNow).text, "Ann");
}

}  // namespace
}  // namespace game::testing
