// The transform pane offscreen, driven by real clicks and keys: its fresh
// state, the source, option and run flows through the pane's own model, the
// number fields under a comma locale, a theme without a role, and the
// pictures of scripts/screens.sh.
#include "app/dark_appearance.h"
#include "app/theme_manager.h"
#include "core/dialogs.h"
#include "core/scripted_dialogs.h"
#include "core/reveal.h"
#include "export/export_fixtures.h"
#include "export/transform_result_row.h"
#include "export/transform_styles.h"
#include "export/transform_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/pick.h"
#include "support/screens.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace transform_view_test {

namespace {

using namespace export_test;

// Runs each case on a fresh pane with scripted dialogs, English strings and a point as decimal
// separator. Tests reach the widgets by object name through the helpers below and read the outcome
// from the pane or from its model.
struct Pane : ::testing::Test {
  // Tests queue their answers here after SetUp has handed the script over, and must do so before
  // the click that opens the dialog.
  ScriptedDialogs::Script script;
  std::unique_ptr<testenv::BundleLanguage> language = std::make_unique<testenv::BundleLanguage>("en");
  std::unique_ptr<TransformView> view;
  // A default-constructed QLocale captures the default of that moment, before SetUp replaces it,
  // so TearDown can put it back.
  QLocale userLocale;
  void SetUp() override {
    // The fields follow the user's locale; these cases read numbers with a point.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    // A do-nothing reveal keeps clicks such as the one on the report button from opening a file
    // manager.
    revealInFinder.fill([](const QString&) {});
    // The pane is built last, so that it starts with the locale, dialogs and strings set up
    // before.
    open();
  }
  void TearDown() override {
    // The pane goes first, while the dialogs and the reveal hook it may use are still in place.
    view.reset();
    QLocale::setDefault(userLocale);
    setTalvenDialogs(nullptr);
    revealInFinder.clear();
  }
  // The view only borrows the model by reference, so the model becomes its QObject child and is
  // deleted with it. To reopen, reset the old view first; otherwise the new one is built while the
  // old still lives.
  void open() {
    auto* model = new TransformHubModel;
    view = std::make_unique<TransformView>(*model);
    model->setParent(view.get());
    view->resize(860, 1500);
    view->show();
    ASSERT_TRUE(view->model());
  }
  TransformHubModel& m() { return *view->model(); }
  // A missing widget is recorded as a failure with its name, but null is still returned, so a
  // caller that dereferences the result crashes right after that message.
  template <typename T>
  T* find(const char* name) {
    T* widget = view->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
  }
  // Asks whether the widget would show if the pane did, so hidden parents count but the state of
  // the pane's own window doesn't.
  bool shown(const char* name) { return find<QWidget>(name)->isVisibleTo(view.get()); }
  // Tries label, button, line edit and combo box in turn. A missing name and an unsupported widget
  // type both end in the failure at the bottom, because the casts return null for null.
  QString text(const char* name) {
    auto* widget = view->findChild<QWidget*>(QLatin1String(name));
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) return field->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    ADD_FAILURE() << name;
    return {};
  }
  void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
  void segment(const char* picker, const char* tag) {
    QTest::mouseClick(find<InspectorSegments>(picker)->segment(QLatin1String(tag)), Qt::LeftButton);
  }
  // Selecting everything first makes the keys replace the old value, and Return commits it.
  void type(const char* field, const QString& value) {
    auto* f = find<QLineEdit>(field);
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, value);
    QTest::keyClick(f, Qt::Key_Return);
  }
  QString shownTag(const char* picker) { return find<InspectorSegments>(picker)->shownTag(); }
};

