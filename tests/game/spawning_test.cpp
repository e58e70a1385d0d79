// Creation of characters on the real school: templates and places by type and number, the
// drawn names, the scene's spawning limit, the zombie groups and the free place around a point.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/interface/mod_manager.h"
#include "game/world/one_room.h"
#include "tests/game/cast_fixture.h"

namespace {

using game::Character;
using game::Main;
using game::ModManager;

// Creates characters in the school's scene and checks the template, place, names and fields each
// one gets. Most tests begin with sceneStart, which makes characters 0 to 2, so later numbers are
// counted from there; chIndex is the number the next character takes. The tests go from the
// player's model and the types to the shared pool of drawn names, the spawning limit and the
// scattering of zombies. wallIn encloses a point so that the search for a free place can be made
// to fail on purpose.
class Spawning : public testing::Test {
 protected:
  game::testing::SchoolWorld s;
  Main& main = *s.main;

  // A closed box of static walls around `c`, `half` metres from it on each side, thin enough
  // that `c` is outside every wall (a line starting inside a wall would not meet it).
  void wallIn(eng::Vec3 c, float half) {
    // With half = 0.5 the walls are 0.25 thick and cover 0.375 to 0.625 m from the centre. Each is
    // 1.5 m long, so the four overlap at the corners and leave no gap.
    const float t = half / 2;
    const struct {
      eng::Vec3 offset, size;
    } walls[] = {
        {{half, 1.0f, 0.0f}, {t, 2.0f, 2 * half + 2 * t}},
        {{-half, 1.0f, 0.0f}, {t, 2.0f, 2 * half + 2 * t}},
        {{0.0f, 1.0f, half}, {2 * half + 2 * t, 2.0f, t}},
        {{0.0f, 1.0f, -half}, {2 * half + 2 * t, 2.0f, t}},
    };
    for (const auto& w : walls) {
      eng::SceneObject& o = s.world->createObject("TestWall");
      o.setPosition(c + w.offset);
      o.addComponent<eng::BoxCollider>().setSize(w.size);
    }
  }
};

// The two students are made first and the player last, as number 2. The students wear a body that
// is a child object of a common shell, while the player's model is the character object itself.
TEST_F(Spawning, SceneStartMakesThePlayerFromTheSettingsAndTwoStudentsInTheRow) {
  s.sceneStart();
  ASSERT_EQ(main.chIndex, 3);
  ASSERT_EQ(Main::castSize(), 3);
  const eng::SceneObject& spawn2 = s.at("/WayPoint/Spawn2");
  for (int no : {0, 1}) {
    const Character* c = Main::character(no);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->no, no);
    EXPECT_EQ(c->updateOrder(), no);
    EXPECT_EQ(Main::characterObject(no)->name(), "npc");
    ASSERT_TRUE(c->mecanim);
    EXPECT_EQ(c->mecanim->name(), "f02_h_noRag");
    EXPECT_EQ(c->mecanim->parent(), Main::characterObject(no));
    // The row is spaced 0.4 m apart along x, so number 0 stands on the spawn point and number 1 at
    // 0.4.
    EXPECT_NEAR(glm::length(Main::characterObject(no)->position() -
                            (spawn2.position() + eng::Vec3(0.4f * static_cast<float>(no), 0.0f, 0.0f))),
                0.0f, 1e-4f);
    EXPECT_EQ(c->power, 100.0f);
    EXPECT_EQ(c->o2, 100.0f);
    EXPECT_EQ(c->type, 0);
  }
  // A new settings record names the first extra model, built from its own template with no
  // separate body.
  const Character* p = Main::character(2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Main::characterObject(2)->name(), "shejing");
  EXPECT_FALSE(p->mecanim);
  EXPECT_EQ(p->model, 5);
  EXPECT_EQ(p->type, 0);
  EXPECT_NEAR(glm::length(Main::characterObject(2)->position() - s.at("/WayPoint/TopMenu").position()), 0.0f, 1e-4f);
}

