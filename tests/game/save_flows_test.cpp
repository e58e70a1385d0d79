// The game slots: what a save writes, what a load brings back and rebuilds, the slots a load
// refuses, a failed write, and the unreadable record texts kept aside. A hand-built cast whose
// own frames are off serves the record mapping; the loaded school serves placement, the player's
// model and the bodies.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/navigation/nav_agent.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/camera/tps_camera.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/records.h"
#include "game/core/save_data.h"
#include "game/world/one_room.h"
#include "tests/game/live_world_fixture.h"
#include "tests/game/loaded_school_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game::testing {
namespace {

namespace fs = std::filesystem;
using eng::Vec3;
using st = Character::st;

constexpr const char* kLoadedEnglish = "在加载游戏时，时间会回到早上，\n而可信度及所持金钱则会被保存下来 。...";

// A hand-built cast: 0, 1 and 7 students, 2 the player, 3 a crowd character, 4 an emptied slot,
// 5 a class teacher, 6 a zombie. The player's message line is the canvas's, as the HUD binds it.
struct SlotWorld : LiveWorldFixture {
  eng::Text* message = nullptr;
  TPSCamera* orbit = nullptr;

  SlotWorld() : LiveWorldFixture(11) {
    Main::English = true;
    eng::SceneObject& canvas = world.createObject("Canvas");
    eng::SceneObject& hud = world.createObject("Game", &canvas);
    message = &world.createObject("Message", &hud).addComponent<eng::Text>();
    orbit = &camera->addComponent<TPSCamera>();
    for (int type : {0, 0, 0, 40, 0, 1, 50, 0}) member(type);
    Main::clearCharacterSlot(4);
    player().gameMessage = message;
    // The settings name the model on stage.
    main->env1.model = 0;
    main->env1.sex = 0;
  }

