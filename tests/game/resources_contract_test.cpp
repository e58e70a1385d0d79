// The resources the game instantiates by path, and the character controller: every path of the
// contract builds, the character models carry their rig's bones, the bodies come in animated
// and ragdoll pairs, the ragdolls hang together by their joints and come to rest on a floor, the
// controller offers every name the character code asks for, and the translation table reads.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animation_controller.h"
#include "engine/animation/animator.h"
#include "engine/physics/physics.h"
#include "engine/physics/character_controller.h"
#include "engine/render/render.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/combat/explosives.h"
#include "game/combat/melee.h"
#include "game/core/game.h"
#include "game/core/main.h"
#include "game/core/scene_contract.h"

namespace {

using eng::SceneObject;

std::filesystem::path assetRoot() { return std::filesystem::path(SCHOOL_ASSET_DIR); }

class ResourcesContract : public ::testing::Test {
 protected:
  void SetUp() override { game::registerComponents(); }
  eng::World world{[] {
    eng::WorldDef def;
    def.assetRoot = assetRoot();
    return def;
  }()};
  SceneObject& make(std::string_view path) {
    SceneObject* o = world.resources().instantiate(path);
    if (!o) throw std::runtime_error("resource '" + std::string(path) + "' does not build");
    return *o;
  }
};

// First object in depth-first order whose name contains `part` (the game's containment search).
const SceneObject* findContaining(const SceneObject& o, std::string_view part) {
  for (const SceneObject* c : o.children()) {
    if (c->name().find(part) != std::string::npos) return c;
    if (const SceneObject* d = findContaining(*c, part)) return d;
  }
  return nullptr;
}

TEST_F(ResourcesContract, EveryResourceOfTheContractBuilds) {
  for (std::string_view path : game::scene_contract::resources()) {
    SceneObject* o = world.resources().instantiate(path);
    EXPECT_NE(o, nullptr) << path;
  }
}

// A copy of a food keeps the item name once "(Clone)" is off, so the kind tests know it; the
// bombs and mines carry what a drop sets off.
TEST_F(ResourcesContract, ItemCopiesKeepTheirItemNamesAndBombsTheirFuses) {
  SceneObject& cola = make("foods/Cola");
  game::Tools::StripClone(&cola);
  EXPECT_EQ(cola.name(), "Cola");
  EXPECT_TRUE(game::Character::isFoods(&cola));
  EXPECT_TRUE(game::Character::isDrink(&cola));
  for (std::string_view bomb : {"TimeBomb", "BigTimeBomb"}) EXPECT_NE(make(bomb).getComponent<game::TimeBomb>(), nullptr) << bomb;
  for (std::string_view mine : {"Mine", "BigMine"}) EXPECT_NE(make(mine).getComponent<game::Mime>(), nullptr) << mine;
}

// The hit boxes: on the swing items and the rock themselves, on the kicking foot of every player
// model and on no other character model's foot.
TEST_F(ResourcesContract, HitBoxesSitOnTheSwingItemsTheRockAndThePlayersKickingFeet) {
  for (std::string_view item : {"trashbox", "chair", "Bat", "Axe", "notepc", "katana", "Sword", "Rock"})
    EXPECT_NE(make(item).getComponent<game::attack>(), nullptr) << item;
  struct Foot {
    const char* model;
    const char* foot;
    bool kicks;
  };
  const Foot feet[] = {{"Sorvane/f02_h_tomoka", "RightFoot", true}, {"Sorvane/f05_h_satomi", "RightFoot", true},
                       {"Sorvane/m01_h_satosi", "RightFoot", true}, {"Sorvane/p_Naoko", "Ankle_R", true},
                       {"Sorvane/p_Sakura", "Ankle_R", true},       {"Mod/shejing", "Ankle_R", true},
                       {"Sorvane/f02_h_noRag", "RightFoot", false}, {"Sorvane/naoko", "Ankle_R", false}};
  for (const Foot& f : feet) {
    const SceneObject* foot = make(f.model).findDeep(f.foot);
    ASSERT_NE(foot, nullptr) << f.model;
    EXPECT_EQ(foot->getComponent<game::attack>() != nullptr, f.kicks) << f.model;
    EXPECT_NE(foot->getComponent<eng::Collider>(), nullptr) << f.model;
  }
}

const std::vector<std::string_view> kStandard = {"Hips", "Spine", "Neck", "Head", "RightHand", "LeftHand",
    "LeftArm", "RightArm", "LeftForeArm", "RightForeArm", "LeftUpLeg", "LeftLeg", "LeftFoot", "RightUpLeg",
    "RightLeg", "RightFoot", "jaw", "eyebrow_b_Left", "eyebrow_b_Right", "eye_Right", "eye_Left",
    "writing_implements01_pen", "chalk01_white"};
const std::vector<std::string_view> kJoint = {"joint_Head", "joint_Torso", "joint_HipMaster", "RightHand",
    "LeftHand", "joint_LeftHip", "joint_LeftKnee", "joint_LeftFoot", "joint_RightHip", "joint_RightKnee",
    "joint_RightFoot", "joint_LeftArm", "joint_LeftElbow", "joint_RightArm", "joint_RightElbow"};
const std::vector<std::string_view> kSpecial = {"Head_M", "Spine1_M", "Root_M", "Wrist_R", "Wrist_L", "Hip_L",
    "Knee_L", "Hip_R", "Knee_R", "Shoulder_L", "Elbow_L", "Shoulder_R", "Elbow_R", "Ankle_R"};
const std::vector<std::string_view> kLabel = {"characterUI", "FukidasiImage", "FukidasiText", "SmileImage",
    "NamidaImage", "WarnImage", "StatusText", "StatusTextOutline", "HeartParticle"};

struct Model {
  const char* path;
  const char* root;                             // name after "(Clone)" is dropped
  const char* top;                              // the model's top object
  const char* body;                             // body renderer; "" where none is bound
  const std::vector<std::string_view>* bones;
  bool animatorOnRoot;                          // special rig; otherwise on the body model
};

const Model kModels[] = {
    {"Sorvane/f02_h_tomoka", "f02_h_tomoka", "f02_h_tomoka", "f02_h_Merged", &kStandard, false},
    {"Sorvane/f05_h_satomi", "f05_h_satomi", "f02_h_tomoka", "f02_h_Merged", &kStandard, false},
    {"Sorvane/m01_h_satosi", "m01_h_satosi", "f02_h_tomoka", "m01_schoolwear_000_h", &kStandard, false},
    {"Mod/shejing", "shejing", "f02_h_tomoka", "", &kSpecial, true},
    {"Sorvane/f02_h", "f02_h", "f02_h_ragdoll", "f02_h_Merged", &kStandard, false},
    {"Sorvane/m01_h", "m01_h", "f02_h_ragdoll", "m01_schoolwear_000_h", &kStandard, false},
    {"Sorvane/ZomOyaji", "ZomOyaji", "f02_h_ragdoll", "U_Char", &kJoint, false},
    {"Sorvane/sakura", "Sakura", "f02_h_ragdoll", "", &kSpecial, true},
    {"Sorvane/naoko", "Naoko", "f02_h_ragdoll", "", &kSpecial, true},
    {"Sorvane/p_Naoko", "p_Naoko", "f02_h_tomoka", "", &kSpecial, true},
    {"Sorvane/p_Sakura", "p_Sakura", "f02_h_tomoka", "", &kSpecial, true},
};

TEST_F(ResourcesContract, CharacterModelsCarryTheirRigsLabelsAndAnimators) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.path);
    SceneObject& o = make(m.path);
    EXPECT_EQ(o.name(), std::string(m.root) + "(Clone)");
    const SceneObject* top = o.findDeep(m.top);
    ASSERT_NE(top, nullptr);
    for (std::string_view b : *m.bones) EXPECT_NE(top->findDeep(b), nullptr) << b;
    if (*m.body) {
      EXPECT_NE(findContaining(o, m.body), nullptr) << m.body;
    }
    // The game's searches for the head and the torso find bones that carry colliders.
    const SceneObject* head = findContaining(*top, "Head");
    ASSERT_NE(head, nullptr);
    EXPECT_NE(head->getComponent<eng::Collider>(), nullptr);
    for (std::string_view l : kLabel) EXPECT_NE(o.findDeep(l), nullptr) << l;
    EXPECT_NE(o.getComponent<eng::Rigidbody>(), nullptr);
    EXPECT_NE(o.getComponent<eng::CharacterController>(), nullptr);
    const eng::Animator* a = m.animatorOnRoot ? o.getComponent<eng::Animator>() : top->parent()->getComponent<eng::Animator>();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->controller(), nullptr);
    EXPECT_EQ(a->controller()->name(), "character");
  }
  EXPECT_NE(make("Sorvane/sakura").find("f02_h_ragdoll")->findDeep("gunFire"), nullptr);
}