TEST_F(Pane, FreshState) {
  EXPECT_EQ(shownTag("srcMode"), "stems");
  EXPECT_EQ(find<MiddleElidedLabel>("sourceSummary")->fullText(), "No source chosen");
  EXPECT_EQ(find<MiddleElidedLabel>("outPath")->fullText(), "No output folder");
  EXPECT_EQ(text("pickSource"), "Choose files…");
  auto* run = find<QPushButton>("run");
  // Run needs both a source and an output folder; a fresh pane has neither.
  EXPECT_FALSE(run->isEnabled());
  EXPECT_EQ(run->text(), "Transform");
  EXPECT_EQ(run->property("symbol").toString(), "wand.and.rays");
  for (const char* hidden : {"progress", "counts", "summary", "report", "results"}) EXPECT_FALSE(shown(hidden)) << hidden;

  // Shape: trim off at -60, fades off at 1 s, linear.
  EXPECT_FALSE(find<QCheckBox>("trimOn")->isChecked());
  EXPECT_EQ(text("trimThreshDB"), "-60");
  EXPECT_FALSE(find<QWidget>("trimThreshDB")->isEnabled());
  for (const char* f : {"fadeInSec", "fadeOutSec"}) EXPECT_EQ(text(f), "1");
  for (const char* c : {"fadeInCurve", "fadeOutCurve"}) {
    EXPECT_EQ(find<InspectorMenuPicker>(c)->shownTag(), "linear");
    EXPECT_EQ(text(c), "Linear");
  }
  // Signal: keep, no fold law, 48.0 kHz greyed.
  EXPECT_FALSE(find<QCheckBox>("dcOn")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("invertOn")->isChecked());
  EXPECT_EQ(shownTag("chMode"), "keep");
  EXPECT_FALSE(shown("foldLawBox"));
  EXPECT_EQ(text("rate"), "48.0 kHz");
  EXPECT_FALSE(find<QWidget>("rate")->isEnabled());
  // Gain: none, only the ceiling row, on at -1.
  EXPECT_EQ(shownTag("gainMode"), "none");
  EXPECT_FALSE(shown("lufsRow"));
  EXPECT_FALSE(shown("peakRow"));
  EXPECT_TRUE(find<QCheckBox>("ceilingOn")->isChecked());
  EXPECT_EQ(text("ceilingDB"), "-1");
  // Output: WAV, 24, float off, auto, "_out" placeholder, metadata on, dry run off.
  EXPECT_EQ(text("container"), "WAV");
  EXPECT_EQ(text("bits"), "24");
  EXPECT_FALSE(find<QCheckBox>("float")->isChecked());
  EXPECT_TRUE(find<QCheckBox>("float")->isEnabled());
  EXPECT_EQ(text("dither"), "Auto (16 bit only)");
  EXPECT_EQ(text("suffix"), "");
  EXPECT_EQ(find<QLineEdit>("suffix")->placeholderText(), "_out");
  EXPECT_TRUE(find<QCheckBox>("metaPass")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("dryRun")->isChecked());
  EXPECT_FALSE(shown("warnLossless"));
  // The model must equal default options, which ties the values checked on the widgets above to
  // those defaults.
  EXPECT_EQ(m().o(), TALVENTransformOpts{});
}

TEST_F(Pane, SourcesDryRunAndRun) {
  const std::string dir = freshFolder("pane-run");
  writeSines(dir + "/a.wav", 2, 0.2);
  writeSines(dir + "/b.wav", 1, 0.2);
  // The outer list holds one entry per dialog opened, the inner one the files chosen in it.
  script.multiFileAnswers = {{QString::fromStdString(dir + "/a.wav"), QString::fromStdString(dir + "/b.wav")}};
  click("pickSource");
  EXPECT_EQ(find<MiddleElidedLabel>("sourceSummary")->fullText(), "2 files");
  segment("srcMode", "folder");
  // Switching the source mode drops the files already chosen, so they have to be picked again
  // further down.
  EXPECT_TRUE(m().srcFiles().isEmpty());
  EXPECT_EQ(find<MiddleElidedLabel>("sourceSummary")->fullText(), "No source chosen");
  EXPECT_EQ(text("pickSource"), "Choose folder…");
  EXPECT_FALSE(find<QPushButton>("run")->isEnabled());

  click("dryRun");
  EXPECT_EQ(text("run"), "Analyse");
  EXPECT_EQ(find<QPushButton>("run")->property("symbol").toString(), "magnifyingglass");
  // Comparing with defaults plus one flag shows that picking files and switching modes left the
  // options alone.
  TALVENTransformOpts dry;
  dry.dryRun = true;
  EXPECT_EQ(m().o(), dry);
  click("dryRun");

  segment("srcMode", "stems");
  script.multiFileAnswers = {{QString::fromStdString(dir + "/a.wav"), QString::fromStdString(dir + "/b.wav")}};
  click("pickSource");
  script.folderAnswers = {QString::fromStdString(dir + "/out")};
  click("pickOut");
  EXPECT_EQ(find<MiddleElidedLabel>("outPath")->fullText(), QString::fromStdString(dir + "/out"));
  ASSERT_TRUE(find<QPushButton>("run")->isEnabled());

  QStringList counts;
  // Connected before the click so that the first state is caught. Repeats are skipped, which
  // leaves one entry per distinct text: 0/0 before the total is known, then 0/2 up to 2/2.
  QObject::connect(&m(), &TransformHubModel::changed, view.get(), [&] {
    if (shown("counts") && (counts.isEmpty() || counts.back() != text("counts"))) counts << text("counts");
  });
  click("run");
  EXPECT_FALSE(find<QPushButton>("run")->isEnabled());
  EXPECT_TRUE(shown("progress"));
  // The run goes on after the click returns, so events must be pumped until the model reports its
  // end.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !m().running(); }));
  EXPECT_EQ(counts, (QStringList{"0/0", "0/2", "1/2", "2/2"}));
  EXPECT_FALSE(shown("progress"));
  EXPECT_EQ(text("summary"), "2 of 2 files done");
  EXPECT_TRUE(shown("report"));
  EXPECT_TRUE(shown("results"));
  // One result row for each of the two sources.
  EXPECT_EQ(find<QWidget>("results")->findChildren<TransformResultRow*>().size(), 2);
  EXPECT_TRUE(find<QPushButton>("run")->isEnabled());
  click("report");
  EXPECT_TRUE(fs::exists(dir + "/out/talven_transform_report.csv"));
}

