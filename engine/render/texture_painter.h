#pragma once
// Paints decals onto models' textures. The painter keeps each paint (the model, the spot it was
// projected from, the projection's rotation and the decal texture) as the model's record; the
// look of a painted texture is derived from these records, and a full restore of the model wipes
// them. Paints on a destroyed model are dropped when the model's paints are next asked for.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace eng {

struct TexturePaint {
  Ref<SceneObject> model;
  Vec3 spot{0.0f};
  Quat rotation = kIdentity;
  std::string decal;
};

class TexturePainter final : public Service {
 public:
  explicit TexturePainter(World&) {}

  void paint(SceneObject& model, Vec3 spot, Quat rotation, std::string_view decal) {
    paints_.push_back({Ref<SceneObject>(&model), spot, rotation, std::string(decal)});
  }
  // The paints on `model` since its last restore, oldest first.
  std::vector<TexturePaint> paintsOn(const SceneObject& model) {
    prune();
    std::vector<TexturePaint> out;
    for (const TexturePaint& p : paints_)
      if (p.model.get() == &model) out.push_back(p);
    return out;
  }
  int countOn(const SceneObject& model) {
    prune();
    return static_cast<int>(std::count_if(paints_.begin(), paints_.end(),
                                          [&](const TexturePaint& p) { return p.model.get() == &model; }));
  }
  void clear(const SceneObject& model) {
    std::erase_if(paints_, [&](const TexturePaint& p) { return !p.model || p.model.get() == &model; });
  }

 private:
  void prune() {
    std::erase_if(paints_, [](const TexturePaint& p) { return !p.model; });
  }
  std::vector<TexturePaint> paints_;
};

}  // namespace eng