TEST_F(ResourcesContract, EachBodyHasItsAnimatedAndRagdollForm) {
  struct Pair {
    const char* family;
    const std::vector<std::string_view>* bones;
    const char* body;
  };
  for (const Pair& p : {Pair{"f02_h", &kStandard, "f02_h_Merged"}, Pair{"m01_h", &kStandard, "m01_schoolwear_000_h"},
                        Pair{"ZomOyaji", &kJoint, "U_Char"}}) {
    for (bool ragdoll : {false, true}) {
      const std::string name = std::string(p.family) + (ragdoll ? "_rag" : "_noRag");
      SCOPED_TRACE(name);
      SceneObject& o = make("Sorvane/" + name);
      EXPECT_EQ(o.name(), name + "(Clone)");
      const SceneObject* top = o.find("f02_h_ragdoll");
      ASSERT_NE(top, nullptr);
      EXPECT_NE(top->findDeep(p.body), nullptr);
      for (std::string_view b : *p.bones) EXPECT_NE(top->findDeep(b), nullptr) << b;
      // Animated: kinematic trigger bones under an animator. Ragdoll: a free body on the model.
      EXPECT_EQ(o.getComponent<eng::Animator>() != nullptr, !ragdoll);
      EXPECT_EQ(o.getComponent<eng::Rigidbody>() != nullptr, ragdoll);
      const SceneObject* torso = top->findDeep(p.bones == &kJoint ? "joint_Torso" : "Spine");
      ASSERT_NE(torso, nullptr);
      const auto* body = torso->getComponent<eng::Rigidbody>();
      const auto* col = torso->getComponent<eng::Collider>();
      ASSERT_NE(body, nullptr);
      ASSERT_NE(col, nullptr);
      EXPECT_EQ(body->isKinematic(), !ragdoll);
      EXPECT_EQ(col->isTrigger(), !ragdoll);
    }
  }
  EXPECT_NE(make("Sorvane/npc").findDeep("characterUI"), nullptr);
}

