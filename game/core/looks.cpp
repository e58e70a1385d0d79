// The look of one character from the numbers in its record: glasses, the boys' body, the hair
// style with its colours, then costume and eyes; the editor's delayed look and the player's
// blood wipe. The record keeps the numbers as they are; the clamps below are what the look can
// show.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_painter.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"
#include "game/interface/mod_manager.h"

namespace game {

namespace {

// The look tables are scene content and the look numbers come from save files: an index past a
// table leaves that slot or mesh as it is, with one warning per table and index.
template <class Ptr>
Ptr at(const std::vector<Ptr>& table, const char* name, int i) {
  if (i >= 0 && i < static_cast<int>(table.size()) && table[static_cast<size_t>(i)])
    return table[static_cast<size_t>(i)];
  eng::logWarningOnce(std::string("looks.") + name + "[" + std::to_string(i) + "]",
                      "looks: %s has no entry %d (%d entries); that part of the look stays as it is", name, i,
                      static_cast<int>(table.size()));
  return nullptr;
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
  if (!r) return;
  if (style >= 7 && style <= 13) {
    setSlots(r, at(m.NakahairMaterials, "NakahairMaterials", hc), at(m.hairMaterials, "hairMaterials", hc));
  } else if ((style >= 1 && style <= 6) || style == 14 || style == 18) {
    setSlots(r, at(m.hairMaterials, "hairMaterials", hc));
  } else if (style == 15 || style == 20) {
    setSlots(r, at(m.hair02, "hair02", hc));
  } else if (style == 16) {
    setSlots(r, at(m.hair01, "hair01", hc));
  }
}

// Boys numbered 59 or less: one body per costume, and the face carries the hair colour. The face
// comes first for costumes 0 and 5.
void boysBody(const Main& m, Character& c, int hairColor, int cosNo) {
  eng::SkinnedMeshRenderer* body = c.skinRender.get();
  if (!body) return;
  eng::MaterialPtr face = at(m.maleHairFace, "maleHairFace", hairColor);
  eng::MaterialPtr cloth = at(m.maleCos, "maleCos", cosNo);
  if (cosNo == 0 || cosNo == 5) {
    setSlots(body, std::move(face), std::move(cloth));
  } else {
    setSlots(body, std::move(cloth), std::move(face));
  }
  if (eng::MeshPtr mesh = at(m.maleMesh, "maleMesh", cosNo)) body->setSharedMesh(std::move(mesh));
}

// The girls' body mesh (and every character numbered 60 or more). A few costumes have a body
// of their own; the rest take the body of their number (0 to 6) or the plain one (1). Model 1
// always takes its own table; the others take the level's, where costumes 2 to 7, 11 and 12
// have only the full body. A level other than 0 to 2 keeps the mesh.
void girlsBodyMesh(const Main& m, eng::SkinnedMeshRenderer& body, bool model1, int cosNo, int lod, bool noteTable) {
  if ((cosNo >= 2 && cosNo <= 7) || cosNo == 11 || cosNo == 12) lod = 0;
  if (lod < 0 || lod > 2) return;
  int own = -1;
  switch (cosNo) {
    case 7: case 12: own = 7; break;
    case 11: own = 8; break;
    case 25: own = 10; break;
    case 30: own = 11; break;
    case 31: own = 12; break;
    default: break;
  }
  eng::MeshPtr mesh;
  if (own >= 0) {
    mesh = model1 ? at(m.humanoidMeshes2, "humanoidMeshes2", own) : at(m.humanoidMeshes, "humanoidMeshes", own);
  } else if (cosNo >= 0) {
    const std::vector<eng::MeshPtr>* levels[] = {&m.humanoidMeshes, &m.humanoidMeshesLOD, &m.humanoidMeshesLOD2};
    static constexpr const char* kNames[] = {"humanoidMeshes", "humanoidMeshesLOD", "humanoidMeshesLOD2"};
    static constexpr const char* kNotes[] = {"humanoidMeshes", "humanoidMeshes_2", "humanoidMeshes_3"};
    const bool byNumber = cosNo <= 6;
    const int index = byNumber ? cosNo : 1;
    const std::vector<eng::MeshPtr>& table = model1 ? m.humanoidMeshes2 : *levels[lod];
    const char* name = model1 ? "humanoidMeshes2" : kNames[lod];
    if (byNumber && noteTable) eng::logDebug("%s%d", model1 ? "humanoidMeshes2" : kNotes[lod], cosNo);
    mesh = at(table, name, index);
  }
  if (mesh) body.setSharedMesh(std::move(mesh));
}

// The girls' costume and face slots. Model 1 shares the costume materials but wears 2, 6, 7 and
// 12 from entries of its own (27, 28, 29, 28) and 11 from 1, and puts the face first for 1, 3,
// 9, 10, 11 and 13 on; the other models put the face first only for 7 and 12.
void girlsCostume(const Main& m, eng::SkinnedMeshRenderer& body, bool model1, int cosNo, int eyeColor) {
  int costume = cosNo;
  bool faceFirst = false;
  if (model1) {
    switch (cosNo) {
      case 0: case 4: case 5: break;
      case 2: costume = 27; break;
      case 6: case 12: costume = 28; break;
      case 7: costume = 29; break;
      case 11: costume = 1; faceFirst = true; break;
      default: faceFirst = true; break;
    }
  } else {
    faceFirst = cosNo == 7 || cosNo == 12;
  }
  eng::MaterialPtr face = at(m.faceMaterials, "faceMaterials", eyeColor);
  eng::MaterialPtr cloth = at(m.costuneMaterials, "costuneMaterials", costume);
  if (faceFirst) {
    setSlots(&body, std::move(face), std::move(cloth));
  } else {
    setSlots(&body, std::move(cloth), std::move(face));
  }
}

bool lookFixedType(int type) { return type == 45 || type == 47 || type == 50 || (type >= 52 && type <= 54); }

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
  if (no == playerNo) fullRestore();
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

