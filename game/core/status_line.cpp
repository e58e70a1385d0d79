// The status line of the game screen: day, weekday, period and clock on the first line, the
// head counts on the second; the same pass picks the background music.
#include <string>
#include <string_view>

#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/clock_time.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr Text kMorning{"朝", "早晨"};
constexpr Text kLesson{"授業中 #", "上课中 #"};
constexpr Text kFreeTime{"自由時間", "自由时间"};
constexpr Text kMeasure{"身体測定", "身体测量"};
constexpr Text kAssembly{"全校集会", "全体会议"};
constexpr Text kClubs{"部活時間", "社团时间"};
constexpr Text kLunch{"昼休み", "午餐时间"};
constexpr Text kAfterSchool{"放課後", "课后"};

// The head-count line by platform and by which of zombies and police are present; {0} students,
// {1} staff, then police and zombies as the format names them.
struct CountFormats {
  Text none, zombies, police, both;
};
constexpr CountFormats kCountsIOS{
    {"\n生徒{0} 教{1}", "\n学生{0} 老师{1}"},
    {"\n生徒{0} 教{1} ゾンビ{2}", "\n学生{0} 老师{1} 僵尸{2}"},
    {"\n生徒{0} 教{1} 警察{2} ゾンビ{3}", "\n学生{0} 老师{1} 警察{2} 僵尸{3}"},
    {"\n生徒{0} 教{1} 警察{2} ゾンビ{3}", "\n学生{0} 老师{1} 警察{2} 僵尸{3}"},
};
constexpr CountFormats kCounts{
    {"\n生徒{0} 教{1}", "\n学生:{0} 老师:{1}"},
    {"\n生徒{0} 教{1} ゾンビ{2}", "\n学生:{0} 老师:{1} 僵尸:{2}"},
    {"\n生徒{0} 教{1} 警{2} ", "\n学生:{0} 老师:{1} 警察:{2}"},
    {"\n生徒{0} 教{1} 警{2} ゾンビ{3}", "\n学生:{0} 老师:{1} 警察:{2} 僵尸:{3}"},
};

// Appends `format` with each "{k}" replaced by values[k].
void appendCounts(std::string& out, std::string_view format, const int (&values)[4]) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' && format[i + 1] >= '0' && format[i + 1] <= '3') {
      out += std::to_string(values[format[i + 1] - '0']);
      i += 2;
    } else {
      out += format[i];
    }
  }
}

}  // namespace

void Main::updateStatusText() {
  // The period texts follow the Chinese variant under either flag.
  const bool chinese = Spanish || English;

  // The clock text comes first: at the calendar turn it advances `day`, and the line then shows
  // the new day beside 00:00 rather than the old one.
  const int hourBefore = preHour;
  const std::string clock = getDatetime();

  std::string_view period;
  bool withLessonNo = false;  // the lesson's text ends in its number
  const auto pick = [&](const Text& t) {
    period = t.pick(chinese);
    withLessonNo = false;
  };
  if (state == st::gotoSchool) pick(kMorning);
  else if (state == st::gotoClassRoom) {
    pick(kLesson);
    withLessonNo = true;
  }
  if (state == st::finStudy) pick(kFreeTime);
  else if (state == st::physicalMeasure) pick(kMeasure);
  else if (state == st::allSchoolMeetings) pick(kAssembly);
  else if (state == st::finStudyAll) pick(kClubs);
  if (datetime >= clockTime(11, 30) && timeSchedule == 5.0f) pick(kLunch);
  if (datetime < clockTime(7, 0) && period.empty()) pick(kMorning);
  if (state == st::afterSchool) pick(kAfterSchool);

  // The break and lunch phases rebuild the line every frame: it is put together in one buffer
  // that keeps its room, and the widget takes it only when it changed.
  static std::string line;
  line.clear();
  const int shownDay = day + 1;
  const size_t weekday = static_cast<size_t>(((day % 5) + 5) % 5);
  if (Spanish) line += "第 ";
  line += std::to_string(shownDay);
  line += Spanish || English ? " 天(" : "day(";
  line += Spanish || English ? tables::weeklyE[weekday] : tables::weekly[weekday];
  line += ") ";
  line += period;
  if (withLessonNo) line += std::to_string(static_cast<int>(timeSchedule) - 1);
  line += ' ';
  line += clock;

  stuCount = teaCount = polCount = zomCount = 0;
  bool capture = false;
  for (int no = 0; no < castSize(); ++no) {
    const Character* c = character(no);
    if (!c || c->isDead || c->isExit) continue;
    if (c->type == 0) ++stuCount;
    else if (c->type >= 1 && c->type <= 4) ++teaCount;
    else if (c->type == Character::SakuraType) ++polCount;
    else if (c->type >= 50) ++zomCount;
    if (c->state == st::gotoCapture) capture = true;
  }

  int mode = isZombie ? 2 : (capture ? 1 : 0);
  // The game assumes the player is always there; a missing one simply keeps the situation's mode.
  if (eng::SceneObject* player = characterObject(playerNo)) {
    const Character* pc = character(playerNo);
    if (player->root().position().y <= -0.4f || (pc && pc->isMobile && pc->mobileNo == 2)) mode = 3;
  }
  if (mode != BGMmode) {
    BGMmode = mode;
    const eng::AudioClip clips[] = {se19, se18, se17, se32};
    playBGM(clips[mode]);
  }

  const CountFormats& formats = iOS ? kCountsIOS : kCounts;
  const Text* format = &formats.none;
  if (iOS) {
    if (polCount > 0) format = &formats.police;
    else if (zomCount > 0) format = &formats.zombies;
  } else if (zomCount > 0) {
    format = polCount > 0 ? &formats.both : &formats.zombies;
  } else if (polCount > 0) {
    format = &formats.police;
  }
  // Police and zombies take the places their format gives them: {2} is whichever comes first.
  int values[4] = {stuCount, teaCount, zomCount, 0};
  if (format == &formats.police || format == &formats.both) {
    values[2] = polCount;
    values[3] = zomCount;
  }
  appendCounts(line, format->pick(English), values);

  if (eng::Text* widget = StatusText.get()) {
    const std::string_view shown = vr == 1 ? std::string_view() : std::string_view(line);
    if (widget->text() != shown) widget->setText(std::string(shown));
  }

  if (preHour != hourBefore && clockWatcher) {
    ClockEvent e = clockEventNow(ClockEvent::Kind::Hour);
    e.status = line;
    clockWatcher(e);
  }
}

}  // namespace game
