// The steps of the frame that move the body: held still with the fall of a released ragdoll and
// the angry wake, the talk pose, the walking preconditions, the chase, re-planning, arrival and
// the corner walk. The last test walks a planned path on the loaded school.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/math.h"
#include "engine/navigation/nav_agent.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/model_fixture.h"
#include "tests/game/nav_school_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

using st = Character::st;
// The expected steps, turns and costs below are multiples of this, so it must equal the frame time
// the fixture's world reports.
constexpr float kDt = 1.0f / 60.0f;

// Yaw in degrees from +z toward +x: forward (0, 0, 1) gives 0 and (1, 0, 0) gives 90, the same
// sense as euler(0, 90, 0).
float yawOf(const eng::SceneObject& o) {
  const eng::Vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

// Calls single steps of a character's frame directly instead of stepping the world, so a failure
// points at one step. The player stands 20 m away on the -z side, clear of the bodies placed near
// the origin.
struct Movement : testing::ModelFixture {
  Character* player = nullptr;

  Movement() {
    // The player made next has to be number 2: later rows spell it out as murderNo 2 and
    // reputation[2].
    fillTo(2);
    player = &person(eng::Vec3(0.0f, 0.0f, -20.0f));
    Main::speed2 = 1.0f;
    Main::speed4 = 1.0f;
  }
  // These are static members of Main and outlive the fixture; without the reset a row that ended
  // early would pass its speed, platform or language on to the next test.
  ~Movement() override {
    Main::speed4 = 1.0f;
    Main::iOS = false;
    Main::English = false;
  }

  // A person with the school's animator and a rigid body (kinematic: animated).
  Character& person(eng::Vec3 pos, int type = 0) {
    Character& c = make("", type);
    c.object().setPosition(pos);
    auto& a = c.object().addComponent<eng::Animator>();
    a.setController(world.service<eng::Animation>().controller("character"));
    c.anim = &a;
    eng::RigidbodyDef def;
    def.isKinematic = true;
    def.useGravity = false;
    c.rb = &c.object().addComponent<eng::Rigidbody>(def);
    // One entry per possible character number, so a change of reputation toward the player has a
    // slot to land in.
    c.reputation.assign(static_cast<size_t>(Main::maxPlayer), 0.0f);
    // In these number fields -1 means nobody. Zero will not do, because it is the number of a real
    // character.
    c.goalNo = -1;
    c.murderNo = -1;
    c.talkingNo = -1;
    c.isDrag2 = -1;
    return c;
  }
  // A limp body at rest, `released` metres below where the player let go of it.
  Character& thrown(float released, int type = 0) {
    Character& c = person(eng::Vec3(3.0f, 1.0f, 0.0f), type);
    // The rest test applies to a body driven by physics; a kinematic one counts as animated and
    // would stay frozen.
    c.rb->setKinematic(false);
    c.freeze = true;
    c.hp = c.hpMax = 100.0f;
    // The body lies at y 1, so a release height of 1 + 3.7 = 4.7 reads as a fall of 3.7 m. The
    // owner number ties that height to this body.
    player->dropPositionY = 1.0f + released;
    player->dropPositionOwner = c.no;
    return c;
  }
  float animSpeed(const Character& c) const { return c.anim->getFloat("speed"); }
};

// ------------------------------------------------------------------------------------------------
// Held still.

TEST_F(Movement, FallOfAReleasedBodyIsChargedToThePlayer) {
  // Damage is due for a fall of 2.5 m but not of 2.4 m. The amounts fit four points per whole
  // metre: 2.5 m gives 8, 3.7 m gives 12 and 5.2 m gives 20.
  struct Row {
    const char* what;
    float released;
    bool iOS;
    bool held;       // the player still holds it
    bool otherBody;  // the height was taken for another body
    bool moving;
    int damageCalls;
    float damage;
    // Last and defaulted, so that just the deadly row has to give it: 15 points against a fall
    // worth 20.
    float hp = 100.0f;
  };
  const Row rows[] = {
      {"3.7 m", 3.7f, false, false, false, false, 1, 12.0f},
      {"2.5 m", 2.5f, false, false, false, false, 1, 8.0f},
      {"2.4 m", 2.4f, false, false, false, false, 0, 0.0f},
      {"on iOS", 3.7f, true, false, false, false, 0, 0.0f},
      {"still held", 3.7f, false, true, false, false, 0, 0.0f},
      {"another body's height", 3.7f, false, false, true, false, 0, 0.0f},
      {"still moving", 3.7f, false, false, false, true, 0, 0.0f},
      {"a deadly fall", 5.2f, false, false, false, false, 1, 20.0f, 15.0f},
  };
  for (const Row& r : rows) {
    // Each row drops a new body, so its call counts start from zero; the player is shared and is
    // put back at the end of the loop.
    Character& c = thrown(r.released);
    c.hp = r.hp;
    Main::iOS = r.iOS;
    if (r.held) player->isDrag2 = c.no;
    // Number 1 belongs to the filler cast, never to the body just thrown.
    if (r.otherBody) player->dropPositionOwner = 1;
    if (r.moving) c.rb->setVelocity(eng::Vec3(0.0f, -0.3f, 0.0f));
    // True in all rows, even where the body wakes: the frame in which it wakes still ends here,
    // and walking starts with a later one.
    EXPECT_TRUE(c.heldStill()) << r.what;
    EXPECT_EQ(calls.count(Call::getDamage2, c.no), r.damageCalls) << r.what;
    if (r.damageCalls) {
      EXPECT_EQ(calls.last(Call::getDamage2, c.no).a, Main::playerNo) << r.what;
      EXPECT_EQ(calls.last(Call::getDamage2, c.no).text, "Spine") << r.what;
      EXPECT_FLOAT_EQ(calls.last(Call::getDamage2, c.no).x, 13.0f) << r.what;
      EXPECT_FLOAT_EQ(calls.last(Call::getDamage2, c.no).y, r.damage) << r.what;
    }
    // Not the same as being hurt: the iOS row and the 2.4 m row use up the height as well, though
    // neither calls for damage.
    const bool tookHeight = !r.held && !r.otherBody && !r.moving;
    // The height is used up by the body it belongs to, and only by it.
    EXPECT_EQ(player->dropPositionY == 0.0f, tookHeight) << r.what;
    EXPECT_EQ(player->dropPositionOwner == -1, tookHeight) << r.what;
    // Frozen and at rest: it wakes, fall or not; held or moving it stays frozen; killed by the
    // fall it never wakes.
    const bool dies = r.damage >= r.hp;
    EXPECT_EQ(c.isDead, dies) << r.what;
    EXPECT_EQ(c.freeze, r.held || r.moving || dies) << r.what;
    EXPECT_EQ(calls.count(Call::wakeAngry, c.no), !r.held && !r.moving && !dies ? 1 : 0) << r.what;
    // A player still marked as dragging, or a platform flag left on, would change the outcome of
    // the next row.
    player->isDrag2 = -1;
    Main::iOS = false;
  }
}

TEST_F(Movement, ABodyThatWasNeverReleasedTakesNoFall) {
  // A body knocked down far below an old release height of 0 takes nothing either.
  player->dropPositionY = 0.0f;
  // The missing owner is what rules the fall out. By height alone, 0 - (-4) = 4 m would be well
  // over the 2.5 m that hurts.
  player->dropPositionOwner = -1;
  Character& c = person(eng::Vec3(0.0f, -4.0f, 0.0f));
  c.rb->setKinematic(false);
  c.freeze = true;
  EXPECT_TRUE(c.heldStill());
  EXPECT_EQ(calls.count(Call::getDamage2, c.no), 0);
  // At rest and not held, the body still wakes; a missing release height cancels the damage, not
  // the waking.
  EXPECT_FALSE(c.freeze);
}

// Students and the type 40 go back to free time with a new goal, while the staff types start a
// chase with the player as murderNo. The fall is zero throughout, so nothing here comes from
// damage.
TEST_F(Movement, WakingAngryByKind) {
  struct Row {
    int type;
    bool english;
    int state;
    int murderNo;
    const char* line;
  };
  const Row rows[] = {
      {0, false, st::freetime, -1, "ゆるせない！"}, {0, true, st::freetime, -1, "我不会原谅你的"},
      // Staff go after the player at once: the chase's shout follows their words.
      {1, false, st::gotoCapture, 2, "待てこらー\n"}, {4, false, st::gotoCapture, 2, "待てこらー\n"},
      {Character::SakuraType, false, st::gotoCapture, 2, "止まりなさい"},
      {40, false, st::freetime, -1, "ゆるせない！"},
  };
  for (const Row& r : rows) {
    Main::English = r.english;
    Character& c = thrown(0.0f, r.type);
    // State, timer and facing start at values other than the expected ones, so the checks below
    // can't pass on a wake that leaves them alone.
    c.state = st::gotoClassRoom;
    c.timer5 = 3.0f;
    c.object().setRotation(eng::euler(0.0f, 90.0f, 0.0f));
    // Compared as a difference, so goals asked for while the character was being made don't count.
    const int goals = calls.count(Call::newGoal, c.no);
    EXPECT_TRUE(c.heldStill());
    EXPECT_FALSE(c.freeze);
    EXPECT_EQ(c.state, r.state) << r.type;
    EXPECT_EQ(c.murderNo, r.murderNo) << r.type;
    // Compares the beginning alone, since a chase adds its shout after the words. A text shorter
    // than the line fails the comparison rather than reading past its end.
    EXPECT_EQ(c.preTalkText.substr(0, std::string_view(r.line).size()), r.line) << r.type;
    EXPECT_EQ(calls.count(Call::newGoal, c.no), goals + 1) << r.type;
    EXPECT_FLOAT_EQ(c.timer5, -1.0f);
    EXPECT_TRUE(c.rb->isKinematic()) << "animated again";
    // Reputation starts at 0 and index 2 is the player, so waking costs the player 30 points with
    // this character. The check leaves out type 40.
    if (r.type < 40) {
      EXPECT_FLOAT_EQ(c.reputation[2], -30.0f) << r.type;
    }
    // Turned to the player at once (the player stands to the -z side, at x 0).
    const eng::Vec3 toPlayer = glm::normalize(player->object().position() - c.object().position());
    EXPECT_GT(glm::dot(c.object().forward(), toPlayer), 0.99f) << r.type;
  }
}

TEST_F(Movement, ASleeperWakesOnlyFromAFallOfTwoMetres) {
  struct Row {
    float released;
    bool frozen;
    bool wakes;
    bool hurt;  // the fall hurts through the damage model, which wakes a sleeper too
  };
  // The first row sits exactly on the limit (3.0 - 1.0 = 2.0 m), which shows that 2 m itself
  // wakes. It is also below the 2.5 m that hurts, so this waking is not due to damage. The 3 m row
  // is not frozen, so the angry wake is not called and the damage alone ends the sleep.
  for (const Row r : {Row{2.0f, true, true, false}, Row{1.9f, true, false, false}, Row{3.0f, false, false, true}}) {
    Character& c = thrown(r.released);
    c.freeze = r.frozen;
    c.sleep = true;
    // A running timer tells the two ways of waking apart: the angry wake clears it to 0, while the
    // damage leaves it above 0.
    c.sleepTimer = 30.0f;
    EXPECT_TRUE(c.heldStill());
    EXPECT_EQ(calls.count(Call::wakeAngry, c.no), r.wakes ? 1 : 0) << r.released;
    // A woken sleeper is awake for good: nothing sends it back to being held still.
    EXPECT_EQ(c.sleep, !r.wakes && !r.hurt) << r.released;
    EXPECT_EQ(c.sleepTimer == 0.0f, r.wakes) << r.released;
    EXPECT_EQ(c.freeze, r.frozen && !r.wakes) << r.released;
    if (!r.wakes && !r.hurt) {
      EXPECT_EQ(c.preTalkText, "ZZzzz");
    }
  }
}

TEST_F(Movement, HeldStillKeepsQuietAndEndsTheFrame) {
  Character& walker = person(eng::Vec3(0.0f));
  // With no freeze, sleep or limp body the step returns false, which lets the frame go on to the
  // walk.
  EXPECT_FALSE(walker.heldStill());

  Character& c = person(eng::Vec3(0.0f));
  c.freeze = true;  // animated body: no rest test, frozen until the action ends
  // Leftover input and walking speed: a held body must lose both, or it would play its walk on the
  // spot.
  c.ax = 0.7f;
  c.ay = -0.3f;
  c.anim->setFloat("speed", 2.0f);
  // A timer below zero makes the information pass due. Together with a near camera and a visible
  // body it runs once, and the timer then stands at 0.6.
  c.timerFast = -0.1f;
  c.distCamera = 5.0f;
  c.isRendere = true;
  EXPECT_TRUE(c.heldStill());
  EXPECT_EQ(c.ax, 0.0f);
  EXPECT_EQ(c.ay, 0.0f);
  EXPECT_EQ(animSpeed(c), 0.0f);
  EXPECT_FLOAT_EQ(c.timerFast, 0.6f);
  EXPECT_EQ(calls.count(Call::informationUpdate, c.no), 1);
  EXPECT_TRUE(c.freeze);

  // No information pass for a zombie, far from the camera or unseen.
  for (int k = 0; k < 3; ++k) {
    // Each round breaks one condition and keeps the others: k 0 is a zombie, k 1 is 10 m from the
    // camera, k 2 is not rendered.
    Character& o = person(eng::Vec3(0.0f), k == 0 ? 50 : 0);
    o.freeze = true;
    o.timerFast = -0.1f;
    o.distCamera = k == 1 ? 10.0f : 5.0f;
    o.isRendere = k != 2;
    o.heldStill();
    EXPECT_EQ(calls.count(Call::informationUpdate, o.no), 0) << k;
  }
}

// ------------------------------------------------------------------------------------------------
// Talk pose and walking preconditions.

TEST_F(Movement, TalkPoseTurnsToThePartnerOnlyNearTheCamera) {
  Character& partner = person(eng::Vec3(5.0f, 0.0f, 0.0f));
  // The limit is exclusive: at 7.9 m the talker turns, looks and shows its balloon, at exactly 8 m
  // it does none of these.
  for (float dist : {7.9f, 8.0f}) {
    Character& c = person(eng::Vec3(0.0f));
    c.Baloon = &world.createObject("balloon");
    c.Baloon->setActive(false);
    c.isCommunicate = true;
    c.talkingNo = partner.no;
    c.distCamera = dist;
    c.emotion = 10.0f;
    c.lookTarget = -1;
    c.lookWeight = 0.8f;
    c.anim->setFloat("speed", 1.0f);
    EXPECT_TRUE(c.holdTalkPose());
    // Emotion grows by half a point per second at either distance, so a talk far from the camera
    // has the same effect on the character.
    EXPECT_FLOAT_EQ(c.emotion, 10.0f + 0.5f * kDt);
    EXPECT_EQ(animSpeed(c), 0.0f);
    const bool near = dist < 8.0f;
    EXPECT_EQ(c.lookTarget, near ? partner.no : -1) << dist;
    EXPECT_EQ(c.Baloon->activeSelf(), near) << dist;
    // A new character faces +z and the partner stands on +x, so a forward x near 1 means that it
    // really turned.
    EXPECT_EQ(c.object().forward().x > 0.99f, near) << dist;
  }
  Character& alone = person(eng::Vec3(0.0f));
  // False means no talk holds the body. That covers both a character that isn't talking and one
  // flagged as talking with no partner number.
  EXPECT_FALSE(alone.holdTalkPose());
  alone.isCommunicate = true;
  alone.talkingNo = -1;
  EXPECT_FALSE(alone.holdTalkPose());
}

// prepareWalk returns true when the body must stay where it is this frame and false when it may
// walk. The sitting flags are cleared on the way, but the clips decide when the feet may move.
TEST_F(Movement, WalkingWaitsForStandingUpAndTheReactionClips) {
  Character& c = person(eng::Vec3(0.0f));
  c.speed = 1.5f;
  Main::speed4 = 2.0f;
  c.ob1 = &world.createObject("pen");
  c.isSitdown = true;
  c.isCrouch = true;
  c.anim->setBool("SitDown", true);
  EXPECT_FALSE(c.prepareWalk());
  // Walking speed times game speed, 1.5 x 2 = 3, so the legs keep pace with the longer steps.
  EXPECT_FLOAT_EQ(animSpeed(c), 3.0f);
  EXPECT_FALSE(c.anim->getBool("SitDown"));
  // Standing up from the chair doesn't end a crouch; the character walks crouched.
  EXPECT_TRUE(c.anim->getBool("Crouch"));
  EXPECT_FALSE(c.isSitdown);
  EXPECT_FALSE(c.ob1->activeSelf());

  // The flags are already clear, so these clip names are the sole reason to wait; moving now would
  // slide a body that is still sitting, greeting or being hit.
  for (const char* s : {"SitDown", "Greet2", "Fire", "damage"}) {
    c._stateInfo.name = s;
    EXPECT_TRUE(c.prepareWalk()) << s;
  }
  c._stateInfo.name = "Walk";
  // The current clip is already Walk, yet a transition out of a sitting clip still holds the body.
  // A transition out of Walk does not.
  c._transitionInfo.name = "SitDown2 -> idle";
  EXPECT_TRUE(c.prepareWalk());
  c._transitionInfo.name = "Walk -> idle";
  EXPECT_FALSE(c.prepareWalk());

  // The unary plus turns each lambda into a plain function pointer; lambdas have distinct types
  // and couldn't share one braced list.
  for (auto stop : {+[](Character& x) { x.wait = true; }, +[](Character& x) { x.speed = 0.0f; },
                    +[](Character& x) { x.isGoal = true; }}) {
    Character& s = person(eng::Vec3(0.0f));
    s.speed = 1.0f;
    stop(s);
    EXPECT_TRUE(s.prepareWalk());
  }
}

TEST_F(Movement, ASwitchedOffAnimatorIsAskedWhetherItStillSits) {
  Character& c = person(eng::Vec3(0.0f));
  c.speed = 1.0f;
  // With the animator off there is no clip to judge by, so this parameter tells that the body
  // still sits. It is the difference between c and d below.
  c.anim->setBool("SitDown2", true);
  c.anim->setEnabled(false);
  EXPECT_TRUE(c.prepareWalk());
  EXPECT_TRUE(c.anim->enabled());
  // Far from the camera the level of detail switches it off again: the seat holds no longer.
  c.anim->setEnabled(false);
  EXPECT_FALSE(c.prepareWalk());

  Character& d = person(eng::Vec3(0.0f));
  d.speed = 1.0f;
  d.anim->setEnabled(false);
  // Not sitting, so the body walks at once and its animator is left switched off.
  EXPECT_FALSE(d.prepareWalk());
  EXPECT_FALSE(d.anim->enabled());
}

// ------------------------------------------------------------------------------------------------
// Chase.

struct Chase : Movement {
  Character* chaser = nullptr;
  Character* target = nullptr;

  Chase() {
    target = &person(eng::Vec3(0.0f));
    chaser = &person(eng::Vec3(0.0f));
    chaser->state = st::gotoCapture;
    chaser->speed = 3.0f;
    // The two must name the same character: goal gives the position to run to, goalNo gives access
    // to the target's state, such as jumping or dead.
    chaser->goal = &target->object();
    chaser->goalNo = target->no;
  }
  // The chaser `d` metres from the target along -z of it, facing +x.
  void placeAt(float d) {
    // The target then lies toward +z while the chaser faces +x, which leaves a turn of exactly 90
    // degrees to measure.
    chaser->object().setPosition(target->object().position() - eng::Vec3(0.0f, 0.0f, d));
    chaser->object().setRotation(eng::euler(0.0f, 90.0f, 0.0f));
  }
};

TEST_F(Chase, DistancesDecideStopSteerOrPath) {
  struct Row {
    float d;
    bool jumping;
    bool ends;
    bool stops;
  };
  // Below 0.5 m the chase stops. From there up to 2 m it steers straight at the target, but only
  // up to 1.5 m while the target is jumping. Beyond that the step returns false and leaves the
  // chase to the planned path.
  const Row rows[] = {
      {0.49f, false, true, true},  {0.5f, false, true, false}, {1.49f, true, true, false},
      {1.5f, true, false, false}, {1.99f, false, true, false}, {1.99f, true, false, false},
      {2.0f, false, false, false},
  };
  for (const Row& r : rows) {
    placeAt(r.d);
    chaser->isGoal = false;
    target->isJump = r.jumping;
    const eng::Vec3 before = chaser->object().position();
    EXPECT_EQ(chaser->chaseLastMetres(), r.ends) << r.d << " jumping " << r.jumping;
    EXPECT_EQ(chaser->isGoal, r.stops) << r.d;
    // Ending the frame without stopping means that the chaser was moved by steering; on a stop, or
    // when the path takes over, its position must be untouched.
    const bool steered = r.ends && !r.stops;
    EXPECT_EQ(chaser->object().position() != before, steered) << r.d;
  }
  // Only in gotoCapture, and only after a character.
  placeAt(0.3f);
  chaser->isGoal = false;
  chaser->state = st::escape;
  EXPECT_FALSE(chaser->chaseLastMetres());
  chaser->state = st::gotoCapture;
  chaser->goalNo = -1;
  EXPECT_FALSE(chaser->chaseLastMetres());
}

TEST_F(Chase, SteeringTurnsAndStepsByTheGameSpeed) {
  for (float speed4 : {1.0f, 2.0f}) {
    Main::speed4 = speed4;
    placeAt(1.2f);
    target->isJump = false;
    // At normal speed the factor is 10/60, so 15 of the 90 degrees are covered and the yaw is 75;
    // at double speed it is 60.
    ASSERT_TRUE(chaser->chaseLastMetres());
    // From facing +x toward +z: the slerp covers dt x 10 x speed4 of the 90 degrees.
    EXPECT_NEAR(yawOf(chaser->object()), 90.0f - 90.0f * kDt * 10.0f * speed4, 0.05f) << speed4;
    // placeAt puts the chaser back for each speed, so the start is worked out again from the
    // target. The step is 3/60 = 0.05 m at normal speed and 0.1 m at double.
    const eng::Vec3 moved = chaser->object().position() - (target->object().position() - eng::Vec3(0.0f, 0.0f, 1.2f));
    EXPECT_NEAR(glm::length(moved), kDt * 3.0f * speed4, 1e-4f) << speed4;
    // Along the new facing.
    EXPECT_GT(glm::dot(glm::normalize(moved), chaser->object().forward()), 0.999f);
  }
}

TEST_F(Chase, AGoneTargetCountsAsOnTheGround) {
  // 1.8 m lies in the band where a jumping target would be left to the path. isJump stays set on
  // the object, so a true result has to come from the emptied slot.
  placeAt(1.8f);
  target->isJump = true;
  Main::clearCharacterSlot(target->no);
  EXPECT_TRUE(chaser->chaseLastMetres());
}

// ------------------------------------------------------------------------------------------------
// Re-planning and arrival.

TEST_F(Chase, ReplansAtMostEverySecondWhenTheGoalMoved) {
  chaser->object().setPosition(eng::Vec3(0.0f, 0.0f, -10.0f));
  struct Row {
    const char* what;
    float timer;
    eng::Vec3 goalPos;  // relative to the target
    bool dead;
    bool plans;
    float timerAfter;
  };
  // A goal 1.5 m away from the planned point is worth a new path and one 0.9 m away is not, while
  // 1.4 m of height alone is still tolerated. A check that finds no need to plan restarts the
  // one-second timer too; a dead target leaves it untouched.
  const Row rows[] = {
      {"timer running", 0.2f, {1.5f, 0.0f, 0.0f}, false, false, 0.2f},
      {"moved 1.5 m", 0.0f, {1.5f, 0.0f, 0.0f}, false, true, 1.0f},
      {"moved 0.9 m", -0.01f, {0.9f, 0.0f, 0.0f}, false, false, 1.0f},
      {"1.4 m above", 0.0f, {0.0f, 1.4f, 0.0f}, false, false, 1.0f},
      {"1.6 m above", 0.0f, {0.0f, 1.6f, 0.0f}, false, true, 1.0f},
      {"dead target", 0.0f, {5.0f, 0.0f, 0.0f}, true, false, 0.0f},
  };
  for (const Row& r : rows) {
    chaser->timer = r.timer;
    chaser->goalPos = target->object().position() + r.goalPos;
    chaser->goalBias = eng::Vec3(0.0f);
    chaser->goal = &target->object();
    target->isDead = r.dead;
    // The chaser is shared by the rows, so its plans are counted as a difference.
    const int plans = calls.count(Call::calcPath, chaser->no);
    EXPECT_EQ(chaser->replan(), r.plans) << r.what;
    EXPECT_EQ(calls.count(Call::calcPath, chaser->no) - plans, r.plans ? 1 : 0) << r.what;
    EXPECT_FLOAT_EQ(chaser->timer, r.timerAfter) << r.what;
  }
  // The bias is part of where the plan aimed.
  target->isDead = false;
  chaser->timer = 0.0f;
  chaser->goal = &target->object();
  chaser->goalBias = eng::Vec3(1.5f, 0.0f, 0.0f);
  // Goal plus bias lands exactly on the planned point, so nothing has moved. If the bias were
  // ignored, the goal would seem 1.5 m off, which plans again in the table above.
  chaser->goalPos = target->object().position() + chaser->goalBias;
  EXPECT_FALSE(chaser->replan());
}

TEST_F(Movement, ClubWalksReplanTowardAMovedGoalObject) {
  eng::SceneObject& court = world.createObject("court");
  struct Row {
    int state;
    int clubNo;
    bool plans;
  };
  // State and club number both matter: the game club's walk doesn't plan again, nor does a tennis
  // walk with club number 0. No goal character is set, so the 2 m are measured to the court object
  // itself.
  for (const Row r : {Row{st::toTennisClub, 1, true}, Row{st::toSwimmingClub, 2, true}, Row{st::toBaskeClub, 5, true},
                      Row{st::toGameClub, 3, false}, Row{st::toTennisClub, 0, false}}) {
    Character& c = person(eng::Vec3(0.0f));
    c.state = r.state;
    c.clubNo = r.clubNo;
    c.goal = &court;
    c.goalPos = court.position() + eng::Vec3(0.0f, 0.0f, 2.0f);
    c.timer = 0.0f;
    EXPECT_EQ(c.replan(), r.plans) << r.state;
    EXPECT_EQ(calls.count(Call::calcPath, c.no), r.plans ? 1 : 0) << r.state;
  }
}

TEST_F(Movement, ArrivalWithinFortyCentimetresOnThisFloor) {
  struct Row {
    eng::Vec3 offset;  // of the goal point from the character
    bool arrives;
  };
  // Distance across the floor and height are judged apart: 0.3 m across and 1.4 m up arrives
  // although the straight line is about 1.43 m, while 1.5 m up fails even with nothing across.
  const Row rows[] = {
      {{0.39f, 0.0f, 0.0f}, true},  {{0.41f, 0.0f, 0.0f}, false}, {{0.0f, 1.4f, 0.3f}, true},
      {{0.0f, -1.4f, 0.3f}, true},  {{0.0f, 1.5f, 0.0f}, false}, {{0.0f, 0.3f, 0.3f}, true},
  };
  for (const Row& r : rows) {
    Character& c = person(eng::Vec3(1.0f, 0.0f, 1.0f));
    c.goalPos = eng::Vec3(1.0f, 0.0f, 1.0f) + r.offset;
    c.anim->setFloat("speed", 1.0f);
    EXPECT_EQ(c.arrive(), r.arrives) << r.offset.x << "," << r.offset.y << "," << r.offset.z;
    EXPECT_EQ(c.isGoal, r.arrives);
    if (r.arrives) {
      // Exact equality is meant: arriving puts the body on the goal point, so the last centimetres
      // don't add up from walk to walk.
      EXPECT_EQ(c.object().position(), c.goalPos);
      EXPECT_EQ(animSpeed(c), 0.0f);
    }
  }
}

TEST_F(Chase, ArrivalAtAGoalCharacterThatWalkedOnReplans) {
  chaser->object().setPosition(eng::Vec3(0.0f, 0.0f, -6.0f));
  // The planned point is 10 cm away while the target itself is 6 m off, as if it had walked on
  // since the plan was made.
  chaser->goalPos = chaser->object().position() + eng::Vec3(0.1f, 0.0f, 0.0f);
  EXPECT_TRUE(chaser->arrive());
  EXPECT_EQ(calls.count(Call::calcPath, chaser->no), 1);
  EXPECT_FALSE(chaser->isGoal);

  // A dead goal character is not followed: the character stops on the planned point.
  target->isDead = true;
  chaser->goalPos = chaser->object().position() + eng::Vec3(0.1f, 0.0f, 0.0f);
  EXPECT_TRUE(chaser->arrive());
  // Still the one plan from the first arrival.
  EXPECT_EQ(calls.count(Call::calcPath, chaser->no), 1);
  EXPECT_TRUE(chaser->isGoal);
}

// ------------------------------------------------------------------------------------------------
// Corner walk.

TEST_F(Movement, NoCornersEndTheWalkCleanly) {
  Character& c = person(eng::Vec3(0.0f));
  c.speed = 1.0f;
  // The index points past an empty list. The step has to notice that before it reads a corner, and
  // it ends the walk without moving the body.
  c.index = 1;
  c.anim->setFloat("speed", 1.0f);
  EXPECT_TRUE(c.followCorners());
  EXPECT_TRUE(c.isGoal2);
  EXPECT_EQ(animSpeed(c), 0.0f);
  EXPECT_EQ(c.object().position(), eng::Vec3(0.0f));
}

TEST_F(Movement, CornerIndexIsBroughtBackIntoRange) {
  struct Row {
    int index;
    int walksTo;
  };
  // An index past the end goes to the last corner, 9 and 3 both to 2, and a negative one to the
  // first. The corners lie in three different directions, so the direction of the step shows which
  // one was used.
  for (const Row r : {Row{9, 2}, Row{3, 2}, Row{-4, 0}, Row{1, 1}}) {
    Character& c = person(eng::Vec3(0.0f));
    c.speed = 1.0f;
    c.path.corners = {eng::Vec3(0.0f, 0.0f, -5.0f), eng::Vec3(5.0f, 0.0f, 0.0f), eng::Vec3(0.0f, 0.0f, 5.0f)};
    c.index = r.index;
    EXPECT_TRUE(c.followCorners());
    EXPECT_EQ(c.index, r.walksTo) << r.index;
    const eng::Vec3 dir = glm::normalize(c.path.corners[static_cast<size_t>(r.walksTo)]);
    EXPECT_GT(glm::dot(glm::normalize(c.object().position()), dir), 0.999f) << r.index;
  }
}

TEST_F(Movement, CornersAreReachedWithinThirtyCentimetres) {
  Character& c = person(eng::Vec3(0.0f));
  c.speed = 1.0f;
  // Corner 0 is the starting point, which is why walks begin at index 1. Each further corner is
  // within 0.29 m across from the one before, so the height decides what counts as reached.
  c.path.corners = {eng::Vec3(0.0f), eng::Vec3(0.29f, 0.0f, 0.0f), eng::Vec3(0.29f, 1.4f, 0.29f),
                    eng::Vec3(0.29f, 2.9f, 0.29f)};
  c.index = 1;
  c.anim->setFloat("speed", 1.0f);
  EXPECT_TRUE(c.followCorners());
  // Reaching a corner uses up the call: the body is set on it and the index moves on, but no step
  // toward the next corner is taken yet.
  EXPECT_EQ(c.object().position(), c.path.corners[1]);
  EXPECT_EQ(c.index, 2);
  EXPECT_EQ(c.NextPos, c.path.corners[2]);
  // 1.4 m higher still counts as this floor: reached from 0.29 m across.
  EXPECT_TRUE(c.followCorners());
  EXPECT_EQ(c.object().position(), c.path.corners[2]);
  EXPECT_EQ(c.index, 3);
  // 1.5 m higher is another floor: walked to, not reached.
  EXPECT_TRUE(c.followCorners());
  EXPECT_EQ(c.index, 3);
  EXPECT_FALSE(c.isGoal2);
  EXPECT_NE(c.object().position(), c.path.corners[3]);
  // The last corner ends the walk.
  c.object().setPosition(c.path.corners[3] + eng::Vec3(0.2f, 0.0f, 0.0f));
  EXPECT_TRUE(c.followCorners());
  EXPECT_EQ(c.object().position(), c.path.corners[3]);
  EXPECT_TRUE(c.isGoal2);
  // The index stays on the last corner instead of running past the end, so it remains valid for
  // reading.
  EXPECT_EQ(c.index, 3);
  EXPECT_EQ(animSpeed(c), 0.0f);
}

TEST_F(Movement, AStepAlongTheCornerCostsPowerAndHunger) {
  struct Row {
    eng::Vec3 corner;
    float speed4;
    int state;
    bool slope;
    bool costs;
  };
  // The slope flag depends on the y part of the unit direction, with the limit near 0.1: a rise of
  // 1.01 over 10 gives about 0.1005 and counts. Going down counts as well. Walking costs nothing
  // in afterSchool.
  const Row rows[] = {
      {{10.0f, 0.0f, 0.0f}, 1.0f, st::freetime, false, true},
      {{10.0f, 0.0f, 0.0f}, 2.0f, st::freetime, false, true},
      {{10.0f, 1.0f, 0.0f}, 1.0f, st::gotoSchool, false, true},  // dir.y 0.0995: still level
      {{10.0f, 1.01f, 0.0f}, 1.0f, st::gotoSchool, true, true},
      {{10.0f, -1.01f, 0.0f}, 1.0f, st::freetime, true, true},
      {{0.0f, 0.0f, -10.0f}, 1.0f, st::afterSchool, false, false},
  };
  for (const Row& r : rows) {
    Main::speed4 = r.speed4;
    Main::speed2 = 1.0f;
    Character& c = person(eng::Vec3(0.0f));
    c.speed = 2.0f;
    c.state = r.state;
    c.power = 50.0f;
    c.hungry = 10.0f;
    c.path.corners = {eng::Vec3(0.0f), r.corner};
    c.index = 1;
    EXPECT_TRUE(c.followCorners());
    const eng::Vec3 at = c.object().position();
    // The game speed stretches the step, 2/60 = 0.033 m at normal speed and 0.067 m at double. The
    // costs below don't contain it: a frame costs the same at either speed.
    EXPECT_NEAR(glm::length(at), kDt * 2.0f * r.speed4, 1e-5f);
    EXPECT_GT(glm::dot(glm::normalize(at), glm::normalize(r.corner)), 0.9999f);
    EXPECT_EQ(c.isSakamichi, r.slope) << r.corner.y;
    // Faces the corner at once, yaw only.
    eng::Vec3 flat = r.corner;
    flat.y = 0.0f;
    EXPECT_GT(glm::dot(c.object().forward(), glm::normalize(flat)), 0.9999f);
    EXPECT_NEAR(c.object().forward().y, 0.0f, 1e-5f);
    if (r.costs) {
      // At speed 2 a frame takes 0.15 x 2 / 60 = 0.005 of power and adds 0.002 of hunger.
      EXPECT_NEAR(c.power, 50.0f - 0.15f * 2.0f * kDt, 1e-5f);
      EXPECT_NEAR(c.hungry, 10.0f + 0.06f * 2.0f * kDt, 1e-5f);
    } else {
      EXPECT_EQ(c.power, 50.0f);
      EXPECT_EQ(c.hungry, 10.0f);
    }
  }
}

// ------------------------------------------------------------------------------------------------
// On the loaded school: a character given a goal walks its plan to the end.

TEST(MovementSchool, AStudentWalksItsPlannedPathAndArrives) {
  testing::StartedGame game;
  eng::NavBuildDef def;
  def.cacheDir = testing::navCacheDir();
  const bool built = game.world->service<eng::Navigation>().buildFromScene(def).ok();
  std::error_code ignored;
  // Removed before the build is asserted, so a failed build leaves no directory behind. The error
  // code overload keeps a failed removal from throwing.
  std::filesystem::remove_all(def.cacheDir, ignored);
  ASSERT_TRUE(built);
  game.load();
  ASSERT_TRUE(game.main->loadComplete);
  // Into the morning: the 07:00 phase has sent the school to its gates.
  game.frames(5);
  game.main->GotoSchool();
  game.frames(2);

  // The rows give number and place; the rest is filled in as the walk is set up. arrivedAt stays
  // -1 until the first frame that finds the character at its goal.
  struct Walk {
    int no;
    const char* place;
    Character* c = nullptr;
    eng::Vec3 goalPos{0.0f};
    int arrivedAt = -1;
  };
  std::vector<Walk> walks = {{10, "/School/shop2"}, {21, "/WayPoint/Cafe"}, {33, "/School/TeacherRoom/Chair"}};
  for (Walk& w : walks) {
    w.c = Main::character(w.no);
    ASSERT_NE(w.c, nullptr) << w.no;
    Character& c = *w.c;
    eng::SceneObject* target = game.world->find(w.place);
    ASSERT_NE(target, nullptr) << w.place;
    // Nothing else may stop the walk: no needs, no talks, nothing holding it still.
    c.hungry = c.urine = 0.0f;
    c.power = 100.0f;
    c.isCommunicate = false;
    c.wait = c.freeze = c.sleep = false;
    // The morning's own walk would take over at its arrival.
    c.stopAll();
    c.goal = target;
    c.goalNo = -1;
    c.goalBias = eng::Vec3(0.0f);
    c.isGoal = c.isGoal2 = false;
    c.speed = 3.0f;
    // Goal, number and bias have to be set before this call, which plans from them and leaves the
    // planned point in goalPos and the corner count in length.
    c.calcPath();
    // Fewer than two corners would mean no route beyond the starting point, and the corner walk
    // would end at once.
    ASSERT_GE(c.length, 2) << w.place;
    // An enabled agent could move the body itself, and the test would no longer show that the
    // corner walk does it.
    ASSERT_FALSE(c.agent && c.agent->enabled()) << w.place;
    // Kept aside because the final check is against this plan, even if the character's own goalPos
    // changes on the way.
    w.goalPos = c.goalPos;
    EXPECT_LT(std::hypot(w.goalPos.x - target->position().x, w.goalPos.z - target->position().z), 0.5f) << w.place;
  }
  // Three times the game speed: 15 cm a frame, still well inside the corner radius.
  Main::speed4 = 3.0f;
  // At most 7200 frames, two minutes at 60 a second, so a walker that gets stuck fails the checks
  // below instead of hanging the test.
  for (int frame = 0; frame < 60 * 120; ++frame) {
    bool all = true;
    for (Walk& w : walks) {
      if (w.arrivedAt < 0 && w.c->isGoal) w.arrivedAt = frame;
      all = all && w.arrivedAt >= 0;
      // Set again before each step, since walking itself makes a character hungry and a need could
      // send it elsewhere.
      w.c->hungry = w.c->urine = 0.0f;
      w.c->timer2 = 10.0f;  // no chats on the way
    }
    if (all) break;
    game.world->step();
  }
  // Walkers that arrived early were stepped on until the last one was done, so these checks also
  // show that they stayed at their goal.
  for (const Walk& w : walks) {
    const eng::Vec3 at = w.c->object().position();
    EXPECT_TRUE(w.c->isGoal) << w.place << ": stopped at " << at.x << "," << at.y << "," << at.z << " index "
                             << w.c->index << " of " << w.c->length;
    EXPECT_LT(glm::length(at - w.goalPos), 0.4f) << w.place;
    // At 15 cm a frame, more than 30 frames stand for a walk of over 4.5 m.
    EXPECT_GT(w.arrivedAt, 30) << w.place << ": a walk, not a jump";
  }
  // This test has no Movement fixture to restore the static speed. No fatal assertion stands
  // between setting it and this line, so the reset is reached.
  Main::speed4 = 1.0f;
}

}  // namespace
}  // namespace game
