// Missions: the window's rows, a goal reported as reached, the reward at the principal's desk,
// the rows rewritten when the window opens, and the list a start-up builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/animation/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/io/prefs.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/save_data.h"
#include "game/world/point.h"
#include "tests/game/live_world_fixture.h"
#include "tests/game/start_up_fixture.h"

namespace game {
namespace {

// The principal's number in the cast, which is also the position it must be appended at.
constexpr int kPrincipal = 55;
// Colour expected of the floating texts for a reached mission and for the reward money.
const eng::Vec4 kYellow(1.0f, 1.0f, 0.0f, 1.0f);

// Runs the mission code against the real canvas file, so the paths, rows and texts are those of
// the game's window. Sounds are counted from the audio service's play record and saves are read
// back through SaveData.
struct MissionsFixture : testing::LiveWorldFixture {
  MissionsFixture() : LiveWorldFixture(11) {
    eng::loadScene(world, std::filesystem::path(SCHOOL_ASSET_DIR) / "ui" / "canvas.json");
    // The canvas must be loaded before this lookup, and the message text further down is found in
    // it too.
    Main::canvas = world.find("/Canvas");
    main->audioSource = &main->object().addComponent<eng::AudioSource>();
    main->se29 = world.service<eng::Audio>().clip("se29");
    // The player at the origin, the principal 5 m ahead of it; nobody else in between.
    for (int no = 0; no <= kPrincipal; ++no) {
      if (no != Main::playerNo && no != kPrincipal) {
        Main::appendCharacter(nullptr, nullptr);
        continue;
      }
      Character& c = castMemberAt(no == kPrincipal ? eng::Vec3(0.0f, 0.0f, 5.0f) : eng::Vec3(3.0f, 0.0f, 0.0f));
      bindBareBody(c);
      c.type = no == kPrincipal ? 3 : 0;
    }
    // Needs the finished cast, since player() looks the character up by number. The search
    // includes inactive objects because the message may be hidden.
    player().gameMessage = world.findIncludingInactive("/Canvas/Game/Message")->getComponent<eng::Text>();
    player().object().setPosition(eng::Vec3(0.0f));
    // A new record starts with 50 GP, the base of the totals expected below.
    main->mis1 = missionData{};
  }

