// The character record: what a fresh record holds, the type predicates, the state codes, the
// saved-state stack of a talk and the school uniform by number.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/character/character.h"
#include "game/core/main.h"
#include "tests/game/game_fixture.h"

namespace game {
namespace {

using testing::GameFixture;

// An empty fixture is enough here: it gives the tests their own suite name, and gtest builds a new
// fixture object for each test.
struct CharacterRecordTest : GameFixture {};

// The defaults that are not plain zero matter most here. Several fields use -1 because 0 is a
// valid number or code, for example st::freetime is 0.
TEST_F(CharacterRecordTest, FreshRecordHoldsItsNonZeroDefaults) {
  auto& o = world.createObject("fresh");
  const Character& c = o.addComponent<Character>();  // never started: construction only
  EXPECT_EQ(c.state, -1);
  EXPECT_EQ(c.lover, -1);
  EXPECT_EQ(c.isItemHave, -1);
  EXPECT_EQ(c.isItemHave2, -1);
  EXPECT_EQ(c.pickupItem, -1);
  EXPECT_EQ(c.isStraddle, -1);
  // The default matches the rest of this file, where cast number 2 is the one that answers as the
  // player.
  EXPECT_EQ(c.playerNo, 2);
  EXPECT_FLOAT_EQ(c.ReputationTransRate, 0.2f);
  EXPECT_FLOAT_EQ(c.cameraRotateSpeed, 90.0f);
  EXPECT_FLOAT_EQ(c.ragDrag, 1.0f);
  for (int n : {c.LoveMaxNo, c.HateMaxNo, c.LovedMaxNo, c.HatedMaxNo}) EXPECT_EQ(n, -1);
  EXPECT_TRUE(c.reputation.empty());  // created by the start-up
  EXPECT_TRUE(c.stateStack.empty());
  EXPECT_EQ(c.stackPoint, 0);
  EXPECT_EQ(c.input, eng::Vec3(0.0f));
  EXPECT_FALSE(c.holdItem);
  EXPECT_FALSE(c.holdItem2);
}

// The range predicates and the staff test over every type code the game uses, and the odd
// ones around them.
TEST_F(CharacterRecordTest, RangePredicatesAndTheStaffTestByTypeCode) {
  // Each row gives a type code and the expected answers. The rows sit on both sides of each limit,
  // such as 49 and 50, 51 and 52, 54 and 55, so a limit that moves by one fails.
  struct Case {
    int type;
    bool teacher, human, sakura, he52, le54;
  } cases[] = {
      {0, false, true, false, false, true},   {1, true, true, false, false, true},
      {2, true, true, false, false, true},    {3, true, true, false, false, true},
      {4, true, true, false, false, true},    {5, false, true, false, false, true},
      {40, false, true, false, false, true},  {41, false, true, false, false, true},
      {44, false, true, false, false, true},  {45, true, true, true, false, true},
      {46, false, true, false, false, true},  {47, false, true, false, false, true},
      {49, false, true, false, false, true},  {50, false, false, false, false, true},
      {51, false, false, false, false, true}, {52, false, false, false, true, true},
      {53, false, false, false, true, true},  {54, false, false, false, true, true},
      {55, false, false, false, true, false},
  };
  // One record serves all rows and just its type changes, so the predicates must work from the
  // current type and not from something stored at spawn.
  Character& c = spawn();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.type);
    c.type = k.type;
    // isTeacher is called on the class with the code as argument, so it does not depend on the
    // record. It covers 1 to 4 and also 45, which makes it wider than IsTypeTeacher, true at 1
    // alone.
    EXPECT_EQ(Character::isTeacher(k.type), k.teacher);
    EXPECT_EQ(c.IsTypeL50(), k.human);
    EXPECT_EQ(c.IsTypeHE50(), !k.human);  // exact complements
    EXPECT_EQ(c.IsTypeSakura(), k.sakura);
    EXPECT_EQ(c.IsTypeHE52(), k.he52);
    EXPECT_EQ(c.IsTypeLE54(), k.le54);
    EXPECT_EQ(c.IsTypeL45(), k.type < 45);
  }
}