TEST_F(Pane, OptionRules) {
  segment("chMode", "fold");
  EXPECT_TRUE(shown("foldLawBox"));
  // The fold law is shown with a true minus sign (U+2212), unlike the plain hyphen in the preset's
  // -18 below.
  EXPECT_EQ(text("foldLawDB"), QStringLiteral("\u22123 dB"));
  segment("chMode", "split");
  EXPECT_FALSE(shown("foldLawBox"));
  EXPECT_EQ(m().o().chMode, "split");
  // Hiding the fold law doesn't reset it: the -3 stays stored while split is chosen.
  EXPECT_EQ(m().o().foldLawDB, -3);

  segment("gainMode", "lufs");
  EXPECT_TRUE(shown("lufsRow"));
  EXPECT_EQ(text("presetID"), QStringLiteral("Dolby Atmos / Apple Spatial \u00B7 -18 LUFS"));
  EXPECT_FALSE(shown("targetLUFS"));
  // Custom is stored as an empty preset id, and only then does the field for a typed target
  // appear.
  pick(find<QComboBox>("presetID"), QStringLiteral("Custom"));
  EXPECT_EQ(m().presetID(), "");
  EXPECT_TRUE(shown("targetLUFS"));
  EXPECT_EQ(text("targetLUFS"), "-18");
  segment("gainMode", "peak");
  EXPECT_FALSE(shown("lufsRow"));
  EXPECT_TRUE(shown("peakRow"));
  EXPECT_EQ(text("targetPeakDB"), "-0.1");

  // Float is switched on before FLAC is picked. The box is then greyed but stays checked, and the
  // option stays true, so the choice survives a visit to a container without float.
  click("float");
  pick(find<QComboBox>("container"), QStringLiteral("FLAC"));
  EXPECT_TRUE(shown("warnLossless"));
  EXPECT_FALSE(find<QCheckBox>("float")->isEnabled());
  EXPECT_TRUE(find<QCheckBox>("float")->isChecked());
  EXPECT_TRUE(m().o().isFloat);
  pick(find<QComboBox>("container"), QStringLiteral("CAF"));
  EXPECT_FALSE(shown("warnLossless"));
  pick(find<QComboBox>("rate"), QStringLiteral("96.0 kHz"));
  EXPECT_EQ(m().o().rate, 96000);

  // Any number that parses is stored as typed, a positive threshold too.
  click("trimOn");
  type("trimThreshDB", "6");
  EXPECT_EQ(m().o().trimThreshDB, 6);
  type("trimThreshDB", "loud");  // no number: the stored value stays and shows
  EXPECT_EQ(m().o().trimThreshDB, 6);
  EXPECT_EQ(text("trimThreshDB"), "6");
  // No Return here: the suffix reaches the model as it is typed.
  QTest::keyClicks(find<QLineEdit>("suffix"), "_v2");
  EXPECT_EQ(m().o().suffix, "_v2");
}

TEST_F(Pane, NumbersInTheUsersLocale) {
  // This is the US locale from SetUp; TearDown later restores the user's own.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The pane is rebuilt after the locale change, so that its fields are created under the German
  // default.
  view.reset();
  open();
  click("fadeInOn");
  type("fadeInSec", "2,5");
  EXPECT_EQ(m().o().fadeInSec, 2.5);
  EXPECT_EQ(text("fadeInSec"), "2,5");
  EXPECT_EQ(text("ceilingDB"), "-1");
  segment("gainMode", "peak");
  EXPECT_EQ(text("targetPeakDB"), "-0,1");
  // Leaving the field commits too (focus moves only within the active window).
  QApplication::setActiveWindow(view.get());
  auto* field = find<QLineEdit>("ceilingDB");
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, "-1,5");
  // Moving the focus is the only commit here, as no Return was pressed.
  find<QLineEdit>("suffix")->setFocus();
  EXPECT_EQ(m().o().ceilingDB, -1.5f);
  QLocale::setDefault(before);
}

