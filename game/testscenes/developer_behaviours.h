#pragma once
// The developer test behaviours of the small test scenes: a model under the pad with faces and
// a blink, kiss and hug poses, a seated crowd with a frame-rate meter, a resolution cap, a
// navigation path drawn as a line, a texture atlas, a minimal mover and a mouse logger. Each
// works only on its own scene's objects; none reads or writes Main or a Character (the ragdoll
// switch and the bone search here are their own, with rules of their own).
//
// What a scene lacks (an object, a component, a field) is logged once with the behaviour's path
// and leaves out only what needs it.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/navigation/navigation.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/testscenes/scene_behaviour.h"

namespace eng {
class Animator;
class LineRenderer;
class NavMeshAgent;
class Rigidbody;
class SceneObject;
class SkinnedMeshRenderer;
class Text;
}  // namespace eng

namespace testscenes {

// Registers every behaviour below for scene files under its type name ("Sorvane::test",
// "test3" ...). Called once with the game's other registrations.
void registerDeveloperBehaviours();

// ---- the bone search and the ragdoll switch ---------------------------------------------------

enum class NameRule { Contains, Equals };

// `self` and its descendants in hierarchy order, `self` first: the first whose name matches.
// Inactive objects (and what lies under them) are searched only when asked.
eng::SceneObject* findBone(eng::SceneObject& self, std::string_view name, NameRule rule, bool searchInactive);

// How one behaviour's ragdoll switch finds its bones and whether it sets their drag.
struct RagdollSearch {
  NameRule rule = NameRule::Contains;
  bool searchInactive = false;
  bool exactArms = false;      // "RightArm" and "RightForeArm" by the exact rule
  bool setDrag = false;
  float drag = 1.0f;
  bool logMissing = false;     // "FindDeep fail :" + the name for every bone not found
};

// The limb bones of the switch, in the order it handles them.
inline constexpr std::array<std::string_view, 11> kRagdollLimbs = {
    "Head", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot",
    "LeftArm", "LeftForeArm", "RightArm", "RightForeArm"};

// The root's body gets `kinematic`; "Hips" and "Spine" their body's kinematic flag (and drag)
// and their box collider's trigger flag; then each limb bone found with a body: drag, kinematic,
// the trigger flag of its capsule and of its sphere collider.
void switchRagdoll(eng::SceneObject& root, bool kinematic, bool trigger, const RagdollSearch& search);
// One limb bone of the switch: nothing without the bone or its body; else the drag (when
// asked), the kinematic flag and the trigger flag of its capsule and of its sphere collider.
void resetSpring(eng::SceneObject* bone, bool setDrag, float drag, bool kinematic, bool trigger);

namespace Sorvane {

// A model under the pad: camera-relative walking, crouch and swing, a navigation probe, face
// presets, a blink and eye and brow offsets.
class test final : public SceneBehaviour {
 public:
  // When the object is made (after every component of its file): the agent and the camera.
  void awake();
  void onStart() override;
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;

  eng::SceneObject* FindDeep(eng::SceneObject& self, std::string_view name) const;
  void restoreRagDoll(bool flag, bool flag2);
  // `parent` is not used: the bone is searched under this behaviour's object.
  void ResetSpring(std::string_view name, const eng::Rigidbody* parent, bool flag, bool flag2);
  eng::SceneObject* GetBone(eng::SceneObject* obj, std::string_view bone) const;

  void NormalFace();
  void AngryFace();
  void ScaredFace();
  void DeadFace();
  void JoyFace(int no2);
  void SadFace(int no2);
  void DeadFace2();
  void AngryFace2();
  eng::Routine Mabataki();

  // Inputs and bones.
  eng::Ref<eng::NavMeshAgent> agent;
  eng::Ref<eng::SceneObject> cameraTransform;
  eng::Ref<eng::Animator> anim;
  float ax = 0.0f, ay = 0.0f;
  bool isCrouch = false;
  // The face mesh (scene).
  eng::Ref<eng::SkinnedMeshRenderer> SkinnedMesh;
  eng::Ref<eng::SceneObject> jaw, mayuLeft, mayuRight, eyeLeft, eyeRight;

 private:
  void walk();
  void probe();
  void face(int column);
  void logOnce(std::string_view what);
  std::vector<std::string> logged_;
};

// A model put into a kiss or hug by its object's name.
class test2 final : public SceneBehaviour {
 public:
  void onStart() override;
  void writeFields(nlohmann::ordered_json& fields) const override;

