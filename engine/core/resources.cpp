/*
 * Maps resource paths to parsed templates and builds scene objects from them. Lookups go through
 * entry(), which caches failures as well as successes: a refused path, missing file or parse error
 * is kept as text beside a null template. exists() and build() then decide what to log. A file
 * that appears after a failed lookup therefore stays unseen until releaseUnused() drops the entry
 * or add() replaces it. add() throws on bad input instead of recording it.
 */
#include "engine/core/resources.h"

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/scene_file.h"
#include "engine/core/world.h"

namespace eng {

struct Resources::Entry {
  std::shared_ptr<const detail::ObjectTemplate> tpl;  // null: refused, missing or broken
  std::string source;                                 // the file, or "resource 'path'" when added
  std::string problem;                                // why there is no template
  bool broken = false;                                // bad data rather than a missing file
  // Shared by exists() and build(), so a problem reported by one is not repeated by the other.
  bool logged = false;
  bool added = false;                                 // made by add(), never read from a file
};

struct Resources::Cache {
  // The transparent comparator lets find() take a string_view without building a string.
  std::map<std::string, Entry, std::less<>> entries;  // a map: entries stay put while others are added
};

namespace {

// Why a path may not be used, or nothing when it may.
std::optional<std::string> refusal(std::string_view path) {
  if (path.empty()) return "is empty";
  if (path.find('\\') != std::string_view::npos) return "holds a backslash; use '/'";
  if (path.front() == '/') return "is absolute; give it relative to the resources folder";
  for (std::string_view rest = path;;) {
    const size_t slash = rest.find('/');
    // "foods/Tuna" is checked as "foods", then "Tuna". A trailing slash leaves an empty last
    // segment, which is refused.
    const std::string_view segment = rest.substr(0, slash);
    if (segment == "..") return "may not hold '..'";
    if (segment.empty() || segment == ".") return "has an empty or '.' segment";
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return std::nullopt;
}

std::string lastSegment(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

Resources::Resources(World& world) : world_(world), cache_(std::make_unique<Cache>()) {}

// Defined here, where Cache is complete, as unique_ptr needs the full type to delete it.
Resources::~Resources() = default;

std::filesystem::path Resources::fileOf(std::string_view path) const {
  return world_.assetRoot() / "resources" / (std::string(path) + ".json");
}

Resources::Entry& Resources::entry(std::string_view path) {
  if (auto it = cache_->entries.find(path); it != cache_->entries.end()) return it->second;
  // Inserted before the checks, so that failures are remembered too.
  Entry& e = cache_->entries[std::string(path)];
  if (const auto why = refusal(path)) {
    e.problem = "resource path '" + std::string(path) + "' refused: it " + *why;
    return e;
  }
  const std::filesystem::path file = fileOf(path);
  e.source = file.string();
  // With an error code, a failed file query counts as a missing file instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    e.problem = "no resource '" + std::string(path) + "' (" + e.source + " is missing)";
    return e;
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    e.tpl = detail::parseObjectTemplate(text.str(), e.source, lastSegment(path));
  } catch (const SceneLoadError& err) {
    e.problem = err.what();
    e.broken = true;
  }
  return e;
}

bool Resources::exists(std::string_view path) {
  Entry& e = entry(path);
  // A missing or refused path leaves logged unset, so a later instantiate still warns about it.
  if (e.broken && !e.logged) {
    e.logged = true;
    logError("resource '%.*s' is broken: %s", static_cast<int>(path.size()), path.data(), e.problem.c_str());
  }
  return e.tpl != nullptr;
}

// Null position and rotation mean the resource's own pose.
SceneObject* Resources::build(std::string_view path, SceneObject* parent, const Vec3* position, const Quat* rotation) {
  Entry& e = entry(path);
  if (!e.tpl) {
    if (!e.logged) {
      e.logged = true;
      if (e.broken)
        logError("instantiate: resource '%.*s' is broken: %s", static_cast<int>(path.size()), path.data(),
                 e.problem.c_str());
      else
        logWarning("instantiate: %s; nothing made", e.problem.c_str());
    }
    return nullptr;
  }
  // This is the caller's mistake, not the resource's, so the entry stays usable and the warning
  // comes each time.
  if (parent && &parent->world() != &world_) {
    logWarning("instantiate: parent '%s' of '%.*s' belongs to another world; nothing made", parent->path().c_str(),
               static_cast<int>(path.size()), path.data());
    return nullptr;
  }
  // Held here: a factory may add() over this very path while the copy is built.
  const std::shared_ptr<const detail::ObjectTemplate> tpl = e.tpl;
  // Copied for the same reason: replacing or dropping the entry would destroy the string in use.
  const std::string source = e.source;
  try {
    return &detail::buildObjectTemplate(world_, *tpl, source, parent, position, rotation);
  } catch (const SceneLoadError& err) {
    // Looked up afresh, since the build may have replaced or erased the entry and left e dangling.
    // Only if it still holds the template that failed is it marked broken; a newer definition is
    // left alone. Without a template, later calls return null at once.
    Entry& again = entry(path);
    if (again.tpl == tpl) {
      again.tpl.reset();
      again.problem = err.what();
      again.broken = true;
      again.logged = true;
      logError("instantiate: resource '%.*s' is broken: %s", static_cast<int>(path.size()), path.data(), err.what());
    }
    return nullptr;
  }
}

SceneObject* Resources::instantiate(std::string_view path, Vec3 position, Quat rotation, SceneObject* parent) {
  return build(path, parent, &position, &rotation);
}

SceneObject* Resources::instantiate(std::string_view path, SceneObject* parent) {
  return build(path, parent, nullptr, nullptr);
}

void Resources::add(std::string path, std::string_view objectJson) {
  if (const auto why = refusal(path)) throw SceneLoadError("resource path '" + path + "' refused: it " + *why);
  // Filled aside, so a parse that throws leaves the earlier entry untouched. The replacement also
  // clears an old problem and its logged flag.
  Entry fresh;
  fresh.source = "resource '" + path + "'";
  fresh.tpl = detail::parseObjectTemplate(objectJson, fresh.source, lastSegment(path));
  fresh.added = true;
  cache_->entries[std::move(path)] = std::move(fresh);
}

void Resources::releaseUnused() {
  ++released_;
  // Whether a template is in use is not considered: cached failures go too and may be logged
  // again. A build in progress keeps its template through its own shared_ptr.
  std::erase_if(cache_->entries, [](const auto& kv) { return !kv.second.added; });
}

}  // namespace eng
