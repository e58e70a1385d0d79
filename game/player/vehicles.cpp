// The five vehicles: boarding, driving and the chain's vehicle context.
#include "engine/audio/audio.h"
#include "game/character/character.h"

namespace game {

void Character::mobileRide(int no2) { (void)no2; }

void Character::mobileControl() {}

Character::Context Character::contextVehicle() { return Context::NotApply; }

void Character::playSoundLoop(eng::AudioClip au) { (void)au; }

}  // namespace game
