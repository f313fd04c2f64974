#pragma once
// Strict decoding of the package documents (manifest.json, spatial.json): every
// key a record names must have exactly its JSON type, required keys must be
// present and not null, and the first violation fails the whole document with a
// TALVENDecodingError that names the key and the reason. Keys a record does not
// name are skipped. Plain C++; any thread except the render thread.
//
// A record decoder is written as a specialisation of StrictValue<T>:
//   template <> struct StrictValue<Thing> {
//     static Thing decode(const nlohmann::json& v, const JsonPath& at) {
//       StrictObject o(v, at);
//       return {o.required<std::string>("name"), o.optional<float>("gain")};
//     }
//   };
#include "core/package_types.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The decoding error of a package document. what() reads
// "<document>: <key path>: <reason>", for example
// "spatial.json: tracks[2].type: unknown value \"object\"".
class TALVENDecodingError : public std::runtime_error {
 public:
  TALVENDecodingError(std::string path, std::string reason);
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// A position inside a document while it is decoded. Each level lives on the
// decoder's stack and points at its parent; the text is built only for an error.
class JsonPath {
 public:
  explicit JsonPath(std::string_view document) : document_(document) {}
  JsonPath child(std::string_view key) const { return JsonPath(this, key, 0); }
  JsonPath element(size_t index) const { return JsonPath(this, {}, index); }
  std::string text() const;
  [[noreturn]] void fail(std::string reason) const;

 private:
  JsonPath(const JsonPath* parent, std::string_view key, size_t index)
      : parent_(parent), key_(key), index_(index) {}
  const JsonPath* parent_ = nullptr;
  std::string_view document_;
  std::string_view key_;
  size_t index_ = 0;
};

// Parses the bytes of a document; invalid JSON fails like a decoding error.
nlohmann::json parseStrictDocument(std::string_view bytes, const JsonPath& root);

// The decoder of one value type. Specialised below for texts, truth values,
// numbers, the enumerations read from JSON, lists and maps; records add their own.
template <typename T>
struct StrictValue;

template <>
struct StrictValue<std::string> {
  static std::string decode(const nlohmann::json& v, const JsonPath& at);
};
template <>
struct StrictValue<bool> {
  static bool decode(const nlohmann::json& v, const JsonPath& at);
};
// Any JSON number that fits the type (a Boolean is not a number).
template <>
struct StrictValue<double> {
  static double decode(const nlohmann::json& v, const JsonPath& at);
};
template <>
struct StrictValue<float> {
  static float decode(const nlohmann::json& v, const JsonPath& at);
};
// A whole number within the 64-bit range; 3.0 counts as whole, 2.5 does not.
template <>
struct StrictValue<int64_t> {
  static int64_t decode(const nlohmann::json& v, const JsonPath& at);
};
// Exactly one of the raw texts; letter case counts.
template <>
struct StrictValue<TALVENTrackType> {
  static TALVENTrackType decode(const nlohmann::json& v, const JsonPath& at);
};
template <>
struct StrictValue<TALVENInterpolation> {
  static TALVENInterpolation decode(const nlohmann::json& v, const JsonPath& at);
};

template <typename T>
struct StrictValue<std::vector<T>> {
  static std::vector<T> decode(const nlohmann::json& v, const JsonPath& at) {
    if (!v.is_array()) at.fail("expected an array");
    std::vector<T> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) out.push_back(StrictValue<T>::decode(v[i], at.element(i)));
    return out;
  }
};

template <typename T>
struct StrictValue<std::map<std::string, T>> {
  static std::map<std::string, T> decode(const nlohmann::json& v, const JsonPath& at) {
    if (!v.is_object()) at.fail("expected an object");
    std::map<std::string, T> out;
    for (const auto& [key, item] : v.items()) out.emplace(key, StrictValue<T>::decode(item, at.child(key)));
    return out;
  }
};

// A JSON object being decoded into a record.
class StrictObject {
 public:
  // Fails unless the value is an object.
  StrictObject(const nlohmann::json& value, const JsonPath& at);

  // A required key: absent or null fails.
  template <typename T>
  T required(std::string_view key) const {
    const JsonPath at = path_.child(key);
    const nlohmann::json* v = find(key);
    if (v == nullptr || v->is_null()) at.fail("required key is missing");
    return StrictValue<T>::decode(*v, at);
  }

  // An optional key: absent or null gives no value; present, it must decode.
  template <typename T>
  std::optional<T> optional(std::string_view key) const {
    const nlohmann::json* v = find(key);
    if (v == nullptr || v->is_null()) return std::nullopt;
    return StrictValue<T>::decode(*v, path_.child(key));
  }

 private:
  const nlohmann::json* find(std::string_view key) const;
  const nlohmann::json& value_;
  const JsonPath& path_;
};