// Every bone of a ragdoll body, depth first: the objects under the model that carry a body.
void collectBones(SceneObject& o, std::vector<SceneObject*>& out) {
  for (SceneObject* c : o.children()) {
    if (c->getComponent<eng::Rigidbody>()) out.push_back(c);
    collectBones(*c, out);
  }
}

// The body a bone hangs from: the nearest ancestor with a body of its own.
const eng::Rigidbody* parentBody(const SceneObject& bone) {
  for (const SceneObject* p = bone.parent(); p; p = p->parent())
    if (const auto* b = p->getComponent<eng::Rigidbody>()) return b;
  return nullptr;
}

struct Ragdoll {
  const char* path;
  const char* hips;
};
const Ragdoll kRagdolls[] = {
    {"Sorvane/f02_h_rag", "Hips"}, {"Sorvane/m01_h_rag", "Hips"}, {"Sorvane/ZomOyaji_rag", "joint_HipMaster"}};

TEST_F(ResourcesContract, RagdollBonesAreJointedToTheBoneTheyHangFrom) {
  for (const Ragdoll& r : kRagdolls) {
    SCOPED_TRACE(r.path);
    SceneObject& o = make(r.path);
    SceneObject* hips = o.findDeep(r.hips);
    ASSERT_NE(hips, nullptr);
    // The model body is held fast to the hips, so whatever is tied to it follows the limp body.
    const auto* hold = o.getComponent<eng::FixedJoint>();
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->connectedBody(), hips->getComponent<eng::Rigidbody>());
    std::vector<SceneObject*> bones;
    collectBones(o, bones);
    ASSERT_GE(bones.size(), 15u);
    for (SceneObject* bone : bones) {
      SCOPED_TRACE(bone->name());
      const auto* joint = bone->getComponent<eng::CharacterJoint>();
      if (bone == hips) {
        EXPECT_EQ(joint, nullptr);
        continue;
      }
      ASSERT_NE(joint, nullptr);
      EXPECT_EQ(joint->connectedBody(), parentBody(*bone));
      EXPECT_NE(joint->connectedBody(), o.getComponent<eng::Rigidbody>());
      const eng::CharacterJointDef& d = joint->settings();
      EXPECT_LE(d.lowTwistLimit, d.highTwistLimit);
      EXPECT_LE(d.highTwistLimit - d.lowTwistLimit, 140.0f);
      EXPECT_FALSE(joint->enableCollision());
      EXPECT_NE(bone->getComponent<eng::Collider>(), nullptr);
    }
  }
}