TEST_F(Pane, MissingThemeRoleShowsMagenta) {
  // The theme manager is shared by the whole process, so the full theme is kept and put back
  // below; otherwise later tests would run without the role.
  const TLVTheme before = ThemeManager::shared().theme();
  TLVTheme without = before;
  without.roles.remove(QStringLiteral("accent2"));
  // The label checked next already exists, so it has to follow a theme change; the result row
  // below is built while the role is missing and covers new widgets.
  ThemeManager::shared().setTheme(without);
  EXPECT_EQ(find<QLabel>("summary")->palette().color(QPalette::WindowText), QColor("#FF00FF"));
  TfRow row{0, "x", true, -23, -18, -6, 5, 1, "", std::nullopt};
  TransformResultRow line(row);
  EXPECT_EQ(line.findChild<QLabel*>("loudness")->palette().color(QPalette::WindowText), QColor("#FF00FF"));
  ThemeManager::shared().setTheme(before);
  EXPECT_NE(find<QLabel>("summary")->palette().color(QPalette::WindowText), QColor("#FF00FF"));
}

// transform-pane.png, transform-pane-options.png, transform-pane-results.png and their -de twins.
TEST_F(Pane, Screens) {
  const std::string dir = freshFolder("pane-screens");
  writeSines(dir + "/Lead vocal.wav", 1, 0.3);
  // Text under a .wav name gives the results picture a source that can't be read as audio.
  std::ofstream(dir + "/Broken take.wav") << "no audio";
  writeSines(dir + "/Drum room.wav", 4, 0.3);
  for (const char* code : {"en", "de"}) {
    // A plain assignment would build the new lookup first and destroy the old one afterwards,
    // leaving the slot empty.
    language.reset();  // the old lookup empties the slot when it goes
    language = std::make_unique<testenv::BundleLanguage>(QLatin1String(code));
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    // Lends the pane to a scroll area for one picture and takes it back, so the caller can go on
    // with the same view.
    const auto shot = [&](const QString& name) {
      QScrollArea frame;
      frame.setWidgetResizable(true);
      // QScrollArea::setWidget takes ownership, so the unique_ptr must let go first or the pane
      // would be deleted twice.
      QWidget* content = view.release();
      content->setContentsMargins(16, 16, 16, 16);
      frame.setWidget(content);
      applyDarkAppearance(&frame);
      QPalette palette = frame.palette();
      palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
      frame.setPalette(palette);
      // The height comes from the content plus 40 pixels of room, so the whole pane fits the
      // picture without scrolling.
      frame.resize(860, content->sizeHint().height() + 40);
      frame.show();
      QCoreApplication::processEvents();
      testenv::saveScreen(frame, name + suffix);
      // takeWidget has to run before the frame goes out of scope, because the frame would delete
      // the pane with it.
      view.reset(qobject_cast<TransformView*>(frame.takeWidget()));
    };
    view.reset();
    open();
    shot(QStringLiteral("transform-pane"));

    segment("chMode", "fold");
    segment("gainMode", "lufs");
    // Chosen by index because the item texts can differ between the two languages; FLAC below
    // reads the same in both.
    pick(find<QComboBox>("presetID"), find<QComboBox>("presetID")->itemText(4));
    pick(find<QComboBox>("container"), QStringLiteral("FLAC"));
    shot(QStringLiteral("transform-pane-options"));

    // A new pane drops the fold, loudness and container choices of the previous picture.
    view.reset();
    open();
    segment("chMode", "split");
    m().setSrcFiles({QString::fromStdString(dir + "/Lead vocal.wav"), QString::fromStdString(dir + "/Broken take.wav"),
                     QString::fromStdString(dir + "/Drum room.wav")});
    // Each language gets its own output folder, so the German run doesn't meet the files of the
    // English one.
    script.folderAnswers = {QString::fromStdString(dir + "/out-" + code)};
    click("pickOut");
    click("run");
    ASSERT_TRUE(testenv::processEventsUntil([&] { return !m().running(); }));
    shot(QStringLiteral("transform-pane-results"));
  }
  language.reset();
  language = std::make_unique<testenv::BundleLanguage>("en");
}

}  // namespace

}  // namespace transform_view_test
