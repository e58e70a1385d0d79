// Missions: the list in the missions window, a goal reported as reached, the reward collected at
// the principal's desk. Progress lives in the mission record "mis1", apart from the save slots.
// Money and points always come from the Japanese table; the title follows the text language.
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/text.h"

namespace game {

namespace {

// Each mission moves one way through `mis1.locked`: SetMissionComplete takes it from 0 to 1, and
// GetMissionReward takes it from 1 to 2 and pays. loadMission appends the window's rows to
// `mission` in mission order, so a row's index serves as its mission number when writeRow later
// replaces its text. The tables are flat, three strings to a mission: title, yen, points. Both
// state changes end in missionSave, and setMissionLang rewrites the listed rows from the states
// already held.
constexpr int kRows = static_cast<int>(tables::missionJ.size()) / 3;
constexpr int kPrincipalNo = Main::classMax + Main::TeacherStartNo + 1;

constexpr eng::Vec4 kYellow(1.0f, 1.0f, 0.0f, 1.0f);
constexpr eng::Vec4 kGreen(0.0f, 1.0f, 0.0f, 1.0f);

// The state texts start with a space because they are appended straight after the title.
constexpr Text kOpen{.ja = " [未達成]", .second = " [未完成]"};
constexpr Text kWaiting{.ja = " [達成:報酬受取可]", .second = " [可领取奖励]"};
// The window's own listing words a waiting reward a little differently.
constexpr Text kWaitingListed{.ja = " [達成:報酬受取可]", .second = " [可以领取奖励]"};
constexpr Text kReceived{.ja = " [報酬受取済]", .second = " [已领取]"};
constexpr Text kPaidNow{.ja = " [完了]", .second = " [完成]"};
constexpr const char* kNoMission = "[此条暂无任务]";
constexpr Text kHeadingAtStart{.ja = "達成報酬は職員室で校長より受け取れます", .second = "在教师办公室从校长那里领取奖励。"};
constexpr Text kHeading{.ja = "達成報酬は職員室で校長より受け取れます", .second = "在教师办公室从校长那里领取奖励"};
constexpr Text kCongratulations{.ja = "おめでとう", .second = "祝贺"};

// Guards the indexing by mission number: a number must fit both `missionMax` and the rows the
// Japanese table really has.
bool hasRow(int no) { return no >= 0 && no < Main::missionMax && no < kRows; }

// Both language tables share the row layout, so mission 4 has its title at index 12 in either.
std::string_view title(const Main& m, int no) {
  return Main::English ? m.missionE[static_cast<size_t>(3 * no)] : m.missionJ[static_cast<size_t>(3 * no)];
}
// For mission 2 the yen are read at index 7 and the points at index 8. Text that does not start
// with a number counts as 0.
int yenOf(const Main& m, int no) { return std::atoi(m.missionJ[static_cast<size_t>(3 * no + 1)]); }
int pointsOf(const Main& m, int no) { return std::atoi(m.missionJ[static_cast<size_t>(3 * no + 2)]); }

// 0 open, 1 done with the reward waiting, anything else received.
std::string_view status(int locked, const Text& waiting) {
  if (locked == 0) return shown(kOpen);
  if (locked == 1) return shown(waiting);
  return shown(kReceived);
}

// The second language shows yen divided by 100 in whole dollars, so 1250 yen reads $12. Only the
// text is rounded; the payment uses the yen.
std::string reward(const Main& m, int no) {
  const int yen = yenOf(m, no), gp = pointsOf(m, no);
  if (Main::English) return " 奖励:$" + std::to_string(yen / 100) + " " + std::to_string(gp) + "点数";
  return " 報酬:" + std::to_string(yen) + "円 " + std::to_string(gp) + "GP";
}

// "n. title" with n counted from 1.
std::string numbered(const Main& m, int no) {
  std::string s = std::to_string(no + 1) + ". ";
  s += title(m, no);
  return s;
}

// Row `no`'s text, when the row exists (a list not built, or a row gone, is left alone).
void writeRow(int no, const std::string& text) {
  if (no < 0 || no >= static_cast<int>(Main::mission.size())) return;
  eng::SceneObject* row = Main::mission[static_cast<size_t>(no)].get();
  if (!row) return;
  if (eng::Text* t = row->getComponentInChildren<eng::Text>(true)) t->setText(text);
}

void writeHeading(eng::World& w, const Text& heading) {
  eng::SceneObject* o = w.findIncludingInactive("/Canvas/Mission/Text");
  if (eng::Text* t = o ? o->getComponent<eng::Text>() : nullptr) t->setText(std::string(shown(heading)));
}

}  // namespace

void Main::loadMission() {
  // Expects `mission` to be empty: rows are appended, and writeRow finds them by index.
  eng::World& w = world();
  writeHeading(w, kHeadingAtStart);
  SetActive(canvas.get(), "Mission", true);
  eng::SceneObject* content = w.findIncludingInactive("/Canvas/Mission/ScrollView/Content");
  if (!content) {
    eng::logWarning("loadMission: no '/Canvas/Mission/ScrollView/Content'; the missions window lists nothing");
    return;
  }
  // The bound is on the table's strings, three per mission, so the loop ends with the last title
  // or at `missionMax`.
  for (int m = 0; 3 * m < static_cast<int>(missionJ.size()) && m < missionMax; ++m) {
    eng::SceneObject* row = w.resources().instantiate("Node", content);
    if (!row) {
      eng::logWarning("loadMission: the row resource 'Node' is missing; the missions window lists %d rows", m);
      // The rows made so far stay listed, and their indices still match their mission numbers.
      return;
    }
    std::string line = "#";
    line += numbered(*this, m);
    line += status(mis1.locked[static_cast<size_t>(m)], kWaiting);
    line += reward(*this, m);
    if (eng::Text* t = row->getComponentInChildren<eng::Text>(true)) t->setText(line);
    mission.emplace_back(row);
  }
}

// Reports a goal as reached. Only an open mission reacts, so game code may report the same goal
// repeatedly: the sound, the balloon and the saves happen once. While `Auto` is set, nothing
// counts.
void Main::SetMissionComplete(int no2) {
  if (Auto || !hasRow(no2)) return;
  int& done = mis1.locked[static_cast<size_t>(no2)];
  if (done != 0) return;
  playSound(se29);
  // Set before missionSave below, so that the saved record already holds the waiting reward.
  done = 1;
  const std::string n = std::to_string(no2 + 1);
  writeRow(no2, numbered(*this, no2) + std::string(shown(kWaiting)) + reward(*this, no2));
  if (Character* player = character(playerNo)) {
    const std::string t(title(*this, no2));
    if (English) {
      player->showMessage("你完成了 " + n + "号任务\"" + t + "\"\n你可以从校长那里获得奖励");
      player->pointText(n + "号任务完成", kYellow);
    } else {
      player->showMessage("#" + n + "ミッション『" + t + "』達成\n校長より報酬受け取り可能");
      player->pointText("#" + n + " ミッション達成", kYellow);
    }
  }
  // Outside the player block on purpose: the progress is kept even when there is no player to show
  // the message.
  missionSave();
  envSave();
}

// Pays one mission per call, the lowest-numbered one waiting. With states 2, 1, 0, 1 the first
// call pays mission index 1 and the next call index 3.
void Main::GetMissionReward() {
  int m = 0;
  while (m < static_cast<int>(mis1.locked.size()) && hasRow(m) && mis1.locked[static_cast<size_t>(m)] != 1) ++m;
  // The search also stops at the end of the states or of the table; going on is right only when it
  // stopped on a waiting reward.
  if (m >= static_cast<int>(mis1.locked.size()) || !hasRow(m)) return;

  playSound(se29);
  // Marked as received before the payout, so the next search passes over this mission.
  mis1.locked[static_cast<size_t>(m)] = 2;
  const int yen = yenOf(*this, m), gp = pointsOf(*this, m);
  writeRow(m, numbered(*this, m) + std::string(shown(kPaidNow)) + reward(*this, m));

  // Without the principal (gone, or never made) the reward is still paid; only the greeting
  // is missing.
  Character* principal = character(kPrincipalNo);
  Character* player = character(playerNo);
  if (principal) {
    if (eng::Animator* a = principal->anim.get()) a->setTrigger("Greet2");
    principal->LookAtNow(playerNo);
  }
  if (player) {
    if (eng::Animator* a = player->anim.get()) a->setTrigger("Joy");
    player->LookAtNow(kPrincipalNo);
  }
  if (principal) principal->showTalkText(shown(kCongratulations));
  if (player) {
    const std::string n = std::to_string(m + 1), t(title(*this, m));
    if (English) {
      player->showMessage("你获得  " + n + "号任务\"" + t + "\" \n 成就奖励 $" + std::to_string(yen / 100) + " 和 " +
                          std::to_string(gp) + "点数");
      // The floating text rounds like the reward text: 1250 yen shows +$12 while `money` grows by
      // 1250.
      player->pointText("+$" + std::to_string(yen / 100), kYellow);
    } else {
      player->showMessage("#" + n + "ミッション『" + t + "』\nの達成報酬" + std::to_string(yen) + "円と" +
                          std::to_string(gp) + "GPを受け取りました");
      player->pointText(std::string("+").append(std::to_string(yen)).append("円"), kYellow);
    }
    // Falls inside the spacing of floating texts: only the money shows.
    player->pointText(std::string("+").append(std::to_string(gp)), kGreen);
    player->money += yen;
  }
  // The points belong to the mission record and not to the player, so they are added before
  // missionSave writes it.
  mis1.GP += gp;
  missionSave();
}

// Rewrites the heading and the rows after a change of language. Rows that were never built are
// passed over by writeRow.
void Main::setMissionLang() {
  writeHeading(world(), kHeading);
  for (int m = 0; m < kRows && m < missionMax; ++m) {
    // The second language's title decides for both languages: without it the row shows the
    // placeholder, with no state or reward.
    if (std::string_view(missionE[static_cast<size_t>(3 * m)]).empty()) {
      writeRow(m, kNoMission);
      continue;
    }
    writeRow(m, numbered(*this, m) + std::string(status(mis1.locked[static_cast<size_t>(m)], kWaitingListed)) +
                    reward(*this, m));
  }
}

}  // namespace game
