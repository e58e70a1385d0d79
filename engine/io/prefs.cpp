#include "engine/io/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

namespace eng {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kFileName = "prefs.json";

std::string systemError(const std::string& step, const fs::path& path, int err) {
  return step + " " + path.string() + ": " + std::strerror(err);
}

// What the JSON writer accepts: well-formed UTF-8 with no overlong forms, no surrogates and
// nothing past U+10FFFF. Checked byte by byte, without building a JSON value for it.
bool validUtf8(std::string_view text) {
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07u;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (d & 0x3Fu);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// Where a parse stopped, as " (line L, column C)" for a person opening the file; empty when the
// parser tells no place (a number too large).
std::string jsonErrorPlace(std::string_view text, const json::exception& e) {
  const auto* parse = dynamic_cast<const json::parse_error*>(&e);
  if (!parse) return {};
  const size_t end = std::min<size_t>(parse->byte > 0 ? parse->byte - 1 : 0, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

// The moment the damage was found, in UTC, so several damaged files sort by when they were kept.
std::string utcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &utc);
  return buf;
}

// Writes all of `data` to a new `path` and makes it durable before returning; errno on failure.
int writeDurably(const fs::path& path, const std::string& data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return err;
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  // close can report a delayed write error (NFS): the file is not to be trusted then.
  if (::close(fd) != 0) return errno;
  return 0;
}

// The preferences file: read whole, moved aside when damaged, replaced atomically.
class FilePrefs final : public PrefsBackend {
 public:
  explicit FilePrefs(fs::path file) : file_(std::move(file)) {}

  std::string name() const override { return file_.string(); }

  Read read() override {
    Read r;
    std::error_code ec;
    const fs::file_status st = fs::status(file_, ec);
    if (st.type() == fs::file_type::not_found) return r;
    r.outcome = Read::Outcome::Failed;
    if (ec) {
      r.problem = "cannot read " + file_.string() + ": " + ec.message();
    } else if (st.type() != fs::file_type::regular) {
      r.problem = file_.string() + " is not a regular file";
    } else {
      std::ifstream in(file_, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      if (!in.good() && !in.eof()) {
        r.problem = "cannot read " + file_.string();
      } else {
        r.outcome = Read::Outcome::Found;
        r.text = std::move(text).str();
      }
    }
    return r;
  }

  fs::path keepAside(std::string& problem) override {
    // The damaged file may be all that is left of a player's saves: keep it for a human to look
    // at, under a name no later damage can take.
    std::error_code ec;
    const std::string base = file_.string() + ".damaged-" + utcStamp();
    fs::path kept = base;
    for (int n = 2; fs::symlink_status(kept, ec).type() != fs::file_type::not_found && n < 1000; ++n)
      kept = base + "-" + std::to_string(n);
    // link + unlink rather than rename: rename would silently replace a file that appeared meanwhile.
    if (::link(file_.c_str(), kept.c_str()) == 0 && ::unlink(file_.c_str()) == 0) return kept;
    if (::rename(file_.c_str(), kept.c_str()) == 0) return kept;  // a folder or a file system without hard links
    problem = systemError("cannot move aside", file_, errno) + " (it will not be replaced)";
    return {};
  }

  PrefsSaveResult write(const std::string& text) override {
    PrefsSaveResult result;
    // One fixed temporary name: a save cut short by a crash leaves at most this one file behind,
    // and the next save truncates it.
    fs::path tmp = file_;
    tmp += ".tmp";
    if (const int err = writeDurably(tmp, text)) {
      result.reason = systemError("cannot write", tmp, err);
      ::unlink(tmp.c_str());
      return result;
    }
    if (::rename(tmp.c_str(), file_.c_str()) != 0) {
      result.reason = systemError("cannot replace", file_, errno);
      ::unlink(tmp.c_str());
      return result;
    }
    // The rename lives in the folder's entry: without this a power cut may bring the old file back.
    const fs::path dir = file_.has_parent_path() ? file_.parent_path() : fs::path(".");
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0 || ::fsync(dfd) != 0) {
      const int err = errno;
      if (dfd >= 0) ::close(dfd);
      result.reason = systemError("cannot flush the folder", dir, err);
      return result;
    }
    ::close(dfd);
    result.outcome = PrefsSaveResult::Outcome::Written;
    return result;
  }

 private:
  fs::path file_;
};

}  // namespace

Preferences::Preferences(World& world)
    : Preferences(world.dataDir().empty() ? fs::path() : world.dataDir() / kFileName) {}

Preferences::Preferences(fs::path file) : file_(std::move(file)) {
  if (file_.empty()) {
    load_.outcome = PrefsLoadResult::Outcome::InMemory;
    load_.reason = "no data folder: preferences are kept in memory only";
    return;
  }
  backend_ = std::make_unique<FilePrefs>(file_);
  loadFile();
}

Preferences::Preferences(std::unique_ptr<PrefsBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) {
    load_.outcome = PrefsLoadResult::Outcome::InMemory;
    load_.reason = "no back end: preferences are kept in memory only";
    return;
  }
  loadFile();
}

