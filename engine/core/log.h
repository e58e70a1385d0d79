#pragma once
// Debug log: synchronous, single-threaded, printf-style. Lines go to stderr (at or above the
// threshold) and to every live LogCapture (all levels).
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Info, Warning, Error };

void log(LogLevel level, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void logDebug(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logInfo(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// `text` in single quotes, for messages that name a file, field or object.
std::string quoted(std::string_view text);

// Logs a warning only the first time `key` is seen: for engine misuse that may repeat every frame.
void logWarningOnce(std::string_view key, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// Lines below this level are not written to stderr (captures still see them). Default: Info.
void setLogThreshold(LogLevel level);
LogLevel logThreshold();

// Records every line logged while it lives; nested captures all record.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  // True when some line contains `text`.
  bool contains(std::string_view text) const;
  // When set, lines are not also written to stderr while this capture lives.
  void silence(bool on) { silent_ = on; }

 private:
  friend void deliver(LogLevel, const std::string&);
  std::vector<std::string> lines_;
  bool silent_ = true;
};

}  // namespace eng
