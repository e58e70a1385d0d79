// The phone window: contacts, calls, timelines and deleting a contact.
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

// Lists the characters whose `env1.email` entry is 1 and acts on the row buttons. makeContactList
// rebuilds the rows, and wireContactRow gives each button an action number that onPhoneRow
// understands: 6 call, 7 timeline, 9 delete. Deleting clears the entry, saves and rebuilds the
// list. A call writes to both timelines and, when the other is free, sends them to the player.
constexpr int kMaxRows = 11;
// Numbers 0 to 47 are students, eight to a group, which makes six groups.
constexpr int kLastStudent = 47;
constexpr int kStudentsPerClass = 8;
constexpr int kCallableBelowType = 40;  // students and staff; never the crowd, police, maids or zombies

struct Said {
  std::string_view ja, en;
};
constexpr Said kComeHere{"来て", "来这"};
constexpr Said kComeHereBusy{"来て", "过来"};
constexpr Said kComing{"今から行く", "我来啦"};
constexpr Said kBusy{"ごめん。いま無理", "对不起，我很忙。"};
constexpr Said kComingLine{"「今から行きます」", "\"现在就去\""};
constexpr Said kBusyLine{"「ごめん。いま無理」", "\"对不起，我很忙。\""};

std::string_view shown(const Said& s) { return Main::English ? s.en : s.ja; }

// An unknown club gives an empty text, so the label then simply has no club name.
std::string_view clubName(int clubNo) {
  switch (clubNo) {
    case 1: return "网球俱乐部";
    case 2: return "游泳俱乐部";
    case 3: return "游戏俱乐部";
    case 4: return "空手道俱乐部";
    case 5: return "篮球俱乐部";
    default: return {};
  }
}

// A character a row may act on: listed numbers only, never the player or an emptied slot.
Character* rowCharacter(int c) { return c == Main::playerNo ? nullptr : Main::character(c); }

}  // namespace

void Main::onPhoneButton(int b) {
  switch (b) {
    case 1:
      pause = false;
      allWindowFalse();
      break;
    case 2: makeContactList(); break;
    case 3: showTimeline(playerNo); break;
    default: break;
  }
}

void Main::onPhoneRow(int a, int c) {
  if (!rowCharacter(c)) return;
  switch (a) {
    case 6: callCharacter(c); break;
    case 7: showTimeline(c); break;
    case 9:
      // The contact list may be shorter than the cast, so the number is checked before indexing.
      if (c >= static_cast<int>(env1.email.size())) return;
      env1.email[static_cast<size_t>(c)] = 0;
      envSave();
      // The rebuild destroys the row that was pressed, so nothing after it may use that row.
      makeContactList();
      break;
    default: break;
  }
}

// The action goes by the button's position in the row: first call, second timeline, third delete.
// Reordering the buttons in "Node2" would therefore swap their actions.
void Main::wireContactRow(eng::SceneObject* row, int c) {
  if (!row) return;
  const eng::Ref<Main> self(this);
  const std::vector<eng::Button*> buttons = row->getComponentsInChildren<eng::Button>(true);
  constexpr int kGroups[] = {6, 7, 9};  // call, timeline, delete
  for (size_t i = 0; i < std::size(kGroups) && i < buttons.size(); ++i) {
    const int a = kGroups[i];
    // Keeps the character's number and not a pointer, so the character is looked up afresh at each
    // press and may be gone by then.
    buttons[i]->onClick().addListener([self, a, c] {
      if (Main* m = self.get()) m->onButtonClick(a, c);
    });
  }
}

void Main::makeContactList() {
  eng::SceneObject* view = MobileView.get();
  if (!view) {
    eng::logWarningOnce("Main.makeContactList.MobileView",
                        "Main.makeContactList: MobileView is not set; the phone window's list stays as it is");
    return;
  }
  eng::World& w = world();
  for (eng::SceneObject* child : view->children()) w.destroy(child);
  int rows = 0;
  for (int c = 0; c < castSize() && rows < kMaxRows; ++c) {
    const Character* t = rowCharacter(c);
    // Entries other than 1 are not contacts. Skipped characters do not use up one of the 11 rows.
    if (!t || c >= static_cast<int>(env1.email.size()) || env1.email[static_cast<size_t>(c)] != 1) continue;
    ++rows;
    eng::SceneObject* row = w.resources().instantiate("Node2", view);
    if (!row) return;  // logged once by the resources
    wireContactRow(row, c);
    std::string label = getName(c);
    // Number 17 reads group 3 (17 / 8 + 1) and #18. Staff and others above 47 show only their
    // name.
    if (c <= kLastStudent) {
      label += " 社团";
      label += std::to_string(c / kStudentsPerClass + 1);
      label += " #";
      label += std::to_string(c + 1);
      label += " ";
      label += clubName(t->clubNo);
    }
    if (t->lover == playerNo) label += " [恋人]";
    if (auto* rowText = row->getComponentInChildren<eng::Text>(true)) rowText->setText(label);
  }
}

// Messages a contact to come. One in `freetime` sets off for the player; anyone else only answers
// that they are busy.
void Main::callCharacter(int c) {
  Character* t = rowCharacter(c);
  Character* player = character(playerNo);
  eng::SceneObject* playerObject = characterObject(playerNo);
  if (!t || !player || !playerObject) return;
  // Nothing is sent and the window stays open for someone dead, gone or not callable.
  if (t->isDead || t->isExit || t->type >= kCallableBelowType) return;
  const bool busy = t->state != Character::st::freetime;
  // Two entries, the player's request first and the answer second, each under its sender.
  addTimeline(playerNo, c, shown(busy ? kComeHereBusy : kComeHere));
  addTimeline(c, playerNo, shown(busy ? kBusy : kComing));
  if (!busy) {
    // A talk in progress ends first, so both sides leave it cleanly.
    t->stopTaklingEachOther();
    t->reportNo = playerNo;
    t->state = Character::st::Call;
    t->goal.reset();
    // The spot where the player stands at the moment of the call.
    t->goalPos = playerObject->position();
    t->goalNo = -1;
    // Must come last: it works from the state and goal fields set above.
    t->newGoal();
  }
  allWindowFalse();
  pause = false;
  // newGoal may have run the character's first step; the player's record is taken again.
  if (Character* p = character(playerNo)) p->showMessage(getName(c) + std::string(shown(busy ? kBusyLine : kComingLine)));
}

}  // namespace game
