#include "game/interface/canvas_fix.h"

#include "engine/core/scene_file.h"
#include "engine/core/scene_object.h"
#include "engine/ui/ui_widgets.h"

namespace game {

void CanvasFix::onEnable() {
  // Without a canvas above it there is nothing to put in front.
  eng::Canvas* canvas = object().getComponentInParent<eng::Canvas>();
  if (canvas && canvas->sortingOrder() != kFrontOrder) canvas->setSortingOrder(kFrontOrder);
}

void CanvasFix::registerComponent() {
  eng::registerComponent<CanvasFix>("CanvasFix", [](CanvasFix&, const eng::FieldReader&) {});
}

}  // namespace game
