// The level-of-detail decision: from the camera distance and the seen flag, which parts of a
// character are drawn and animated, how many bones skin its body and, for female students,
// whether the body wears the full or the reduced mesh. Every switch writes only on a change (the
// decision runs for the whole cast every frame), and a student's level is kept in `useLOD` so the
// mesh and materials are swapped once per change of level.
#include <cstddef>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/render/renderer.h"
#include "engine/core/scene_object.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

// A costume with a reduced body: 1, and 8 or more except 11 and 12.
bool hasReducedCostume(int cosNo) { return cosNo == 1 || (cosNo >= 8 && cosNo != 11 && cosNo != 12); }

template <class T>
const T* at(const std::vector<T>& list, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size() || !list[static_cast<std::size_t>(index)]) {
    return nullptr;
  }
  return &list[static_cast<std::size_t>(index)];
}

// The parts a row of the tables switches. Unset: the row leaves the part alone.
enum class Want { Keep, Off, On };
struct Row {
  Want body = Want::Keep, animation = Want::Keep, hair = Want::Keep, glasses = Want::Keep;
  Want armBand = Want::Keep, balloon = Want::Keep, line = Want::Keep;
};

Want on(bool b) { return b ? Want::On : Want::Off; }

// Renderers and the animator alike: `enabled` and `setEnabled`.
template <class Part>
void lodSwitch(Character& c, Part* part, bool want) {
  if (!part || part->enabled() == want) return;
  part->setEnabled(want);
  noteCall(Call::lodSwitch, c.no);
}

void lodSkinning(Character& c, eng::SkinQuality q) {
  eng::SkinnedMeshRenderer* body = c.skinRender.get();
  if (!body || body->quality() == q) return;
  body->setQuality(q);
  noteCall(Call::lodSwitch, c.no);
}

void lodApply(Character& c, const Row& row) {
  auto apply = [](Want w, auto&& fn) {
    if (w != Want::Keep) fn(w == Want::On);
  };
  apply(row.body, [&](bool w) { lodSwitch(c, c.skinRender.get(), w); });
  apply(row.animation, [&](bool w) { lodSwitch(c, c.anim.get(), w); });
  apply(row.hair, [&](bool w) {
    lodSwitch(c, c.myHair.get(), w);
    lodSwitch(c, c.myHair2.get(), w);
  });
  apply(row.glasses, [&](bool w) { lodSwitch(c, c.myMegane.get(), w); });
  apply(row.armBand, [&](bool w) { lodSwitch(c, c.armBand.get(), w); });
  apply(row.balloon, [&](bool w) {
    eng::SceneObject* b = c.Baloon.get();
    if (!b || b->activeSelf() == w) return;
    b->setActive(w);
    noteCall(Call::lodSwitch, c.no);
  });
  apply(row.line, [&](bool w) { lodSwitch(c, c.LR.get(), w); });
}

// The body of a female student: the full mesh (costume, face; two bones) or the reduced one
// (reduced face, costume; one bone).
void lodSwapMesh(Character& c, bool reduced) {
  eng::SkinnedMeshRenderer* body = c.skinRender.get();
  const Main* m = c.main.get();
  const int cosNo = c.cosNo;
  const int eyeColor = c.eyeColor;
  if (!body || !m) return;
  // The costume and eye numbers come from saved records: a number past the tables leaves the
  // body as it is rather than reading beyond them.
  const eng::MaterialPtr* costume = at(m->costuneMaterials, cosNo);
  if (!costume) return;
  std::vector<eng::MaterialPtr> list = body->sharedMaterials();
  if (list.size() < 2) list.resize(2);
  if (!reduced) {
    const eng::MeshPtr* full = at(m->humanoidMeshes, 1);
    const eng::MaterialPtr* face = at(m->faceMaterials, eyeColor);
    if (!full || !face) return;
    body->setSharedMesh(*full);
    list[0] = *costume;
    list[1] = *face;
    body->setQuality(eng::SkinQuality::Bone2);
  } else {
    // At low graphics quality the reduced body wears the plain costume whatever the costume.
    const eng::MaterialPtr* cloth = m->qualitySetting() != 0 ? costume : at(m->costuneMaterials, 13);
    if (!m->LODMESH_L || !m->LODFaceMat || !cloth) return;
    body->setSharedMesh(m->LODMESH_L);
    list[0] = m->LODFaceMat;
    list[1] = *cloth;
    body->setQuality(eng::SkinQuality::Bone1);
  }
  body->setSharedMaterials(std::move(list));
  noteCall(Call::lodMeshSwap, c.no);
}

}  // namespace