TEST_F(Spawning, ThePlayerModelFollowsModelAndSex) {
  struct Row {
    int model, sex;
    const char* root;
  };
  // Sex 1 gives the male body whatever the model says, and a model with no template of its own,
  // such as 9, falls back to that same body.
  const Row rows[] = {
      {0, 0, "f02_h_tomoka"}, {1, 0, "f05_h_satomi"}, {2, 0, "p_Naoko"}, {3, 0, "p_Sakura"},
      {5, 0, "shejing"},      {2, 1, "m01_h_satosi"}, {0, 1, "m01_h_satosi"}, {9, 0, "m01_h_satosi"},
  };
  for (const Row& r : rows) {
    game::envData env;
    env.model = r.model;
    env.sex = r.sex;
    eng::SceneObject* o = ModManager::Spawn(env, main);
    ASSERT_NE(o, nullptr) << r.model << "," << r.sex;
    // Spawn returns the bare copy of the template, which still has the copy suffix in its name.
    EXPECT_EQ(o->name(), std::string(r.root) + "(Clone)") << r.model << "," << r.sex;
    EXPECT_NEAR(glm::length(o->position() - s.at("/WayPoint/TopMenu").position()), 0.0f, 1e-4f);
  }
  // The extra brackets keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(ModManager::GetFirst(), (ModManager::MS{5, 0}));
  game::envData fresh;
  EXPECT_EQ((ModManager::MS{fresh.model, fresh.sex}), ModManager::GetFirst());
}

TEST_F(Spawning, TypesGetTheirTemplatesPlacesAndFields) {
  s.sceneStart();
  while (main.chIndex < 10) main.spawn(0);
  // Number 10 stands 4 m further along x than the first of the row.
  main.spawn(0);
  // Ten steps of 0.4 m make the 4 m.
  EXPECT_NEAR(glm::length(Main::characterObject(10)->position() -
                          (s.at("/WayPoint/Spawn2").position() + eng::Vec3(4.0f, 0.0f, 0.0f))),
              0.0f, 1e-4f);
  while (main.chIndex < 14) main.spawn(0);
  main.spawn(0);  // 14, a male student
  const Character* boy = Main::character(14);
  EXPECT_EQ(boy->sex, 1);
  EXPECT_EQ(boy->mecanim->name(), "m01_h_noRag");

  // The new character takes the current chIndex, so the number has to be read before spawning.
  const int police = main.chIndex;
  main.spawn(45);
  const Character* p = Main::character(police);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Main::characterObject(police)->name(), "Sakura");
  EXPECT_FALSE(p->mecanim);
  EXPECT_EQ(p->type, 45);
  EXPECT_NEAR(glm::length(Main::characterObject(police)->position() - main.points[23]->position()), 0.0f, 1e-4f);

  const int maid = main.chIndex;
  main.spawn(47);
  EXPECT_EQ(Main::characterObject(maid)->name(), "Naoko");
  EXPECT_FALSE(Main::character(maid)->mecanim);

  // Both zombie kinds wear the first kind's body at the zombie spawn point, without names.
  for (int type : {50, 54}) {
    const int no = main.chIndex;
    // Each drawn name is put into this set, so an unchanged size proves that no name was drawn.
    const size_t names = main.hensu.size();
    main.spawn(type);
    const Character* z = Main::character(no);
    ASSERT_NE(z, nullptr) << type;
    EXPECT_EQ(z->type, type);
    ASSERT_TRUE(z->mecanim);
    EXPECT_EQ(z->mecanim->name(), "ZomOyaji_noRag");
    EXPECT_EQ(main.hensu.size(), names);
    EXPECT_NEAR(glm::length(Main::characterObject(no)->position() - s.at("/WayPoint/SpawnZ").position()), 0.0f, 1e-4f);
  }

  // Without names and with fixed hit points and money.
  const int principal = main.chIndex;
  const size_t names = main.hensu.size();
  main.spawnNoRandom(3);
  const Character* c = Main::character(principal);
  EXPECT_EQ(c->type, 3);
  EXPECT_EQ(c->hp, 100.0f);
  EXPECT_EQ(c->hpMax, 100.0f);
  EXPECT_EQ(c->money, 0);
  EXPECT_EQ(main.hensu.size(), names);
  EXPECT_EQ(c->mecanim->name(), "f02_h_noRag");
}