// Each equality predicate holds at exactly one type code (its negation everywhere else), so a
// predicate wired to the wrong code shows up.
TEST_F(CharacterRecordTest, EachEqualityPredicateHoldsAtExactlyItsCode) {
  struct Case {
    const char* name;
    bool (Character::*test)() const;
    int code;
    // Set for the "NE" predicates, which are false at their code and true elsewhere.
    bool negated;
  } cases[] = {
      {"IsTypeE0", &Character::IsTypeE0, 0, false},
      {"IsTypeTeacher", &Character::IsTypeTeacher, 1, false},
      {"IsTypeShopper", &Character::IsTypeShopper, 2, false},
      {"IsTypeNurse", &Character::IsTypeNurse, 4, false},
      {"IsTypeE40", &Character::IsTypeE40, 40, false},
      {"IsTypeE41", &Character::IsTypeE41, 41, false},
      {"IsTypeSakura", &Character::IsTypeSakura, 45, false},
      {"IsTypeNE45", &Character::IsTypeNE45, 45, true},
      {"IsTypeNaoko", &Character::IsTypeNaoko, 47, false},
      {"IsTypeNE47", &Character::IsTypeNE47, 47, true},
      {"IsTypeE50", &Character::IsTypeE50, 50, false},
      {"IsTypeNE50", &Character::IsTypeNE50, 50, true},
      {"IsTypeE51", &Character::IsTypeE51, 51, false},
      {"IsTypeZombieSakura", &Character::IsTypeZombieSakura, 52, false},
      {"IsTypeNE52", &Character::IsTypeNE52, 52, true},
      {"IsTypeZombieNaoko", &Character::IsTypeZombieNaoko, 53, false},
      {"IsTypeNE53", &Character::IsTypeNE53, 53, true},
      {"IsTypeE54", &Character::IsTypeE54, 54, false},
      {"IsTypeNE54", &Character::IsTypeNE54, 54, true},
  };
  Character& c = spawn();
  for (const Case& k : cases) {
    // The sweep runs past 54, the highest code in the table, so a predicate written as a range
    // instead of an equality is caught too.
    for (int type = 0; type <= 60; ++type) {
      c.type = type;
      // The != flips the expectation for negated rows. IsTypeNE45 at 45 gives true != true, so
      // false is expected; at 44 it gives false != true, so true is expected.
      EXPECT_EQ((c.*k.test)(), (type == k.code) != k.negated) << k.name << " at type " << type;
    }
  }
}

TEST_F(CharacterRecordTest, ModelSexAndNumberPredicates) {
  // The cast must be large enough for the highest number looked up below, which is 56.
  spawnCast(60);
  Character& c = *Main::character(2);
  for (int model = 0; model <= 5; ++model) {
    c.model = model;
    // Models 0 and 1 are ordinary; 2 to 5 all count as special, including 2 and 3, which have
    // predicates of their own.
    EXPECT_EQ(c.IsSpecialModel(), model > 1) << model;
    EXPECT_EQ(c.IsModelE2(), model == 2) << model;
    EXPECT_EQ(c.IsModelE3(), model == 3) << model;
  }
  c.sex = 1;
  EXPECT_TRUE(c.IsSex1());
  EXPECT_FALSE(c.IsSex0());

  Character& other = *Main::character(54);
  EXPECT_TRUE(c.IsPlayer() && c.IsPlayerNO() && !c.IsNPlayer());
  EXPECT_TRUE(!other.IsPlayer() && !other.IsPlayerNO() && other.IsNPlayer());

  // Before the initial set-up stores them, nobody is the shop clerk or the nurse.
  for (int no = 0; no < Main::castSize(); ++no) {
    EXPECT_FALSE(Main::character(no)->IsShopperNO()) << no;
    EXPECT_FALSE(Main::character(no)->IsNurseNO()) << no;
  }
  // These numbers are set after the cast exists, so the predicates must compare against the
  // present value in Main on each call.
  Main::shopperNo = 54;
  Main::nurseNo = 56;
  EXPECT_TRUE(other.IsShopperNO());
  EXPECT_TRUE(Main::character(56)->IsNurseNO());
  EXPECT_FALSE(Main::character(55)->IsShopperNO());

  // -1 means no lover, while 0 is a real number, so the predicate has to test for zero or more and
  // not for non-zero.
  c.lover = -1;
  EXPECT_FALSE(c.IsLoverHE0());
  c.lover = 0;
  EXPECT_TRUE(c.IsLoverHE0());
}

