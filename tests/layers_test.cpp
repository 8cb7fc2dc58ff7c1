// The layer check of the build: run on a scratch tree of one or two files, it
// must refuse an include from a floor above (in either include form) and a
// file outside every floor, and pass the includes each floor may use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/store_support.h"

namespace kl {
namespace {

// Runs the checker on a tree holding `file` with the one line `line`, beside
// a harmless header of the data floor. True when the check passes.
bool layersPass(const std::string& file, const std::string& line) {
  test::TempDir root;
  for (const auto& [path, text] : {std::pair<std::string, std::string>{file, line},
                                   {"foundation/data/database.h", "#pragma once"}}) {
    std::filesystem::create_directories(std::filesystem::path(root.file(path)).parent_path());
    std::ofstream(root.file(path), std::ios::app) << text << "\n";
  }
  const std::string command = std::string(KL_CMAKE) + " -DROOT=" + root.path() + " -P " +
                              KL_SOURCE_DIR + "/cmake/check_layers.cmake >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(Layers, CheckRefusesUpwardIncludesInBothFormsAndPassesDownwardOnes) {
  struct Case {
    const char* file;
    const char* line;
    bool passes;
  };
  const Case cases[] = {
      // Upward, both forms.
      {"foundation/store/a.cpp", "#include \"foundation/data/database.h\"", false},
      {"foundation/store/a.cpp", "#include <foundation/data/database.h>", false},
      {"choose/a.cpp", "#include \"family/family.h\"", false},
      {"editing/a.cpp", "  #  include <reports/reports.h>", false},
      {"interchange/a.cpp", "#include \"editing/editing.h\"", false},
      {"family/a.cpp", "#include <app/cli.h>", false},
      // A file on no floor, and a quoted include without a folder.
      {"misc/a.cpp", "#include <string>", false},
      {"charts/a.cpp", "#include \"chart.h\"", false},
      // Own floor and below, both forms; system headers; tests take anything.
      {"foundation/data/a.cpp", "#include \"foundation/data/database.h\"", true},
      {"reports/a.cpp", "#include <foundation/data/database.h>", true},
      {"family/a.cpp", "#include \"choose/choose.h\"", true},
      {"app/a.cpp", "#include <family/family.h>", true},
      {"foundation/store/a.cpp", "#include <gtest/gtest.h>", true},
      {"tests/a_test.cpp", "#include \"app/cli.h\"", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(layersPass(c.file, c.line), c.passes) << c.file << ": " << c.line;
}

}  // namespace
}  // namespace kl