  Character& member(int type) {
    const int n = Main::castSize();
    Character& c = castMemberAt(Vec3(3.0f * static_cast<float>(n), 0.0f, 5.0f));
    bindBareBody(c);
    c.type = type;
    c.reputation.assign(Main::maxPlayer, 0.0f);
    c.hp = c.hpMax = 80.0f;
    c.talkingNo = -1;
    c.state = type >= 50 ? st::zombie : st::freetime;
    c.stateStack.assign(Character::stateStackSize, Character::stateInfo{});
    return c;
  }
  Character& player() { return *Main::character(Main::playerNo); }
  Character& ch(int n) { return *Main::character(n); }
  user storedSlot(const char* key) {
    const std::string* text = SaveData::Savedatabase().GetJsonString(key);
    EXPECT_NE(text, nullptr) << key;
    user u;
    if (text) {
      EXPECT_TRUE(readRecord(*text, u, key));
    }
    return u;
  }
};

TEST_F(SlotWorld, SaveStoresTheSettingsAndThenTheSlotOfItsNumber) {
  struct Case {
    int no;
    const char* key;
    const char* other;
  };
  for (const Case& c : {Case{1, "p1", "p2"}, Case{2, "p2", "p1"}, Case{0, "p2", "p1"}}) {
    SCOPED_TRACE(c.no);
    SaveData::Clear();
    player().hairNo = 7;
    main->playSave(c.no);
    EXPECT_EQ(SaveData::Keys(), (std::vector<std::string>{"env1", c.key})) << "settings first, then the slot";
    EXPECT_FALSE(SaveData::ContainsKey(c.other));
    EXPECT_EQ(SaveData::GetClass("env1", envData{}).hairNo, 7);
    EXPECT_EQ(message->text(), "SAVE GAME");
  }
  Main::English = false;
  main->playSave(1);
  EXPECT_EQ(message->text(), "ゲームセーブ");
}

TEST_F(SlotWorld, SaveWritesTheSchoolCharactersAndTheDayAndLoadBringsThemBack) {
  main->day = 4;
  Main::ZombieSpawn = 3;
  main->noZombie = true;
  Character& p = player();
  p.sex = 0, p.model = 0, p.hairNo = 9, p.rev = true, p.hairColor = 2, p.megane = 3, p.eyeColor = 4, p.cosNo = 6,
  p.clubNo = 2;
  p.fname = 40;
  struct Row {
    int no;
    bool dead, gone;
    int money;
    float inteli;
    int lover;
  };
  const Row rows[] = {{0, false, false, 5000, 12.5f, 7}, {1, false, true, 999, 3.0f, -1},
                      {2, false, false, 1000, 40.0f, 0}, {5, true, true, 20, 1.0f, -1},
                      {7, true, false, 2500, 8.0f, 0}};
  for (const Row& r : rows) {
    Character& c = ch(r.no);
    c.isDead = r.dead, c.isExit = r.gone, c.money = r.money, c.inteli = r.inteli, c.lover = r.lover;
    for (int k = 0; k < Main::maxPlayer; ++k) c.reputation[static_cast<size_t>(k)] = static_cast<float>(r.no * 100 + k);
  }
  // Not saved: the crowd character and the zombie.
  ch(3).isDead = true, ch(3).money = 300, ch(3).reputation[2] = 50.0f;
  main->mis1.GP = 77;

  main->playSave(1);
  const user s = storedSlot("p1");
  EXPECT_EQ(s.day, 4);
  EXPECT_EQ(s.ZombieSpawn, 3);
  EXPECT_TRUE(s.noZombie);
  EXPECT_EQ((std::vector<int>{s.sex, s.model, s.hairNo, s.rev, s.hairColor, s.megane, s.eyeColor, s.cosNo, s.clubNo}),
            (std::vector<int>{0, 0, 9, 1, 2, 3, 4, 6, 2}));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.no);
    const size_t i = static_cast<size_t>(r.no);
    EXPECT_EQ(s.isDead[i], r.dead);
    EXPECT_EQ(s.isExit[i], r.gone);
    EXPECT_EQ(s.money[i], r.money);
    EXPECT_EQ(s.inteli[i], r.inteli);
    EXPECT_EQ(s.lover[i], r.lover);
    EXPECT_EQ(s.reputation[i * 70 + 69], static_cast<float>(r.no * 100 + 69)) << "row-major";
    EXPECT_EQ(s.type[i], 0) << "never written for a school character";
  }
  for (size_t i : {3u, 4u, 6u}) {
    EXPECT_EQ(s.type[i], -1) << i;
    EXPECT_FALSE(s.isDead[i]) << i;
    EXPECT_EQ(s.money[i], 0) << i;
  }
  EXPECT_EQ(s.type[8], 0) << "past the cast";
  EXPECT_EQ(s.fname[2], 0) << "names are never written";
  EXPECT_FALSE(SaveData::ContainsKey("mis1")) << "missions are not part of a slot";

  // The world moves on; the load takes it back to the saved day at 07:00.
  main->day = 9;
  Main::ZombieSpawn = 1;
  main->noZombie = false;
  main->state = st::afterSchool;
  main->datetime = 70000.0f;
  main->timeSchedule = 6.0f;
  for (const Row& r : rows) ch(r.no).money = 1, ch(r.no).lover = 3, ch(r.no).isDead = false, ch(r.no).isExit = false;
  p.hairNo = 1, p.cosNo = 0;
  ch(0).isCommunicate = ch(1).isCommunicate = true;
  ch(0).talkingNo = 1, ch(1).talkingNo = 0;
  Character& zombie = ch(6);
  zombie.state = st::zombie;
  zombie.hp = 33.0f;
  zombie.money = 400;
  const Vec3 zombieAt = zombie.object().position();
  main->mis1.GP = 78;

  ASSERT_TRUE(main->playLoad(1));
  EXPECT_EQ(message->text(), kLoadedEnglish);
  EXPECT_EQ(main->day, 4);
  EXPECT_EQ(Main::ZombieSpawn, 3);
  EXPECT_TRUE(main->noZombie);
  EXPECT_EQ(main->state, st::gotoSchool);
  EXPECT_EQ(main->datetime, 25200.0f);
  EXPECT_EQ(main->timeSchedule, 0.0f);
  EXPECT_TRUE(main->loadComplete);
  EXPECT_EQ(main->mis1.GP, 78) << "missions stay as they are";
  EXPECT_EQ(&Main::characterObject(2)->getComponent<Character>()->object(), &p.object()) << "same pair, same object";
  EXPECT_EQ((std::vector<int>{p.type, p.hairNo, p.rev, p.hairColor, p.megane, p.eyeColor, p.cosNo, p.clubNo}),
            (std::vector<int>{0, 9, 1, 2, 3, 4, 6, 2}));
  EXPECT_EQ(p.fname, 23);
  EXPECT_EQ(p.lname, 103);
  EXPECT_GE(p.hpMax, 50.0f);
  EXPECT_LE(p.hpMax, 100.0f);
  EXPECT_EQ(p.hp, p.hpMax);

  struct Loaded {
    int no;
    bool dead, gone;
    int money;
    int state;
  };
  // 1000 yen at least; the teacher saved dead comes back; the student saved dead lies gone; the
  // crowd character comes back from the slot's defaults.
  // (-1: the crowd's own dispatch takes it on from the gate walk at once.)
  const Loaded loaded[] = {{0, false, false, 5000, st::gotoGate}, {1, false, true, 1000, st::freetime},
                           {2, false, false, 1000, st::gotoGate}, {3, false, false, 1000, -1},
                           {5, false, false, 1000, st::gotoGate}, {7, true, true, 2500, st::freetime}};
  for (const Loaded& l : loaded) {
    SCOPED_TRACE(l.no);
    const Character& c = ch(l.no);
    EXPECT_EQ(c.isDead, l.dead);
    EXPECT_EQ(c.isExit, l.gone);
    EXPECT_EQ(c.money, l.money);
    if (l.state >= 0) {
      EXPECT_EQ(c.state, l.state);
    }
    EXPECT_FALSE(c.isCommunicate);
    EXPECT_GE(c.hungry, 0.0f);
    EXPECT_LE(c.hungry, 30.0f);
    EXPECT_GE(c.urine, 0.0f);
    EXPECT_LE(c.urine, 75.0f);
    EXPECT_EQ((std::vector<float>{c.power, c.emotion, c.o2, c.hp}), (std::vector<float>{100, 0, 100, c.hpMax}));
  }
  EXPECT_EQ(ch(0).lover, 7);
  EXPECT_EQ(ch(0).inteli, 12.5f);
  EXPECT_EQ(ch(7).reputation[5], 705.0f);
  EXPECT_EQ(ch(3).reputation[2], 0.0f);
  EXPECT_EQ(zombie.state, st::zombie);
  EXPECT_EQ(zombie.hp, 33.0f);
  EXPECT_EQ(zombie.money, 400);
  EXPECT_EQ(zombie.object().position(), zombieAt);
}

