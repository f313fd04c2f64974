/*
 * Decodes JSON values into C++ types and throws a TALVENDecodingError at the first one that does
 * not fit. A JsonPath is a chain of links from the current value up to the document, which fail()
 * turns into the text of the error. The StrictValue decoders test the JSON type before they
 * convert, and StrictObject makes sure of an object when it is built, before find() looks up keys
 * in it.
 */
#include "core/json_strict.h"

#include "core/json_input.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

std::string typeName(const nlohmann::json& v) {
  // nlohmann says "number" for every number; the reason should say which kind.
  if (v.is_number_float()) return "a fractional number";
  if (v.is_number()) return "a whole number";
  if (v.is_boolean()) return "a truth value";
  return std::string("a ") + v.type_name();
}

// Relies on fail() throwing: the decoders go straight on to convert after calling this, without a
// return of their own.
[[noreturn]] void expected(const JsonPath& at, std::string_view what, const nlohmann::json& v) {
  at.fail("expected " + std::string(what) + ", found " + typeName(v));
}

}  // namespace

// The base is initialised first, so the message copies path and reason before they are moved into
// the members.
TALVENDecodingError::TALVENDecodingError(std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

// Collects the links from the innermost outwards, then writes them in reverse. In a document
// "a.json", the steps tracks, 2 and name give "a.json: tracks[2].name". Parents are plain pointers
// and must still be alive here.
std::string JsonPath::text() const {
  std::vector<const JsonPath*> chain;
  for (const JsonPath* p = this; p != nullptr; p = p->parent_) chain.push_back(p);
  std::string out(chain.back()->document_);
  std::string keys;
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    const JsonPath& step = **it;
    // A null data pointer, not an empty view, marks an index step, so an empty key still counts as
    // a key.
    if (step.key_.data() != nullptr) {
      if (!keys.empty()) keys += '.';
      keys += step.key_;
    } else {
      keys += '[' + std::to_string(step.index_) + ']';
    }
  }
  if (!keys.empty()) out += ": " + keys;
  return out;
}

// The path becomes text before the throw, as unwinding may destroy the links.
void JsonPath::fail(std::string reason) const { throw TALVENDecodingError(text(), std::move(reason)); }

nlohmann::json parseStrictDocument(std::string_view bytes, const JsonPath& root) {
  if (!jsonNestingWithinLimit(bytes))
    root.fail("not valid JSON (nested deeper than " + std::to_string(kMaxJsonDepth) + " levels)");
  try {
    // Parses with exceptions, unlike parseJsonInput, because the error should carry the parser's
    // reason.
    return nlohmann::json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::exception& e) {
    // A syntax error or a number beyond the double range (1e400). Drop the
    // library's "[json.exception.parse_error.101] " tag; keep its position and reason.
    std::string reason = e.what();
    // end + 2 takes the bracket and the space along; a reason without the tag stays whole.
    if (const size_t end = reason.find("] "); reason.starts_with("[json.exception") && end != std::string::npos)
      reason.erase(0, end + 2);
    root.fail("not valid JSON (" + reason + ")");
  }
}

std::string StrictValue<std::string>::decode(const nlohmann::json& v, const JsonPath& at) {
  if (!v.is_string()) expected(at, "a text", v);
  return v.get<std::string>();
}

bool StrictValue<bool>::decode(const nlohmann::json& v, const JsonPath& at) {
  if (!v.is_boolean()) expected(at, "true or false", v);
  return v.get<bool>();
}

// Whole numbers are accepted too, truth values are not.
double StrictValue<double>::decode(const nlohmann::json& v, const JsonPath& at) {
  if (!v.is_number()) expected(at, "a number", v);
  return v.get<double>();
}

float StrictValue<float>::decode(const nlohmann::json& v, const JsonPath& at) {
  const double d = StrictValue<double>::decode(v, at);
  if (std::fabs(d) > std::numeric_limits<float>::max()) at.fail("number does not fit a 32-bit float");
  return static_cast<float>(d);
}

int64_t StrictValue<int64_t>::decode(const nlohmann::json& v, const JsonPath& at) {
  // The parser stores non-negative whole numbers as unsigned, so those need the range test below:
  // 9223372036854775808 fails there instead of wrapping to a negative number.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) at.fail("whole number out of range");
    return static_cast<int64_t>(u);
  }
  if (!v.is_number_float()) expected(at, "a whole number", v);
  const double d = v.get<double>();
  // 4.0 passes as 4, while 4.5 fails with "found 4.5". An infinity equals its own truncation and
  // is caught by the range test that follows.
  if (std::trunc(d) != d) at.fail("expected a whole number, found " + v.dump());
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (d < -9223372036854775808.0 || d >= 9223372036854775808.0) at.fail("whole number out of range");
  return static_cast<int64_t>(d);
}

// A value that is not a text fails in the string decoder; a text without a matching type fails
// here, quoted by dump() as it stands in JSON.
TALVENTrackType StrictValue<TALVENTrackType>::decode(const nlohmann::json& v, const JsonPath& at) {
  const std::string raw = StrictValue<std::string>::decode(v, at);
  if (auto type = talvenTrackTypeFromRaw(raw)) return *type;
  at.fail("unknown value " + v.dump());
}

TALVENInterpolation StrictValue<TALVENInterpolation>::decode(const nlohmann::json& v, const JsonPath& at) {
  const std::string raw = StrictValue<std::string>::decode(v, at);
  if (auto interpolation = talvenInterpolationFromRaw(raw)) return *interpolation;
  at.fail("unknown value " + v.dump());
}

StrictObject::StrictObject(const nlohmann::json& value, const JsonPath& at) : value_(value), path_(at) {
  if (!value.is_object()) expected(at, "an object", value);
}

// nullptr means only that the key is missing; a key holding JSON null gives a pointer to that
// null.
const nlohmann::json* StrictObject::find(std::string_view key) const {
  const auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}
