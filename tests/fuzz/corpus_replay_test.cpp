// Every fuzz target's seeds and every crash reproducer kept in tests/fuzz/corpus/<target>/ go
// through the target's checks in the ordinary test run (the fuzzers themselves need clang:
// `make fuzz`).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/fuzz/fuzz_target.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  // Binary mode hands the target the exact bytes on disk, with no line-ending translation.
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const fs::path kCorpus = fs::path(SCHOOL_FUZZ_CORPUS_DIR);

TEST(FuzzCorpus, EveryTargetHasSeedsAndEveryFolderATarget) {
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kCorpus))
    if (entry.is_directory()) folders.insert(entry.path().filename().string());
  std::set<std::string> targets;
  for (const auto& [name, entry] : fuzz::targets()) targets.insert(name);
  // Comparing whole sets fails both ways: on a folder no linked target claims and on a target
  // without a folder.
  EXPECT_EQ(folders, targets);
}

TEST(FuzzCorpus, EverySeedPassesItsTargetsChecks) {
  for (const auto& [name, entry] : fuzz::targets()) {
    const fs::path folder = kCorpus / name;
    size_t seeds = 0;
    std::error_code ec;
    // With `ec`, a missing folder gives an empty loop instead of a throw, so the seed count below
    // reports it and the remaining targets still run.
    for (const auto& file : fs::directory_iterator(folder, ec)) {
      if (!file.is_regular_file()) continue;
      SCOPED_TRACE(name + "/" + file.path().filename().string());
      const std::string data = readFile(file.path());
      try {
        // The listed entry returns -1 for input over its limit, e.g. 32769 bytes for canvas_file's
        // 32 * 1024.
        EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << "longer than the target takes";
      } catch (const fuzz::Failure& f) {
        ADD_FAILURE() << "invariant broken: " << f.what();
      }
      // Reached after a caught Failure too, so broken seeds still count towards the minimum.
      ++seeds;
    }
    EXPECT_GE(seeds, 3u) << name << ": a target starts from a few seeds";
  }
}

}  // namespace
