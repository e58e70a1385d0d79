#pragma once
// The floating text that rises from a character's head when money, an evaluation or a need
// changes. `Character::pointText` makes it from the resource "point" and fills in `text` and
// `col` before its first frame.
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/render_types.h"

namespace eng {
class SceneObject;
}

namespace game {

class point : public eng::Behaviour {
 public:
  std::string text;
  eng::Color col = eng::kWhite;
  float timer = 0.0f;
  eng::Ref<eng::SceneObject> mainCameraTransform;

  void onStart() override;
  void update() override;

  // Makes "point" known to scene and resource files: {"type": "point"} (no fields; the creator
  // sets them).
  static void registerComponent();

 private:
  bool destroyAsked_ = false;
};

}  // namespace game
