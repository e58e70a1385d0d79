#pragma once
// The two small components a character model carries on its drawn parts.
//
// IsRendered keeps Character::isRendere: cleared once per frame (raised instead while the
// character walks to the swimming club, so that walk is never culled) and raised by every camera
// that draws the object. The clearing runs in lateUpdate, after every update and routine of the
// frame and before the visibility pass, so every decision of a frame reads the frame drawn last,
// whatever the update order of the characters and of these components.
//
// LODcull only binds its references; nothing reads them.
#include <string_view>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"

namespace eng {
class Camera;
class MeshRenderer;
class SceneObject;
}  // namespace eng

namespace game {

class Character;

class IsRendered final : public eng::Behaviour {
 public:
  static constexpr std::string_view MAIN_CAMERA_TAG_NAME = "MainCamera";

  eng::Ref<Character> root;
  eng::Ref<eng::Camera> current;

  void onStart() override;
  void lateUpdate() override;
  void onWillRenderObject() override;

  // Scene-file type "IsRendered" (no fields).
  static void registerComponent();

 private:
  Character* record();
};

class LODcull final : public eng::Behaviour {
 public:
  float cullDist = 40.0f;
  eng::Ref<eng::SceneObject> camera;
  eng::Ref<eng::MeshRenderer> mesh;
  float timer = 0.0f;
  eng::Ref<Character> cc;

  void onStart() override;

  // Scene-file type "LODcull" (optional field "cullDist").
  static void registerComponent();
};

}  // namespace game