TEST_F(ResourcesContract, RagdollsFallOnTheFloorAndSettleInOnePiece) {
  constexpr float kDt = 0.02f;
  SceneObject& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{40.0f, 1.0f, 40.0f}});
  for (const Ragdoll& r : kRagdolls) {
    SCOPED_TRACE(r.path);
    SceneObject& o = make(r.path);
    // Dropped a little above the floor and leaning, apart from the others.
    const float x = 4.0f * static_cast<float>(&r - kRagdolls);
    o.setPosition({x, 0.2f, 0.0f});
    o.setEulerAngles({12.0f, 0.0f, 5.0f});
    std::vector<SceneObject*> bones;
    collectBones(o, bones);
    std::map<const SceneObject*, float> rest;  // distance of each bone from the one it hangs from
    for (SceneObject* b : bones)
      if (const auto* p = parentBody(*b); p && p->object().parent() != nullptr)
        rest[b] = glm::length(b->position() - p->object().position());
    const float hipsStart = o.findDeep(r.hips)->position().y;
    for (int i = 0; i < 150; ++i) world.service<eng::Physics>().step(kDt);  // 3 s
    for (SceneObject* b : bones) {
      SCOPED_TRACE(b->name());
      const eng::Vec3 p = b->position();
      ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      EXPECT_LT(std::abs(p.x - x), 2.5f);
      EXPECT_LT(std::abs(p.z), 2.5f);
      EXPECT_GT(p.y, -0.1f);
      EXPECT_LT(p.y, 1.0f);
      EXPECT_LT(glm::length(b->getComponent<eng::Rigidbody>()->velocity()), 1.0f);
      if (auto it = rest.find(b); it != rest.end()) {
        const float now = glm::length(p - parentBody(*b)->object().position());
        EXPECT_NEAR(now, it->second, 0.05f);
      }
    }
    EXPECT_LT(o.findDeep(r.hips)->position().y, hipsStart - 0.3f);
  }
}

// A character who dies where it stands (the player, the named characters) has its root body
// turned dynamic with the bones of its model. The root has no solid collider, so only its joint
// keeps it where the character fell; without one it fell out of the world.
TEST_F(ResourcesContract, ACharactersRootStaysWhereItFellWhenItsBodiesGoLimp) {
  constexpr float kDt = 0.02f;
  SceneObject& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{200.0f, 1.0f, 40.0f}});
  const char* shells[] = {"Sorvane/npc",         "Sorvane/f02_h",         "Sorvane/m01_h",    "Sorvane/ZomOyaji",
                          "Sorvane/f02_h_tomoka", "Sorvane/f05_h_satomi", "Sorvane/m01_h_satosi",
                          "Sorvane/naoko",        "Sorvane/p_Naoko",      "Sorvane/p_Sakura", "Sorvane/sakura",
                          "Mod/shejing"};
  std::vector<std::pair<SceneObject*, eng::Vec3>> roots;
  for (const char* path : shells) {
    SceneObject& o = make(path);
    o.setPosition({-90.0f + 8.0f * static_cast<float>(roots.size()), 0.0f, 0.0f});
    roots.push_back({&o, o.position()});
  }
  world.service<eng::Physics>().step(kDt);
  for (auto& [o, at] : roots) {
    std::vector<eng::Rigidbody*> bodies;
    std::function<void(SceneObject&)> collect = [&](SceneObject& x) {
      if (auto* b = x.getComponent<eng::Rigidbody>()) bodies.push_back(b);
      for (SceneObject* c : x.children()) collect(*c);
    };
    collect(*o);
    for (eng::Rigidbody* b : bodies) b->setKinematic(false);
  }
  for (int i = 0; i < 150; ++i) world.service<eng::Physics>().step(kDt);  // 3 s
  for (auto& [o, at] : roots) {
    SCOPED_TRACE(o->name());
    EXPECT_LT(glm::length(o->position() - at), 0.5f);
  }
}

