/*
 * Formats rounded decimals, whole numbers and yen amounts onto the end of the caller's string.
 */
#include "game/core/number_text.h"

#include <cmath>
#include <cstdio>

namespace game::numbers {

void appendFixed(std::string& out, double v, int decimals) {
  const double scale = decimals == 0 ? 1.0 : 10.0;
  double r = std::round(v * scale) / scale;
  // -0.0 equals 0.0, so this drops the sign: -0.04 prints "0.0".
  if (r == 0.0) r = 0.0;
  char s[48];
  std::snprintf(s, sizeof s, decimals == 0 ? "%.0f" : "%.1f", r);
  out += s;
}

void appendInt(std::string& out, long long n) {
  char s[24];
  std::snprintf(s, sizeof s, "%lld", n);
  out += s;
}

void appendDollars(std::string& out, int yen) {
  const long long y = yen;
  // Five away from zero before the truncating division: 845 becomes 85 tenths, "8.5".
  const long long tenths = (y >= 0 ? y + 5 : y - 5) / 10;
  if (tenths < 0) out += '-';
  const long long a = tenths < 0 ? -tenths : tenths;
  appendInt(out, a / 10);
  out += '.';
  out += static_cast<char>('0' + a % 10);
}

void appendPrice(std::string& out, int yen) {
  if (yen % 100 == 0) appendInt(out, yen / 100);
  else appendDollars(out, yen);
}

}  // namespace game::numbers
