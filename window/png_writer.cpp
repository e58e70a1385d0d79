/*
 * Checks that the buffer matches the picture's size, hands it to stb_image_write and answers any
 * failure as text.
 */
#include "window/png_writer.h"

#include <cerrno>
#include <cstring>

// The writer's functions stay private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace win {

std::optional<std::string> writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba) {
  if (width < 1 || height < 1 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return "no picture to write to " + file.string();
  // Cleared first, so an old error from an earlier call is not reported as this one's reason.
  errno = 0;
  if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4))
    return "cannot write " + file.string() + (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return std::nullopt;
}

}  // namespace win