// A ragdoll dropped on the floor comes to rest and falls asleep: only the trembling of its
// smallest limbs is left, and that does not keep it awake. These are the bodies that the dead
// leave in the school.
TEST_F(ResourcesContract, RagdollsOnTheFloorFallAsleep) {
  constexpr float kDt = 0.03f;
  SceneObject& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{40.0f, 1.0f, 40.0f}});
  std::vector<std::vector<eng::Rigidbody*>> bodies;
  for (const Ragdoll& r : kRagdolls) {
    SceneObject& o = make(r.path);
    o.setPosition({-8.0f + 8.0f * static_cast<float>(&r - kRagdolls), 0.2f, 0.0f});
    o.setEulerAngles({12.0f, 0.0f, 5.0f});
    auto& list = bodies.emplace_back();
    std::function<void(SceneObject&)> collect = [&](SceneObject& x) {
      if (auto* b = x.getComponent<eng::Rigidbody>()) {
        b->setDrag(1.0f);  // the game's drag on a limp body
        list.push_back(b);
      }
      for (SceneObject* c : x.children()) collect(*c);
    };
    collect(o);
  }
  for (int i = 0; i < static_cast<int>(15.0f / kDt); ++i) world.service<eng::Physics>().step(kDt);
  for (const Ragdoll& r : kRagdolls) {
    SCOPED_TRACE(r.path);
    for (const eng::Rigidbody* b : bodies[static_cast<size_t>(&r - kRagdolls)])
      EXPECT_TRUE(b->isSleeping()) << b->object().name();
  }
}

// A corpse as the game leaves it: the character's shell, its controller off, its root body made
// dynamic and held by the shell's fixed joint to the ragdoll's model body, which its own fixed
// joint holds to the hips. Root and model body have no collider. Every ragdoll, however it fell,
// comes to rest where it fell and falls asleep; they used to sway and crawl over the floor.
TEST_F(ResourcesContract, ACorpseHeldToItsCharactersRootComesToRest) {
  constexpr float kDt = 0.03f;
  SceneObject& floor = world.createObject("Floor");
  floor.setPosition({0.0f, -0.5f, 0.0f});
  floor.addComponent<eng::BoxCollider>(eng::BoxColliderDef{{80.0f, 1.0f, 80.0f}});
  const char* models[] = {"Sorvane/ZomOyaji_rag", "Sorvane/f02_h_rag", "Sorvane/m01_h_rag"};
  struct Corpse {
    SceneObject* shell;
    eng::Vec3 at;
    std::vector<eng::Rigidbody*> bodies;
  };
  std::vector<Corpse> corpses;
  for (int k = 0; k < 9; ++k) {
    SceneObject& shell = make("Sorvane/npc");
    shell.setPosition({-30.0f + 7.0f * static_cast<float>(k), 0.0f, 0.0f});
    // Upright, or leaning forward or back as it falls, each turned another way.
    shell.setEulerAngles({15.0f * static_cast<float>(k / 3) - 15.0f, 40.0f * static_cast<float>(k), 8.0f});
    SceneObject* model = world.resources().instantiate(models[k % 3], &shell);
    ASSERT_NE(model, nullptr);
    model->setLocalPosition(eng::Vec3(0.0f));
    shell.getComponent<eng::CharacterController>()->setEnabled(false);
    shell.getComponent<eng::FixedJoint>()->setConnectedBody(model->getComponent<eng::Rigidbody>());
    Corpse& c =
        corpses.emplace_back(Corpse{&shell, shell.position(), shell.getComponentsInChildren<eng::Rigidbody>(true)});
    for (eng::Rigidbody* b : c.bodies) b->setKinematic(false);
  }
  for (int i = 0; i < static_cast<int>(30.0f / kDt); ++i) world.service<eng::Physics>().step(kDt);
  for (const Corpse& c : corpses) {
    SCOPED_TRACE(c.shell->name() + " " + std::to_string(&c - corpses.data()));
    const eng::Vec3 moved = c.shell->position() - c.at;
    EXPECT_LT(std::hypot(moved.x, moved.z), 2.0f) << "the root swings down with the hips, no further";
    for (const eng::Rigidbody* b : c.bodies) EXPECT_TRUE(b->isSleeping()) << b->object().name();
  }
}