// Given and family names go into one set, so a name may not be used twice even across the two
// kinds.
TEST_F(Spawning, DrawnNamesAreUniqueWhileThePoolLasts) {
  s.sceneStart();
  s.spawnCast(2);
  ASSERT_EQ(main.chIndex, 63);
  std::set<std::string> given;
  int named = 0;
  for (int no = 0; no < main.chIndex; ++no) {
    const Character* c = Main::character(no);
    if (no == 55 || no == 56) continue;  // created without names
    ++named;
    // The character stores only indices, and the language setting decides which table they point
    // into.
    const char* l = Main::English ? Main::lnamesE[static_cast<size_t>(c->lname)] : Main::lnames[static_cast<size_t>(c->lname)];
    const char* f = Main::English ? Main::fnamesE[static_cast<size_t>(c->fname)] : Main::fnames[static_cast<size_t>(c->fname)];
    EXPECT_TRUE(given.insert(l).second) << no << " given " << l;
    EXPECT_TRUE(given.insert(f).second) << no << " family " << f;
    // The value follows from the two name indices: 40 and 30 would give 40 + 3 * 30 = 130, and so
    // 30.
    EXPECT_EQ(c->character, (c->fname + 3 * c->lname) % 100);
    EXPECT_EQ(c->sex, Main::isMaleStudentNo(no) ? 1 : 0) << no;
  }
  // Of the 63 characters 61 draw names, two each, which makes 122 entries.
  EXPECT_EQ(main.hensu.size(), static_cast<size_t>(2 * named));
}

