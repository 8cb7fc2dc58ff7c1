// A database for a benchmark: a new temporary directory with the five data
// files made empty there and the program's file names pointing at them. A
// store failure ends the benchmark with a message.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "foundation/program/program.h"

namespace kl {

inline std::string newBenchDirectory() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kinledger-bench-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

inline void createBenchDatabase(Program& p, const std::string& dir) {
  Database& db = p.db;
  db.store.setFatalHandler([](const std::string& file, int code, std::string_view text) {
    std::fprintf(stderr, "fatal store error: %s %d %.*s\n", file.c_str(), code,
                 static_cast<int>(text.size()), text.data());
    std::exit(2);
  });
  db.nameFilesIn(dir);
  p.takeFileNames();
  p.START_PATH = dir;
  if (!db.store.attach(dir)) throw std::runtime_error("attach failed");
  for (StoreFile* f : db.dataFiles())
    if (!f->create()) throw std::runtime_error("create failed");
}

}  // namespace kl
