/*
 * Owns the one shared set of override tables and empties it by id or as a whole.
 */
#include "react/action_remote.h"

#include "core/log.h"
#include "platform/thread_checks.h"

TALVENActionRemote& TALVENActionRemote::shared() {
  static TALVENActionRemote remote;
  return remote;
}

void TALVENActionRemote::release(const std::vector<std::string>& ids) {
  TALVEN_ASSERT_MAIN_THREAD();
  for (const std::string& id : ids) {
    // A claim list holds ids only, not the table each was written to, so all three are tried.
    gains.erase(id);
    spreads.erase(id);
    positions.erase(id);
  }
}

void TALVENActionRemote::clearAll() {
  TALVEN_ASSERT_MAIN_THREAD();
  if (gains.empty() && spreads.empty() && positions.empty()) return;
  talvenLog(TALVENLogLevel::info, "🎯 Fernzugriffe geraeumt (" + std::to_string(gains.size()) + " gain, " +
                                      std::to_string(spreads.size()) + " spread)");
  gains.clear();
  spreads.clear();
  positions.clear();
}
