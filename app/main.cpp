/*
 * Passes the command-line words to runSchool and returns its exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return app::runSchool(args, std::cout, std::cerr);
}
