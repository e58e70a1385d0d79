#pragma once
// PNG files of the window's pictures.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace win {

// Writes `rgba` (width x height pixels, 4 bytes each, rows from the top) as a PNG file. Answers
// the reason when it cannot.
std::optional<std::string> writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace win