  Character& player() { return *Main::character(Main::playerNo); }
  Character& principal() { return *Main::character(kPrincipal); }
  // `m` counts from 0 while the texts count from 1, so row(9) is mission 10. at() throws if the
  // list has not been built that far.
  std::string row(int m) const {
    return Main::mission.at(static_cast<size_t>(m))->getComponentInChildren<eng::Text>(true)->text();
  }
  std::string heading() const {
    return world.findIncludingInactive("/Canvas/Mission/Text")->getComponent<eng::Text>()->text();
  }
  // Counts since the last clearPlayed(); other clips in the record are ignored.
  int missionSounds() {
    int n = 0;
    for (const eng::AudioPlayRecord& r : world.service<eng::Audio>().played()) n += r.clip == "se29";
    return n;
  }
  // Looks at root objects only, as that is where the floating texts are created. Texts from
  // earlier rounds may still be among them.
  std::vector<point*> floating() {
    std::vector<point*> out;
    for (eng::SceneObject* o : world.roots())
      if (point* p = o->getComponent<point>()) out.push_back(p);
    return out;
  }
  // The fallback has -1 GP, which no new record has, so a missing save cannot pass for a stored
  // one.
  missionData stored() const { return SaveData::GetClass("mis1", missionData{.GP = -1}); }
};

TEST_F(MissionsFixture, TheListHasARowPerMissionInTheRecordsState) {
  struct Case {
    bool english;
    int m, locked;
    const char* text;
  };
  // Rewards are kept in yen and the English rows divide by 100: 500 yen reads $5 and 5000 reads
  // $50, with the points unchanged. The locked value picks the state: 0 open, 1 waiting for the
  // reward, 2 received.
  const Case cases[] = {
      {true, 0, 0, "#1. 坐在自己的座位上 [未完成] 奖励:$5 5点数"},
      {true, 15, 0, "#16.  [未完成] 奖励:$0 0点数"},
      {true, 9, 1, "#10. 打倒两百只僵尸 [可领取奖励] 奖励:$50 30点数"},
      {true, 19, 2, "#20. 亲 [已领取] 奖励:$20 30点数"},
      {true, 23, 7, "#24. 在恋人面前亲吻朋友人 [已领取] 奖励:$30 30点数"},  // any other value is received
      {false, 0, 0, "#1. 坐在自己的座位上 [未達成] 報酬:500円 5GP"},
      {false, 9, 1, "#10. 打倒两百只僵尸 [達成:報酬受取可] 報酬:5000円 30GP"},
      {false, 23, 2, "#24. 在恋人面前拥抱朋友人 [報酬受取済] 報酬:3000円 30GP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // List and panel are both emptied, so the 25 rows counted below come from this call alone.
    Main::mission.clear();
    for (eng::SceneObject* o : world.findIncludingInactive("/Canvas/Mission/ScrollView/Content")->children()) world.destroy(o);
    Main::English = c.english;
    // Set before loadMission(), which writes the state into the row as it builds it.
    main->mis1.locked[static_cast<size_t>(c.m)] = c.locked;
    main->loadMission();
    ASSERT_EQ(Main::mission.size(), 25u);
    EXPECT_EQ(row(c.m), c.text);
    EXPECT_EQ(Main::mission[24]->parent()->path(), "/Canvas/Mission/ScrollView/Content");
    EXPECT_TRUE(world.find("/Canvas/Mission")) << "the list is shown while it is built";
    EXPECT_EQ(heading(), c.english ? "在教师办公室从校长那里领取奖励。" : "達成報酬は職員室で校長より受け取れます");
    main->mis1 = missionData{};
  }
}

TEST_F(MissionsFixture, AReachedMissionIsAnnouncedAndSavedOnce) {
  struct Case {
    bool english;
    const char* row;
    const char* message;
    const char* floating;
  };
  const Case cases[] = {
      {true, "10. 打倒两百只僵尸 [可领取奖励] 奖励:$50 30点数", "你完成了 10号任务\"打倒两百只僵尸\"\n你可以从校长那里获得奖励",
       "10号任务完成"},
      {false, "10. 打倒两百只僵尸 [達成:報酬受取可] 報酬:5000円 30GP",
       "#10ミッション『打倒两百只僵尸』達成\n校長より報酬受け取り可能", "#10 ミッション達成"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.floating);
    Main::English = c.english;
    Main::mission.clear();
    main->loadMission();
    // Record, save and sound log are cleared for each language, so the single sound and the stored
    // state below belong to this round.
    main->mis1 = missionData{};
    SaveData::Remove("mis1");
    world.service<eng::Audio>().clearPlayed();
    // Texts of the previous round are renamed, not destroyed, and the count below skips them by
    // that name.
    for (point* p : floating()) p->object().setName("old");
    // Floating texts keep a minimum spacing; clearing the timer lets this one appear at once.
    player().pointTimer = 0.0f;

    main->SetMissionComplete(9);
    main->SetMissionComplete(9);  // already done: nothing more
    EXPECT_EQ(main->mis1.locked[9], 1);
    EXPECT_EQ(missionSounds(), 1);
    EXPECT_EQ(row(9), c.row);
    EXPECT_EQ(player().gameMessage->text(), c.message);
    int shownNow = 0;
    for (point* p : floating()) {
      if (p->object().name() == "old") continue;
      ++shownNow;
      EXPECT_EQ(p->text, c.floating);
      EXPECT_EQ(p->col, kYellow);
    }
    EXPECT_EQ(shownNow, 1);
    // Read back from the save data, not from main->mis1, so it fails if the state changed in
    // memory only.
    EXPECT_EQ(stored().locked[9], 1) << "the mission record is saved at once";
  }
}

// Covers the reports that must be ignored: a valid mission while Auto is on, numbers below 0 or
// past the last mission (24), and missions already waiting or received.
TEST_F(MissionsFixture, ReportsThatCannotCompleteChangeNothing) {
  Main::English = true;
  main->loadMission();
  main->mis1.locked[3] = 2;
  main->mis1.locked[4] = 1;
  struct Case {
    int no;
    bool autoOn;
  };
  for (const Case& c : {Case{6, true}, Case{-1, false}, Case{25, false}, Case{30, false}, Case{49, false},
                        Case{3, false}, Case{4, false}}) {
    SCOPED_TRACE(c.no);
    Main::Auto = c.autoOn;
    // The whole record is compared, so a write to any other entry or to the points would show as
    // well.
    const missionData before = main->mis1;
    const std::string row3 = row(3);
    main->SetMissionComplete(c.no);
    EXPECT_EQ(main->mis1, before);
    EXPECT_EQ(row(3), row3);
    EXPECT_EQ(missionSounds(), 0);
    // The two states above were set directly in memory, so the save has no mission record unless
    // the call writes one.
    EXPECT_FALSE(SaveData::ContainsKey("mis1"));
  }
  Main::Auto = false;
}

// Missions 10 and 13 both wait, and one press must pay the lower alone. From 100 yen and 50 GP the
// reward of 5000 yen and 30 GP gives 5100 and 80.
TEST_F(MissionsFixture, TheRewardPaysTheLowestWaitingMissionWithTheGreeting) {
  struct Case {
    bool english;
    const char* row;
    const char* money;
    const char* greeting;
  };
  // The row's state wording after payment differs from the one loadMission() writes for a received
  // mission, so the two texts are not interchangeable.
  const Case cases[] = {
      {true, "10. 打倒两百只僵尸 [完成] 奖励:$50 30点数", "+$50", "祝贺"},
      {false, "10. 打倒两百只僵尸 [完了] 報酬:5000円 30GP", "+5000円", "おめでとう"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.money);
    Main::English = c.english;
    Main::mission.clear();
    main->loadMission();
    main->mis1 = missionData{};
    main->mis1.locked[9] = 1;
    main->mis1.locked[12] = 1;
    player().money = 100;
    player().pointTimer = 0.0f;
    // Emptied so that the greeting found below was spoken in this round.
    principal().preTalkText.clear();
    for (point* p : floating()) p->object().setName("old");

    main->GetMissionReward();
    EXPECT_EQ(main->mis1.locked[9], 2);
    EXPECT_EQ(main->mis1.locked[12], 1) << "one mission per press";
    EXPECT_EQ(player().money, 5100) << "yen in both variants";
    EXPECT_EQ(main->mis1.GP, 80);
    EXPECT_EQ(stored().GP, 80);
    EXPECT_EQ(row(9), c.row);
    EXPECT_TRUE(principal().anim->getBool("Greet2"));
    EXPECT_TRUE(player().anim->getBool("Joy"));
    EXPECT_EQ(principal().preTalkText, c.greeting);
    // Above 0.99 means within about 8 degrees of the exact direction, which leaves room for small
    // turning errors.
    EXPECT_GT(glm::dot(player().object().forward(), eng::Vec3(0.0f, 0.0f, 1.0f)), 0.99f) << "the player faces the principal";
    EXPECT_GT(glm::dot(principal().object().forward(), eng::Vec3(0.0f, 0.0f, -1.0f)), 0.99f);
    // The points text comes inside the floating texts' spacing: only the money shows.
    int shownNow = 0;
    for (point* p : floating()) {
      if (p->object().name() == "old") continue;
      ++shownNow;
      EXPECT_EQ(p->text, c.money);
      EXPECT_EQ(p->col, kYellow);
    }
    EXPECT_EQ(shownNow, 1);
  }
  // The loop ended with the Japanese variant, so its message is still on screen.
  EXPECT_EQ(player().gameMessage->text(), "#10ミッション『打倒两百只僵尸』\nの達成報酬5000円と30GPを受け取りました");
  Main::English = true;
  player().pointTimer = 0.0f;
  // Mission 13 was left waiting by the last round; a second press now pays it, 500 yen shown as
  // $5.
  main->GetMissionReward();
  EXPECT_EQ(main->mis1.locked[12], 2);
  EXPECT_EQ(player().gameMessage->text(), "你获得  13号任务\"在不被任何人看见的情况下击败一个人\" \n 成就奖励 $5 和 5点数");
}

// With the principal's slot empty there is nobody to greet or turn to. The payment must not depend
// on that: mission 1 adds 500 yen and 5 GP to the initial 50, and the sound still plays.
TEST_F(MissionsFixture, WithoutThePrincipalTheRewardIsStillPaid) {
  main->loadMission();
  main->mis1.locked[0] = 1;
  player().money = 0;
  Main::clearCharacterSlot(kPrincipal);
  main->GetMissionReward();
  EXPECT_EQ(main->mis1.locked[0], 2);
  EXPECT_EQ(player().money, 500);
  EXPECT_EQ(main->mis1.GP, 55);
  EXPECT_EQ(missionSounds(), 1);
}

TEST_F(MissionsFixture, NothingWaitingMeansNoSoundAndNoText) {
  main->loadMission();
  main->mis1.locked[0] = 2;
  // The record has more entries than there are missions, so the search for a waiting one must stop
  // at the 25th.
  main->mis1.locked[30] = 1;  // past the missions: never paid
  const std::string message = player().gameMessage->text();
  main->GetMissionReward();
  EXPECT_EQ(missionSounds(), 0);
  EXPECT_TRUE(floating().empty());
  EXPECT_EQ(player().gameMessage->text(), message);
  EXPECT_EQ(main->mis1.GP, 50);
  EXPECT_FALSE(SaveData::ContainsKey("mis1"));
}

// The window's rewrite uses other wording than loadMission(): most visibly, the English rows lose
// their "#" and the English heading its full stop. The expected texts depend on which of the two
// wrote last.
TEST_F(MissionsFixture, OpeningTheWindowRewritesTheRowsInTheCurrentLanguage) {
  Main::English = true;
  main->loadMission();
  EXPECT_EQ(row(17), "#18.  [未完成] 奖励:$0 0点数") << "before the window opens";
  // Changing the record alone does not touch the row; the new state shows once the window opens.
  main->mis1.locked[9] = 1;
  // Hidden first, since loadMission() leaves the window shown and the check after the click would
  // prove nothing.
  Main::SetActive(Main::canvas.get(), "Mission", false);
  main->onButtonClick(0, 4);  // the game screen's missions button
  EXPECT_TRUE(world.find("/Canvas/Mission"));
  EXPECT_EQ(heading(), "在教师办公室从校长那里领取奖励");
  // Missions 16 and 18 have no title and now show a placeholder in place of number, state and
  // reward.
  EXPECT_EQ(row(15), "[此条暂无任务]");
  EXPECT_EQ(row(17), "[此条暂无任务]");
  EXPECT_EQ(row(20), "21. 空的 [未完成] 奖励:$0 0点数");
  EXPECT_EQ(row(9), "10. 打倒两百只僵尸 [可以领取奖励] 奖励:$50 30点数");
  Main::English = false;
  // Called directly with the window already open, to show that the rows follow a change of
  // language without reopening it.
  main->setMissionLang();
  EXPECT_EQ(heading(), "達成報酬は職員室で校長より受け取れます");
  EXPECT_EQ(row(15), "[此条暂无任务]");
  EXPECT_EQ(row(9), "10. 打倒两百只僵尸 [達成:報酬受取可] 報酬:5000円 30GP");
}

// Starts from a complete game and not the fixture, because the reading of the save at scene start
// is what is tested.
TEST(MissionStartUp, AnUnreadableMissionRecordStartsFreshWithTheWholeList) {
  testing::StartedGame g;
  eng::Preferences& prefs = g.world->service<eng::Preferences>();
  // The save as a whole is well formed; only the value under "mis1" cannot be parsed. It has to be
  // written before sceneStart() reads it.
  prefs.setString("Save_Data", SaveData::entryText({{"mis1", "not json"}}));
  ASSERT_TRUE(prefs.save().written());
  eng::LogCapture log;
  g.main->sceneStart();
  EXPECT_EQ(g.main->mis1.GP, 50);
  EXPECT_TRUE(log.contains("mis1")) << "the log names the record it could not read";
  // The list and the panel must agree at 25, so the failed record neither cuts the list short nor
  // doubles it.
  ASSERT_EQ(Main::mission.size(), 25u);
  EXPECT_EQ(g.at("/Canvas/Mission/ScrollView/Content")->children().size(), 25u);
  EXPECT_EQ(Main::mission[0]->getComponentInChildren<eng::Text>(true)->text(), "#1. 坐在自己的座位上 [未完成] 奖励:$5 5点数");
}

}  // namespace
}  // namespace game
