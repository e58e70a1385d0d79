#pragma once
// Engine-private: the bytes of a built navigation mesh and its cache file. Knows nothing of
// Detour; navigation.cpp checks each tile's layout before Detour reads it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eng::nav {

// FNV-1a, 64 bits: the cache key and the file checksum. Not for anything adversarial.
class Hasher {
 public:
  void add(const void* data, size_t size);
  template <class T>
  void addValue(const T& v) {
    add(&v, sizeof v);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

struct TileBlob {
  int32_t x = 0;
  int32_t y = 0;
  std::vector<uint8_t> data;  // as dtCreateNavMeshData wrote it
  bool reused = false;        // made from an earlier tile's polygons (not stored)
};

struct MeshBlob {
  float origin[3] = {0.0f, 0.0f, 0.0f};
  float tileWidth = 0.0f;
  float tileHeight = 0.0f;
  int32_t maxTiles = 0;
  int32_t maxPolys = 0;
  std::vector<TileBlob> tiles;
};

// Reads `file` if it holds a mesh of `hash` written with `version`. False with the reason in
// `why` otherwise (empty `why`: the file is simply not there).
bool readCache(const std::filesystem::path& file, uint32_t version, uint64_t hash, MeshBlob& out, std::string& why);
// Writes through a temporary file renamed over `file`, so a crash leaves the old file or none.
bool writeCache(const std::filesystem::path& file, uint32_t version, uint64_t hash, const MeshBlob& mesh,
                std::string& why);

}  // namespace eng::nav
