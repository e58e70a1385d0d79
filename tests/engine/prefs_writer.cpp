// Test helper: saves the preferences file given on the command line in a tight loop, flipping
// between the two values of prefs_writer.h, until it is killed. Writes one byte to stdout after
// its first save, so the test kills it while it is busy saving rather than while it starts up.
#include <unistd.h>

#include <cstdio>

#include "engine/io/prefs.h"
#include "tests/engine/prefs_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: prefs_writer FILE\n");
    return 2;
  }
  eng::Preferences prefs{std::filesystem::path(argv[1])};
  if (prefs.loadResult().outcome == eng::PrefsLoadResult::Outcome::Damaged) return 3;
  int next = prefs.getString(prefs_writer::kKey) == prefs_writer::value(0) ? 1 : 0;
  for (bool first = true;; first = false) {
    prefs.setString(prefs_writer::kKey, prefs_writer::value(next));
    if (!prefs.save().written()) return 4;
    next = 1 - next;
    if (first && ::write(STDOUT_FILENO, "r", 1) != 1) return 5;
  }
}
