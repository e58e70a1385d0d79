// Fuzz target of the save store's record readers: any text as a settings, game slot and mission
// record ("env1", "p1"/"p2", "mis1"). Every record read from any text writes a text that reads
// back as the same record, and that text writes itself again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "game/core/records.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// A text holding none of the record's members reads as the defaults, whose round trip is the
// same for every input: checked once, so the target spends its time on texts that differ.
template <class R>
void recordRoundTrip(std::string_view text) {
  R record;
  game::RecordReport report;
  if (!game::readRecord(text, record, "fuzz", &report)) return;
  if (report.found.empty()) {
    static const bool defaultsChecked = (recordRoundTrip<R>(game::recordText(R{})), true);
    (void)defaultsChecked;
    return;
  }
  const std::string written = game::recordText(record);
  R again;
  fuzz::check(game::readRecord(written, again, "fuzz"), "a written record reads back");
  fuzz::check(again == record, "a written record reads back equal");
  fuzz::check(game::recordText(again) == written, "a record read back writes the same text");
}

}  // namespace

SCHOOL_FUZZ_TARGET(save_records, 64 * 1024) {
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;
  recordRoundTrip<game::envData>(text);
  recordRoundTrip<game::user>(text);
  recordRoundTrip<game::missionData>(text);
  return 0;
}