TEST_F(ResourcesContract, ItemsAreNamedAsTheGameMatchesThem) {
  // The copy's name after dropping "(Clone)" is the catalogue name.
  for (std::string_view path : {"bag", "Chair", "chair", "vaulting horse", "Ski", "cart", "Pistol", "foods/Tuna",
                                "foods/Shark", "foods/Cola", "hairs/megane2", "hats/CowboyHat", "Umbrella2"}) {
    SceneObject& o = make(path);
    const std::string_view last = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    EXPECT_EQ(o.name(), std::string(last) + "(Clone)");
  }
  for (const char* gun : {"Pistol", "Revolver", "SMG", "AssaultRifle", "Shotgun", "BattleRifle", "RocketLauncher", "flamegun"})
    EXPECT_NE(make(gun).find("gunFire"), nullptr) << gun;
  for (const char* food : {"foods/Tuna", "Sword", "bag", "medicine"}) {
    SceneObject& o = make(food);
    EXPECT_NE(o.getComponent<eng::Rigidbody>(), nullptr) << food;
    EXPECT_NE(o.getComponent<eng::Collider>(), nullptr) << food;
  }
  EXPECT_NE(make("cart").find("RightGrip"), nullptr);
  EXPECT_NE(make("Ski").find("SkiTrail"), nullptr);
  EXPECT_NE(make("Umbrella2").find("Umbrella")->getComponent<eng::Collider>(), nullptr);
  EXPECT_NE(make("hairs/Hair0018").find("Hair"), nullptr);
  EXPECT_NE(make("point").getComponent<eng::TextMesh>(), nullptr);
  // UI rows: the header row's label is the first text in depth-first order, then 3 buttons.
  SceneObject& node = make("Node");
  EXPECT_NE(node.getComponent<eng::RectTransform>(), nullptr);
  EXPECT_NE(node.find("Text")->getComponent<eng::Text>(), nullptr);
  SceneObject& node2 = make("Node2");
  ASSERT_GE(node2.childCount(), 4);
  EXPECT_NE(node2.child(0)->getComponent<eng::Text>(), nullptr);
  int buttons = 0;
  for (const SceneObject* c : node2.children()) buttons += c->getComponent<eng::Button>() != nullptr;
  EXPECT_GE(buttons, 3);
}

// The translation table: one text a line, "text,where,translation" ("where" only tells the reader
// which window shows the text); "\n" in the file stands for a line break; the text loses its
// trailing white space; the first line of a text wins. The game reads only the first and third
// fields, so a fourth would mean a comma inside a translation, which cuts it short: our file keeps
// exactly three.
struct Translations {
  std::map<std::string, std::string> table;
  std::vector<std::string> malformed;  // lines with other than three fields or an empty side
  std::vector<std::string> repeated;   // texts given a second time
};

std::string withBreaks(std::string s) {
  for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1)) s.replace(at, 2, "\n");
  return s;
}

Translations readTranslations(const std::string& text) {
  Translations out;
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    std::vector<std::string> fields(1);
    for (char ch : line) {
      if (ch == ',') fields.emplace_back();
      else fields.back() += ch;
    }
    std::string key = withBreaks(fields[0]);
    while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
    if (fields.size() != 3 || key.empty() || fields[2].empty()) {
      out.malformed.push_back(line);
      continue;
    }
    if (!out.table.emplace(key, withBreaks(fields[2])).second) out.repeated.push_back(key);
  }
  return out;
}

TEST(TranslationTable, EveryLineIsATextWhereItShowsAndItsTranslation) {
  std::ifstream in(assetRoot() / "text/MultiLang.txt", std::ios::binary);
  ASSERT_TRUE(in) << "assets/text/MultiLang.txt";
  std::stringstream text;
  text << in.rdbuf();
  const Translations t = readTranslations(text.str());
  EXPECT_TRUE(t.malformed.empty()) << t.malformed.front();
  EXPECT_TRUE(t.repeated.empty()) << t.repeated.front();
  // Captions the windows write, with their line breaks, as the table must hold them.
  struct Entry {
    const char* text;
    const char* translation;
  };
  for (const Entry& e : {Entry{"Return to Game", "Volver al juego"}, Entry{"Dressing\nRoom", "Vestuario"},
                         Entry{"Teacher\nRoom", "Sala de\nprofesores"}, Entry{"保存游戏1", "Guardar partida 1"}}) {
    const auto it = t.table.find(e.text);
    ASSERT_NE(it, t.table.end()) << e.text;
    EXPECT_EQ(it->second, e.translation);
  }
}

