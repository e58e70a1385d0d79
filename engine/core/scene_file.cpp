/*
 * Turns JSON text into live objects in a World in two stages: a Parser checks the text and expands
 * repeats into ObjectTemplate trees, then a SceneBuilder makes the objects and runs the component
 * factories. Scenes are built straight from their templates; a resource is parsed once into a
 * shared template that can be built many times. Within a build, every object is created before the
 * first factory runs, so a FieldReader can resolve a path to an object that comes later in the
 * file. The reader also records which fields a factory asked about, and the builder compares that
 * record with the JSON afterwards. Deferred calls come last, and a failure during building
 * discards the new root objects before the error goes on to the caller.
 */
#include "engine/core/scene_file.h"

#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/layers.h"
#include "engine/core/world.h"

namespace eng {

using json = nlohmann::json;

namespace detail {

// One component as written in the file. Its fields stay raw JSON because just the factory knows
// what they mean; they are read when the component is built.
struct ComponentTemplate {
  std::string type;
  // Shared, so the copies made by a repeat all point at one JSON object; the differences between
  // copies come from ObjectTemplate::index at read time.
  std::shared_ptr<const json> fields;  // the component's JSON object, "type" included
};

// One object with its repeats already expanded: a repeat of 3 becomes three sibling templates,
// each with its own name, position and index. The defaults below are what an omitted key gives.
struct ObjectTemplate {
  std::string name;  // "{i}" already replaced
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};
  // Empty when no repeat surrounds the object; "{i}" in component strings is then left as written.
  std::optional<int> index;  // of the innermost repeat around it, for "{i}" in component strings
  std::vector<ComponentTemplate> components;
  std::vector<ObjectTemplate> children;
};

}  // namespace detail

using detail::ComponentTemplate;
using detail::ObjectTemplate;

namespace {

using LayerNames = std::map<std::string, int, std::less<>>;

// The school makes under a thousand objects; a file making this many is a mistake.
constexpr size_t kMaxObjectsPerFile = 20000;

// A function-local static is constructed on first use, so registrations that run during static
// initialization of other source files find the map ready. std::less<> allows lookup by
// string_view.
std::map<std::string, ComponentFactory, std::less<>>& registry() {
  static std::map<std::string, ComponentFactory, std::less<>> factories;
  return factories;
}

std::string quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// Words a JSON value's type for messages such as "must be a string, not an array". The signed,
// unsigned and floating-point types share the default case.
std::string kindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "true/false";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    case json::value_t::binary: return "binary data";
    case json::value_t::discarded: return "nothing";
    default: return "a number";
  }
}

// Replaces each "{i}" with the index: "Desk{i}" with index 3 gives "Desk3". Without an index the
// text comes back unchanged.
std::string withIndex(std::string text, const std::optional<int>& index) {
  if (!index) return text;
  const std::string value = std::to_string(*index);
  // The search resumes behind the inserted digits: for "{i}-{i}" and index 12 the text becomes
  // "12-{i}", and the next search starts at position 2.
  for (size_t at = text.find("{i}"); at != std::string::npos; at = text.find("{i}", at + value.size()))
    text.replace(at, 3, value);
  return text;
}

// Accepts integers and floating-point numbers alike. toVec3() relies on this check having passed.
bool isVec3(const json& j) {
  if (!j.is_array() || j.size() != 3) return false;
  for (const json& e : j)
    if (!e.is_number()) return false;
  return true;
}

// Call only after isVec3(): indexing a const JSON array past its end is undefined behaviour.
Vec3 toVec3(const json& j) { return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()); }

// An integral JSON number (3 or 3.0) within int range.
std::optional<int> toInt(const json& j) {
  // Also true for unsigned values, which the parser uses for non-negative integers.
  if (j.is_number_integer()) {
    const auto v = j.get<int64_t>();
    // Must come before the signed range check: 18446744073709551615 converts to -1 as int64_t and
    // would pass as a valid int.
    if (j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max()))
      return std::nullopt;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(v);
  }
  if (j.is_number_float()) {
    const double d = j.get<double>();
    // A double holds both int limits exactly, so the comparison is exact. 3.0 passes, 3.5 fails on
    // floor(), and the range test comes before the cast because casting an out-of-range double is
    // undefined.
    if (std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
      return std::nullopt;
    return static_cast<int>(d);
  }
  return std::nullopt;
}

