#pragma once
// Table runner for the strict decoders: each row changes a valid document at
// one place and says whether it still decodes and, if not, where it fails.
#include "core/json_strict.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <span>

struct StrictCase {
  const char* pointer;                // JSON pointer of the key to change
  std::optional<nlohmann::json> value;  // none: remove the key
  const char* failsAt;                // the error's path; nullptr: still decodes
};

template <typename Decode>
void runStrictCases(const nlohmann::json& valid, std::span<const StrictCase> cases, Decode decode) {
  for (const StrictCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pointer << " -> " << (c.value ? c.value->dump() : "removed"));
    nlohmann::json document = valid;
    const nlohmann::json::json_pointer at(c.pointer);
    if (c.value)
      document[at] = *c.value;
    else
      document[at.parent_pointer()].erase(at.back());
    if (c.failsAt == nullptr) {
      EXPECT_NO_THROW(decode(document.dump()));
      continue;
    }
    try {
      decode(document.dump());
      ADD_FAILURE() << "decoded although it should fail";
    } catch (const TALVENDecodingError& e) {
      EXPECT_EQ(e.path(), c.failsAt) << e.what();
    }
  }
}
