#pragma once
// What the save-crash helper writes: two values of different lengths, so a torn or mixed file
// can never pass for either of them.
#include <string>

namespace prefs_writer {

inline const char* kKey = "Save_Data";

inline std::string value(int which) {
  if (which == 0) return "{\"keys\":[\"env1\"],\"values\":[\"" + std::string(96 * 1024, 'a') + " \\\"ä\\\"\"]}";
  return "{\"keys\":[\"p1\"],\"values\":[\"" + std::string(64 * 1024, 'b') + " 💾\"]}";
}

}  // namespace prefs_writer