// The codes are saved and shared with the day phases, so every value is fixed; they are not
// declared in order (the clubs 23, 25, 29 and the periods 30, 31 sit among the others).
TEST_F(CharacterRecordTest, StateCodesKeepTheirValues) {
  using st = Character::st;
  const std::vector<std::pair<int, int>> codes = {
      {st::freetime, 0},        {st::escape, 1},          {st::escape2, 2},
      {st::gotoAccident, 3},    {st::gotoCapture, 4},     {st::gotoLocker, 5},
      {st::gotoLocker2, 6},     {st::gotoGate, 7},        {st::gotoGate2, 8},
      {st::toTennisClub, 9},    {st::toSwimmingClub, 10}, {st::toGameClub, 23},
      {st::toKarateClub, 25},   {st::toBaskeClub, 29},    {st::gotoClassRoom, 11},
      {st::gotoSchool, 12},     {st::afterSchool, 13},    {st::finStudy, 14},
      {st::finStudyAll, 15},    {st::allSchoolMeetings, 30}, {st::physicalMeasure, 31},
      {st::gotoShop, 16},       {st::waitShop, 17},       {st::gotoShop2, 26},
      {st::waitShop2, 27},      {st::cafe, 34},           {st::cafeMaid, 35},
      {st::attack, 28},         {st::actToilet, 18},      {st::talking, 19},
      {st::FollowMe, 20},       {st::Call, 21},           {st::zombie, 22},
      {st::home, 24},           {st::home2, 32},          {st::zombie2, 36},
      {st::sakura, 33},         {st::idle, 99},
  };
  // insert().second is false when the value is already present, which exposes two names sharing
  // one code.
  std::set<int> seen;
  for (const auto& [code, value] : codes) {
    EXPECT_EQ(code, value);
    EXPECT_TRUE(seen.insert(code).second) << "code " << code << " used twice";
  }
  // The test sees just the codes listed above, so a new state needs its own row and a higher count
  // here.
  EXPECT_EQ(seen.size(), 38u);  // 0..36 and 99: every code has its name
}

// ---------------------------------------------------------------------------------------------
// The saved-state stack of a talk.

struct TalkStackTest : GameFixture {
  Character* npc = nullptr;
  Character* player = nullptr;
  // gtest runs this constructor before SetUp, so spawnCast must already work once the base class
  // is constructed.
  TalkStackTest() {
    spawnCast(4);
    // The stacks are sized by hand because push and pop do nothing on a record whose stack is
    // empty. resize also value-initialises the entries, which is why later tests can expect 0 in
    // fields that were not saved.
    for (int no = 0; no < Main::castSize(); ++no)
      Main::character(no)->stateStack.resize(Character::stateStackSize);
    npc = Main::character(3);
    player = Main::character(2);
  }
};

// The first push fills entry 0 with gotoClassRoom and the second fills entry 1 with talking.
// FollowMe is never pushed, so the first pop simply replaces it.
TEST_F(TalkStackTest, PopRestoresThePushedStatesInReverseOrder) {
  npc->state = Character::st::gotoClassRoom;
  npc->pushTalk();
  npc->state = Character::st::talking;
  npc->pushTalk();
  npc->state = Character::st::FollowMe;
  EXPECT_EQ(npc->stackPoint, 2);
  npc->popTalk();
  EXPECT_EQ(npc->state, Character::st::talking);
  npc->popTalk();
  EXPECT_EQ(npc->state, Character::st::gotoClassRoom);
  EXPECT_EQ(npc->stackPoint, 0);
}

// With nothing pushed, the index must not drop to -1, yet the pop still loads entry 0, so cafe
// replaces talking.
TEST_F(TalkStackTest, PopOfAnEmptyStackStaysAtZeroAndRestoresEntryZero) {
  npc->stateStack[0].state = Character::st::cafe;
  npc->stateStack[0].goalNo = 7;
  npc->state = Character::st::talking;
  npc->popTalk();
  EXPECT_EQ(npc->stackPoint, 0);
  EXPECT_EQ(npc->state, Character::st::cafe);
  npc->popTalk();
  EXPECT_EQ(npc->stackPoint, 0);
}

