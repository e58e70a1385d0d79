#pragma once
// A fixture for tests of the `school run` command: each test works in a fresh folder of its own
// (never the real home) and reads what the command printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/run.h"

namespace app::testing {

class TempFolderRun : public ::testing::Test {
 protected:
  using Args = std::vector<std::string>;
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("school-app-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // `school run` with these flags.
  int run(Args args) {
    out_.str("");
    err_.str("");
    args.insert(args.begin(), "run");
    return app::runSchool(args, out_, err_);
  }
  // A run with its own data folder in the test's folder.
  int runHere(Args args) {
    args.insert(args.end(), {"--data", (dir_ / "data").string()});
    return run(std::move(args));
  }

  std::filesystem::path dir_;
  std::ostringstream out_, err_;
};

}  // namespace app::testing
