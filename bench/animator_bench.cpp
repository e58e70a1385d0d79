/*
 * Times the animation service alone on a crowd of small bone hierarchies sharing one controller.
 * Setup runs outside the timed loop; each iteration then sets the parameters and calls runPass
 * directly, so the rest of a world step is not measured.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/world.h"

namespace {

// What a character's IK pass costs at most: the head looks at someone, both hands hold grips.
struct GripAndLook : eng::Behaviour {
  // Not owned. The callback uses it unchecked, so it must be set before the first pass.
  eng::Animator* animator = nullptr;
  void onAnimatorIK(int) override {
    const eng::Vec3 p = object().position();
    animator->setLookAtWeight(1.0f, 0.4f, 0.3f, 0.3f, 1.0f);
    animator->setLookAtPosition(p + eng::Vec3(1.0f, 1.5f, 4.0f));
    animator->setIKPosition(eng::AvatarIKGoal::LeftHand,
                            animator->getIKPosition(eng::AvatarIKGoal::LeftHand) + eng::kForward);
    animator->setIKPositionWeight(eng::AvatarIKGoal::LeftHand, 1.0f);
    animator->setIKPosition(eng::AvatarIKGoal::RightHand, p + eng::kRight);
    animator->setIKPositionWeight(eng::AvatarIKGoal::RightHand, 1.0f);
  }
};

// One animation pass of 80 characters on the school's controller, walking and talking: the
// parameters the per-frame update sets, the states advancing, then an IK callback each.
void BM_AnimationPassOf80Animators(benchmark::State& state) {
  eng::WorldDef def;
  // Two steps up from bench/animator_bench.cpp reach the project root, so the source tree must
  // still be there at run time.
  def.assetRoot = std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
  eng::World world(def);
  auto& animation = world.service<eng::Animation>();
  const auto controller = animation.controller("character");
  std::vector<eng::Animator*> animators;
  for (int i = 0; i < 80; ++i) {
    auto& root = world.createObject("npc" + std::to_string(i));
    root.setPosition({static_cast<float>(i), 0.0f, 0.0f});
    auto& hips = world.createObject("Hips", &root);
    world.createObject("Head", &world.createObject("Spine", &hips));
    world.createObject("LeftHand", &hips);
    world.createObject("RightHand", &hips);
    auto& a = root.addComponent<eng::Animator>();
    a.setController(controller);
    root.addComponent<GripAndLook>().animator = &a;
    animators.push_back(&a);
  }
  // Two frames before timing keep first-frame work out of the result.
  world.run(2);
  uint64_t frame = 0;
  for (auto _ : state) {
    ++frame;
    for (size_t i = 0; i < animators.size(); ++i) {
      eng::Animator* a = animators[i];
      // Adding i staggers the switches between standing and walking: in frame 20, character 69
      // gets 89 / 90 = 0 and stands, character 70 gets 90 / 90 = 1 and walks.
      a->setFloat("speed", ((frame + i) / 90) % 2 ? 1.2f : 0.0f);
      a->setBool("Crouch", false);
      a->setBool("SitDown", false);
      // With 80 indices against a period of 240, at most one character greets per frame; in frame
      // 161 it is number 79.
      if ((frame + i) % 240 == 0) a->setTrigger("Greet");
      benchmark::DoNotOptimize(a->currentState().isName("SitDown"));
    }
    animation.runPass(1.0f / 60.0f);
  }
  // Must match the number of characters built above, or the rate per character is wrong.
  state.SetItemsProcessed(state.iterations() * 80);
}
BENCHMARK(BM_AnimationPassOf80Animators);

}  // namespace