  eng::SceneObject* FindDeep(eng::SceneObject& self, std::string_view name) const;
  void restoreRagDoll(bool flag, bool flag2);
  void ResetSpring(std::string_view name, bool flag, bool flag2);
  void ResetSpring(std::string_view name, eng::SceneObject& pa, bool flag, bool flag2);

  eng::Ref<eng::Animator> anim;
  float ragDrag = 1.0f;
};

}  // namespace Sorvane

// The "model" scene's keys for the faces of the Sorvane::test on the same object: 1 to 8 the
// presets and offsets, 9 the blink.
class FaceKeys final : public SceneBehaviour {
 public:
  void onStart() override;
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;

  eng::Ref<Sorvane::test> target;

 private:
  eng::RoutineHandle blink_;
};

// Frames a second into a text label, about once a second of real time (test0 and test3).
struct FpsMeter {
  eng::Ref<eng::Text> fpsText;
  float frameCount = 0.0f;
  float nextTime = 0.0f;
  // Finds "/Canvas/FPS"; false (logged) when it has no text label.
  bool setUp(eng::World& world, std::string_view owner);
  // `withBlanks`: "{0:f1} fps ", else "{0:f1}fps".
  void tick(eng::World& world, bool withBlanks);
};

// A crowd of seated ghosts, a frame-rate meter and a camera on the keys A, D, W and X.
class test3 final : public SceneBehaviour {
 public:
  static constexpr int kGhosts = 100;
  void onStart() override;
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;

  eng::SceneObject* FindDeep(eng::SceneObject& self, std::string_view name) const;
  eng::SceneObject* FindDeep2(eng::SceneObject& self, std::string_view name) const;
  void restoreRagDoll(eng::SceneObject& ob, bool flag, bool flag2);
  void ResetSpring(eng::SceneObject& ob, std::string_view name, bool flag, bool flag2);
  void ResetSpring2(eng::SceneObject& ob, std::string_view name, bool flag, bool flag2);

  eng::Ref<eng::SceneObject> cam;
  FpsMeter meter;  // fpsText, frameCount, nextTime
  float speed = 5.0f;
  float ragDrag = 1.0f;
};

// Caps the drawing resolution at 800 pixels wide and shows the frame rate.
class test0 final : public SceneBehaviour {
 public:
  void onStart() override;
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;

  FpsMeter meter;
};

// A path from the object to "GOAL" on each press of pad button 0, drawn as a line, with the
// markers "NAV1" to "NAV3" on its first corners.
class navtest final : public SceneBehaviour {
 public:
  void onStart() override;
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  void LineRender();

  eng::Ref<eng::LineRenderer> LR;
  eng::Ref<eng::NavMeshAgent> agent;
  std::optional<eng::NavPath> path;
  int length = 0;

 private:
  bool warnedGoal_ = false;
};

// Packs a model's face, hair, skin and cloth textures into one atlas and remaps its meshes.
class atlas final : public SceneBehaviour {
 public:
  static constexpr int kSize = 2048;
  static constexpr int kPadding = 2;
  void onStart() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  eng::Routine pack();
  void ApplyUVAndMaterial(const std::vector<eng::Ref<eng::SkinnedMeshRenderer>>& meshs, const eng::TextureRect& rect,
                          const eng::MaterialPtr& atlasMaterial);

  // Scene.
  eng::TexturePtr FaceTex, HairTex, SkinTex, ClothTex;
  eng::MaterialPtr AtlasMaterial;
  std::vector<eng::Ref<eng::SkinnedMeshRenderer>> FaceMeshs, HairMeshs, SkinMeshs, ClothMeshs;
  // Made by the pass.
  eng::TexturePtr AtlasTex;
  std::array<std::optional<eng::TextureRect>, 4> Rects{};
};

// A minimal mover: forward by the vertical axis at 3 m/s, turning by the horizontal at 10°/s.
class Player final : public SceneBehaviour {
 public:
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
  float ax = 0.0f, ay = 0.0f;
};

// Writes the held mouse buttons to the debug log, once a frame each.
class test final : public SceneBehaviour {
 public:
  void update() override;
  void writeFields(nlohmann::ordered_json& fields) const override;
};

// Carries nothing and does nothing.
class paintTest final : public SceneBehaviour {
 public:
  void writeFields(nlohmann::ordered_json& fields) const override;
};

}  // namespace testscenes
