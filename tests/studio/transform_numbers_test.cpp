// The transform pane of the running studio's Convert tab, driven with real
// key events: "nan", "inf", "-inf", "1e39" and an empty text typed into each
// of its number fields leave the options as they were, while a number in the
// user's format is taken. The engine, called directly with an option that is
// not a finite number, refuses the run with its own error and writes nothing.
#include "app/typed_number_field.h"
#include "export/transform_engine.h"
#include "export/transform_hub_model.h"
#include "export/transform_view.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "support/audio_faults.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "syscheck/convert_tab_view.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <limits>

namespace transform_numbers_test {

namespace {

void typeInto(QLineEdit& field, const QString& text) {
  field.setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&field, Qt::Key_Backspace);
  QTest::keyClicks(&field, text);
  QTest::keyClick(&field, Qt::Key_Return);
}

}  // namespace

TEST(TransformNumbers, TheFieldsRefuseWhatIsNoFiniteNumberAndTakeANumber) {
  RunningStudio studio;
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::convert), Qt::LeftButton);
  auto* tab = qobject_cast<ConvertTabView*>(view->content());
  ASSERT_TRUE(tab);
  auto* pane = qobject_cast<TransformView*>(tab->paneView());
  ASSERT_TRUE(pane && pane->model());
  QPointer<TransformHubModel> model = pane->model();
  // Every option that has a field switched on, so that each field shows.
  TALVENTransformOpts on = model->o();
  on.trimOn = on.fadeInOn = on.fadeOutOn = on.ceilingOn = true;
  on.gainMode = "lufs";
  model->setO(on);
  const TALVENTransformOpts before = model->o();

  std::vector<QPointer<QLineEdit>> fields;
  for (QLineEdit* field : pane->findChildren<QLineEdit*>())
    if (isTypedNumberField(*field)) fields.emplace_back(field);
  std::vector<std::string> names;
  for (const QPointer<QLineEdit>& field : fields) names.push_back(field->objectName().toStdString());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"ceilingDB", "fadeInSec", "fadeOutSec", "targetLUFS", "targetPeakDB",
                                            "trimThreshDB"}));

  for (const QPointer<QLineEdit>& field : fields) {
    for (const QString& text : {QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("-inf"),
                                QStringLiteral("1e39"), QString()}) {
      SCOPED_TRACE(field->objectName().toStdString() + " typed \"" + text.toStdString() + "\"");
      typeInto(*field, text);
      ASSERT_TRUE(model);
      EXPECT_TRUE(model->o() == before);
      EXPECT_FALSE(field->text().isEmpty()) << "the field shows its value again";
    }
  }
  // A number is taken, in the user's format.
  auto* lufs = pane->findChild<QLineEdit*>(QStringLiteral("targetLUFS"));
  ASSERT_TRUE(lufs);
  typeInto(*lufs, QLocale().toString(-16.5));
  EXPECT_EQ(model->o().targetLUFS, -16.5f);
}

TEST(TransformNumbers, TheEngineRefusesAnOptionThatIsNoFiniteNumber) {
  testenv::BundleLanguage english{QStringLiteral("en")};
  const std::string folder = testenv::scratchFolder("transform_numbers");
  const std::string source = folder + "/mix.wav";
  testenv::writeNumpyFloatWav(source, 2, 0.5);
  const std::string out = folder + "/out";
  std::filesystem::create_directories(out);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    void (*set)(TALVENTransformOpts&, float);
  };
  const Case cases[] = {
      {"trim threshold", [](TALVENTransformOpts& o, float v) { o.trimThreshDB = v; }},
      {"fade in", [](TALVENTransformOpts& o, float v) { o.fadeInSec = v; }},
      {"fade out", [](TALVENTransformOpts& o, float v) { o.fadeOutSec = v; }},
      {"fold law", [](TALVENTransformOpts& o, float v) { o.foldLawDB = v; }},
      {"rate", [](TALVENTransformOpts& o, float v) { o.rate = v; }},
      {"target LUFS", [](TALVENTransformOpts& o, float v) { o.targetLUFS = v; }},
      {"target peak", [](TALVENTransformOpts& o, float v) { o.targetPeakDB = v; }},
      {"ceiling", [](TALVENTransformOpts& o, float v) { o.ceilingDB = v; }},
  };
  for (const Case& c : cases)
    for (const float bad : {nan, inf, -inf}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(bad));
      TALVENTransformOpts opts;
      opts.gainMode = "lufs";
      c.set(opts, bad);
      const TALVENTransformResult result = transformAudioFile(source, out, opts);
      EXPECT_EQ(result.err, "An option is not a finite number.");
      EXPECT_TRUE(result.files.empty());
      EXPECT_TRUE(std::filesystem::is_empty(out));
    }
}

}  // namespace transform_numbers_test
