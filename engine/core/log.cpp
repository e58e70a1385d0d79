/*
 * Turns printf-style calls into one finished string and passes it to deliver(), the single point
 * where output happens. There the line is first stored in the registered captures and only then
 * tested against the threshold for stderr. A LogCapture joins the shared list in its constructor
 * and leaves it in its destructor.
 */
#include "engine/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_set>

namespace eng {
namespace {

LogLevel gThreshold = LogLevel::Info;
// Built on first use, so captures or log calls made during static initialisation find a ready
// list. The pointers are not owned.
std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> list;
  return list;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

// vsnprintf consumes its va_list, so the measuring pass works on a copy. For "%d" with 42 it
// answers 2; the second pass then writes two digits plus the terminator, hence size() + 1. An
// empty result or a formatting error gives an empty string.
std::string format(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, args);
  return out;
}

}  // namespace

void deliver(LogLevel level, const std::string& line) {
  bool silent = false;
  for (LogCapture* c : captures()) {
    c->lines_.push_back(line);
    // One silent capture is enough to mute stderr, even if others are not silent.
    silent = silent || c->silent_;
  }
  if (!silent && level >= gThreshold) std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
}

// A macro because va_start must run inside the variadic function itself; it relies on the
// parameter being called fmt.
#define ENG_LOG_BODY(level)          \
  va_list args;                      \
  va_start(args, fmt);               \
  std::string line = format(fmt, args); \
  va_end(args);                      \
  deliver(level, line)

void log(LogLevel level, const char* fmt, ...) { ENG_LOG_BODY(level); }
void logDebug(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Debug); }
void logInfo(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Info); }
void logWarning(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Warning); }
void logError(const char* fmt, ...) { ENG_LOG_BODY(LogLevel::Error); }

void logWarningOnce(std::string_view key, const char* fmt, ...) {
  static std::unordered_set<std::string> seen;
  // The key is used up even when the threshold hides the warning. Repeats return before any
  // formatting.
  if (!seen.emplace(key).second) return;
  ENG_LOG_BODY(LogLevel::Warning);
}

#undef ENG_LOG_BODY

std::string quoted(std::string_view text) {
  // Built by appending: g++ 12 warns falsely (-Wrestrict) on "'" + std::string(text) at -O2.
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  out += text;
  out += '\'';
  return out;
}

void setLogThreshold(LogLevel level) { gThreshold = level; }
LogLevel logThreshold() { return gThreshold; }

LogCapture::LogCapture() { captures().push_back(this); }
// Removes by value, so captures may end in any order.
LogCapture::~LogCapture() { std::erase(captures(), this); }

bool LogCapture::contains(std::string_view text) const {
  for (const auto& l : lines_)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace eng
