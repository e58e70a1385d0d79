// Fuzz target of the save store's record readers: any text as a settings, game slot and mission
// record ("env1", "p1"/"p2", "mis1"). Every record read from any text writes a text that reads
// back as the same record, and that text writes itself again unchanged. The input is parsed once
// and read as each kind of record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "game/core/records.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// A text holding none of the record's members reads as the defaults, whose round trip is the
// same for every input: checked once, so the target spends its time on texts that differ.
template <class R>
void recordRoundTrip(const nlohmann::json& doc) {
  R record;
  game::RecordReport report;
  if (!game::readParsedRecord(doc, record, "fuzz", &report)) return;
  if (report.found.empty()) {
    static const bool defaultsChecked =
        (recordRoundTrip<R>(game::parseRecordText(game::recordText(R{}))), true);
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
  eng::LogCapture quiet;
  const nlohmann::json doc = game::parseRecordText(fuzz::text(data, size));
  recordRoundTrip<game::envData>(doc);
  recordRoundTrip<game::user>(doc);
  recordRoundTrip<game::missionData>(doc);
  return 0;
}