void Character::LOD() {
  noteCall(Call::LOD, no);
  if (IsPlayer() || type == 45 || type == 47 || type == 52 || type == 53) return;
  const float d = distCamera;
  // A walk to the swimming club counts as seen even in a frame without an IsRendered pass.
  const bool seen = isRendere || state == st::toSwimmingClub;
  const bool hair = myHair || myHair2;
  const Want worn = isArmBand ? Want::On : Want::Keep;
  Row row;

  if (sex == 1 && (type == 0 || type == 51)) {
    if (!isDead) {
      int level = 1;
      if (type == 51 && d >= 50.0f) {
        level = 3;
      } else if (d >= 15.0f && !inPool) {
        level = 2;
      }
      row.body = row.animation = row.glasses = on(level != 3);
      row.armBand = level == 3 ? Want::Off : worn;
      row.balloon = row.line = on(level == 1);
      lodApply(*this, row);
      useLOD = level;
    } else {
      const bool hidden = d >= 40.0f || (d > 15.0f && !seen);
      row.body = row.glasses = on(!hidden);
      row.animation = row.line = Want::Off;
      row.armBand = hidden ? Want::Off : worn;
      row.balloon = hidden ? Want::Keep : Want::On;
      lodApply(*this, row);
    }
    return;
  }

  auto corpse = [&] {
    const bool hidden = d >= 50.0f || (d > 15.0f && !seen);
    row.body = row.hair = row.glasses = on(!hidden);
    row.animation = row.line = Want::Off;
    row.balloon = hidden ? Want::Keep : Want::On;
    lodApply(*this, row);
  };
  if (isRagDoll) {
    corpse();
    return;
  }
  if (type == 50) {
    if (isDead) {
      const bool hidden = d >= 30.0f || (d > 15.0f && !seen);
      row.body = on(!hidden);
      row.animation = Want::Off;
    } else {
      row.body = row.animation = Want::On;
    }
    lodApply(*this, row);
    return;
  }
  if (isDead) {
    corpse();
    return;
  }

  if ((type >= 1 && type <= 4) || type == 40 || type == 41) {
    if (!hair) return;
    const int level = d >= 60.0f ? 3 : d < 10.0f ? 1 : 2;
    row.body = row.animation = row.hair = row.glasses = on(level != 3);
    row.balloon = row.line = on(level == 1);
    lodApply(*this, row);
    lodSkinning(*this, level == 1 ? eng::SkinQuality::Bone2 : eng::SkinQuality::Bone1);
    return;
  }

  if ((type == 0 || (type == 51 && sex == 0)) && hair) {
    int level = 2;
    if (d >= 50.0f) {
      level = 3;
    } else if (d < 10.0f || inPool) {
      level = 1;
    }
    const bool reduced = hasReducedCostume(cosNo);
    // The pool keeps whatever body is on: the near level there never restores the full mesh.
    if (level == 1 && reduced && useLOD != 1 && !inPool) lodSwapMesh(*this, false);
    row.body = row.animation = row.hair = row.glasses = on(level != 3);
    row.armBand = level == 3 ? Want::Off : worn;
    row.balloon = row.line = on(level == 1);
    lodApply(*this, row);
    if (level == 2 && reduced && useLOD != 2) lodSwapMesh(*this, true);
    useLOD = level;
  }
}

}  // namespace game
