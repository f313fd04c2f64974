/*
 * Checks the conversion between entered metadata texts and the JSON values of the manifest, in
 * both directions. metaToManifest trims, splits lists and turns whole numbers into JSON numbers,
 * leaving out what it cannot use; metaFromManifest makes texts again. A round trip therefore gives
 * a normalised text, not necessarily the one entered.
 */
#include "core/package_metadata.h"

#include <gtest/gtest.h>

namespace package_metadata_test {

using nlohmann::json;

TEST(PackageMetadata, Catalogue) {
  ASSERT_EQ(talvenMetaFields().size(), 33u);
  EXPECT_EQ(talvenMetaFields().front().key, "title");
  EXPECT_EQ(talvenMetaFields().back().key, "notes");
  EXPECT_EQ(talvenMetaField("date")->kind, "year");
  EXPECT_EQ(talvenMetaField("albumartist")->group, "work");
  // Keys are matched with their case, and an unknown one gives a null pointer.
  EXPECT_EQ(talvenMetaField("Title"), nullptr);
}

TEST(PackageMetadata, Writing) {
  struct Case {
    const char* key;
    const char* text;
    json written;  // null: the key is not written
  };
  // Number fields take a sign and leading zeros but no other characters, and a number too large
  // for the field is left out, not clipped. The two mood keys show that x_ has to stand at the
  // front.
  const Case cases[] = {
      {"composer", "A; B ", json::array({"A", "B"})},
      {"artist", "  Ann;Bo ; ;\n", json::array({"Ann", "Bo"})},
      {"composer", "A", json("A")},
      {"genre", "House;", json("House;")},  // one part: the trimmed text, semicolon included
      {"track", "7", json(7)},
      {"track", " 07 ", json(7)},
      {"disc", "+2", json(2)},
      {"bpm", "-5", json(-5)},
      {"track", "7a", json()},
      {"track", "3/12", json()},
      {"track", "+-3", json()},
      {"tracktotal", "99999999999999999999", json()},
      {"title", "   ", json()},
      {"title", "\u00A0Blue\u3000", json("Blue")},  // Unicode spaces trim too
      {"date", " 2024 ", json("2024")},
      {"x_mood", "dark", json("dark")},
      {"mood_x", "dark", json()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.key << " = \"" << c.text << "\"");
    const json meta = metaToManifest({{c.key, c.text}});
    if (c.written.is_null())
      EXPECT_FALSE(meta.contains(c.key)) << meta.dump();
    else
      EXPECT_EQ(meta.value(c.key, json()), c.written);
  }
}

TEST(PackageMetadata, ReadingBack) {
  // Fractions are cut toward zero: 121.9 gives 121 and -3.7 gives -3, where rounding down would
  // give -4. An empty list item is skipped, but a number inside a list drops the whole key, as do
  // a truth value or an object in place of the text.
  const json meta = json::parse(R"({"composer": ["A", "B"], "artist": ["Ann", "", "Bo"], "title": "Blue",
      "track": 7, "bpm": 121.9, "mixed": ["a", 1], "flag": true, "deep": {"a": 1}, "neg": -3.7})");
  const std::map<std::string, std::string> expected{
      {"composer", "A; B"}, {"artist", "Ann; Bo"}, {"title", "Blue"}, {"track", "7"}, {"bpm", "121"}, {"neg", "-3"}};
  EXPECT_EQ(metaFromManifest(meta), expected);
  EXPECT_TRUE(metaFromManifest(json()).empty());
  EXPECT_TRUE(metaFromManifest(json::array()).empty());
}

TEST(PackageMetadata, RoundTrip) {
  const std::map<std::string, std::string> entered{{"artist", "A;B"}, {"composer", "C; D"}, {"track", " 07 "}};
  const std::map<std::string, std::string> expected{{"artist", "A; B"}, {"composer", "C; D"}, {"track", "7"}};
  // "A;B" becomes a list of two and returns with a space after the semicolon; " 07 " becomes the
  // number 7 and loses its zero.
  EXPECT_EQ(metaFromManifest(metaToManifest(entered)), expected);
}

}  // namespace package_metadata_test
