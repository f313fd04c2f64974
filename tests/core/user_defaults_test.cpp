// The typed user defaults: each type reads back what was written, and a value
// stored as another type (or hand-edited into the file) counts as missing.
#include "core/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace user_defaults_test {
namespace {

// Replaces the whole defaults file, so a test starts from exactly this text and not from keys that
// an earlier test stored. The assertions need a void function, and a failed one leaves only this
// helper, not the calling test.
void writeDefaultsFile(const QByteArray& json) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/TALVEN";
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile file(folder + "/user_defaults.json");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(json);
}

}  // namespace

TEST(UserDefaults, TypedValuesRoundTrip) {
  writeDefaultsFile("{}");
  EXPECT_FALSE(userDefaultBool("b"));
  EXPECT_FALSE(userDefaultInt("i"));
  EXPECT_FALSE(userDefaultTextList("l"));
  ASSERT_TRUE(setUserDefaultBool("b", false));
  ASSERT_TRUE(setUserDefaultInt("i", -42));
  ASSERT_TRUE(setUserDefaultTextList("l", {"adm", "", "bin"}));
  ASSERT_TRUE(setUserDefaultTextList("empty", {}));
  // An optional without a value never equals false or an empty list, so these checks tell a stored
  // false or {} from a missing key.
  EXPECT_EQ(userDefaultBool("b"), false);
  EXPECT_EQ(userDefaultInt("i"), -42);
  EXPECT_EQ(userDefaultTextList("l"), (QStringList{"adm", "", "bin"}));
  EXPECT_EQ(userDefaultTextList("empty"), QStringList{});
  // Another key's write keeps them.
  ASSERT_TRUE(setUserDefaultText("t", "x"));
  EXPECT_EQ(userDefaultInt("i"), -42);
}

TEST(UserDefaults, OtherTypesCountAsMissing) {
  writeDefaultsFile(R"({"num": 1, "frac": 2.5, "huge": 1e300, "text": "true", "bool": true,
                        "list": ["a", 1], "nulls": null, "whole": 24.0})");
  struct Case {
    const char* key;
    std::optional<bool> asBool;
    std::optional<int64_t> asInt;
    bool isList;
  };
  // 2.5 and 1e300 do not fit an int64_t and count as missing, while 24.0 is whole and reads as 24.
  // The number 1 is no bool, the text "true" is none either, and one number among the texts spoils
  // the whole list.
  const Case cases[] = {
      {"num", std::nullopt, 1, false},           {"frac", std::nullopt, std::nullopt, false},
      {"huge", std::nullopt, std::nullopt, false}, {"text", std::nullopt, std::nullopt, false},
      {"bool", true, std::nullopt, false},        {"list", std::nullopt, std::nullopt, false},
      {"nulls", std::nullopt, std::nullopt, false}, {"whole", std::nullopt, 24, false},
      {"absent", std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(userDefaultBool(c.key), c.asBool);
    EXPECT_EQ(userDefaultInt(c.key), c.asInt);
    EXPECT_EQ(userDefaultTextList(c.key).has_value(), c.isList);
  }
  // A file that is not JSON: everything missing.
  writeDefaultsFile("not json");
  // Both keys had usable values in the file before, true and 1, so a value kept from the earlier
  // read would show here.
  EXPECT_FALSE(userDefaultBool("bool"));
  EXPECT_FALSE(userDefaultInt("num"));
}

}  // namespace user_defaults_test
