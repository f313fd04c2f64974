/*
 * Checks the functions that work out what the profile sheet displays and what its loudness scan
 * takes in: catalogue keys and their column split, display thresholds, room metrics and scan
 * inputs. Much of it is tables of cases run through a loop, so a new case is usually one more row.
 * Room metrics are read from a project, so that test sets shape, material and radius on one before
 * asking for rows. The scan test builds real files on disk, because a track is kept or dropped by
 * what its filename leads to.
 */
#include "profile/profile_rules.h"

#include "project/edit_context.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <memory>

namespace profile_rules_test {
namespace {

// The static pointer keeps the project alive after the return, but the next call destroys it. A
// reference from an earlier call must not be used after that.
EditProject& freshProject() {
  static std::unique_ptr<EditProject> edit;
  edit = std::make_unique<EditProject>(makeDetachedEditContext());
  return *edit;
}

}  // namespace

TEST(ProfileRules, CatalogueKeysAndTheirColumns) {
  struct Case {
    EditMeta meta;
    std::vector<std::string> firstColumnEnds;  // last key of the first column, first of the second
    size_t count;
  };
  // The second row's keys are already among the ten suggested ones, so the count stays 10. An
  // eleventh key moves the split down by one and a twelfth leaves it there, which fits half the
  // count rounded up: 5, 6, 6.
  const Case cases[] = {
      {{}, {"composer", "publisher"}, 10},
      {{{"album", "A"}, {"year", "2026"}}, {"composer", "publisher"}, 10},
      {{{"zz_extra", "x"}}, {"publisher", "copyright"}, 11},
      {{{"mood", "calm"}, {"bpm_note", "x"}}, {"publisher", "copyright"}, 12},
  };
  for (const Case& c : cases) {
    const auto keys = catalogueKeys(c.meta);
    // Stops the test on a wrong count, since the lines below index into the keys.
    ASSERT_EQ(keys.size(), c.count);
    const size_t first = catalogueFirstColumn(keys.size());
    EXPECT_EQ(keys[first - 1], c.firstColumnEnds[0]);
    EXPECT_EQ(keys[first], c.firstColumnEnds[1]);
    EXPECT_EQ(keys.front(), "album");
    EXPECT_EQ(keys[9], "iswc");
  }
  // Extras follow the suggested keys in ascending order.
  const auto keys = catalogueKeys({{"mood", "calm"}, {"bpm_note", "x"}, {"genre", "pop"}});
  EXPECT_EQ(std::vector<std::string>(keys.begin() + 10, keys.end()), (std::vector<std::string>{"bpm_note", "mood"}));

  EditMeta meta = withCatalogueValue({}, "album", "A");
  EXPECT_EQ(meta, (EditMeta{{"album", "A"}}));
  // An empty value removes the key instead of storing an empty string.
  EXPECT_TRUE(withCatalogueValue(meta, "album", "").empty());
}

TEST(ProfileRules, FocusCharacterLoudnessDisplayAndFrameRates) {
  // The pairs sit on the edges: 1.5 is still wide, 3.0 is already pin, and mid lies strictly
  // between.
  const std::pair<float, std::string> focus[] = {
      {1.0f, "focus_wide"}, {1.5f, "focus_wide"}, {1.51f, "focus_mid"}, {2.99f, "focus_mid"}, {3.0f, "focus_pin"},
      {4.0f, "focus_pin"}};
  for (const auto& [value, key] : focus) EXPECT_EQ(focusCharacterKey(value), key) << value;

  struct Lufs {
    float value;
    bool shown, green;
  };
  // The green cases fit a band of 1 LU around -14: -14.6 and -13.01 are inside, -15.2 is 1.2 away.
  // -70 itself is hidden while -69.9 is shown.
  const Lufs lufs[] = {{-14.6f, true, true}, {-15.2f, true, false}, {-13.01f, true, true},
                       {-70.0f, false, false}, {-99.0f, false, false}, {-69.9f, true, false}};
  for (const Lufs& l : lufs) {
    EXPECT_EQ(loudnessShown(l.value), l.shown) << l.value;
    if (l.shown) {
      EXPECT_EQ(loudnessOnTarget(l.value), l.green) << l.value;
    }
  }

  EXPECT_EQ(frameRateIndex(23.976), 0u);
  EXPECT_EQ(frameRateIndex(30), 3u);
  // Rates must match a listed one: 29.97 is not taken for 30. No match is distinct from index 0,
  // which is a valid answer.
  EXPECT_FALSE(frameRateIndex(29.97));
  EXPECT_FALSE(frameRateIndex(50));
}

TEST(ProfileRules, RoomMetricRows) {
  struct Case {
    std::string shape, material, unit;
    double radius, x;
    std::vector<MetricRow> rows;
  };
  // The box is 10 × 10 × 4 m: volume 400, surface 2 × (100 + 40 + 40) = 360, diagonal √216 = 14.7,
  // and 14.7 m at 343 m/s takes 43 ms. Both reverberation times fit Sabine's 0.161 · V / (S · a)
  // with a = 0.25: 0.161 × 400 / 90 = 0.72. Whole vectors are compared, so row order counts too.
  const Case cases[] = {
      {"box", "room", "m", 5, 0,
       {{"metric_volume", "400.0 m³"},
        {"metric_surface", "360.0 m²"},
        {"metric_rt60", "0.72 s"},
        {"metric_diagonal", "14.7 m"},
        {"metric_delay", "43 ms"},
        {"wall_back", "5.00 m"},
        {"wall_down", "2.00 m"},
        {"wall_front", "5.00 m"},
        {"wall_left", "5.00 m"},
        {"wall_right", "5.00 m"},
        {"wall_up", "2.00 m"}}},
      {"sphere", "room", "m", 5, 0,
       {{"metric_volume", "523.6 m³"},
        {"metric_surface", "314.2 m²"},
        {"metric_rt60", "1.07 s"},
        {"metric_diagonal", "10.0 m"},
        {"metric_delay", "29 ms"},
        {"wall_radial", "5.00 m"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EditProject& edit = freshProject();
    edit.setWorldShape(c.shape);
    edit.setWorldMaterial(c.material);
    edit.setWorldRadiusM(c.radius);
    EXPECT_EQ(roomMetricRows(edit, c.unit), c.rows);
  }

  EditProject& edit = freshProject();
  EXPECT_TRUE(roomMetricRows(edit, "m").empty());  // no world, nothing computed
  edit.setWorldShape("hexagon");
  auto rows = roomMetricRows(edit, "m");
  // A regular hexagon of radius 5 covers 64.95 m², times the 4 m height.
  EXPECT_EQ(rows[0].value, "259.8 m³");
  EXPECT_EQ(rows[1].value, "282.7 m²");
  // √(10² + 4²) = 10.77, the diameter against the height.
  EXPECT_EQ(rows[3].value, "10.8 m");

  // An unknown shape has no volume or surface but the cylinder's diagonal and walls.
  edit.setWorldShape("dodecahedron");
  rows = roomMetricRows(edit, "m");
  EXPECT_EQ(rows[0].value, "0.0 m³");
  EXPECT_EQ(rows[1].value, "0.0 m²");
  // Zero volume over zero surface has to print as 0.00, not as the NaN a bare division would give.
  EXPECT_EQ(rows[2].value, "0.00 s");
  EXPECT_EQ(rows[3].value, "10.8 m");
  EXPECT_EQ(rows.size(), 8u);  // radial, up, down

  // Absorption: outdoor is far drier than hall; an unknown material counts as room.
  edit.setWorldShape("box");
  // Row 2 is the reverberation time. Each call leaves its material set on the shared project.
  const auto rt60 = [&](const std::string& material) {
    edit.setWorldMaterial(material);
    return testenv::numberIn(roomMetricRows(edit, "m")[2].value);
  };
  EXPECT_LT(rt60("outdoor") * 10, rt60("hall"));
  EXPECT_EQ(rt60("velvet"), rt60("room"));

  // A listener beyond the right wall sees that wall at a negative distance.
  edit.setListenerX(6);
  rows = roomMetricRows(edit, "m");
  const auto right = std::find_if(rows.begin(), rows.end(), [](const MetricRow& r) { return r.key == "wall_right"; });
  ASSERT_NE(right, rows.end());
  // The wall stands at 5 m and the listener at 6, which leaves -1.
  EXPECT_LT(testenv::numberIn(right->value), 0);

  // The diagonal in feet, against GNU units.
  edit.setListenerX(0);
  const double feet = testenv::numberIn(testenv::commandOutput("units -t '14.6969 m' ft"));
  EXPECT_EQ(roomMetricRows(edit, "ft")[3].value, QString::asprintf("%.1f ft", feet).toStdString());
}

TEST(ProfileRules, ScanInputsKeepOnlyEnabledRegularFilesInsideTracks) {
  const QString project = QString::fromStdString(testenv::scratchFolder("profile-scan"));
  QDir(project).mkpath(QStringLiteral("tracks/sub"));
  // The link sits inside tracks/ but resolves to x.wav outside it. A single byte per file is
  // enough, as nothing here decodes audio.
  testenv::run("cd '" + project.toStdString() +
               "' && printf x > tracks/a.wav && printf x > x.wav && printf x > tracks/sub/b.wav && "
               "ln -sf ../x.wav tracks/link.wav");
  struct Case {
    std::string filename;
    bool kept;
  };
  // Being somewhere below tracks/ is not enough: sub/b.wav is a regular file there, yet it is
  // dropped for lying in a subfolder.
  const Case cases[] = {{"a.wav", true},      {"../x.wav", false}, {"missing.wav", false}, {"sub", false},
                        {"sub/b.wav", false}, {"link.wav", false}, {"", false}};
  for (const Case& c : cases) {
    EditTrack track;
    track.filename = c.filename;
    EXPECT_EQ(makeScanTrack(project, track).has_value(), c.kept) << c.filename;
  }

  EditTrack a;
  a.filename = "a.wav";
  a.startOffset = 1.5;
  a.trimStart = 0.25;
  a.trimEnd = 3;
  a.fadeIn = 0.5;
  a.fadeOut = 0.75;
  a.fadeInCurve = "exp";
  a.fadeOutCurve = "log";
  a.volume = 0.5f;
  const auto scan = makeScanTrack(project, a);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->url, (project + QStringLiteral("/tracks/a.wav")).toStdString());
  // These values are exact in binary, so plain equality is fair.
  EXPECT_EQ(std::tie(scan->offset, scan->trimStart, scan->trimEnd, scan->fadeIn, scan->fadeOut),
            std::make_tuple(1.5, 0.25, 3.0, 0.5, 0.75));
  EXPECT_EQ(std::tie(scan->fadeInCurve, scan->fadeOutCurve), std::make_tuple("exp", "log"));
  EXPECT_EQ(scan->gain, 0.5f);
  EXPECT_EQ(scan->spatialWeight, 1.0f);

  EditTrack off = a;
  off.enabled = false;
  EditTrack outside = a;
  outside.filename = "../x.wav";
  // The two kept inputs are both copies of a: the same file may be on the timeline more than once
  // and duplicates are not merged.
  EXPECT_EQ(scanInputs(project, {a, off, outside, a}).size(), 2u);
}

}  // namespace profile_rules_test
