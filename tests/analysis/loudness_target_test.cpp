// Delivery targets, the scene gain offset and the target panel (offscreen).
#include "analysis/loudness_target.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "analysis/loudness_target_view.h"
#include "core/localized_text.h"

namespace loudness_target_test {
namespace {

TEST(LoudnessTarget, LookupIsExact) {
  const auto ebu = TALVENLoudnessTarget::byID("ebu");
  // Stops the test here if the lookup fails, since the next lines dereference the result.
  ASSERT_TRUE(ebu);
  EXPECT_EQ(ebu->lufsTarget, -23.0f);
  EXPECT_EQ(ebu->truePeakDB, -1.0f);
  // Neither case nor a trailing space is forgiven, and an unknown id gives an empty result instead
  // of a default target.
  for (const char* other : {"EBU", "", "tidal", "ebu "}) EXPECT_FALSE(TALVENLoudnessTarget::byID(other)) << other;
  ASSERT_EQ(TALVENLoudnessTarget::all().size(), 4u);
  EXPECT_EQ(TALVENLoudnessTarget::all()[0].id, "atmos");
  // Hashes may collide in general, so this only holds the first two targets apart.
  EXPECT_NE(std::hash<TALVENLoudnessTarget>{}(TALVENLoudnessTarget::all()[0]),
            std::hash<TALVENLoudnessTarget>{}(TALVENLoudnessTarget::all()[1]));
}

TEST(LoudnessTarget, SceneGainOffset) {
  TALVENNeutralScene scene;
  scene.meta.title = "Demo";
  scene.elements.resize(2);
  scene.elements[0].kind = "bed";
  scene.elements[0].gainDB = -6;
  scene.elements[1].kind = "object";
  scene.elements[1].trajectory = {{1.0, 0.5f, 0, 1, -2}};
  // The offset is added to the gain of each element, bed or object: -6 + 3 = -3, and the second
  // element, whose gain was never set, goes from 0 to 3. Trajectory points are left alone, so the
  // offset is not applied twice.
  const TALVENNeutralScene louder = addingGain(scene, 3);
  EXPECT_EQ(louder.elements[0].gainDB, -3.0f);
  EXPECT_EQ(louder.elements[1].gainDB, 3.0f);
  EXPECT_EQ(louder.elements[1].trajectory, scene.elements[1].trajectory);
  EXPECT_EQ(louder.meta.title, "Demo");
  EXPECT_EQ(scene.elements[0].gainDB, -6.0f);  // the input stays as it was
  EXPECT_EQ(addingGain(TALVENNeutralScene{}, 3).elements.size(), 0u);
}

// Hosts the view and records what its two callbacks deliver. The lambdas capture this, so a Panel
// must stay where it was built. The counters are declared before the view and therefore exist
// before it does.
struct Panel {
  int measures = 0;
  int exports = 0;
  QSet<QString> exportedIds, exportedFormats;
  float exportedLUFS = 0;
  TALVENLoudnessTargetView view{[this] { ++measures; },
                                [this](const QSet<QString>& ids, float lufs, const QSet<QString>& formats) {
                                  ++exports;
                                  exportedIds = ids;
                                  exportedLUFS = lufs;
                                  exportedFormats = formats;
                                }};
  template <typename T>
  T* child(const char* name) {
    // Finds a widget by its Qt object name. A wrong name records a failure and returns null, and
    // the tests dereference the result at once, so the names here must follow those set in the
    // view.
    T* w = view.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

TEST(LoudnessTargetView, DifferencesToEachTarget) {
  Panel panel;
  // The panel is never shown, so isVisible() would be false for every child. isVisibleTo() tells
  // whether the label would appear if the panel did.
  EXPECT_FALSE(panel.child<QLabel>("difference_atmos")->isVisibleTo(&panel.view));
  EXPECT_TRUE(panel.child<QLabel>("notMeasuredLabel")->isVisibleTo(&panel.view));
  panel.view.setMeasured(-20.0f);
  EXPECT_EQ(panel.child<QLabel>("measuredLabel")->text(), "-20.0 LUFS");
  // The difference is target minus measurement, the gain needed to reach the target: -18 - (-20) =
  // +2 for atmos and -23 - (-20) = -3 for ebu.
  const struct {
    const char* row;
    const char* text;
    float d;
  } rows[] = {{"difference_atmos", "+2.0 dB", 2}, {"difference_apple", "+4.0 dB", 4},
              {"difference_youtube", "+6.0 dB", 6}, {"difference_ebu", "-3.0 dB", -3}};
  for (const auto& r : rows) {
    QLabel* label = panel.child<QLabel>(r.row);
    EXPECT_EQ(label->text(), r.text);
    EXPECT_TRUE(label->styleSheet().contains(TALVENLoudnessTargetView::differenceColor(r.d).name()));
  }
  EXPECT_NE(TALVENLoudnessTargetView::differenceColor(2), TALVENLoudnessTargetView::differenceColor(-3));
  // -18 - (-18.04) = 0.04 shows as +0.0 and takes the colour of an exact 0. The colour thus
  // follows the rounded figure, and 0.1 is the first step with another one.
  panel.view.setMeasured(-18.04f);
  EXPECT_EQ(panel.child<QLabel>("difference_atmos")->text(), "+0.0 dB");
  EXPECT_TRUE(panel.child<QLabel>("difference_atmos")->styleSheet().contains(
      TALVENLoudnessTargetView::differenceColor(0).name()));
  EXPECT_NE(TALVENLoudnessTargetView::differenceColor(0), TALVENLoudnessTargetView::differenceColor(0.1f));
}

TEST(LoudnessTargetView, SelectionAndExport) {
  // Gives one key a pattern with a number in it and returns other keys unchanged, which is why
  // plain key names appear as button texts below. It must be set before the panel is built, so
  // that its texts are looked up through it.
  languageLookup.fill([](const QString& key) {
    return key == "loud_export_n" ? QStringLiteral("Export %d versions") : key;
  });
  Panel panel;
  QSet<QString> reported;
  // The signal carries the whole selection each time, not just the row that changed.
  QObject::connect(&panel.view, &TALVENLoudnessTargetView::selectedChanged,
                   [&](const QSet<QString>& ids) { reported = ids; });
  QPushButton* exportButton = panel.child<QPushButton>("exportButton");
  panel.child<QPushButton>("row_atmos")->click();
  panel.child<QPushButton>("row_ebu")->click();
  EXPECT_EQ(reported, (QSet<QString>{"atmos", "ebu"}));
  // Two targets by two formats.
  EXPECT_EQ(exportButton->text(), "Export 4 versions");
  // Without a measurement the export refuses.
  EXPECT_FALSE(exportButton->isEnabled());
  EXPECT_TRUE(panel.child<QLabel>("measureFirstLabel")->isVisibleTo(&panel.view));
  // With targets and formats already chosen, the measurement is the last condition, and setting it
  // enables the button without another click.
  panel.view.setMeasured(-20.5f);
  EXPECT_TRUE(exportButton->isEnabled());
  exportButton->click();
  EXPECT_EQ(panel.exports, 1);
  EXPECT_EQ(panel.exportedIds, (QSet<QString>{"atmos", "ebu"}));
  // The callback gets the measurement as it was set. -20.5 has an exact float form, so equality is
  // fine.
  EXPECT_EQ(panel.exportedLUFS, -20.5f);
  // No format box was touched, so both formats are on from the start.
  EXPECT_EQ(panel.exportedFormats, (QSet<QString>{"adm", "tlv"}));

  // With no format left there are zero versions: the button falls back to its text without a count
  // and is disabled, even though two targets and a measurement are present.
  panel.child<QCheckBox>("admCheck")->setChecked(false);
  panel.child<QCheckBox>("tlvCheck")->setChecked(false);
  EXPECT_EQ(exportButton->text(), "loud_export");
  EXPECT_FALSE(exportButton->isEnabled());

  // A second click on a row unselects it.
  panel.child<QPushButton>("row_ebu")->click();
  panel.child<QPushButton>("row_atmos")->click();
  EXPECT_TRUE(reported.isEmpty());
  // The lookup is shared beyond this test, so it is emptied again for those that follow.
  languageLookup.clear();
}

TEST(LoudnessTargetView, MeasuringInProgress) {
  Panel panel;
  QPushButton* measure = panel.child<QPushButton>("measureButton");
  measure->click();
  EXPECT_EQ(panel.measures, 1);
  // A running measurement blocks the button against a second start, shows the fraction as a
  // percentage, and hides the "not measured" label although no value has arrived yet.
  panel.view.setMeasureProgress(0.5);
  EXPECT_FALSE(measure->isEnabled());
  EXPECT_EQ(panel.child<QLabel>("progressLabel")->text(), "50%");
  EXPECT_FALSE(panel.child<QLabel>("notMeasuredLabel")->isVisibleTo(&panel.view));
  // Without an export action there is no export section.
  TALVENLoudnessTargetView bare;
  EXPECT_EQ(bare.findChild<QPushButton*>("exportButton"), nullptr);
  bare.findChild<QPushButton*>("measureButton")->click();  // no action: nothing happens
}

}  // namespace

TEST(LoudnessTarget, PickerLabels) {
  // Collected in the order of all(), so this fixes the order of the targets as well as their
  // texts.
  std::vector<std::string> labels;
  for (const auto& t : TALVENLoudnessTarget::all()) labels.push_back(loudnessTargetLabel(t));
  EXPECT_EQ(labels, (std::vector<std::string>{"Dolby Atmos / Apple Spatial \u00B7 -18 LUFS", "Apple Music \u00B7 -16 LUFS",
                                              "YouTube / IAMF (Eclipsa) \u00B7 -14 LUFS",
                                              "Broadcast (EBU R128) \u00B7 -23 LUFS"}));
  // The label uses the name and the loudness target; the id "x" and the peak of -1 do not show up
  // in it.
  TALVENLoudnessTarget fraction{"x", "Near", -23.9f, -1, ""};
  EXPECT_EQ(loudnessTargetLabel(fraction), "Near \u00B7 -23 LUFS");  // cut toward zero
}

}  // namespace loudness_target_test
