// The call log the game tests read: installation by lifetime, counts by number, the latest
// notes in order once the ring has wrapped, and which of several operations came last.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/core/call_log.h"

namespace game {
namespace {

TEST(CallLog, TheInnermostLogTakesTheNotesAndEachPutsBackTheOneBefore) {
  ASSERT_EQ(CallLog::installed(), nullptr);
  noteCall(Call::LOD, 3);  // no log: nothing to see, nothing kept
  {
    CallLog outer;
    noteCall(Call::LOD, 3);
    {
      CallLog inner;
      EXPECT_EQ(CallLog::installed(), &inner);
      noteCall(Call::LOD, 3);
      EXPECT_EQ(inner.count(Call::LOD, 3), 1);
    }
    EXPECT_EQ(CallLog::installed(), &outer);
    noteCall(Call::LOD, 3);
    EXPECT_EQ(outer.count(Call::LOD, 3), 2);
  }
  EXPECT_EQ(CallLog::installed(), nullptr);

  // A log that goes before the one made after it leaves that one installed, and the chain
  // behind it intact.
  auto first = std::make_unique<CallLog>();
  auto second = std::make_unique<CallLog>();
  first.reset();
  EXPECT_EQ(CallLog::installed(), second.get());
  second.reset();
  EXPECT_EQ(CallLog::installed(), nullptr);
}

TEST(CallLog, CountsAndLatestArgumentsArePerOperationAndNumber) {
  CallLog log;
  noteCall(Call::getDamage2, 5, {2, -1, 13.0f, 4.0f, "Spine"});
  noteCall(Call::getDamage2, 5, {7, -1, 1.0f, 2.0f, "Head"});
  noteCall(Call::getDamage2, 6, {2, -1, 3.0f, 8.0f, "Hips"});
  noteCall(Call::newGoal, 5, {0});
  noteCall(Call::onButtonClick, -1, {1, 12});
  noteCall(Call::sightLine, -7);  // below -1: only the total

  EXPECT_EQ(log.count(Call::getDamage2), 3);
  EXPECT_EQ(log.count(Call::getDamage2, 5), 2);
  EXPECT_EQ(log.count(Call::getDamage2, 6), 1);
  EXPECT_EQ(log.count(Call::getDamage2, 70), 0);
  EXPECT_EQ(log.count(Call::newGoal, 6), 0);
  EXPECT_EQ(log.count(Call::sightLine), 1);
  EXPECT_EQ(log.count(Call::sightLine, -7), 0);

  const CallNote five = log.last(Call::getDamage2, 5);
  EXPECT_EQ(five.a, 7);
  EXPECT_EQ(five.text, "Head");
  EXPECT_FLOAT_EQ(five.x, 1.0f);
  EXPECT_FLOAT_EQ(five.y, 2.0f);
  EXPECT_EQ(log.last(Call::getDamage2).text, "Hips");
  EXPECT_EQ(log.last(Call::onButtonClick, -1).b, 12);
  // Nothing noted: the default note, order 0.
  EXPECT_EQ(log.last(Call::newGoal, 9).order, 0u);
  EXPECT_EQ(log.last(Call::newGoal, 9).a, -1);
  EXPECT_EQ(log.last(Call::Zombie).order, 0u);

  log.clear();
  EXPECT_EQ(log.count(Call::getDamage2), 0);
  EXPECT_TRUE(log.recent(Call::getDamage2).empty());
  EXPECT_EQ(CallLog::installed(), &log);
}

TEST(CallLog, RecentNotesStayInOrderOnceTheRingWraps) {
  CallLog log;
  const int total = static_cast<int>(CallLog::kRecent) + 10;
  for (int k = 0; k < total; ++k) noteCall(Call::onButtonClick, -1, {k, 2 * k});
  const std::vector<CallNote> recent = log.recent(Call::onButtonClick);
  ASSERT_EQ(recent.size(), CallLog::kRecent);
  for (size_t i = 0; i < recent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(recent[i].a, 10 + static_cast<int>(i));
    if (i > 0) {
      EXPECT_GT(recent[i].order, recent[i - 1].order);
    }
  }
  EXPECT_EQ(log.last(Call::onButtonClick).a, total - 1);
  EXPECT_EQ(log.count(Call::onButtonClick), total);
}

TEST(CallLog, LastOfTellsWhichOperationCameLast) {
  CallLog log;
  EXPECT_FALSE(log.lastOf({Call::setupEnglish, Call::setupJapanese}).has_value());
  noteCall(Call::setupJapanese, -1);
  noteCall(Call::setupEnglish, -1);
  EXPECT_EQ(log.lastOf({Call::setupEnglish, Call::setupJapanese}), Call::setupEnglish);
  noteCall(Call::setupJapanese, -1);
  EXPECT_EQ(log.lastOf({Call::setupEnglish, Call::setupJapanese}), Call::setupJapanese);
  EXPECT_EQ(log.lastOf({Call::setupEnglish}), Call::setupEnglish);
}

}  // namespace
}  // namespace game
