// The world's objects in the player's chain: the lift, the scale and the height gauge, the
// mission reward, the changing room, the balls, the bus stop, the shop counter, boarding,
// reloading and the pick-ups.
#include "game/character/character.h"

namespace game {

Character::Context Character::contextLift() { return Context::NotApply; }

Character::Context Character::contextWeighingScale() { return Context::NotApply; }

Character::Context Character::contextHeightGauge() { return Context::NotApply; }

Character::Context Character::contextMissionReward() { return Context::NotApply; }

Character::Context Character::contextChangingRoom() { return Context::NotApply; }

Character::Context Character::contextBalls() { return Context::NotApply; }

Character::Context Character::contextBusStop() { return Context::NotApply; }

Character::Context Character::contextShopCounterSales() { return Context::NotApply; }

Character::Context Character::contextBoarding() { return Context::NotApply; }

Character::Context Character::contextReload() { return Context::NotApply; }

Character::Context Character::contextPickUps() { return Context::NotApply; }

}  // namespace game
