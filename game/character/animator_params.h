#pragma once
// The character models' animator parameters that the walk, the standing pose and the IK pass set
// or read every frame, by hashed id (the names are those of assets/anim/).
#include "engine/animation/animation_controller.h"

namespace game {

inline constexpr eng::AnimatorParameterId kAnimSpeed{"speed"};
inline constexpr eng::AnimatorParameterId kAnimSitDown{"SitDown"};
inline constexpr eng::AnimatorParameterId kAnimSitDown2{"SitDown2"};
inline constexpr eng::AnimatorParameterId kAnimCrouch{"Crouch"};
inline constexpr eng::AnimatorParameterId kAnimSleep{"Sleep"};
inline constexpr eng::AnimatorParameterId kAnimPiano{"Piano"};
inline constexpr eng::AnimatorParameterId kAnimBlackBoard{"BlackBoard"};
// A zombie's posture and gaits, set by its frame every frame.
inline constexpr eng::AnimatorParameterId kAnimZombie{"Zombie"};
inline constexpr eng::AnimatorParameterId kAnimZomWalk{"ZomWalk"};
inline constexpr eng::AnimatorParameterId kAnimZomCrawl{"ZomCrawl"};
inline constexpr eng::AnimatorParameterId kAnimZomEat{"ZomEat"};

}  // namespace game
