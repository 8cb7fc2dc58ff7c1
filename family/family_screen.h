// The family screen's loop, one pass at a time: MAIN runs it to the end, and a
// driver such as the random-key test runs the very same passes.
#pragma once

#include "family/main_screen_internal.h"
#include "foundation/program/program.h"

namespace kl::family {

class FamilyScreenLoop {
 public:
  // Opens the family screen over the whole terminal and starts as a fresh
  // MAIN does: the header lines read, RIN 1 and its first marriage current.
  explicit FamilyScreenLoop(Program& p);
  FamilyScreenLoop(const FamilyScreenLoop&) = delete;
  FamilyScreenLoop& operator=(const FamilyScreenLoop&) = delete;

  // One pass: shows the header lines and CUR_RIN's family, takes one input on
  // the table and runs its command step (one unit of work). False when the
  // user confirmed the exit; the screen stays open until close().
  bool pass();
  // Back to the start state of a fresh MAIN, after a confirmed exit.
  void restart();
  void close() { screen_.close(); }

 private:
  Program& p_;
  Window screen_;
  MainState st_;
};

}  // namespace kl::family