TEST(TranslationTable, TheReadingRulesHold) {
  const Translations t =
      readTranslations("a \\nb  ,x,one\r\na \\nb,y,two\rshort,line\n\nc,,three\\nlines\nd,e,f,g");
  EXPECT_EQ(t.table.size(), 2u);
  EXPECT_EQ(t.table.at("a \nb"), "one");
  EXPECT_EQ(t.table.at("c"), "three\nlines");
  EXPECT_EQ(t.repeated, std::vector<std::string>{"a \nb"});
  EXPECT_EQ(t.malformed, (std::vector<std::string>{"short,line", "d,e,f,g"}));
}

// Names the character code asks the controller for.
struct Param {
  const char* name;
  eng::AnimatorParameterType type;
};
using PT = eng::AnimatorParameterType;
const Param kParameters[] = {
    {"speed", PT::Float}, {"AnimSpeed", PT::Float}, {"FlyMove", PT::Int},
    {"SitDown", PT::Bool}, {"SitDown2", PT::Bool}, {"Crouch", PT::Bool}, {"CrouchAim", PT::Bool},
    {"Sleep", PT::Bool}, {"APPREHENDED", PT::Bool}, {"Aim", PT::Bool}, {"AimP", PT::Bool},
    {"Zombie", PT::Bool}, {"ZomWalk", PT::Bool}, {"ZomCrawl", PT::Bool}, {"ZomEat", PT::Bool},
    {"Bath", PT::Bool}, {"Piano", PT::Bool}, {"BlackBoard", PT::Bool}, {"Swim", PT::Bool},
    {"Greet", PT::Trigger}, {"Greet2", PT::Trigger}, {"Greet4", PT::Trigger}, {"Joy", PT::Trigger},
    {"Sad", PT::Trigger}, {"Pickup", PT::Trigger}, {"Kick", PT::Trigger}, {"Kick2", PT::Trigger},
    {"Punch", PT::Trigger}, {"Nage", PT::Trigger}, {"Swing", PT::Trigger}, {"Swing2", PT::Trigger},
    {"Swing3", PT::Trigger}, {"Stabbing", PT::Trigger}, {"Fire", PT::Trigger}, {"Roll", PT::Trigger},
    {"Eat", PT::Trigger}, {"Tobibako", PT::Trigger}, {"HeartInjection", PT::Trigger},
    {"ZomAttack", PT::Trigger}, {"damage", PT::Trigger}, {"Surprised", PT::Trigger},
};
const char* const kStates[] = {"idle", "Walk", "Run", "SitDown", "SitDown2", "Sleep", "CrouchIdle",
    "CrouchWalk", "Seiza", "Kiss", "Hug", "Surprised", "damage", "Greet", "Greet2", "Greet4", "Joy",
    "Sad", "Fire", "Kick", "Kick2", "Punch", "Stabbing", "ZomAttack", "ZomEat", "APPREHENDED"};
// The swings play on layer 3, over the legs.
const char* const kSwingStates[] = {"Swing", "Swing2", "Swing3"};
const char* const kTransitions[] = {"SitDown -> idle", "SitDown2 -> idle", "SitDown -> Walk",
    "SitDown -> Run", "idle -> SitDown", "idle -> SitDown2"};

TEST_F(ResourcesContract, TheCharacterControllerOffersEveryName) {
  const auto c = world.service<eng::Animation>().controller("character");
  ASSERT_NE(c, nullptr);
  for (const Param& p : kParameters) {
    const int i = c->findParameter(p.name);
    ASSERT_GE(i, 0) << p.name;
    EXPECT_EQ(c->parameters()[static_cast<size_t>(i)].type, p.type) << p.name;
  }
  for (const char* s : kStates) EXPECT_GE(c->findState(s), 0) << s;
  ASSERT_GE(c->layers().size(), 4u);
  for (const char* s : kSwingStates) {
    EXPECT_GE(c->layers()[3].findState(s), 0) << s;
    EXPECT_LT(c->findState(s), 0) << s << " would take the trigger on the base layer";
  }
  for (const eng::AnimatorLayerDef& l : c->layers())
    for (const eng::AnimatorStateDef& s : l.states)
      EXPECT_TRUE(std::isfinite(s.length) && s.length > 0.0f) << l.name << ": " << s.name;
  for (const char* t : kTransitions) {
    bool found = false;
    for (const eng::AnimatorTransitionDef& d : c->transitions()) found = found || d.name == t;
    EXPECT_TRUE(found) << t;
  }
}

}  // namespace

