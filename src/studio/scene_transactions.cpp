/*
 * begin constructs the transaction object and commit destroys it; with none open, commit does
 * nothing.
 */
#include "studio/scene_transactions.h"

#include <cassert>

void SceneMotionTransactions::begin(double animation_s) {
  assert(!open_);
  open_.emplace(animation_s);
}

void SceneMotionTransactions::commit() { open_.reset(); }
