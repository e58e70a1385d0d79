/*
 * Stores a built mesh as a 40-byte header followed by one flat payload, and loads it back only
 * when every check passes. writeCache() serialises the mesh, checksums the payload with Hasher and
 * renames a temporary file into place. readCache() tests the header before it hashes the payload,
 * then parses with Reader. The order of put() calls in the writer and get() calls in the reader is
 * the file format, so both must change together, along with the version the caller passes.
 */
#include "engine/navigation/internal/nav_cache.h"

#include <cstring>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace eng::nav {
namespace {

// Native byte order throughout: the file is a cache of this machine's build, and Detour's tile
// data is native anyway. Another machine's file fails the version or the checksum and is rebuilt.
constexpr char kMagic[8] = {'S', 'C', 'H', 'N', 'A', 'V', 'M', '1'};
// Caps the buffer readCache() allocates, since its size comes from the file before any content has
// been checked.
constexpr uint64_t kMaxFileBytes = 1ull << 30;

struct FileHeader {
  char magic[8];
  uint32_t version;
  uint32_t reserved;
  uint64_t hash;
  uint64_t payloadSize;
  uint64_t payloadChecksum;
};
// The struct is copied to and from the file as raw bytes: 8 + 4 + 4 + 3 * 8 = 40, with `reserved`
// keeping the 64-bit fields aligned without hidden padding.
static_assert(sizeof(FileHeader) == 40);

// A bounds-checked cursor over bytes it does not own. A read that would pass the end returns false
// and moves nothing. Values go through memcpy because a tile's data can have any length, which
// leaves later fields unaligned.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), left_(n) {}
  template <class T>
  bool get(T& v) {
    if (left_ < sizeof v) return false;
    std::memcpy(&v, p_, sizeof v);
    p_ += sizeof v;
    left_ -= sizeof v;
    return true;
  }
  bool bytes(std::vector<uint8_t>& out, size_t n) {
    if (left_ < n) return false;
    out.assign(p_, p_ + n);
    p_ += n;
    left_ -= n;
    return true;
  }
  size_t left() const { return left_; }

 private:
  const uint8_t* p_;
  size_t left_;
};

// Appends the object's raw bytes, so T must be trivially copyable and free of pointers and
// padding. An array goes in whole: mesh.origin adds 12 bytes.
template <class T>
void put(std::vector<uint8_t>& out, const T& v) {
  const auto* b = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), b, b + sizeof v);
}

}  // namespace

// The state carries over between calls, so adding "ab" then "c" gives the same value as "abc":
// lengths are not mixed in.
void Hasher::add(const void* data, size_t size) {
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    h_ ^= b[i];
    h_ *= 0x100000001b3ull;
  }
}

bool readCache(const std::filesystem::path& file, uint32_t version, uint64_t hash, MeshBlob& out,
               std::string& why) {
  why.clear();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  const uint64_t size = std::filesystem::file_size(file, ec);
  if (ec) {
    why = "unreadable (" + ec.message() + ")";
    return false;
  }
  if (size < sizeof(FileHeader)) {
    why = "truncated header";
    return false;
  }
  if (size > kMaxFileBytes) {
    why = "implausibly large";
    return false;
  }
  std::vector<uint8_t> bytes(size);
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    why = "unreadable";
    return false;
  }
  FileHeader h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    why = "not a navigation cache file";
    return false;
  }
  if (h.version != version) {
    why = "written by another build version";
    return false;
  }
  if (h.hash != hash) {
    why = "made from other geometry or settings";
    return false;
  }
  // The size check above keeps this subtraction from wrapping. Equality also keeps the checksum
  // loop inside the buffer: a 140-byte file must declare exactly 100.
  if (h.payloadSize != size - sizeof h) {
    why = "truncated or padded";
    return false;
  }
  const uint8_t* payload = bytes.data() + sizeof h;
  Hasher sum;
  sum.add(payload, h.payloadSize);
  if (sum.value() != h.payloadChecksum) {
    why = "checksum mismatch";
    return false;
  }

  Reader r(payload, h.payloadSize);
  // Parsed into a local, so `out` stays untouched on failure.
  MeshBlob m;
  uint32_t tileCount = 0;
  bool ok = r.get(m.origin) && r.get(m.tileWidth) && r.get(m.tileHeight) && r.get(m.maxTiles) &&
            r.get(m.maxPolys) && r.get(tileCount);
  // Each tile takes at least its 12-byte prefix: a count beyond that is a lie.
  ok = ok && tileCount <= r.left() / 12 && static_cast<int64_t>(tileCount) <= m.maxTiles;
  // Resized only once the count is bounded: with 30 bytes left, 30 / 12 allows at most 2 tiles.
  if (ok) m.tiles.resize(tileCount);
  for (uint32_t i = 0; ok && i < tileCount; ++i) {
    uint32_t n = 0;
    ok = r.get(m.tiles[i].x) && r.get(m.tiles[i].y) && r.get(n) && r.bytes(m.tiles[i].data, n);
  }
  if (!ok || r.left() != 0) {
    why = "malformed contents";
    return false;
  }
  out = std::move(m);
  return true;
}

bool writeCache(const std::filesystem::path& file, uint32_t version, uint64_t hash, const MeshBlob& mesh,
                std::string& why) {
  std::vector<uint8_t> payload;
  put(payload, mesh.origin);
  put(payload, mesh.tileWidth);
  put(payload, mesh.tileHeight);
  put(payload, mesh.maxTiles);
  put(payload, mesh.maxPolys);
  put(payload, static_cast<uint32_t>(mesh.tiles.size()));
  for (const TileBlob& t : mesh.tiles) {
    put(payload, t.x);
    put(payload, t.y);
    put(payload, static_cast<uint32_t>(t.data.size()));
    payload.insert(payload.end(), t.data.begin(), t.data.end());
  }
  FileHeader h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = version;
  h.hash = hash;
  h.payloadSize = payload.size();
  Hasher sum;
  sum.add(payload.data(), payload.size());
  h.payloadChecksum = sum.value();

  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) {
    why = "cannot make folder " + file.parent_path().string() + " (" + ec.message() + ")";
    return false;
  }
  // Per-process temporary name: two game instances sharing a data folder never write one file.
  std::filesystem::path tmp = file;
  tmp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    // Pushes buffered bytes out so a full disk shows in the stream state, which keeps any earlier
    // write error too, before the rename can replace the old file.
    out.flush();
    if (!out) {
      why = "cannot write " + tmp.string();
      out.close();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    // The message is built first because remove() overwrites `ec`.
    why = "cannot rename " + tmp.string() + " (" + ec.message() + ")";
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace eng::nav