void Preferences::loadFile() {
  PrefsBackend::Read stored = backend_->read();
  if (stored.outcome == PrefsBackend::Read::Outcome::Missing) {
    load_.outcome = PrefsLoadResult::Outcome::Missing;
    return;
  }

  const std::string name = backend_->name();
  std::string problem = std::move(stored.problem);
  std::map<std::string, std::string, std::less<>> read;
  if (stored.outcome == PrefsBackend::Read::Outcome::Found) {
    json doc;
    try {
      doc = json::parse(stored.text);
    } catch (const json::exception& e) {
      problem = name + " is not JSON" + jsonErrorPlace(stored.text, e);
    }
    if (problem.empty() && !doc.is_object()) problem = name + " does not hold a JSON object";
    if (problem.empty()) {
      for (const auto& [key, value] : doc.items()) {
        if (!value.is_string()) {
          problem = name + ": the value of \"" + key + "\" is not a string";
          break;
        }
        read.emplace(key, value.get<std::string>());
      }
    }
  }

  if (problem.empty()) {
    values_ = std::move(read);
    load_.outcome = PrefsLoadResult::Outcome::Loaded;
    return;
  }

  load_.outcome = PrefsLoadResult::Outcome::Damaged;
  load_.reason = problem;
  std::string notMoved;
  load_.keptAs = backend_->keepAside(notMoved);
  if (load_.keptAs.empty()) {
    load_.reason += "; " + notMoved;
    damagedInPlace_ = true;
  }
  logWarning("preferences: %s; starting empty%s%s", load_.reason.c_str(),
             load_.keptAs.empty() ? "" : ", the old file is kept as ", load_.keptAs.c_str());
}

std::string Preferences::getString(std::string_view key, std::string_view fallback) const {
  const auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

void Preferences::setString(std::string_view key, std::string_view value) {
  if (!validUtf8(key) || !validUtf8(value)) {
    logWarningOnce("prefs-utf8:" + std::string(key),
                   "preferences: the key or value of \"%.*s\" is not valid UTF-8 and was not stored; "
                   "store binary data encoded as text",
                   static_cast<int>(key.size()), key.data());
    return;
  }
  const auto it = values_.find(key);
  if (it != values_.end())
    it->second = value;
  else
    values_.emplace(std::string(key), std::string(value));
}

bool Preferences::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::deleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void Preferences::deleteAll() { values_.clear(); }

PrefsSaveResult Preferences::save() {
  PrefsSaveResult result;
  if (!backend_) {
    result.outcome = PrefsSaveResult::Outcome::InMemory;
    result.reason = load_.reason;
    return result;
  }
  if (damagedInPlace_) {
    result.reason = backend_->name() + " is damaged and could not be moved aside; it is left as it is";
    return result;
  }

  std::string text;
  try {
    json doc = json::object();
    for (const auto& [key, value] : values_) doc[key] = value;
    text = doc.dump();
  } catch (const std::exception& e) {
    result.reason = std::string("cannot encode the preferences: ") + e.what();
    return result;
  }
  return backend_->write(text);
}

// ---- in memory ---------------------------------------------------------------------------------

PrefsBackend::Read MemoryPrefs::read() {
  Read r;
  if (!present_) return r;
  r.outcome = Read::Outcome::Found;
  r.text = text_;
  return r;
}

fs::path MemoryPrefs::keepAside(std::string&) {
  kept_.push_back(std::exchange(text_, {}));
  present_ = false;
  return name() + ".damaged-" + std::to_string(kept_.size());
}

PrefsSaveResult MemoryPrefs::write(const std::string& text) {
  text_ = text;
  present_ = true;
  PrefsSaveResult result;
  result.outcome = PrefsSaveResult::Outcome::Written;
  return result;
}

}  // namespace eng
