// The hit box of swings, kicks, thrown objects and the rotor on a bare cast: the numbers of each
// attack by state, layer, hit box and victim, the karate practice and iOS exceptions, the attack
// window, one kicked prop per kick, the thrown object's speed and its victims, the rotor of the
// flown helicopter; and, on the real models, a kick and a swing of the player that meet a student
// standing 0.6 m in front.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/character/character.h"
#include "game/combat/melee.h"
#include "game/core/main.h"
#include "live_world_fixture.h"

namespace game::testing {
namespace {

using eng::Vec3;
// Character state in which neither kick costs the victim health or counts as met; the two practice
// rows of the swing table use it.
constexpr int kAtKaratePractice = 25;

// Three bare characters with a foot box and an axe stand in for the real models. The tests call
// onTriggerEnter directly with a chosen collider, so the animation state, the attack window and
// the touched part are set by hand and no overlap has to happen in the physics.
struct MeleeFixture : LiveWorldFixture {
  Character* player = nullptr;
  eng::SceneObject* foot = nullptr;
  eng::SceneObject* axe = nullptr;

  MeleeFixture() : LiveWorldFixture(13) {
    Main::BloodOk = true;
    // The cast must exist before the next line, which looks the player up by number among these
    // three. The others serve as victims and stand 3 m apart.
    for (int i = 0; i < 3; ++i) body(Vec3(-20.0f - 3.0f * static_cast<float>(i), 0.0f, 0.0f));
    player = Main::character(Main::playerNo);
    player->object().setName("f02_h_tomoka");
    foot = &world.createObject("RightFoot", &player->object());
    foot->addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.1f), Vec3(0.0f), true});
    // The foot gets its attack component here, while the axe brings its own from the resource;
    // hitBox() relies on both.
    foot->addComponent<attack>();
    axe = world.resources().instantiate("Axe", player->object().find("RightHand"));
    axe->setName("Axe");
    player->itemEquipRightHand(axe);
    frame();
  }

  // The frame time is fixed before the step, so timers advance by exactly 1/60 s however fast the
  // machine runs.
  void frame() {
    world.setNextFrameTime(1.0 / 60.0);
    world.step();
  }
  // A student (or a zombie, type 50 and up) standing at `at` with a kinematic body and boxes on
  // its torso, left arm and head.
  Character& body(Vec3 at, int type = 0) {
    eng::SceneObject& o = world.createObject("npc");
    o.setPosition(at);
    Character& c = castMember(o);
    // Torso and Head exist once the cast member is bound, and the loop below looks them up
    // unchecked; LeftArm is not among them and is created here.
    bindBareBody(c);
    c.type = type;
    // Every expected value in these tests is 300 minus a loss, so the starting health must stay in
    // step with them.
    c.hp = c.hpMax = 300.0f;
    c.murderNo = -1;
    // One entry per possible character, so a hit can index it with any attacker's number.
    c.reputation.assign(static_cast<size_t>(Main::maxPlayer), 0.0f);
    c.rb = &o.addComponent<eng::Rigidbody>(eng::RigidbodyDef{60.0f, 0.0f, 0.05f, true, true});
    world.createObject("LeftArm", &o).setLocalPosition(Vec3(0.3f, 1.2f, 0.0f));
    for (const char* part : {"Torso", "LeftArm", "Head"})
      o.find(part)->addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.2f), Vec3(0.0f), true});
    return c;
  }
  // Dereferences both lookups without a check: the name must be a child that already carries a
  // collider, such as the three given by body().
  eng::Collider& part(Character& c, const char* name) { return *c.object().find(name)->getComponent<eng::Collider>(); }
  attack& hitBox(eng::SceneObject& o) { return *o.getComponent<attack>(); }
  // Puts the game in the middle of an attack that has not met anything yet. A counted hit clears
  // FirstAttack, so each case has to open the window again.
  void openWindow() {
    main->inAttack = true;
    main->FirstAttack = true;
    main->attackTimer = 0.0f;
  }
  // A fresh hit: the victim's cool-down cleared and its health full.
  void ready(Character& c) {
    c.timer3 = 0.0f;
    c.pointTimer = 0.0f;
    c.hp = c.hpMax;
  }
};