  costumeEyeChange2(c, cosNo, eyeColor, 0);
}

void Main::costumeEyeChange(int no, int cosNo, int eyeColor, int lod) {
  dressBody(character(no), cosNo, eyeColor, lod, true);
}

void Main::costumeEyeChange2(Character* ob, int cosNo, int eyeColor, int lod) {
  dressBody(ob, cosNo, eyeColor, lod, false);
}

void Main::dressBody(Character* ob, int cosNo, int eyeColor, int lod, bool noteTable) {
  if (!ob || lookFixedType(ob->type) || (ob->no == playerNo && ob->model > 1)) return;
  // What shows may differ from the record's costume (the towel while changing, the pyjamas at
  // home): the record keeps cosNo, the character notes what is shown.
  ob->shownCosNo = cosNo;
  eng::SkinnedMeshRenderer* body = ob->skinRender.get();
  if (!body) return;
  const bool boy = ob->sex == 1;
  eyeColor = std::clamp(eyeColor, 0, boy ? 4 : 6);
  if (boy) cosNo = std::clamp(cosNo, 0, 6);
  if (boy && ob->no <= 59) {
    boysBody(*this, *ob, std::clamp(ob->hairColor, 0, 4), cosNo);
    return;
  }
  const bool model1 = ob->model == 1;
  // Model 1 has no body for costume 8: it keeps the one it wears.
  if (model1 && cosNo == 8) return;
  girlsBodyMesh(*this, *body, model1, cosNo, lod, noteTable);
  girlsCostume(*this, *body, model1, cosNo, eyeColor);
  if (!model1 && ob->type == 4) body->setQuality(eng::SkinQuality::Bone2);
}

eng::RoutineHandle Main::ChangeElements(float delay) {
  return start(changeElementsSteps(delay), "ChangeElements", eng::PauseMode::RunsWhilePaused);
}

eng::Routine Main::changeElementsSteps(float delay) {
  // Frame time, not game time: the editor's look does not follow the game speed.
  if (delay > 0.0f) co_await eng::seconds(delay);
  if (const Character* c = cc.get())
    setupHair(c->no, c->hairNo, c->rev, c->hairColor, c->eyeColor, c->megane, c->cosNo);
  co_await eng::seconds(0.4f);
}

void Main::fullRestore() {
  if (!BloodOk || !env1.BloodOK2) return;
  eng::SceneObject* model = characterObject(playerNo);
  if (!model) return;
  if (eng::TexturePainter* painter = world().findService<eng::TexturePainter>()) painter->clear(*model);
}

}  // namespace game