// Parses with comments allowed and turns the library's exceptions into SceneLoadError. The
// parse_error handler must stand before the one for json::exception, its base class, or the
// position would be lost.
json parseJson(std::string_view text, const std::string& source) {
  try {
    return json::parse(text.begin(), text.end(), nullptr, true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    const size_t end = std::min<size_t>(e.byte, text.size());
    size_t line = 1, column = 0;
    for (size_t i = 0; i < end; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
    std::string detail = e.what();
    // Drops the library's own prefix with its error id and position, since the position is given
    // in the new message. Without a ": " the whole text stays.
    if (const size_t colon = detail.find(": "); colon != std::string::npos) detail = detail.substr(colon + 2);
    // The column is still 0 for empty text or when the last byte counted is a newline; it is then
    // shown as 1.
    throw SceneLoadError(source + ": JSON syntax error at line " + std::to_string(line) + ", column " +
                         std::to_string(std::max<size_t>(column, 1)) + " (byte " + std::to_string(e.byte) +
                         "): " + detail);
  } catch (const json::exception& e) {
    // A number too large for a double ("1E400") is no syntax error to the parser, and it tells
    // no position; the message quotes the number.
    std::string detail = e.what();
    // Cuts the bracketed exception id from the front of the library's message.
    if (const size_t bracket = detail.find("] "); bracket != std::string::npos) detail = detail.substr(bracket + 2);
    throw SceneLoadError(source + ": JSON: " + detail);
  }
}

// Checks one file's JSON and turns it into templates; creates nothing.
class Parser {
 public:
  Parser(std::string source, const LayerNames& fileLayers) : source_(std::move(source)), fileLayers_(fileLayers) {}

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw SceneLoadError(source_ + ": " + where + ": " + what);
  }

  // Appends the copies `j` stands for to `out`. `slot` names `j` in errors until its name is known.
  void parseObject(const json& j, const std::string& parentPath, const std::string& slot,
                   const std::optional<int>& outerIndex, const std::string* defaultName, bool allowRepeat,
                   std::vector<ObjectTemplate>& out) const {
    // Used until the name is known, e.g. "/School/children[2]"; later errors use the real name.
    const std::string slotPath = parentPath + "/" + slot;
    if (!j.is_object()) fail(slotPath, "an object must be a JSON object, not " + kindOf(j));

    std::string rawName;
    if (const auto it = j.find("name"); it != j.end()) {
      if (!it->is_string()) fail(slotPath, "'name' must be a string, not " + kindOf(*it));
      rawName = it->get<std::string>();
      if (rawName.empty()) fail(slotPath, "'name' is empty");
    } else if (defaultName) {
      rawName = *defaultName;
    } else {
      fail(slotPath, "'name' is missing");
    }
    // '/' separates the segments of object paths, so SceneBuilder::lookup() could not match a name
    // that holds one. The check covers the default name as well.
    if (rawName.find('/') != std::string::npos) fail(slotPath, "name " + quote(rawName) + " contains '/'");

    // The repeat first: it decides the index the name and the descendants read.
    int count = 1;
    std::optional<int> start;
    Vec3 offset{0.0f};
    const auto repeat = j.find("repeat");
    std::optional<int> provisional = outerIndex;  // the index of the first copy, for errors in the repeat
    if (repeat != j.end()) {
      // Errors inside the repeat should already name the first copy. A bad 'start' counts as 0
      // here just to form that path; the loop below then reports it.
      provisional = 0;
      if (repeat->is_object())
        if (const auto s = repeat->find("start"); s != repeat->end()) provisional = toInt(*s).value_or(0);
    }
    const std::string firstPath = parentPath + "/" + withIndex(rawName, provisional);
    if (repeat != j.end()) {
      if (!allowRepeat) fail(firstPath, "a resource's root object cannot repeat");
      if (!repeat->is_object()) fail(firstPath, "'repeat' must be an object {\"count\": N, \"start\": 0, \"offset\": [x,y,z]}");
      for (const auto& [key, value] : repeat->items()) {
        if (key == "count") {
          const auto n = toInt(value);
          if (!n || *n < 0) fail(firstPath, "'repeat': 'count' must be a whole number of 0 or more");
          count = *n;
        } else if (key == "start") {
          const auto n = toInt(value);
          if (!n) fail(firstPath, "'repeat': 'start' must be a whole number");
          start = *n;
        } else if (key == "offset") {
          if (!isVec3(value)) fail(firstPath, "'repeat': 'offset' must be 3 numbers [x, y, z]");
          offset = toVec3(value);
        } else {
          fail(firstPath, "'repeat': unknown key " + quote(key) + " (a repeat has count, start, offset)");
        }
      }
      if (repeat->find("count") == repeat->end()) fail(firstPath, "'repeat': 'count' is missing");
      if (!start) start = 0;
      // The last index is start + count - 1, and the test is rearranged so that it cannot overflow
      // itself. With count 3 the highest start allowed is the int maximum minus 2. The count > 0
      // guard is needed because a count of 0 would turn the right side into the maximum plus 1.
      if (count > 0 && *start > std::numeric_limits<int>::max() - (count - 1))
        fail(firstPath, "'repeat': the last copy's index passes " + std::to_string(std::numeric_limits<int>::max()));
    }
    // The object's own repeat takes precedence over the index handed down, which is how the
    // innermost repeat wins.
    const std::optional<int> firstIndex = repeat != j.end() ? start : outerIndex;
    const std::string path = parentPath + "/" + withIndex(rawName, firstIndex);
    if (!firstIndex && rawName.find("{i}") != std::string::npos)
      fail(path, "name " + quote(rawName) + " uses {i} outside a repeat");

    // Holds what the copies have in common; name, index, offset and children are filled in per
    // copy below.
    ObjectTemplate proto;
    const json* children = nullptr;
    for (const auto& [key, value] : j.items()) {
      // Both were handled above; they are skipped here so they do not count as unknown keys.
      if (key == "name" || key == "repeat") continue;
      if (key == "tag") {
        if (!value.is_string()) fail(path, "'tag' must be a string, not " + kindOf(value));
        proto.tag = value.get<std::string>();
      } else if (key == "layer") {
        proto.layer = parseLayer(value, path);
      } else if (key == "active") {
        if (!value.is_boolean()) fail(path, "'active' must be true or false, not " + kindOf(value));
        proto.active = value.get<bool>();
      } else if (key == "position" || key == "rotation" || key == "scale") {
        if (!isVec3(value)) fail(path, quote(key) + " must be 3 numbers [x, y, z]");
        const Vec3 v = toVec3(value);
        if (key == "position")
          proto.position = v;
        else if (key == "rotation")
          proto.rotation = euler(v);
        else
          proto.scale = v;
      } else if (key == "components") {
        parseComponents(value, path, proto.components);
      } else if (key == "children") {
        if (!value.is_array()) fail(path, "'children' must be an array of objects, not " + kindOf(value));
        // Just remembered here: child names and indices depend on the copy, so the children are
        // parsed once for each copy in the loop below.
        children = &value;
      } else {
        fail(path, "unknown key " + quote(key) +
                       " (an object has name, tag, layer, active, position, rotation, scale, components, children, repeat)");
      }
    }

    // A count of 0 adds nothing to `out`. Without a repeat, count is 1 and the offset zero, so the
    // same loop makes the single object.
    for (int k = 0; k < count; ++k) {
      ObjectTemplate copy = proto;  // components share their fields
      copy.index = repeat != j.end() ? std::optional<int>(*start + k) : outerIndex;
      copy.name = withIndex(rawName, copy.index);
      // Copy 0 stays at the written position. With position [1,0,0] and offset [2,0,0], copy 2
      // lands at [5,0,0].
      copy.position += static_cast<float>(k) * offset;
      const std::string copyPath = parentPath + "/" + copy.name;
      // Nested repeats multiply: a few bytes could otherwise ask for more objects than memory holds.
      if (++made_ > kMaxObjectsPerFile)
        fail(copyPath, "the file makes more than " + std::to_string(kMaxObjectsPerFile) + " objects (repeats multiply)");
      if (children)
        for (size_t c = 0; c < children->size(); ++c)
          parseObject((*children)[c], copyPath, "children[" + std::to_string(c) + "]", copy.index, nullptr, true,
                      copy.children);
      out.push_back(std::move(copy));
    }
  }

 private:
  // Looks in the file's own layer names first, because loadSceneText() defines them only after
  // parsing and layerFromName() cannot yet know them.
  int parseLayer(const json& value, const std::string& path) const {
    if (value.is_string()) {
      const auto& name = value.get_ref<const std::string&>();
      if (const auto it = fileLayers_.find(name); it != fileLayers_.end()) return it->second;
      const int n = layerFromName(name);
      if (n < 0) fail(path, "unknown layer " + quote(name) + " (name it in the file's \"layers\")");
      return n;
    }
    if (value.is_number()) {
      const auto n = toInt(value);
      if (!n || *n < 0 || *n >= kLayerCount) fail(path, "'layer' number must be a whole number from 0 to 31");
      return *n;
    }
    fail(path, "'layer' must be a layer name or a number, not " + kindOf(value));
  }

  // Checks the shape of each entry and that its type is registered, before any object exists. The
  // fields themselves are checked when the factory reads them.
  void parseComponents(const json& list, const std::string& path, std::vector<ComponentTemplate>& out) const {
    if (!list.is_array()) fail(path, "'components' must be an array of objects, not " + kindOf(list));
    for (size_t i = 0; i < list.size(); ++i) {
      const json& c = list[i];
      const std::string slot = "components[" + std::to_string(i) + "]";
      if (!c.is_object()) fail(path, slot + " must be an object {\"type\": ...}, not " + kindOf(c));
      const auto type = c.find("type");
      if (type == c.end()) fail(path, slot + ": 'type' is missing");
      if (!type->is_string()) fail(path, slot + ": 'type' must be a string, not " + kindOf(*type));
      const auto& name = type->get_ref<const std::string&>();
      if (!componentTypeRegistered(name)) fail(path, "unknown component type " + quote(name));
      // Copies the JSON, so the template stays valid after the parsed document is gone, as
      // parseObjectTemplate() requires.
      out.push_back({name, std::make_shared<const json>(c)});
    }
  }

  std::string source_;
  // A reference: the caller's map must outlive the parser.
  const LayerNames& fileLayers_;
  mutable size_t made_ = 0;  // objects of the file so far, every copy counted
};

// The error_code overload does not throw for a path that cannot be examined; a missing path and a
// directory both end in the "is missing" error. Binary mode keeps the bytes as stored, so byte
// positions in syntax errors match the file.
std::string readFile(const std::filesystem::path& file, const char* what) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw SceneLoadError(file.string() + ": " + what + " is missing");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Tests the input stream, not `text`: inserting an empty file sets the fail bit of `text`, yet
  // the result should be an empty string that the JSON parser then rejects.
  if (!in && !in.eof()) throw SceneLoadError(file.string() + ": " + what + " cannot be read");
  return text.str();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building

struct FieldReader::State {
  SceneBuilder* builder = nullptr;
  // Borrowed from the template, or from inside its JSON for a record.
  const json* fields = nullptr;
  std::string where;   // "file: /School/Desk3: component 'Door'"
  std::string prefix;  // "" for a component, "states[1]." for a record
  const std::string* type = nullptr;
  // Index of the owning object's template, substituted for "{i}" in string fields.
  std::optional<int> index;
  // A component's "type" key was consumed by the parser and need not be asked about; in a record
  // "type" is an ordinary field.
  bool isComponent = true;
  // Names requested through a getter or has(), whether or not they were present; checkAllAsked()
  // compares them with the JSON keys.
  std::set<std::string, std::less<>> asked;
  std::deque<State> records;  // a deque: readers handed out keep pointing at their state
};

// Carries out one build. Call makeObjects() for each root first, then addComponents() once; if
// either throws, call discard(). The templates must outlive the builder, because its nodes point
// into them.
class SceneBuilder {
 public:
  // Ties a template to the object made from it and mirrors the file's hierarchy. Paths are
  // resolved on this tree by template name, so neither a "(Clone)" name nor other objects in the
  // world affect them.
  struct Node {
    const ObjectTemplate* tpl;
    SceneObject* object;
    Node* parent;
    std::vector<Node*> children;
  };

  SceneBuilder(World& world, std::string source) : world_(world), source_(std::move(source)) {}

  // Creates an object and its descendants, parents first. `parent` may be an object that was in
  // the world before, while a null `parentNode` marks a root of this build. `rename` applies to
  // that root alone; the recursion passes null.
  Node& makeObjects(const ObjectTemplate& t, SceneObject* parent, Node* parentNode, const std::string* rename) {
    SceneObject& o = world_.createObject(rename ? *rename : t.name, parent);
    // Recorded before the setters run, so discard() knows of the object even if one of them
    // throws.
    if (!parentNode) roots_.push_back(Ref<SceneObject>(&o));
    o.setTag(t.tag);
    o.setLayer(t.layer);
    o.setLocalPosition(t.position);
    o.setLocalRotation(t.rotation);
    o.setLocalScale(t.scale);
    o.setActive(t.active);
    // The deque keeps elements in place as it grows, so this reference and the Node pointers in
    // parents and children survive the recursion.
    Node& node = nodes_.emplace_back(Node{&t, &o, parentNode, {}});
    (parentNode ? parentNode->children : rootNodes_).push_back(&node);
    for (const ObjectTemplate& c : t.children) makeObjects(c, &o, &node, nullptr);
    return node;
  }

  // Runs the factories over the nodes in creation order, so one object's components are finished
  // before the next object's begin. Path lookups work here because every node already exists.
  void addComponents() {
    for (Node& node : nodes_) {
      for (const ComponentTemplate& c : node.tpl->components) {
        FieldReader::State state;
        state.builder = this;
        state.fields = c.fields.get();
        state.where = source_ + ": " + filePath(node) + ": component " + quote(c.type);
        state.type = &c.type;
        state.index = node.tpl->index;
        // Looked up at build time rather than kept in the template, so a factory registered later
        // under the same name also serves templates parsed earlier.
        const auto it = registry().find(c.type);
        if (it == registry().end())
          throw SceneLoadError(state.where + ": the component type is no longer registered");
        try {
          // The reader points at the local `state`, which ends with this loop iteration; a reader
          // kept beyond the factory call would dangle.
          it->second(*node.object, FieldReader(state));
        } catch (const SceneLoadError&) {
          // Passed on unchanged because it already tells the place; other exceptions get it added
          // below. As SceneLoadError derives from std::exception, this handler must come first.
          throw;
        } catch (const std::exception& e) {
          throw SceneLoadError(state.where + ": " + e.what());
        }
        checkAllAsked(state);
      }
    }
    // Calls may add calls; they run in this same pass.
    for (size_t i = 0; i < after_.size(); ++i) {
      // Moved out before the call: fn may append to after_, and a reallocation would otherwise
      // destroy the function while it runs. The loop uses an index for the same reason.
      auto fn = std::move(after_[i]);
      try {
        fn();
      } catch (const SceneLoadError&) {
        throw;
      } catch (const std::exception& e) {
        throw SceneLoadError(source_ + ": after building: " + e.what());
      }
    }
    after_.clear();
  }

  // Called when building failed: what was built must not linger as a live half-scene.
  void discard() {
    // Goes through Ref and tests for null, so a root that is already gone is skipped.
    for (const Ref<SceneObject>& r : roots_)
      if (SceneObject* o = r.get()) {
        // Destruction waits until the end of the frame, so the object is switched off now.
        o->setActive(false);
        world_.destroy(o);
      }
  }

  // Builds the path from the root down, e.g. "/School/Desk3", with the names from the file.
  std::string filePath(const Node& node) const {
    return node.parent ? filePath(*node.parent) + "/" + node.tpl->name : "/" + node.tpl->name;
  }

  // Returns null for a path that matches nothing or is malformed. A leading '/' ties the match to
  // a root and one trailing '/' is tolerated, so "/A/B/" equals "/A/B"; "A//B" yields an empty
  // segment and finds nothing.
  SceneObject* lookup(std::string_view path) const {
    if (path.empty() || path == "/") return nullptr;
    const bool absolute = path.front() == '/';
    if (absolute) path.remove_prefix(1);
    if (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::vector<std::string_view> segments;
    while (true) {
      const size_t slash = path.find('/');
      // Without a further slash, substr() takes the whole rest, so at least one segment is pushed
      // and the searches below can index safely.
      segments.push_back(path.substr(0, slash));
      if (slash == std::string_view::npos) break;
      path = path.substr(slash + 1);
    }
    for (std::string_view s : segments)
      if (s.empty()) return nullptr;
    const Node* hit = absolute ? findAbsolute(rootNodes_, segments, 0) : findRelative(rootNodes_, segments);
    return hit ? hit->object : nullptr;
  }

  void addAfter(std::function<void()> fn) { after_.push_back(std::move(fn)); }

 private:
  // Matches one segment per level. Siblings may share a name, so when the first "A" has no "B"
  // below it the loop goes on to the next "A". `depth` stays below segments.size() because the
  // last segment returns.
  static const Node* findAbsolute(const std::vector<Node*>& list, const std::vector<std::string_view>& segments,
                                  size_t depth) {
    for (const Node* n : list) {
      if (n->tpl->name != segments[depth]) continue;
      if (depth + 1 == segments.size()) return n;
      if (const Node* hit = findAbsolute(n->children, segments, depth + 1)) return hit;
    }
    return nullptr;
  }

  // Compares from the last segment upwards: for "Room/Desk", the node must be named Desk and its
  // parent Room. It fails when the segments outnumber the ancestors.
  static bool endsWith(const Node& n, const std::vector<std::string_view>& segments) {
    const Node* at = &n;
    for (size_t i = segments.size(); i-- > 0;) {
      if (!at || at->tpl->name != segments[i]) return false;
      at = at->parent;
    }
    return true;
  }

  // Tests a node before its children and a whole subtree before the next sibling, which gives the
  // first match in file order.
  static const Node* findRelative(const std::vector<Node*>& list, const std::vector<std::string_view>& segments) {
    for (const Node* n : list) {
      if (endsWith(*n, segments)) return n;
      if (const Node* hit = findRelative(n->children, segments)) return hit;
    }
    return nullptr;
  }

  // Throws for a JSON key that was not asked about, even one whose value is null. Records are
  // checked in turn; each records() call adds its own states, so the fields must be asked of the
  // readers from every such call.
  void checkAllAsked(const FieldReader::State& state) const {
    for (const auto& [key, value] : state.fields->items()) {
      if (state.isComponent && key == "type") continue;
      if (!state.asked.contains(key))
        throw SceneLoadError(state.where + ": field " + quote(state.prefix + key) + " is unknown to component type " +
                             quote(*state.type));
    }
    for (const FieldReader::State& r : state.records) checkAllAsked(r);
  }

  World& world_;
  std::string source_;
  std::deque<Node> nodes_;  // creation order: depth first, file order
  std::vector<Node*> rootNodes_;
  std::vector<Ref<SceneObject>> roots_;
  std::vector<std::function<void()>> after_;
};

// ---------------------------------------------------------------------------------------------
// FieldReader

namespace {

// Marks the name as asked before looking it up, so even has() on an absent field counts. A null
// value is treated like an absent one. The pointer refers to JSON owned by the template.
const json* field(FieldReader::State& s, std::string_view name) {
  s.asked.emplace(name);
  const auto it = s.fields->find(name);
  if (it == s.fields->end() || it->is_null()) return nullptr;
  return &*it;
}

// The result is never null, since fail() does not return.
const json* required(const FieldReader& reader, FieldReader::State& s, std::string_view name) {
  const json* j = field(s, name);
  if (!j) reader.fail(name, "is missing");
  return j;
}

}  // namespace

// For a record's reader this is the type of the component that holds it.
const std::string& FieldReader::typeName() const { return *state_->type; }

bool FieldReader::has(std::string_view name) const { return field(*state_, name) != nullptr; }

// The prefix locates fields in records: "angle" in the second entry of "states" is reported as
// 'states[1].angle'.
void FieldReader::fail(std::string_view name, std::string_view what) const {
  throw SceneLoadError(state_->where + ": field " + quote(state_->prefix + std::string(name)) + " " +
                       std::string(what));
}

float FieldReader::number(std::string_view name) const {
  const json* j = required(*this, *state_, name);
  if (!j->is_number()) fail(name, "must be a number, not " + kindOf(*j));
  return j->get<float>();
}

// The fallback stands in for an absent or null field only; a value of the wrong type is still an
// error. The other fallback forms work the same way.
float FieldReader::number(std::string_view name, float fallback) const { return has(name) ? number(name) : fallback; }

int FieldReader::integer(std::string_view name) const {
  const json* j = required(*this, *state_, name);
  // 3.0 counts as 3, while 3.5 and numbers outside the int range are refused.
  const auto n = toInt(*j);
  if (!n) fail(name, j->is_number() ? "must be a whole number" : "must be a whole number, not " + kindOf(*j));
  return *n;
}

int FieldReader::integer(std::string_view name, int fallback) const { return has(name) ? integer(name) : fallback; }

bool FieldReader::boolean(std::string_view name) const {
  const json* j = required(*this, *state_, name);
  if (!j->is_boolean()) fail(name, "must be true or false, not " + kindOf(*j));
  return j->get<bool>();
}

bool FieldReader::boolean(std::string_view name, bool fallback) const { return has(name) ? boolean(name) : fallback; }

std::string FieldReader::string(std::string_view name) const {
  const json* j = required(*this, *state_, name);
  if (!j->is_string()) fail(name, "must be a string, not " + kindOf(*j));
  return withIndex(j->get<std::string>(), state_->index);
}

std::string FieldReader::string(std::string_view name, std::string_view fallback) const {
  // The fallback is returned as given; "{i}" is replaced just in text from the file.
  return has(name) ? string(name) : std::string(fallback);
}

Vec3 FieldReader::vec3(std::string_view name) const {
  const json* j = required(*this, *state_, name);
  if (!isVec3(*j)) fail(name, "must be 3 numbers [x, y, z]");
  return toVec3(*j);
}

Vec3 FieldReader::vec3(std::string_view name, Vec3 fallback) const { return has(name) ? vec3(name) : fallback; }

std::vector<float> FieldReader::numbers(std::string_view name) const {
  std::vector<float> out;
  const json* j = field(*state_, name);
  if (!j) return out;
  if (!j->is_array()) fail(name, "must be an array of numbers, not " + kindOf(*j));
  for (const json& e : *j) {
    if (!e.is_number()) fail(name, "must be an array of numbers; it holds " + kindOf(e));
    out.push_back(e.get<float>());
  }
  return out;
}

std::vector<std::string> FieldReader::strings(std::string_view name) const {
  std::vector<std::string> out;
  const json* j = field(*state_, name);
  if (!j) return out;
  if (!j->is_array()) fail(name, "must be an array of strings, not " + kindOf(*j));
  for (const json& e : *j) {
    if (!e.is_string()) fail(name, "must be an array of strings; it holds " + kindOf(e));
    out.push_back(withIndex(e.get<std::string>(), state_->index));
  }
  return out;
}

std::vector<FieldReader> FieldReader::records(std::string_view name) const {
  std::vector<FieldReader> out;
  const json* j = field(*state_, name);
  if (!j) return out;
  if (!j->is_array()) fail(name, "must be an array of objects, not " + kindOf(*j));
  for (size_t i = 0; i < j->size(); ++i) {
    const json& e = (*j)[i];
    const std::string slot = std::string(name) + "[" + std::to_string(i) + "]";
    if (!e.is_object()) fail(slot, "must be an object, not " + kindOf(e));
    // Stored in the parent's state, so it outlives this call and checkAllAsked() can reach it. Its
    // deque keeps earlier readers' pointers valid.
    State& r = state_->records.emplace_back();
    r.builder = state_->builder;
    r.fields = &e;
    r.where = state_->where;
    // Prefixes chain through nested records, giving e.g. "states[1].keys[0].".
    r.prefix = state_->prefix + slot + ".";
    r.type = state_->type;
    r.index = state_->index;
    r.isComponent = false;
    out.push_back(FieldReader(r));
  }
  return out;
}

SceneObject* FieldReader::optionalObject(std::string_view name) const {
  if (!has(name)) return nullptr;
  // string() has replaced "{i}" already, so "Desk{i}/Lid" read in copy 3 looks for "Desk3/Lid".
  const std::string path = string(name);
  SceneObject* o = state_->builder->lookup(path);
  if (!o) fail(name, "names no object " + quote(path) + " in this file");
  return o;
}

SceneObject& FieldReader::object(std::string_view name) const {
  if (!has(name)) fail(name, "is missing");
  // Safe to dereference: has() rules out the null for an absent field, and a path that finds
  // nothing throws.
  return *optionalObject(name);
}

std::vector<SceneObject*> FieldReader::objects(std::string_view name) const {
  std::vector<SceneObject*> out;
  for (const std::string& path : strings(name)) {
    SceneObject* o = state_->builder->lookup(path);
    if (!o) fail(name, "names no object " + quote(path) + " in this file");
    out.push_back(o);
  }
  return out;
}

// Resolving at once means a bad path fails with the field's name during the factory call. The
// stored function captures the target object, not the reader, whose state is gone by then.
void FieldReader::objectLater(std::string_view name, std::function<void(SceneObject&)> assign) const {
  SceneObject& target = object(name);
  state_->builder->addAfter([&target, assign = std::move(assign)] { assign(target); });
}

void FieldReader::afterBuild(std::function<void()> fn) const { state_->builder->addAfter(std::move(fn)); }

// ---------------------------------------------------------------------------------------------
// Registry and entry points

void registerComponentType(std::string typeName, ComponentFactory factory) {
  registry()[std::move(typeName)] = std::move(factory);
}

bool componentTypeRegistered(std::string_view typeName) { return registry().contains(typeName); }

void loadScene(World& world, const std::filesystem::path& file) {
  loadSceneText(world, readFile(file, "scene file"), file.string());
}

void loadSceneText(World& world, std::string_view text, const std::string& source) {
  const json doc = parseJson(text, source);
  if (!doc.is_object()) throw SceneLoadError(source + ": a scene must be a JSON object {\"objects\": [...]}");

  LayerNames fileLayers;
  // Points into `doc`. Objects are parsed after this loop, when the file's layers are complete,
  // whatever the order of the keys.
  const json* objects = nullptr;
  for (const auto& [key, value] : doc.items()) {
    if (key == "objects") {
      if (!value.is_array()) throw SceneLoadError(source + ": 'objects' must be an array, not " + kindOf(value));
      objects = &value;
    } else if (key == "layers") {
      if (!value.is_object())
        throw SceneLoadError(source + ": 'layers' must be an object {\"Name\": number}, not " + kindOf(value));
      for (const auto& [name, number] : value.items()) {
        const std::string where = source + ": layers: " + quote(name);
        const auto n = toInt(number);
        if (!n || *n < 0 || *n >= kLayerCount) throw SceneLoadError(where + " must be a whole number from 8 to 31");
        // An entry that repeats a layer's existing name and number is accepted, built-in layers
        // included; the checks below apply to new pairings.
        const bool same = layerName(*n) == name;
        if (!same) {
          if (name.empty() || *n < kFirstUserLayer)
            throw SceneLoadError(where + ": numbers 0 to 7 are built in; use 8 to 31");
          if (const int existing = layerFromName(name); existing >= 0)
            throw SceneLoadError(where + " is already layer " + std::to_string(existing));
          if (!layerName(*n).empty())
            throw SceneLoadError(where + ": layer " + std::to_string(*n) + " is already " + quote(layerName(*n)));
        }
        // Two names in one file could claim the same number, which layerName() cannot reveal
        // because the file's layers are not defined yet.
        for (const auto& [other, otherNumber] : fileLayers)
          if (otherNumber == *n)
            throw SceneLoadError(where + ": layer " + std::to_string(*n) + " is also given to " + quote(other));
        fileLayers.emplace(name, *n);
      }
    } else {
      throw SceneLoadError(source + ": unknown key " + quote(key) + " (a scene has layers, objects)");
    }
  }
  if (!objects) throw SceneLoadError(source + ": 'objects' is missing");

  // One parser serves all root objects, so the object limit counts across the whole file.
  const Parser parser(source, fileLayers);
  std::vector<ObjectTemplate> templates;
  for (size_t i = 0; i < objects->size(); ++i)
    parser.parseObject((*objects)[i], "", "objects[" + std::to_string(i) + "]", std::nullopt, nullptr, true,
                       templates);

  // Waits until everything is parsed, so a file rejected by the parser leaves both layers and
  // world untouched.
  for (const auto& [name, number] : fileLayers) defineLayer(name, number);

  SceneBuilder builder(world, source);
  try {
    // Every root tree is made before any component, so factories can refer to objects under later
    // roots.
    for (const ObjectTemplate& t : templates) builder.makeObjects(t, nullptr, nullptr, nullptr);
    builder.addComponents();
  } catch (...) {
    builder.discard();
    throw;
  }
}

// Asks the world rather than one build's nodes, so objects that did not come from `sceneFile` can
// satisfy a path too. Stops at the first path not found.
void requireObjects(const World& world, const std::filesystem::path& sceneFile, const std::vector<std::string>& paths) {
  for (const std::string& p : paths)
    if (!world.findIncludingInactive(p))
      throw SceneLoadError(sceneFile.string() + ": required object " + quote(p) + " is missing");
}

namespace detail {

std::shared_ptr<const ObjectTemplate> parseObjectTemplate(std::string_view text, const std::string& source,
                                                          const std::string& defaultName) {
  const json doc = parseJson(text, source);
  // A resource has no "layers" section, so its layer names must be known to layerFromName() when
  // it is parsed.
  const LayerNames none;
  const Parser parser(source, none);
  std::vector<ObjectTemplate> out;
  parser.parseObject(doc, "", "(root)", std::nullopt, &defaultName, false, out);
  // With repeats refused for the root, parseObject() either throws or adds exactly one template,
  // so front() exists. Descendants may still repeat.
  return std::make_shared<const ObjectTemplate>(std::move(out.front()));
}

SceneObject& buildObjectTemplate(World& world, const ObjectTemplate& tpl, const std::string& source,
                                 SceneObject* parent, const Vec3* position, const Quat* rotation) {
  SceneBuilder builder(world, source);
  // Goes to the live object alone; paths inside the resource still use the root's name from the
  // file.
  const std::string name = tpl.name + "(Clone)";
  try {
    SceneObject& root = *builder.makeObjects(tpl, parent, nullptr, &name).object;
    // makeObjects() has applied the template's local pose; the world pose replaces it before the
    // components are added, so factories see the object at its final place.
    if (position) root.setPosition(*position);
    if (rotation) root.setRotation(*rotation);
    builder.addComponents();
    return root;
  } catch (...) {
    builder.discard();
    throw;
  }
}

}  // namespace detail

}  // namespace eng
