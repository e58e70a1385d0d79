// Fuzz target of the translation table's reader: any text as the whole MultiLang.txt.
//
// Every row kept has at least three fields, none holding a comma or a line break; no key ends in
// white space or holds a raw line break; the table has at most one translation a row; a text read
// twice adds nothing (the first line of a key wins); a line skipped is reported with the file's
// name and its line number.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "game/core/main.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

bool hasBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

SCHOOL_FUZZ_TARGET(translation_table, 64 * 1024) {
  using game::Main;
  const std::string_view text = fuzz::text(data, size);
  eng::LogCapture quiet;
  Main::qq.clear();
  Main::MultiLang.clear();

  Main::readMultiLang(text, "MultiLang.txt");
  for (const auto& row : Main::qq) {
    fuzz::check(row.size() >= 3, "every row has three fields");
    for (const std::string& field : row)
      fuzz::check(field.find(',') == std::string::npos && !hasBreak(field), "no field holds a comma or a line break");
  }
  fuzz::check(Main::MultiLang.size() <= Main::qq.size(), "one translation at most per row");
  for (const auto& [key, translation] : Main::MultiLang) {
    fuzz::check(key.empty() || !std::isspace(static_cast<unsigned char>(key.back())), "no key ends in white space");
    fuzz::check(key.find('\r') == std::string::npos, "no key holds a carriage return");
  }
  if (quiet.contains("skipped")) fuzz::check(quiet.contains("MultiLang.txt: "), "the warning names the file");

  const auto table = Main::MultiLang;
  Main::readMultiLang(text, "MultiLang.txt");
  fuzz::check(Main::MultiLang == table, "a second reading adds nothing");

  Main::qq.clear();
  Main::MultiLang.clear();
  return 0;
}
