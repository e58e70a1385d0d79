// The other players of the room as ghosts, and the gifts they send: the slot set-up, the user
// list's placement and the command list's handling. Slot i always shows line i of the user
// list; a ghost only marks where its player last posted and takes part in nothing else.
#include <string>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_widgets.h"
#include "game/character/character.h"
#include "game/core/call_log.h"
#include "game/core/main.h"

namespace game {

namespace {

constexpr size_t kGhostLabelChars = 16;
constexpr int kLastGiftableFood = 12;  // foods 0..12: not the medicine nor the bag

void setLabel(eng::SceneObject* label, const std::string& text) {
  if (!label) return;
  if (eng::TextMesh* t = label->getComponent<eng::TextMesh>()) t->setText(text);
}

std::string fieldText(const eng::Ref<eng::InputField>& field) {
  const eng::InputField* f = field.get();
  return f ? f->text() : std::string();
}

}  // namespace

void Main::setupGhostSlot(int slot) {
  noteCall(Call::setupGhostSlot, -1, {slot});
  if (slot < 0 || slot >= ghostCount) return;
  const auto i = static_cast<size_t>(slot);
  if (netGhost[i]) return;
  eng::SceneObject* ghost = world().resources().instantiate("Sorvane/netGhost", eng::Vec3(0.0f), eng::kIdentity);
  if (!ghost) return;
  Tools::StripClone(ghost);
  netGhost[i] = ghost;
  netGhostName[i] = ghost->findDeep("StatusText");
  netGhostName2[i] = ghost->findDeep("StatusTextOutline");
  netGhostIsItemHave[i] = 0;
  netGhostKey[i].clear();
}

void Main::placeGhosts(std::string_view reply) {
  const std::vector<std::string_view> lines = share::Split(reply, "\n");
  const size_t slots = static_cast<size_t>(std::min(ghostMaxSetting(), ghostCount));
  for (size_t i = 0; i < lines.size() && i < slots; ++i) {
    const std::optional<share::UserLine> line = share::parseUserLine(lines[i]);
    if (!line) continue;
    eng::SceneObject* ghost = netGhost[i].get();
    if (!ghost) continue;
    ghost->setPosition(line->position);
    ghost->setEulerAngles(eng::Vec3(0.0f, line->heading, 0.0f));
    netGhostKey[i].assign(line->name);
    const std::string shown = Tools::ClipForDisplay(line->name, kGhostLabelChars);
    setLabel(netGhostName[i].get(), shown);
    setLabel(netGhostName2[i].get(), shown);
    if (line->item) netGhostIsItemHave[i] = *line->item;
  }
}

void Main::handleCommands(std::string_view reply) {
  // Every line is read: the reply holds every player's commands, and a gift for this player may
  // come after any number of others.
  const std::string chatKey = playerKey(fieldText(ChatNameField));
  const std::string ghostKey = playerKey(fieldText(GhostNameField));
  bool ackChat = false, ackGhost = false;
  for (std::string_view line : share::Split(reply, "\n")) {
    const std::optional<share::CmdLine> cmd = share::parseCmdLine(line);
    if (!cmd) continue;
    const bool forChat = cmd->addressee == chatKey;
    const bool forGhost = cmd->addressee == ghostKey;
    if (!forChat && !forGhost) continue;
    if (cmd->verb != "give") continue;
    const int item = getItemNo(cmd->item);
    Character* p = character(playerNo);
    if (!p || p->holdItem || item < 0 || item > kLastGiftableFood) continue;
    // The game's own food of that number: the path never comes from the received text.
    const std::string_view name = Character::foods[static_cast<size_t>(item)];
    eng::SceneObject* food =
        world().resources().instantiate("foods/" + std::string(name), p->object().position(), eng::kIdentity);
    if (!food) {
      eng::logWarning("share: no model for the received food \"%s\"; the gift stays pending", std::string(name).c_str());
      continue;
    }
    Tools::StripClone(food);
    p->itemEquipRightHand(food);
    const std::string received(cmd->item);
    const std::string sender = cmd->sender.empty() ? std::string(English ? "noname" : "名無し") : std::string(cmd->sender);
    p->showMessage(English ? sender + " gives " + received + " to you" : sender + "より" + received + "を受け取った");
    ackChat = ackChat || forChat;
    ackGhost = ackGhost || forGhost;
  }
  // Each key a gift was accepted for is acknowledged, whatever window is open.
  if (ackChat) shareRequest(share::unsetTarget(chatKey));
  if (ackGhost && ghostKey != chatKey) shareRequest(share::unsetTarget(ghostKey));
}

}  // namespace game
