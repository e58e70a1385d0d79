// scene_map: draws a scene file from above as a PNG, so a reader sees the layout at a glance.
//
//   scene_map <scene.json> <out.png> [pixels per metre]
//
// Static boxes are drawn by kind (ground, basins, walls, furniture), trigger volumes as water,
// moving bodies in red, and named places (objects without colliders) as dots: seats yellow, way
// points magenta, the rest white. North (+z) is up, east (+x) to the right.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/core/game.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Three bytes per pixel, rows from the top down with no padding, so pixel (x, y) starts at byte (y
// * w + x) * 3. writePng slices its rows from the same layout.
struct Image {
  int w, h;
  std::vector<uint8_t> px;  // rgb rows
  Image(int width, int height, Rgb bg) : w(width), h(height), px(size_t(width) * height * 3) {
    for (size_t i = 0; i < px.size(); i += 3) std::copy(bg.begin(), bg.end(), px.begin() + long(i));
  }
  // Pixels outside the image are dropped, so callers may pass shapes that overlap its edge. Alpha
  // mixes with what is already there: green 130 at alpha 0.45 over 170 gives 170 * 0.55 + 130 *
  // 0.45 = 152.
  void put(int x, int y, Rgb c, float alpha = 1.0f) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &px[(size_t(y) * w + x) * 3];
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::lround(p[k] * (1.0f - alpha) + c[k] * alpha));
  }
  // Both ends are inclusive: x0 == x1 still paints one column, so a box thinner than a pixel shows
  // up. Clamping the loops first avoids walking pixels that put would drop.
  void fill(int x0, int y0, int x1, int y1, Rgb c, float alpha = 1.0f) {
    for (int y = std::max(y0, 0); y <= std::min(y1, h - 1); ++y)
      for (int x = std::max(x0, 0); x <= std::min(x1, w - 1); ++x) put(x, y, c, alpha);
  }
};

// The CRC-32 that PNG uses, bit by bit from the low end. Inverting on entry and on return lets a
// previous result be passed as `crc` to continue over more data.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // The mask is all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Appends the most significant byte first, the order PNG requires: 640 becomes 00 00 02 80.
void be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

// The length counts the data alone, while the checksum covers the type and the data. That is why
// the type goes into `c` before the CRC is taken, and the length is kept apart in `head`.
void chunk(std::ofstream& f, const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> c(type, type + 4);
  c.insert(c.end(), data.begin(), data.end());
  std::vector<uint8_t> head;
  be32(head, uint32_t(data.size()));
  be32(c, crc32(c.data(), c.size()));
  f.write(reinterpret_cast<const char*>(head.data()), long(head.size()));
  f.write(reinterpret_cast<const char*>(c.data()), long(c.size()));
}

