#pragma once
// The advert and native-switch components scene files may carry.
namespace game {

// Registers RewardedAdScript, Receiver, BtnShield, ShowAD, StartPanel, GameScene, APKManager,
// GiftBoxOnClick and EyeManager with the scene loader.
void registerAdComponents();

}  // namespace game