TEST_F(MeleeFixture, SwingsAndKicksHurtByStateHitBoxAndAttacker) {
  struct Case {
    const char* what;
    const char* state;  // played on its own layer
    bool byFoot;        // the hit box: the foot, else the axe in hand
    const char* part;
    int club = 0;
    bool iOS = false;
    int victimType = 0;
    int victimState = 0;
    float loss;
  };
  // Each row ends with the health lost. The torso costs one and a half times the arm: 156 against
  // 104 for the axe, 136.5 against 91 for the bat. Club 4 doubles the plain kick, 5.85 to 11.7,
  // but adds only half to the third kick, 195 to 292.5. That largest loss still leaves 7.5 of 300,
  // so the shared victim survives the whole table.
  const Case cases[] = {
      {"axe swing, torso", "Swing", false, "Torso", 0, false, 0, 0, 156.0f},
      {"axe swing, arm", "Swing", false, "LeftArm", 0, false, 0, 0, 104.0f},
      {"katana swing, head", "Swing2", false, "Head", 0, false, 0, 0, 208.0f},
      {"bat swing, torso", "Swing3", false, "Torso", 0, false, 0, 0, 136.5f},
      {"bat swing, arm", "Swing3", false, "LeftArm", 0, false, 0, 0, 91.0f},
      {"kick", "Kick", true, "Torso", 0, false, 0, 0, 5.85f},
      {"karate kick", "Kick", true, "Torso", 4, false, 0, 0, 11.7f},
      {"third kick", "Kick2", true, "Torso", 0, false, 0, 0, 195.0f},
      {"karate third kick", "Kick2", true, "Torso", 4, false, 0, 0, 292.5f},
      {"kick on iOS, human", "Kick", true, "Torso", 0, true, 0, 0, 0.0f},
      {"third kick on iOS, human", "Kick2", true, "Torso", 4, true, 0, 0, 0.0f},
      {"kick at karate practice", "Kick", true, "Torso", 0, false, 0, kAtKaratePractice, 0.0f},
      {"third kick at karate practice", "Kick2", true, "Torso", 0, false, 0, kAtKaratePractice, 0.0f},
      {"swing meeting with the foot", "Swing", true, "Torso", 0, false, 0, 0, 0.0f},
      {"kick meeting with the axe", "Kick", false, "Torso", 0, false, 0, 0, 0.0f},
  };
  Character& v = *Main::character(0);
  eng::Animator& anim = *player->anim;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same victim takes every row, so its cool-down and health are restored first; otherwise
    // the second hit would be refused or start from a lower value.
    ready(v);
    v.type = c.victimType;
    v.state = c.victimState;
    player->clubNo = c.club;
    Main::iOS = c.iOS;
    anim.setController(world.service<eng::Animation>().controller("character"));  // every layer at rest
    anim.play(c.state);
    openWindow();
    // Hit box and state are chosen separately, which lets the last two rows pair a swing with the
    // foot and a kick with the axe and expect nothing.
    hitBox(c.byFoot ? *foot : *axe).onTriggerEnter(part(v, c.part));
    EXPECT_NEAR(v.hp, 300.0f - c.loss, 1e-3f);
    // A loss of zero has two meanings. On iOS the kick still touches a human and uses up the
    // attack; at karate practice, or with the wrong hit box, it is as if nothing was touched.
    const bool met = c.loss > 0.0f || c.iOS;
    // A hit that counts, even one of no loss, sets the victim's cool-down and ends the kick's prop.
    EXPECT_EQ(v.timer3 > 0.0f, met);
    EXPECT_EQ(main->FirstAttack, !met);
  }
  // The flag is static and each row sets it, so it is put back for the checks below whatever row
  // comes last.
  Main::iOS = false;

  // The foot and the axe pass through their own holder's body.
  player->hp = 300.0f;
  player->object().find("Torso")->addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.2f), Vec3(0.0f), true});
  for (const char* state : {"Kick", "Swing"}) {
    anim.play(state);
    openWindow();
    // Each attack is paired with its proper hit box, so only the shared owner can explain the
    // unchanged health.
    hitBox(std::string_view(state) == "Kick" ? *foot : *axe).onTriggerEnter(part(*player, "Torso"));
    EXPECT_FLOAT_EQ(player->hp, 300.0f) << state;
  }
}

