// Each character's timeline: the last lines it said, with the addressee and the game time, and
// the rows of the phone window that show it newest first.
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"

namespace game {

namespace {

// Chit-chat fillers of idle talks say nothing worth keeping.
constexpr std::string_view kFillers[] = {"お話しよう", "buzz-buzz", "ひそひそ"};

bool inTimelineRange(int no) { return no >= 0 && no < Main::maxPlayer; }

std::string clockText(float datetime) {
  const int s = static_cast<int>(datetime);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", s / 3600, (s % 3600) / 60);
  return buf;
}

void setRowText(eng::SceneObject* row, const std::string& text) {
  if (!row) return;
  if (auto* t = row->getComponentInChildren<eng::Text>(true)) t->setText(text);
}

}  // namespace

void Main::addTimeline(int no2, int no3, std::string_view said) {
  // Only numbers with a stored row: every number past 69 is a zombie arrival, which has no
  // timeline in any case.
  if (!inTimelineRange(no2) || !inTimelineRange(no3)) return;
  const Character* speaker = character(no2);
  const Character* addressee = character(no3);
  // An emptied slot is a removed zombie; it has nothing to say and nobody to say it to.
  if (!speaker || !addressee) return;
  if (speaker->type >= 50 || addressee->type >= 50) return;
  for (std::string_view filler : kFillers)
    if (said == filler) return;

  std::string line(said);
  line += " to:";
  line += getName(no3);
  line += " ";
  line += clockText(datetime);

  // A full row drops its oldest line and takes the new one last, so it always holds the last
  // 20 lines in order. (Shifting only once the index reached 19 lost a line and left an empty
  // slot wandering down the row.)
  auto& row = timeLine[static_cast<size_t>(no2)];
  int& count = timeLineIndex[static_cast<size_t>(no2)];
  if (count >= timeLineLength) {
    for (int i = 1; i < timeLineLength; ++i) row[static_cast<size_t>(i - 1)] = std::move(row[static_cast<size_t>(i)]);
    row[timeLineLength - 1] = std::move(line);
    count = timeLineLength;
  } else {
    row[static_cast<size_t>(count)] = std::move(line);
    ++count;
  }
}

Main::TimelineRows Main::timelineRows(int b) const {
  TimelineRows rows;
  if (!inTimelineRange(b)) return rows;
  rows.header = getName(b) + " timeline";
  rows.headerButtons = b != playerNo;
  const auto& row = timeLine[static_cast<size_t>(b)];
  const int count = timeLineIndex[static_cast<size_t>(b)];
  for (int i = timeLineLength - 1; i >= 0; --i) {
    if (i >= count || row[static_cast<size_t>(i)].empty()) continue;
    rows.lines.push_back(row[static_cast<size_t>(i)]);
  }
  return rows;
}

void Main::showTimeline(int b) {
  if (!inTimelineRange(b)) return;
  const TimelineRows rows = timelineRows(b);
  eng::SceneObject* view = MobileView.get();
  if (!view) {
    eng::logWarningOnce("Main.showTimeline.MobileView",
                        "Main.showTimeline: MobileView is not set; the phone window's list stays as it is");
    return;
  }
  for (eng::SceneObject* child : view->children()) world().destroy(child);
  eng::Resources& res = world().resources();
  // The header row of another character carries its contact buttons (call, timeline, delete).
  eng::SceneObject* header = res.instantiate(rows.headerButtons ? "Node2" : "Node", view);
  if (rows.headerButtons) wireContactRow(header, b);
  setRowText(header, rows.header);
  for (const std::string& line : rows.lines) setRowText(res.instantiate("Node", view), line);
}

}  // namespace game