TEST_F(TalkStackTest, PushesPastTheLastEntryKeepOverwritingIt) {
  // Pushes 0 to 78 fill entries 0 to 78 and bring the index to 79, where it stops. States 79 and
  // 80 then both go into entry 79.
  for (int i = 0; i < 81; ++i) {
    npc->state = i;
    npc->pushTalk();
  }
  EXPECT_EQ(npc->stackPoint, 79);
  EXPECT_EQ(npc->stateStack[78].state, 78);
  EXPECT_EQ(npc->stateStack[79].state, 80);  // the 80th and 81st push both wrote here
  // A pop lowers the index first and reads afterwards, so from 79 it loads entry 78.
  npc->popTalk();
  EXPECT_EQ(npc->stackPoint, 78);
  EXPECT_EQ(npc->state, 78);
}

TEST_F(TalkStackTest, PushSavesOnlyTheState) {
  npc->state = Character::st::gotoShop;
  npc->goalNo = 12;
  npc->goalPos = eng::Vec3(1.0f, 2.0f, 3.0f);
  npc->pushTalk();
  EXPECT_EQ(npc->stateStack[0].state, Character::st::gotoShop);
  // The goal fields in the entry keep their zeros from resize, although the record itself holds 12
  // and a non-zero position.
  EXPECT_EQ(npc->stateStack[0].goalNo, 0);
  EXPECT_EQ(npc->stateStack[0].goalPos, eng::Vec3(0.0f));
}

TEST_F(TalkStackTest, PlayerUnderTheUsersControlIsLeftAlone) {
  Main::Auto = false;
  player->state = Character::st::talking;
  player->pushTalk();
  player->popTalk();
  EXPECT_EQ(player->stackPoint, 0);
  EXPECT_EQ(player->state, Character::st::talking);
  // This check proves that the push was skipped. Had both calls run, they would have cancelled
  // out, leaving the index at 0 and the state at talking, but entry 0 would hold 19.
  EXPECT_EQ(player->stateStack[0].state, 0);

  Main::Auto = true;  // walking by itself, the player talks like everybody else
  player->pushTalk();
  EXPECT_EQ(player->stackPoint, 1);
  EXPECT_EQ(player->stateStack[0].state, Character::st::talking);
}

// Both calls must check for an empty stateStack before indexing, because even a pop at index 0
// reads entry 0.
TEST_F(TalkStackTest, RecordWithoutItsStackIsLeftAlone) {
  Character& fresh = spawn();
  fresh.state = Character::st::cafe;
  fresh.pushTalk();
  fresh.popTalk();
  EXPECT_EQ(fresh.stackPoint, 0);
  EXPECT_EQ(fresh.state, Character::st::cafe);
}

// ---------------------------------------------------------------------------------------------
// School uniform.

TEST_F(CharacterRecordTest, SchoolUniformByNumber) {
  // The rows fit a pattern that repeats every 20 numbers: 1, 21, 41 and 61 all give 14. The last
  // digit alone does not decide, since 11 gives 1.
  struct Case {
    int no, cosNo;
  } cases[] = {
      {1, 14},  {3, 16},  {5, 19},  {21, 14}, {23, 16}, {25, 19}, {41, 14}, {45, 19},
      {46, 13}, {2, 13},  {6, 13},  {4, 10},  {0, 10},  {20, 10}, {7, 1},   {9, 1},
      {11, 1},  {47, 1},  {65, 19}, {61, 14},
  };
  Character& c = spawn();
  for (const Case& k : cases) {
    c.no = k.no;
    // -5 is not an expected result in any row, so a call that leaves cosNo untouched fails.
    // Without the reset, neighbours with equal results, such as 46, 2 and 6, could pass on the
    // previous row's value.
    c.cosNo = -5;
    c.setSchoolUniform();
    EXPECT_EQ(c.cosNo, k.cosNo) << "number " << k.no;
  }
}

}  // namespace
}  // namespace game