// The iOS exception depends on the victim: the kick that costs a type 0 character nothing in the
// table above must hurt type 50. The second half shows that a right state, hit box and victim are
// not enough without an open window and an item in hand.
TEST_F(MeleeFixture, AKickOnIOSHurtsAZombieInFullAndNothingCountsOutsideTheWindow) {
  Character& zombie = body(Vec3(-40.0f, 0.0f, 0.0f), 50);
  Character& v = *Main::character(0);
  player->anim->play("Kick");
  Main::iOS = true;
  openWindow();
  hitBox(*foot).onTriggerEnter(part(zombie, "Torso"));
  EXPECT_LT(zombie.hp, 300.0f);
  Main::iOS = false;

  // The window closes 1.3 s after it opened (the game loop's step): a swing then meets nobody.
  openWindow();
  // 78 frames make 1.3 s exactly, where rounding could decide either way; the 79th puts the timer
  // clearly past the limit. gameLoop() is called by hand after each frame to advance it.
  for (int f = 0; f < 79; ++f) {  // 1.31 s
    frame();
    main->gameLoop();
  }
  // Rules out a running cool-down as the reason the swing misses.
  ready(v);
  player->anim->play("Swing");
  hitBox(*axe).onTriggerEnter(part(v, "Torso"));
  EXPECT_FLOAT_EQ(v.hp, 300.0f);
  EXPECT_FALSE(main->inAttack);

  // An empty hand swings nothing either.
  openWindow();
  // The window is open again and the swing state still set from above, so the missing item alone
  // stops the hit.
  player->isItemHave = -1;
  hitBox(*axe).onTriggerEnter(part(v, "Torso"));
  EXPECT_FLOAT_EQ(v.hp, 300.0f);
}

TEST_F(MeleeFixture, OneKickMovesTheFirstPropItTouchesForwardAndUp) {
  // Props built here differ only in name and place, so the can being kicked and the book not hangs
  // on the name.
  auto prop = [&](const char* name, Vec3 at) -> eng::Collider& {
    eng::SceneObject& o = world.createObject(name);
    o.setPosition(at);
    auto& c = o.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.1f), Vec3(0.0f), false});
    o.addComponent<eng::Rigidbody>(eng::RigidbodyDef{1.0f, 0.0f, 0.05f, false, false});
    return c;
  };
  eng::Collider& can = prop("Cola", Vec3(10.0f, 0.0f, 0.0f));
  eng::Collider& bottle = prop("water_bottle", Vec3(12.0f, 0.0f, 0.0f));
  eng::Collider& book = prop("book", Vec3(14.0f, 0.0f, 0.0f));
  frame();
  player->object().setEulerAngles(Vec3(0.0f, 90.0f, 0.0f));  // facing +x
  player->anim->play("Kick");
  openWindow();
  // The order matters. The axe and the book come first and must leave FirstAttack set, or the can
  // would not move; the can then uses it up, and the bottle touched by the same kick stays at
  // rest.
  hitBox(*axe).onTriggerEnter(can);
  EXPECT_TRUE(main->FirstAttack) << "only a foot kicks";
  hitBox(*foot).onTriggerEnter(book);
  EXPECT_TRUE(main->FirstAttack) << "not a kickable prop";
  hitBox(*foot).onTriggerEnter(can);
  hitBox(*foot).onTriggerEnter(bottle);
  // Read with no frame in between, so this is the speed the kick gave, before gravity or drag: 5
  // m/s along the facing and 1 m/s up.
  const Vec3 kicked = can.attachedRigidbody()->velocity();
  EXPECT_NEAR(kicked.x, 5.0f, 1e-3f);
  EXPECT_NEAR(kicked.y, 1.0f, 1e-3f);
  EXPECT_NEAR(kicked.z, 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(glm::length(bottle.attachedRigidbody()->velocity()), 0.0f) << "one prop per kick";
  EXPECT_FALSE(main->FirstAttack);
}

