#pragma once
// One on-screen button (A, B, X, Y, L or R) of the in-game pad "/Canvas/Game/Joypad": its
// one-frame click, its held state and the flash that follows each click. The button's image and
// event trigger sit on the same object; the pointer callbacks are added to that trigger when the
// button starts, so a hidden pad (an inactive object) gets no pointer events at all.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace eng {
class Image;
struct PointerEventData;
}  // namespace eng

namespace game {

class Joypad final : public eng::Behaviour {
 public:
  // A click counts in exactly one frame for every reader: the frame it arrived in, or the next
  // frame for a click delivered between frames (a test driving the interface). Keeping the frame
  // number instead of a flag cleared by the steps means no physics step at the start of a frame
  // can eat a click that arrived before it.
  bool onClicked() const;
  // True while the button is pressed; onUp from a release until the next press.
  bool onDown = false;
  bool onUp = false;
  eng::Ref<eng::Image> im;
  eng::Vec4 cc{1.0f};  // the image colour at start
  eng::Vec3 sc{1.0f};  // the local scale at start
  uint64_t clickFrame = 0;  // 0: never clicked

  void onStart() override;
  void Clicked(const eng::PointerEventData& e);
  void Down(const eng::PointerEventData& e);
  void Up(const eng::PointerEventData& e);
  // The click flash: 10 frames growing and brightening, 10 shrinking, then the colour it found
  // at its start and the start scale again; 21 frames in all. Every click starts its own.
  eng::Routine clickButton();

  static void registerComponent();
};

}  // namespace game
