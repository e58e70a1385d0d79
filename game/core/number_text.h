#pragma once
// Numbers written into the game's texts by fixed formats: one and no decimals rounded to nearest
// with halves away from zero ("0.0" and "0"), whole numbers, and yen shown as dollars. Each
// appends to a text the caller keeps, so a line rebuilt every frame needs no new buffer.
#include <string>

namespace game::numbers {

// `v` rounded to `decimals` (0 or 1) places, halves away from zero, written "0" or "0.0". A value
// that rounds to zero is written without a minus sign.
void appendFixed(std::string& out, double v, int decimals);
inline void appendF1(std::string& out, float v) { appendFixed(out, static_cast<double>(v), 1); }
inline void appendF0(std::string& out, float v) { appendFixed(out, static_cast<double>(v), 0); }
void appendInt(std::string& out, long long n);
// Yen as dollars, yen / 100 with one decimal ("8.5" for 850), rounded in whole numbers so that no
// binary fraction can tip a half.
void appendDollars(std::string& out, int yen);
// A price or a sum of yen as the dollar texts show it: whole dollars bare ("5" for 500),
// otherwise as appendDollars ("2.5" for 250).
void appendPrice(std::string& out, int yen);

}  // namespace game::numbers