// The thrown object's own speed decides here, and the test opens no attack window. Speed, target
// and item vary by row.
TEST_F(MeleeFixture, AThrownObjectFasterThanFourMetresASecondKillsAStandingCharacterButNotThePlayer) {
  struct Case {
    const char* item;
    float speed;
    bool atPlayer;
    bool kills;
  };
  // The second rock flies at exactly 4 m/s and does not kill, so the limit itself is excluded. The
  // third has a deadly speed but meets the player.
  const Case cases[] = {
      {"Rock", 5.0f, false, true}, {"Rock", 4.0f, false, false}, {"Rock", 5.0f, true, false}, {"Bat", 6.0f, false, true}};
  // Moves on only after a kill, since the dead are not revived: the first rock kills character 0,
  // the slow rock spares character 1, and the bat then kills that one.
  int victimNo = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " at " + std::to_string(c.speed));
    // Created far from the cast, so the direct call below is its only touch.
    eng::SceneObject* thrown = world.resources().instantiate(c.item, Vec3(30.0f, 5.0f, 0.0f), eng::kIdentity);
    ASSERT_NE(thrown, nullptr);
    // The log text checked below contains this name.
    thrown->setName(c.item);
    frame();
    // Set after the frame, so that the step cannot alter the speed before the touch reads it.
    thrown->getComponent<eng::Rigidbody>()->setVelocity(Vec3(0.0f, 0.0f, c.speed));
    Character& v = c.atPlayer ? *player : *Main::character(victimNo);
    if (c.atPlayer) {
      player->rb = &player->object().addComponent<eng::Rigidbody>(eng::RigidbodyDef{60.0f, 0.0f, 0.05f, true, true});
      player->object().find("Torso")->addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(0.2f), Vec3(0.0f), true});
    }
    // A new capture for each row, so a line logged by an earlier kill cannot satisfy this one.
    eng::LogCapture log;
    hitBox(*thrown).onTriggerEnter(part(v, "Torso"));
    EXPECT_EQ(v.isDead, c.kills);
    // The figure is compared only at speed 5; for the others the name and "v=" are enough. Rows
    // without a kill must log no such line.
    EXPECT_EQ(log.contains(std::string(c.item) + " v=" + (c.speed == 5.0f ? "5" : "")), c.kills);
    if (c.kills) ++victimNo;
    world.destroy(thrown);
    frame();
  }
}

// The rotor carries the same attack component as the foot, but the player's vehicle decides its
// effect: no window is opened and no attack state is played.
TEST_F(MeleeFixture, TheRotorHurtsOnlyWhileThePlayerFliesTheHelicopter) {
  eng::SceneObject& heli = world.createObject("Heli");
  eng::SceneObject& rotor = world.createObject("rotor", &heli);
  rotor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{Vec3(10.0f, 0.4f, 10.0f), Vec3(0.0f), true});
  rotor.addComponent<attack>();
  // Away from the cast, so the step below brings no touch of its own.
  heli.setPosition(Vec3(60.0f, 0.0f, 0.0f));
  frame();
  Character& v = *Main::character(0);
  struct Case {
    bool riding;
    int mobile;
    float loss;
  };
  // Both conditions are needed: vehicle 4 while riding costs 97.5 and leaves 202.5, while another
  // vehicle, or the same number on foot, costs nothing.
  for (const Case& c : {Case{true, 4, 97.5f}, Case{true, 3, 0.0f}, Case{false, 4, 0.0f}}) {
    SCOPED_TRACE(std::to_string(c.mobile) + (c.riding ? " ridden" : " standing"));
    ready(v);
    player->isMobile = c.riding;
    player->mobileNo = c.mobile;
    eng::LogCapture log;
    hitBox(rotor).onTriggerEnter(part(v, "Torso"));
    EXPECT_NEAR(v.hp, 300.0f - c.loss, 1e-3f);
    // The text is matched as the game writes it, and it appears on a hit that the victim survives.
    EXPECT_EQ(log.contains("rotoar dead"), c.loss > 0.0f);
  }
  player->isMobile = false;
}