TEST_F(SlotWorld, ANeverSavedSlotLoadsAsAFreshDayAndTheSlotsModelReplacesThePlayersObject) {
  main->env1.model = 5;  // a fresh install plays the extra model
  ch(0).money = 200, ch(0).lover = 2, ch(0).reputation[1] = 30.0f;
  eng::SceneObject& old = player().object();
  old.setPosition(Vec3(4.0f, 0.0f, 9.0f));
  const Vec3 oldAt = old.position();

  ASSERT_TRUE(main->playLoad(2));
  EXPECT_FALSE(SaveData::ContainsKey("p2")) << "nothing is written";
  EXPECT_EQ(main->day, 0);
  EXPECT_EQ(main->datetime, 25200.0f);
  for (int n : {0, 1, 2, 3, 5, 7}) {
    SCOPED_TRACE(n);
    const Character& c = ch(n);
    EXPECT_FALSE(c.isDead || c.isExit);
    EXPECT_EQ(c.money, 1000);
    EXPECT_EQ(c.lover, -1);
    for (float r : c.reputation) ASSERT_EQ(r, 0.0f);
  }

  // The slot's (0, 0) is not the settings' (5, 0): a new object at the old one's place.
  Character& p = player();
  eng::SceneObject& fresh = p.object();
  ASSERT_NE(&fresh, &old);
  EXPECT_EQ(fresh.name(), "f02_h_tomoka");
  EXPECT_EQ(fresh.position(), oldAt);
  EXPECT_EQ((std::vector<int>{p.no, p.type, p.model, p.sex, p.hairNo, p.cosNo}), (std::vector<int>{2, 0, 0, 0, 1, 1}));
  EXPECT_EQ((std::vector<int>{main->env1.model, main->env1.sex}), (std::vector<int>{0, 0}));
  EXPECT_EQ(main->rb.get(), fresh.getComponent<eng::Rigidbody>());
  EXPECT_EQ(main->cc.get(), &p);
  EXPECT_EQ(orbit->LookAtTarget.get(), &fresh);
  EXPECT_EQ(p.gameMessage.get(), message) << "the new record speaks on the HUD at once";
  EXPECT_EQ(message->text(), kLoadedEnglish);
  EXPECT_FALSE(old.activeSelf());
  EXPECT_EQ(old.parent(), nullptr);
  eng::Ref<eng::SceneObject> oldRef(&old);
  world.step();
  EXPECT_FALSE(oldRef) << "destroyed at the end of the frame";
  EXPECT_EQ(message->text(), kLoadedEnglish) << "the new record's start does not clear it again";

  // The same pair again keeps the object.
  ASSERT_TRUE(main->playLoad(2));
  EXPECT_EQ(&player().object(), &fresh);
}