// Deflate with the fixed Huffman codes and one kind of match: a repeat of the byte three back
// (the pixel to the left), enough for a flat-coloured map and no library needed.
struct BitWriter {
  // A reference: finished bytes go straight to the caller's vector, which must outlive the writer.
  // `acc` holds the `n` bits, 0 to 7 between calls, that do not fill a byte yet.
  std::vector<uint8_t>& out;
  uint32_t acc = 0;
  int n = 0;
  void bits(uint32_t v, int count) {  // least significant bit first
    for (int i = 0; i < count; ++i) {
      acc |= ((v >> i) & 1u) << n;
      if (++n == 8) {
        out.push_back(uint8_t(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  void code(uint32_t c, int len) {  // Huffman codes go most significant bit first
    for (int i = len - 1; i >= 0; --i) bits((c >> i) & 1u, 1);
  }
  // The fixed literal/length table of deflate: 0 to 255 are literal bytes, 256 ends the block, and
  // higher symbols are match lengths. The code lengths differ by range, so literal 143 takes 8
  // bits and literal 144 takes 9.
  void symbol(int s) {
    if (s < 144) code(0x30 + s, 8);
    else if (s < 256) code(0x190 + s - 144, 9);
    else if (s < 280) code(s - 256, 7);
    else code(0xC0 + s - 280, 8);
  }
  // Pads the last partial byte with zero bits. Needed once, after the end symbol, or its last bits
  // could be lost.
  void flush() {
    if (n) out.push_back(uint8_t(acc));
  }
};

void deflateFixed(const std::vector<uint8_t>& raw, std::vector<uint8_t>& z) {
  BitWriter w{z};
  w.bits(1, 1);  // final block
  w.bits(1, 2);  // fixed codes
  for (size_t i = 0; i < raw.size();) {
    // The comparison may run past i into the bytes being matched: a decoder copies byte by byte,
    // so a match longer than its distance of 3 repeats the pixel. The first three bytes have
    // nothing to refer back to and go out as literals.
    size_t run = 0;
    while (i >= 3 && i + run < raw.size() && run < 258 && raw[i + run] == raw[i + run - 3]) ++run;
    if (run >= 3) {
      // A run of 11 to 257 is cut to 10 and the rest is found again on the next turn: 25 goes out
      // as 10, 10 and 5.
      const size_t len = run == 258 ? 258 : std::min<size_t>(run, 10);
      w.symbol(len == 258 ? 285 : int(257 + len - 3));  // lengths 3..10 and 258 need no extra bits
      w.code(2, 5);                                     // distance 3
      i += len;
    } else {
      w.symbol(raw[i++]);
    }
  }
  // End of block; a decoder reads on until it meets this symbol.
  w.symbol(256);
  w.flush();
}

bool writePng(const Image& img, const std::string& path) {
  // The scanlines as PNG compresses them, each led by its filter byte, so a row takes 1 + 3 * w
  // bytes.
  std::vector<uint8_t> raw;
  for (int y = 0; y < img.h; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), img.px.begin() + long(size_t(y) * img.w * 3), img.px.begin() + long(size_t(y + 1) * img.w * 3));
  }
  // The zlib header that must precede the deflate data inside IDAT.
  std::vector<uint8_t> z = {0x78, 0x01};
  deflateFixed(raw, z);
  // Adler-32 of the uncompressed bytes, filter bytes included, which closes the zlib stream.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  std::vector<uint8_t> ihdr;
  be32(ihdr, uint32_t(img.w));
  be32(ihdr, uint32_t(img.h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  std::ofstream f(path, std::ios::binary);
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  f.write(reinterpret_cast<const char*>(sig), 8);
  chunk(f, "IHDR", ihdr);
  chunk(f, "IDAT", z);
  chunk(f, "IEND", {});
  return bool(f);
}

// A collider's axis-aligned bounds in world space; a rotated box is therefore drawn as the upright
// rectangle around it.
struct Box {
  eng::Vec3 lo, hi;
  bool trigger, moving;
};

// Compares the topmost ancestor's name, not the nearest parent's; an object without a parent is
// its own root.
bool underNamed(const eng::SceneObject& o, std::string_view root) {
  const eng::SceneObject* r = &o;
  while (r->parent()) r = r->parent();
  return r->name() == root;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: scene_map <scene.json> <out.png> [pixels per metre]\n");
    return 2;
  }
  const float ppm = argc > 3 ? std::stof(argv[3]) : 2.0f;
  game::registerComponents();
  eng::World world;
  try {
    eng::loadScene(world, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::vector<Box> boxes;
  std::vector<const eng::SceneObject*> places;
  // Starts inside out, so the first box sets both ends.
  eng::Vec3 lo(1e9f), hi(-1e9f);
  world.forEachObject([&](eng::SceneObject& o) {
    if (const auto* b = o.getComponent<eng::BoxCollider>()) {
      Box box{eng::Vec3(1e9f), eng::Vec3(-1e9f), b->isTrigger(), o.getComponentInParent<eng::Rigidbody>() != nullptr};
      // The three low bits of c pick the side on x, y and z, which visits all eight corners. Each
      // is transformed on its own because rotation can make any of them the extreme one.
      for (int c = 0; c < 8; ++c) {
        const eng::Vec3 corner = b->center() + b->size() * eng::Vec3(c & 1 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f,
                                                                      c & 4 ? 0.5f : -0.5f);
        const eng::Vec3 w = o.transformPoint(corner);
        box.lo = glm::min(box.lo, w);
        box.hi = glm::max(box.hi, w);
      }
      lo = glm::min(lo, box.lo);
      hi = glm::max(hi, box.hi);
      boxes.push_back(box);
    } else if (o.components().empty() && o.children().empty() && !underNamed(o, "Mobiles")) {
      // The pointers stay usable because `world` lives until main returns.
      places.push_back(&o);
    }
  });
  if (boxes.empty()) {
    std::fprintf(stderr, "no boxes in %s\n", argv[1]);
    return 1;
  }
  const float margin = 5.0f;
  // The picture is sized from the boxes alone; a place beyond the margin is clipped by put. Boxes
  // spanning 30 m at 2 pixels per metre give (30 + 10) * 2 = 80 pixels.
  const int w = int((hi.x - lo.x + 2 * margin) * ppm), h = int((hi.z - lo.z + 2 * margin) * ppm);
  const auto px = [&](float x) { return int((x - lo.x + margin) * ppm); };
  // Image rows grow downwards while z grows north, hence the subtraction, and hence draw passes
  // hi.z as the upper edge.
  const auto py = [&](float z) { return int((hi.z + margin - z) * ppm); };
  Image img(w, h, {34, 40, 48});
  const auto draw = [&](const Box& b, Rgb c, float alpha) { img.fill(px(b.lo.x), py(b.hi.z), px(b.hi.x), py(b.lo.z), c, alpha); };
  // Back to front: floors (deepest first), water, furniture, walls, moving things, places.
  std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.hi.y < b.hi.y; });
  for (const Box& b : boxes) {
    // Floors are static boxes with their top at or near zero or below it, reaching at least half a
    // metre down.
    if (b.trigger || b.moving || b.hi.y > 0.1f || b.lo.y > -0.5f) continue;
    // Six metres down is the darkest shade. A top at -3 gives depth 0.5 and the colour (75, 105,
    // 160); a top at zero or just above clamps to 0 and gets the ground colour.
    const float depth = std::clamp(-b.hi.y / 6.0f, 0.0f, 1.0f);
    draw(b, depth == 0.0f ? Rgb{150, 170, 120} : Rgb{uint8_t(120 - 90 * depth), uint8_t(150 - 90 * depth), uint8_t(190 - 60 * depth)}, 1.0f);
  }
  for (const Box& b : boxes)
    if (b.trigger) draw(b, {60, 130, 230}, 0.45f);
  for (const Box& b : boxes) {
    // A box that starts above 3 m is left out, since from above it would hide the rooms beneath.
    if (b.trigger || b.moving || b.lo.y < -0.5f || b.lo.y > 3.0f) continue;
    // Height alone tells a wall from furniture. The sort by top makes a wall paint over any lower
    // furniture it overlaps.
    const bool wall = b.hi.y - b.lo.y > 2.5f;
    const Box fat{b.lo - eng::Vec3(0.2f), b.hi + eng::Vec3(0.2f), false, false};  // walls stay visible
    draw(wall ? fat : b, wall ? Rgb{30, 30, 34} : Rgb{150, 100, 60}, 1.0f);
  }
  for (const Box& b : boxes)
    if (b.moving) draw(b, {220, 60, 50}, 1.0f);
  for (const eng::SceneObject* o : places) {
    const eng::Vec3 p = o->position();
    // The seat test wins over the way point test when a name fits both.
    const bool seat = o->name().find("Chair") != std::string::npos || o->name() == "Teacher";
    const bool way = underNamed(*o, "WayPoint") || underNamed(*o, "Waypoint");
    const Rgb c = seat ? Rgb{250, 220, 60} : way ? Rgb{240, 80, 220} : Rgb{255, 255, 255};
    // One pixel to each side makes a 3 x 3 dot, the same size at any scale.
    img.fill(px(p.x) - 1, py(p.z) - 1, px(p.x) + 1, py(p.z) + 1, c);
  }
  if (!writePng(img, argv[2])) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  // The box count includes those that no pass painted.
  std::printf("%s: %d x %d px, %zu boxes, %zu places\n", argv[2], w, h, boxes.size(), places.size());
  return 0;
}
