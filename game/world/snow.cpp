// Snow on the scene's snowable materials (the roofs, the grounds).
#include "game/core/main.h"

#include "game/core/call_log.h"

namespace game {

void Main::setSnow(float snow) {
  for (const eng::MaterialPtr& m : snowMaterials) {
    if (!m) continue;
    if (snow == 0.0f) {
      m->setShader("Mobile/Diffuse");
    } else {
      m->setShader("Custom/Snow2");
      m->setFloat("_Snow", snow);
    }
  }
}

void Main::makeSnow() { noteCall(Call::makeSnow, -1); }

}  // namespace game
