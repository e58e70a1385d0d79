// The look services the school day calls. The costume change keeps the look the model's
// template brought and notes the costume shown. The missions live in missions.cpp; the balloon,
// message line and floating texts in speech.cpp.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/animation/animator.h"
#include "engine/render/renderer.h"
#include "engine/core/resources.h"
#include "engine/physics/rigidbody.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"
#include "engine/core/world.h"
#include "game/character/character.h"
#include "game/core/main.h"
#include "game/core/world_tables.h"

namespace game {

void Main::costumeEyeChange(int no, int cosNo, int eyeColor, int lod) {
  (void)eyeColor;
  (void)lod;
  // What shows may differ from the record's costume (the towel while changing, the pyjamas at
  // home): the record keeps cosNo, the character notes what is shown.
  if (Character* c = character(no)) c->shownCosNo = cosNo;
}

}  // namespace game