// With every name already taken, a draw that insisted on a free one would never end. The character
// must still be made, with indices that lie inside the tables, and the pool must not grow.
TEST_F(Spawning, AnExhaustedPoolGivesTheLastDrawnName) {
  for (const char* n : Main::lnames) main.hensu.insert(n);
  for (const char* n : Main::fnames) main.hensu.insert(n);
  const size_t before = main.hensu.size();
  main.spawn(0);
  const Character* c = Main::character(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(main.hensu.size(), before);
  EXPECT_GE(c->lname, 0);
  EXPECT_LT(c->lname, static_cast<int>(Main::lnames.size()));
  EXPECT_GE(c->fname, 0);
  EXPECT_LT(c->fname, static_cast<int>(Main::fnames.size()));
}

// A refused spawn must not use up a number, so chIndex is checked after each step. The limit is
// lifted to make the first two students and then put back, so that the third spawn is the
// player's.
TEST_F(Spawning, TheScenesLimitRefusesTheShellCharactersButNotThePlayerOrTheModels) {
  main.xl = 20;
  main.spawn(0);
  EXPECT_EQ(main.chIndex, 0);
  EXPECT_EQ(Main::castSize(), 0);
  main.xl = 0;
  main.spawn(0);
  main.spawn(0);
  main.xl = 20;
  main.spawn(0);  // the player
  EXPECT_EQ(main.chIndex, 3);
  // This type has a template of its own and passes the limit, whereas the zombie that follows uses
  // the common shell and is refused.
  main.spawn(45);
  EXPECT_EQ(main.chIndex, 4);
  main.spawn(50);
  EXPECT_EQ(main.chIndex, 4);
  main.spawnNoRandom(3);  // has no limit
  EXPECT_EQ(main.chIndex, 5);
}

TEST_F(Spawning, RefusedZombiesLeaveTheLastCharacterAlone) {
  s.sceneStart();
  Character* last = Main::character(2);
  eng::SceneObject* lastObject = Main::characterObject(2);
  // These values are marks: a group that went on to set up its zombies after a refusal would write
  // over the last character made, here the player.
  last->hp = 77.0f;
  last->money = 1234;
  const eng::Vec3 where = lastObject->position();
  main.xl = 20;
  main.spawnZombies(10, eng::Vec3(120.0f, 0.0f, -300.0f));
  EXPECT_EQ(main.chIndex, 3);
  EXPECT_EQ(last->hp, 77.0f);
  EXPECT_EQ(last->money, 1234);
  EXPECT_EQ(lastObject->position(), where);
}

TEST_F(Spawning, ZombieGroupsScatterAroundTheirPoint) {
  s.sceneStart();
  // With this flag set the whole group is skipped, so the count stays at the three from the
  // scene's start.
  main.noZombie = true;
  main.spawnZombies(10, eng::Vec3(120.0f, 0.0f, -300.0f));
  EXPECT_EQ(main.chIndex, 3);
  main.noZombie = false;

  // Open yard: every zombie within 2 m along x and z, at the point's height.
  const eng::Vec3 yard(120.0f, 0.0f, -300.0f);
  main.spawnZombies(10, yard);
  // Three characters from the start and ten zombies make 13, so the new ones are numbers 3 to 12.
  ASSERT_EQ(main.chIndex, 13);
  for (int no = 3; no < 13; ++no) {
    const Character* z = Main::character(no);
    const eng::Vec3 p = Main::characterObject(no)->position();
    EXPECT_EQ(z->type, 50);
    EXPECT_LE(std::abs(p.x - yard.x), 2.0f) << no;
    EXPECT_LE(std::abs(p.z - yard.z), 2.0f) << no;
    EXPECT_EQ(p.y, yard.y) << no;
    EXPECT_GE(z->hungry, 0.0f);
    EXPECT_LE(z->hungry, 30.0f);
    EXPECT_EQ(z->urine, 0.0f);
    EXPECT_GE(z->hp, 50.0f);
    EXPECT_LE(z->hp, 100.0f);
    // The maximum is set to the drawn value, so a zombie starts at full health however low the
    // draw.
    EXPECT_EQ(z->hpMax, z->hp);
    EXPECT_GE(z->money, 250);
    EXPECT_LT(z->money, 600);
  }

  // Walled in so tightly that every drawn line meets a wall: every zombie stays on the point.
  const eng::Vec3 cell(120.0f, 0.0f, -330.0f);
  // At this size the inner faces are only 0.015 m away, so nearly any drawn offset has to cross a
  // wall.
  wallIn(cell, 0.02f);
  main.spawnZombies(3, cell);
  ASSERT_EQ(main.chIndex, 16);
  for (int no = 13; no < 16; ++no) EXPECT_EQ(Main::characterObject(no)->position(), cell) << no;
}

// The result is an offset from the object and not a position, so zero means to stay on the spot.
// It is also the answer when no object is given.
TEST_F(Spawning, StartPosIsZeroWhenEveryLineIsBlockedAndFreeOtherwise) {
  eng::SceneObject& probe = s.world->createObject("probe");
  probe.setPosition(eng::Vec3(125.0f, 0.0f, -320.0f));
  // Floors under the feet and the characters around do not block.
  for (int k = 0; k < 20; ++k) {
    const eng::Vec3 d = main.getStartPos(&probe, 4.0f);
    EXPECT_EQ(d.y, 0.0f);
    EXPECT_LE(std::abs(d.x), 4.0f);
    EXPECT_LE(std::abs(d.z), 4.0f);
    EXPECT_GT(glm::length(d), 0.0f);
  }
  wallIn(probe.position(), 0.5f);
  EXPECT_EQ(main.getStartPos(&probe, 4.0f), eng::Vec3(0.0f));
  EXPECT_EQ(main.getStartPos(nullptr, 4.0f), eng::Vec3(0.0f));
}

// CharacterJudge answers true when a character's look must be left as its template made it. It
// goes by the current type and model, so the test can change those fields on a finished character
// and ask again.
TEST_F(Spawning, TheLookBuilderLeavesTemplateLooksAlone) {
  s.sceneStart();
  while (main.chIndex < 48) main.spawn(0);
  main.spawn(1);
  main.spawn(40);
  main.spawn(45);
  main.spawn(47);
  main.spawn(50);
  main.spawn(54);
  const int types[] = {1, 40, 45, 47, 50, 54};
  const bool vetoed[] = {false, false, true, true, true, true};
  // The six were spawned in the order of the types array from number 48 on, so entry k belongs to
  // character 48 + k.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ModManager::CharacterJudge(48 + k), vetoed[k]) << types[k];
  Main::character(49)->type = 52;
  EXPECT_TRUE(ModManager::CharacterJudge(49));
  Main::character(49)->type = 51;
  EXPECT_FALSE(ModManager::CharacterJudge(49));
  EXPECT_FALSE(ModManager::CharacterJudge(0));
  // The player in the extra model keeps it; in a model of the game's own it does not.
  EXPECT_TRUE(ModManager::CharacterJudge(2));
  Main::character(2)->model = 0;
  EXPECT_FALSE(ModManager::CharacterJudge(2));
  // Numbers outside the cast, below or above, give false and are not looked up.
  EXPECT_FALSE(ModManager::CharacterJudge(-1));
  EXPECT_FALSE(ModManager::CharacterJudge(1000));
}

TEST_F(Spawning, EachFlatPointsAtItsOwnHomeChairAndBed) {
  for (int n = 4; n <= 7; ++n) {
    const std::string flat = "/OneRooms/OneRoomM" + std::to_string(n);
    const auto* room = s.at(flat).getComponent<game::OneRoom>();
    ASSERT_NE(room, nullptr) << flat;
    // The addresses are compared and not the names, since each flat has children with the same
    // names and a reference into a neighbouring flat would otherwise pass.
    EXPECT_EQ(room->home.get(), &s.at(flat + "/home"));
    EXPECT_EQ(room->chair.get(), &s.at(flat + "/chair"));
    EXPECT_EQ(room->bed.get(), &s.at(flat + "/bed"));
  }
}

}  // namespace