TEST_F(SlotWorld, ADamagedOrForeignSlotChangesNothingAndIsKeptAside) {
  struct Case {
    const char* name;
    std::string text;
  };
  nlohmann::ordered_json badMoney = nlohmann::ordered_json::parse(recordText(user{}));
  badMoney["money"][0] = "x";
  const Case cases[] = {
      {"not JSON", "not json"},
      {"not an object", "[1,2]"},
      {"a member of the wrong type", "{\"money\":\"x\"}"},
      {"an entry of the wrong type", badMoney.dump()},
      {"a settings record", recordText(envData{})},
      {"a mission record", recordText(missionData{})},
      {"no members", "{}"},
  };
  main->day = 3;
  ch(0).money = 4321;
  main->playSave(2);
  const std::string slot2 = *SaveData::Savedatabase().GetJsonString("p2");
  eng::Preferences& prefs = world.service<eng::Preferences>();
  int kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::LogCapture log;
    SaveData::SetString("p1", c.text);
    message->setText("");
    EXPECT_FALSE(main->playLoad(1));
    EXPECT_EQ(message->text(), "存档1已损坏，无法读取");
    EXPECT_TRUE(log.contains("p1")) << "the reason is logged";
    EXPECT_EQ(main->day, 3);
    EXPECT_EQ(ch(0).money, 4321);
    EXPECT_EQ(main->p2, std::nullopt);
    EXPECT_EQ(*SaveData::Savedatabase().GetJsonString("p1"), c.text);
    EXPECT_EQ(*SaveData::Savedatabase().GetJsonString("p2"), slot2);
    EXPECT_TRUE(main->loadComplete);
    const std::string key = "Save_Data.p1.damaged" + (++kept == 1 ? std::string() : "." + std::to_string(kept));
    EXPECT_EQ(prefs.getString(key), c.text) << key;
  }
  // A second refusal of the same text keeps no second copy.
  EXPECT_FALSE(main->playLoad(1));
  EXPECT_FALSE(prefs.hasKey("Save_Data.p1.damaged." + std::to_string(kept + 1)));
  Main::English = false;
  EXPECT_FALSE(main->playLoad(1));
  EXPECT_EQ(message->text(), "セーブ1のデータが壊れているため読み込めません");

  // Arrays of another length, missing and unknown members are mended, not refused.
  SaveData::SetString("p1", "{\"day\":6,\"money\":[2000,2000,2000],\"somethingNew\":1}");
  EXPECT_TRUE(main->playLoad(1));
  EXPECT_EQ(main->day, 6);
  EXPECT_EQ(ch(1).money, 2000);
  EXPECT_EQ(ch(5).money, 1000);
}

