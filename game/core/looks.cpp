// The look of one character from the numbers in its record: glasses, the boys' body, the hair
// style with its colours, then costume and eyes. The record keeps the numbers as they are; the
// clamps below are what the look can show.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/interface/mod_manager.h"

namespace game {

namespace {

// The look tables are scene content and the look numbers come from save files: an index past a
// table leaves that slot as it is.
eng::MaterialPtr at(const std::vector<eng::MaterialPtr>& table, int i) {
  if (i < 0 || i >= static_cast<int>(table.size())) return nullptr;
  return table[static_cast<size_t>(i)];
}

// Replaces the named slots of the renderer's material list and assigns the list back whole.
void setSlots(eng::Renderer* r, eng::MaterialPtr slot0, eng::MaterialPtr slot1 = nullptr) {
  if (!r || (!slot0 && !slot1)) return;
  std::vector<eng::MaterialPtr> list = r->sharedMaterials();
  const size_t need = slot1 ? 2 : 1;
  if (list.size() < need) list.resize(need);
  if (slot0) list[0] = std::move(slot0);
  if (slot1) list[1] = std::move(slot1);
  r->setSharedMaterials(std::move(list));
}

// Old hair and glasses go at the end of the frame; taken off the head and hidden at once, the
// name searches of the binding that follows in this frame cannot find them instead of the new.
void takeOff(eng::SceneObject* o, bool withChildren) {
  if (!o) return;
  o->setActive(false);
  if (withChildren) {
    Main::AllDestroy(o);
  } else {
    o->world().destroy(o);
  }
}

enum class HairKind { Rigid, Skinned };

struct HairStyle {
  eng::Vec3 position;
  eng::Vec3 rotation;
  HairKind kind;
};

HairStyle styleOf(int n) {
  if (n == 1) return {{0.0f, -1.44f, 0.0189f}, {0.0f, 0.0f, 0.0f}, HairKind::Rigid};
  if ((n >= 2 && n <= 6) || n == 14) return {{0.0f, -1.19f, -0.22f}, {0.0f, -90.0f, 0.0f}, HairKind::Rigid};
  if (n >= 7 && n <= 13) return {{0.0f, -1.44f, 0.02f}, {0.0f, 0.0f, 0.0f}, HairKind::Rigid};
  if (n == 15) return {{0.0f, -0.4684f, 0.035f}, {-90.0f, 0.0f, 0.0f}, HairKind::Rigid};
  if (n == 16) return {{0.0f, -0.47f, 0.0285f}, {-90.0f, 0.0f, 0.0f}, HairKind::Rigid};
  if (n == 17) return {{0.0f, -1.42f, 0.023f}, {0.0f, 0.0f, 0.0f}, HairKind::Rigid};
  if (n == 18) return {{0.0f, -1.44f, 0.0189f}, {0.0f, 0.0f, 0.0f}, HairKind::Skinned};
  if (n == 19) return {{0.0f, -0.416f, 0.0302f}, {0.0f, 0.0f, 0.0f}, HairKind::Skinned};
  if (n == 20) return {{0.0f, -0.4666f, 0.032f}, {0.0f, 0.0f, 0.0f}, HairKind::Skinned};
  if (n == 21) return {{0.0f, -1.42f, 0.023f}, {0.0f, 0.0f, 0.0f}, HairKind::Skinned};
  if (n >= 22 && n <= 25) return {{0.0f, -1.356f, 0.0467f}, {0.0f, 0.0f, 0.0f}, HairKind::Skinned};
  // Only boys numbered 60 or more keep a style outside 1..25: the placement of style 1.
  return {{0.0f, -1.44f, 0.0189f}, {0.0f, 0.0f, 0.0f}, n > 25 ? HairKind::Skinned : HairKind::Rigid};
}

void colourHair(const Main& m, eng::Renderer* r, int style, int hc) {
  if (style >= 7 && style <= 13) {
    setSlots(r, at(m.NakahairMaterials, hc), at(m.hairMaterials, hc));
  } else if ((style >= 1 && style <= 6) || style == 14 || style == 18) {
    setSlots(r, at(m.hairMaterials, hc));
  } else if (style == 15 || style == 20) {
    setSlots(r, at(m.hair02, hc));
  } else if (style == 16) {
    setSlots(r, at(m.hair01, hc));
  }
}

void boysBody(const Main& m, Character& c, int hairColor, int cosNo) {
  eng::SkinnedMeshRenderer* body = c.skinRender.get();
  if (!body) return;
  if (cosNo == 0 || cosNo == 5) {
    setSlots(body, at(m.maleHairFace, hairColor), at(m.maleCos, cosNo));
  } else {
    setSlots(body, at(m.maleCos, cosNo), at(m.maleHairFace, hairColor));
  }
  if (cosNo >= 0 && cosNo < static_cast<int>(m.maleMesh.size())) body->setSharedMesh(m.maleMesh[static_cast<size_t>(cosNo)]);
}

}  // namespace

void Main::setupHair(int no, int hairNo, bool rev, int hairColor, int eyeColor, int megane, int cosNo) {
  noteCall(Call::setupHair, no, {hairNo});
  if (ModManager::CharacterJudge(no)) return;
  Character* c = character(no);
  eng::SceneObject* root = characterObject(no);
  if (!c || !root) return;

  megane = std::clamp(megane, 0, 3);
  const bool boy = c->sex == 1;
  if (boy) {
    eyeColor = std::clamp(eyeColor, 0, 4);
    cosNo = std::clamp(cosNo, 0, 6);
    hairColor = std::clamp(hairColor, 0, 4);
  } else {
    eyeColor = std::clamp(eyeColor, 0, 6);
    hairNo = std::clamp(hairNo, 1, 25);
  }
  int style = hairNo;
  if (no == playerNo && !boy) {
    // The player's girl wears the skinned forms of these three; the record keeps the number.
    if (style == 1) style = 18;
    else if (style == 15) style = 20;
    else if (style == 17) style = 21;
  }

  eng::SceneObject* head = Character::FindDeep(root, "Head");
  eng::Resources& res = world().resources();

  if (eng::MeshRenderer* old = c->myMegane.get()) takeOff(&old->object(), false);
  c->myMegane.reset();
  if (megane >= 1 && head) {
    static constexpr const char* kGlasses[] = {"hairs/megane", "hairs/megane2", "hairs/megane3"};
    if (eng::SceneObject* g = res.instantiate(kGlasses[megane - 1], head)) {
      g->setName(Tools::T_Replace(g->name(), "(Clone)"));
      g->setLocalScale(boy ? eng::Vec3(0.36f, 0.35f, 0.39f) : eng::Vec3(0.34f, 0.35f, 0.39f));
      g->setLocalPosition(boy ? eng::Vec3(0.0f, -1.1852f, 0.0322f) : eng::Vec3(0.0f, -1.19f, 0.0254f));
      g->setLocalEulerAngles(eng::Vec3(0.0f));
      c->myMegane = g->getComponent<eng::MeshRenderer>();
    }
  }

  if (boy && no <= 59) {
    // The male player's body renderer is found by its own start-up; before that only the
    // glasses change.
    if (no == playerNo && !c->skinRender) return;
    boysBody(*this, *c, hairColor, cosNo);
    return;
  }

  if (eng::MeshRenderer* old = c->myHair.get()) takeOff(&old->object(), false);
  if (eng::SceneObject* old = c->myHairObj.get()) takeOff(old, true);
  c->myHair.reset();
  c->myHair2.reset();
  c->myHairObj.reset();
  const HairStyle s = styleOf(style);
  eng::SceneObject* hair = head ? res.instantiate("hairs/Hair00" + std::to_string(style), head) : nullptr;
  if (hair) {
    hair->setLocalPosition(s.position);
    hair->setLocalEulerAngles(s.rotation);
    hair->setName(Tools::T_Replace(hair->name(), "(Clone)"));
    eng::Renderer* coloured = nullptr;
    eng::SceneObject* mirrored = hair;
    if (s.kind == HairKind::Rigid) {
      c->myHair = hair->getComponent<eng::MeshRenderer>();
      coloured = c->myHair.get();
    } else {
      c->myHairObj = hair;
      eng::SceneObject* strands = Character::FindDeep2(hair, "Hair");
      c->myHair2 = strands ? strands->getComponent<eng::SkinnedMeshRenderer>() : nullptr;
      coloured = c->myHair2.get();
      mirrored = strands;
    }
    if (style >= 1 && style <= 25) colourHair(*this, coloured, style, hairColor);
    if (rev && mirrored) {
      eng::Vec3 scale = mirrored->localScale();
      const bool alongZ = (style >= 2 && style <= 6) || style == 14;
      float& mirror = alongZ ? scale.z : scale.x;
      if (mirror > 0.0f) mirror = -mirror;
      mirrored->setLocalScale(scale);
    }
  } else if (head) {
    eng::logWarningOnce("looks:hair" + std::to_string(style), "looks: no hair resource for style %d", style);
  }

  costumeEyeChange(no, cosNo, eyeColor, 0);
}

}  // namespace game