// The real models and controller: the bone keys carry the player's foot, and the axe in its hand,
// into a student standing 0.6 m in front, and the physics reports the touch.
struct ModelMeleeFixture : LiveWorldFixture {
  ModelMeleeFixture() : LiveWorldFixture(17) {
    Main::BloodOk = true;
    // Two bare characters fill the cast ahead of the player's model, which the test creates first
    // and which so comes third.
    for (int i = 0; i < 2; ++i) {
      Character& c = castMemberAt(Vec3(-20.0f - 3.0f * static_cast<float>(i), 0.0f, 0.0f));
      bindBareBody(c);
    }
  }
  void frame() {
    world.setNextFrameTime(1.0 / 60.0);
    world.step();
  }
  // Builds a cast member from a resource. `body` may be null when the shell already holds the
  // whole figure; otherwise it is hung under the shell before the lookups below, which search the
  // children for the animator and the right hand.
  Character& model(const char* shell, const char* body, const char* name, Vec3 at) {
    eng::SceneObject* o = world.resources().instantiate(shell, at, eng::kIdentity);
    if (body) world.resources().instantiate(body, o);
    o->setName(name);
    Character& c = o->addComponent<Character>();
    c.main = main;
    Main::appendCharacter(o, &c);
    // The number is known only after appendCharacter(), so the update order is set here and not
    // earlier.
    c.setUpdateOrder(c.no);
    main->chIndex = Main::castSize();
    bindBareBody(c);
    // Assigned after bindBareBody(), so the model's own animator, rigid body and hand are the ones
    // that stay bound.
    c.anim = o->getComponentInChildren<eng::Animator>();
    c.rb = o->getComponent<eng::Rigidbody>();
    c.playerRightHand = o->findDeep("RightHand");
    c.hp = c.hpMax = 300.0f;
    c.murderNo = -1;
    c.reputation.assign(static_cast<size_t>(Main::maxPlayer), 0.0f);
    return c;
  }
};

TEST_F(ModelMeleeFixture, AKickAndASwingOfThePlayerMeetAStudentStandingInFront) {
  struct Case {
    const char* trigger;
    const char* item;  // in the right hand, or none
  };
  Character& player = model("Sorvane/f05_h_satomi", nullptr, "f05_h_satomi", Vec3(0.0f));
  for (const Case& c : {Case{"Kick", nullptr}, Case{"Swing", "Axe"}}) {
    SCOPED_TRACE(c.trigger);
    // The cast grows by one student per round, so each round moves 10 m on, from x = 30 to x = 40,
    // out of reach of the previous student.
    const float x = 10.0f * static_cast<float>(Main::castSize());
    player.object().setPosition(Vec3(x, 0.0f, 0.0f));
    Character& student = model("Sorvane/npc", "Sorvane/f02_h_noRag", "npc", Vec3(x, 0.0f, 0.6f));
    student.object().setEulerAngles(Vec3(0.0f, 180.0f, 0.0f));  // face to face
    // Leaves the hand empty for the kick; the swing's round equips the axe just below.
    player.isItemHave = -1;
    if (c.item) {
      eng::SceneObject* item = world.resources().instantiate(c.item, Vec3(x, 5.0f, 0.0f), eng::kIdentity);
      item->setName(c.item);
      player.itemEquipRightHand(item);
    }
    // Ten frames at rest show that standing this close costs nothing, so a later loss must come
    // from the attack.
    for (int f = 0; f < 10; ++f) frame();
    ASSERT_FLOAT_EQ(student.hp, 300.0f) << "nothing meets it standing still";

    main->inAttack = true;
    main->FirstAttack = true;
    main->attackTimer = 0.0f;
    player.anim->setTrigger(c.trigger);
    // Gives the attack 50 frames, about 0.83 s, to connect and stops at the first loss. The exact
    // comparison works because untouched health stays at the assigned 300.
    for (int f = 0; f < 50 && student.hp == 300.0f; ++f) frame();
    EXPECT_LT(student.hp, 300.0f);
    EXPECT_FALSE(main->FirstAttack);
    // Only the swing's round holds an item. It is destroyed before the handle is cleared, as the
    // handle is the way to reach it.
    if (eng::SceneObject* item = player.holdItem.get()) world.destroy(item);
    player.holdItem.reset();
    // Another 1.5 s for the attack to play on before the next round moves the player.
    for (int f = 0; f < 90; ++f) frame();
  }
}

}  // namespace
}  // namespace game::testing
