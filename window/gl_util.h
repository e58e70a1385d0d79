#pragma once
// Small OpenGL helpers of the window back end.
#include <string_view>

namespace win {

// Compiles and links a program from two sources; a failure is logged with `what` and the
// driver's message and answers 0 (the draw calls then draw nothing).
unsigned linkProgram(const char* vertexSource, const char* fragmentSource, std::string_view what);

}  // namespace win