TEST_F(SlotWorld, AFailedWriteIsReportedAndTheNextSaveWritesTheSameValues) {
  const fs::path dir = fs::temp_directory_path() / ("school-slot-fail-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  // The data folder is not there yet: every write fails.
  eng::Preferences prefs(dir / "prefs.json");
  SaveData::attach(prefs);
  ch(0).money = 6000;
  main->playSave(1);
  EXPECT_EQ(message->text(), "保存失败");
  EXPECT_EQ(main->p1->money[0], 6000) << "the live slot keeps the new values";
  Main::English = false;
  main->playSave(1);
  EXPECT_EQ(message->text(), "セーブできませんでした");

  fs::create_directories(dir);
  main->playSave(1);
  EXPECT_EQ(message->text(), "ゲームセーブ");
  const eng::Preferences onDisk(dir / "prefs.json");
  const SaveEntryParse entry = SaveData::parseEntry(onDisk.getString("Save_Data"));
  ASSERT_EQ(entry.pairs.size(), 2u);
  user back;
  ASSERT_TRUE(readRecord(entry.pairs[1].second, back, "p1"));
  EXPECT_EQ(back.money[0], 6000);
  SaveData::detach();
  fs::remove_all(dir);
}

// ---- the loaded school ---------------------------------------------------------------------------

struct LoadedSlots : LoadedSchoolWithMesh {
  Main& main() { return *game.main; }
  eng::World& world() { return *game.world; }
  static Character& ch(int n) { return *Main::character(n); }
  static float distanceTo(const Character& c, const eng::SceneObject* o) {
    return o ? glm::distance(c.object().position(), o->position()) : 1e9f;
  }
  static void storeSlot1(const user& u) { SaveData::SetClass("p1", u); }
};

// From the title of a fresh install (the settings' extra model on stage), as the continue
// buttons load: the never-saved slot, then a slot of another model, then the same one again.
TEST_F(LoadedSlots, ALoadPlacesTheSchoolByNumberSwapsThePlayersModelAndLeavesZombiesAlone) {
  Main& m = main();
  const int zombieNo = Main::castSize();
  m.spawnZombies(1, m.SpawnZ->position());
  ASSERT_NE(Main::character(zombieNo), nullptr);
  Character& zombie = ch(zombieNo);
  const Vec3 zombieAt = zombie.object().position();
  const int zombieState = zombie.state;
  const float zombieHp = zombie.hp;
  // A student limp on stage though alive in every slot, and one the slot knows dead.
  Character& limp = ch(10);
  limp.restoreRagDoll(10, false, false);
  ASSERT_FALSE(limp.rb->isKinematic());
  ASSERT_TRUE(ch(11).rb->isKinematic()) << "a standing student's body is not left to the physics";
  ch(20).StatusText->setText("");
  user slot;
  slot.isDead[12] = true;
  storeSlot1(slot);

  ASSERT_TRUE(m.playLoad(1));
  EXPECT_EQ(m.state, st::gotoSchool);
  const auto at = [&](size_t i) { return m.points[i].get(); };
  EXPECT_LT(distanceTo(ch(0), at(9)), 0.01f);
  EXPECT_LT(distanceTo(ch(1), at(11)), 0.01f);
  EXPECT_LT(distanceTo(ch(2), world().find("/WayPoint/home")), 0.01f);
  EXPECT_GT(std::abs(glm::dot(ch(2).object().rotation(), eng::euler(0.0f, 100.0f, 0.0f))), 0.9999f);
  EXPECT_LT(distanceTo(ch(3), at(16)), 0.01f);
  for (int n = 4; n <= 7; ++n) {
    const eng::SceneObject* flat = world().find("/OneRooms/OneRoomM" + std::to_string(n));
    if (!flat) flat = world().find("/OneRooms/OneRoomL" + std::to_string(n));
    if (!flat) flat = world().find("/OneRooms/OneRoomR" + std::to_string(n));
    ASSERT_NE(flat, nullptr) << n;
    EXPECT_LT(distanceTo(ch(n), flat->getComponent<OneRoom>()->home.get()), 0.01f) << n;
  }
  for (int n = 8; n < Main::castSize(); ++n) {
    const Character* c = Main::character(n);
    if (!c || c->type >= 50 || n == 12) continue;
    SCOPED_TRACE(n);
    EXPECT_LT(std::min(distanceTo(*c, m.Spawn.get()), distanceTo(*c, m.Spawn2.get())), 5.7f);
    // The extras (crowd, police, maids) go on to their own states from there.
    if (c->type < 40) {
      EXPECT_EQ(c->state, st::gotoGate);
    }
    EXPECT_GE(c->money, 1000);
  }
  EXPECT_NE(ch(20).StatusText->text(), "") << "the name labels are written again";

  EXPECT_TRUE(limp.rb->isKinematic()) << "the limp student is animated again";
  EXPECT_TRUE(limp.anim && limp.anim->enabled());
  ASSERT_TRUE(limp.agent);
  EXPECT_TRUE(limp.agent->updatePosition() && limp.agent->updateRotation());
  EXPECT_EQ(limp.agent->enabled(), ch(11).agent->enabled()) << "as any student walking to the gate";
  EXPECT_EQ(limp.state, st::gotoGate);
  Character& dead = ch(12);
  EXPECT_TRUE(dead.isDead && dead.isExit);
  EXPECT_FALSE(dead.rb->isKinematic());
  EXPECT_EQ(dead.runningRoutines(), 0);

  EXPECT_EQ(zombie.state, zombieState);
  EXPECT_EQ(zombie.object().position(), zombieAt);
  EXPECT_EQ(zombie.hp, zombieHp);
  EXPECT_FALSE(zombie.isDead);

  // The never-saved slot is (0, 0); the settings follow the object on stage.
  Character* p = &ch(2);
  EXPECT_EQ(p->object().name(), "f02_h_tomoka");
  EXPECT_TRUE(p->skinRender);
  EXPECT_EQ((std::vector<int>{m.env1.model, m.env1.sex}), (std::vector<int>{0, 0}));

  slot.model = 2;
  storeSlot1(slot);
  ASSERT_TRUE(m.playLoad(1));
  p = &ch(2);
  eng::SceneObject* naoko = &p->object();
  EXPECT_EQ(naoko->name(), "p_Naoko");
  EXPECT_EQ(p->type, 0);
  EXPECT_TRUE(p->playerHead) << "the new record is bound";
  game.frames(3);
  ASSERT_TRUE(m.playLoad(1));
  EXPECT_EQ(&ch(2).object(), naoko) << "the same pair keeps the object";
}

// ---- unreadable records at start-up ------------------------------------------------------------

TEST(RecordsAtStartUp, AnUnreadableMissionRecordIsKeptAsideAndTheGameStartsWithTheDefault) {
  StartedGame game;
  {
    // The preferences the first frame's start-up reads.
    eng::Preferences prefs(game.dataDir / "prefs.json");
    prefs.setString("Save_Data", SaveData::entryText({{"mis1", "not json"}, {"p1", "[]"}}));
    ASSERT_TRUE(prefs.save().written());
  }
  eng::LogCapture log;
  game.frames(1);
  EXPECT_EQ(game.main->mis1.GP, 50);
  EXPECT_TRUE(log.contains("\"mis1\""));
  game.quit();
  const eng::Preferences after(game.dataDir / "prefs.json");
  EXPECT_EQ(after.getString("Save_Data.mis1.damaged"), "not json");
  EXPECT_FALSE(after.hasKey("Save_Data.p1.damaged")) << "a slot is judged when it is loaded";
}

TEST_F(SlotWorld, GetClassKeepsEachUnreadableTextAsideOnce) {
  eng::Preferences& prefs = world.service<eng::Preferences>();
  SaveData::SetString("env1", "{\"uuid\":");
  EXPECT_EQ(SaveData::GetClass("env1", envData{}).playCount, 0);
  EXPECT_EQ(prefs.getString("Save_Data.env1.damaged"), "{\"uuid\":");
  (void)SaveData::GetClass("env1", envData{});
  EXPECT_FALSE(prefs.hasKey("Save_Data.env1.damaged.2")) << "the same text is kept once";
  SaveData::SetString("env1", "7");
  (void)SaveData::GetClass("env1", envData{});
  EXPECT_EQ(prefs.getString("Save_Data.env1.damaged.2"), "7");
  // A readable text with mended members is no damage.
  SaveData::SetString("mis1", "{\"GP\":\"x\"}");
  (void)SaveData::GetClass("mis1", missionData{});
  EXPECT_FALSE(prefs.hasKey("Save_Data.mis1.damaged"));
}

// ---- a kill at any moment ------------------------------------------------------------------------

// A child process saves slot 1 over and over, a new money value each time, and tells the test
// after every save that came back; it is killed at 200 different moments. After each kill the
// file must load whole, and the slot read through the load's own check must be, in full, either
// the game of the last save the child reported (the old one) or of the save it was making (the
// new one); the settings and slot 2 are untouched. The verdict holds whenever the kill lands.
TEST_F(SlotWorld, ASaveKilledAtAnyMomentLeavesAWholeSlot) {
  // In memory where the system has it: a kill tests the replacement, not the disk's flushing.
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path dir = base / ("school-slot-kill-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "prefs.json";
  eng::Preferences prefs(file);
  SaveData::attach(prefs);
  constexpr int kFirst = 999999, kBase = 1000000, kPerRound = 10000;
  // The whole slot a save of the school makes with the player holding `money`.
  const auto slotWith = [&](int money) {
    player().money = money;
    main->copyChcc2user();
    return recordText(*main->p1);
  };
  user other;
  other.day = 9;
  other.money.fill(4242);
  SaveData::SetClass("p2", other);
  player().money = kFirst;
  main->playSave(1);
  const std::string settings = *SaveData::Savedatabase().GetJsonString("env1");
  const std::string slot2 = recordText(other);
  std::string held = slotWith(kFirst);  // what the slot holds before the round
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int first = kBase + round * kPerRound;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      for (int j = 0; j < kPerRound; ++j) {
        player().money = first + j;
        main->playSave(1);
        if (::write(fds[1], "s", 1) != 1) ::_exit(5);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    pollfd ready{fds[0], POLLIN, 0};
    const bool started = ::poll(&ready, 1, 20000) == 1;
    if (started) ::usleep(static_cast<useconds_t>((round * 7919) % 8000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Every save the child reported before it died; the pipe ends with it.
    int saved = 0;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      ASSERT_GT(n, 0) << std::strerror(errno);
      saved += static_cast<int>(n);
    }
    ::close(fds[0]);
    ASSERT_TRUE(started) << "the child never finished its first save";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << WEXITSTATUS(status);
    ASSERT_LT(saved, kPerRound);

    eng::Preferences after(file);
    ASSERT_EQ(after.loadResult().outcome, eng::PrefsLoadResult::Outcome::Loaded) << after.loadResult().reason;
    const SaveEntryParse entry = SaveData::parseEntry(after.getString("Save_Data"));
    ASSERT_EQ(entry.outcome, SaveLoadResult::Outcome::Loaded) << entry.reason;
    std::map<std::string, std::string> texts(entry.pairs.begin(), entry.pairs.end());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts["env1"] == settings) << "the settings changed";
    EXPECT_TRUE(texts["p2"] == slot2) << "slot 2 changed";
    SaveData::attach(after);
    const bool refused = main->slotDamaged(1);
    const user fresh = SaveData::GetClass("p1", user{});
    SaveData::attach(prefs);
    ASSERT_FALSE(refused) << "a load would refuse the slot";
    const std::string got = recordText(fresh);
    const std::string old = saved == 0 ? held : slotWith(first + saved - 1);
    const std::string made = slotWith(first + saved);
    ASSERT_TRUE(got == old || got == made) << "neither the old game (" << saved << " saves made) nor the new one; the slot's money is "
                         << fresh.money[static_cast<size_t>(Main::playerNo)];
    held = got;
  }
  SaveData::detach();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace game::testing
