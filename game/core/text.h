#pragma once
// A text of the game in its named variants. The tables of the game order their pairs
// differently, so a text is never picked by position in a pair, only by variant name.
#include <string_view>

namespace game {

struct Text {
  const char* ja = "";                // Japanese, shown while Main::English is clear
  const char* second = "";            // shown while Main::English is set (mostly Chinese)
  const char* third = nullptr;        // translated variant, where the game has one

  // The variant for the given flags; a missing third falls back to the two-way choice.
  constexpr std::string_view pick(bool english, bool translated = false) const {
    if (translated && third) return third;
    return english ? second : ja;
  }
};

// The variant that Main's language flags choose now (Main::English; the third only where
// `translated` asks for it and Main::Spanish is set).
std::string_view shown(const Text& text, bool translated = false);

}  // namespace game
