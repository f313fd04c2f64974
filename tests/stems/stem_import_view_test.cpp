// The stem import window with real clicks and keys over a held analyzer and
// scripted dialogs: the empty window, the rows while measured and after, the
// cells of an excluded, a stage and a silent row, the pickers, learning, an
// unknown zone from the user's dictionary, the info and play buttons, the
// apply menu with its question and result, and the pictures of
// scripts/screens.sh.
#include "stems/stem_import_view.h"

#include "stems/dictionary_store.h"
#include "stems/stem_import_row.h"
#include "stems/stem_import_rules.h"
#include "stems/stem_mini_bars.h"
#include "stem_import_fixture.h"
#include "support/file_text.h"
#include "support/screens.h"

#include "app/dark_appearance.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace stem_import_view_test {

using namespace stemfixture;

namespace {

struct ViewFixture {
  explicit ViewFixture(const char* language = "en") : dialogs(language) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new StemImportView(std::make_unique<StemImportModel>(edit, programStems(), events.services()), &window);
    layout->addWidget(view);
    view->model().analyzer().setMeasurement(measurement.function());
    applyDarkAppearance(&window);  // as the program's window shows it
    window.resize(1180, 560);
    window.show();
    QCoreApplication::processEvents();
  }
  ~ViewFixture() { measurement.release(); }

  template <class T = QWidget>
  T* find(const char* name, QWidget* in = nullptr) {
    T* w = (in ? in : view)->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  StemImportModel& model() { return view->model(); }
  StemImportRow* row(const std::string& name) {
    const auto& rows = model().rows();
    const auto found = std::ranges::find(rows, name, &TLVStemClass::name);
    EXPECT_NE(found, rows.end()) << name;
    return view->rowView(static_cast<int>(found - rows.begin()));
  }
  const TLVStemClass& data(const std::string& name) {
    return model().rows()[static_cast<size_t>(row(name)->index())];
  }
  void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }
  // Picks through the pick button, the panel answering with the folder.
  void pick(const std::string& folder) {
    dialogs.script.itemAnswers.push_back({QString::fromStdString(folder)});
    click(find("pick"));
  }
  bool analysed() {
    return testenv::processEventsUntil([this] {
      return !model().analyzer().running() &&
             std::ranges::all_of(model().rows(), [](const TLVStemClass& r) { return r.features.has_value(); });
    });
  }
  // Chooses a picker's entry with the arrow keys, as on a closed picker.
  void choose(QComboBox* box, const QString& data) {
    const int index = box->findData(data);
    ASSERT_GE(index, 0);
    box->setFocus();
    for (int step = 0; step < 40 && box->currentIndex() != index; ++step)
      QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(box->currentIndex(), index);
  }
  // Clicks an item of the apply menu once it pops up from the button.
  void applyVia(const char* item) {
    QTimer::singleShot(0, [item] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_TRUE(menu);
      QAction* action = menu->findChild<QAction*>(QString::fromLatin1(item));
      ASSERT_TRUE(action);
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    });
    click(find("apply"));
  }

  Dialogs dialogs;
  EditProject edit{makeDetachedEditContext()};
  Events events;
  TableMeasurement measurement;
  QWidget window;
  StemImportView* view = nullptr;
};

// The stems of the row pictures: bars, a silent one, one with the marker, a
// stage pad, an excluded mixdown, an unknown one.
std::string rowStems(const std::string& name, TableMeasurement& m) {
  const std::string dir = folder(name);
  for (const char* file : {"Song_Bass.wav", "Song_Kick.wav", "Song_Lead.wav", "Song_Pad.wav", "Song_Mixdown.wav",
                           "Song_Qwv.wav"})
    writeStem(dir + "/" + file);
  m.table["Song_Bass.wav"] = measured(0.9f, 200, 30, -10);
  m.table["Song_Kick.wav"] = measured(0.01f, 900, 20, -12);
  m.table["Song_Lead.wav"] = measured(0.3f, 2500, 12, -25);
  m.table["Song_Pad.wav"] = measured(0.95f, 1200, 8, -18);
  m.table["Song_Mixdown.wav"] = measured(0.97f, 3200, 10, -9);
  m.table["Song_Qwv.wav"] = measured(0.6f, 5200, 16, -22);
  return dir;
}

}  // namespace

TEST(StemImportView, EmptyWindowThenRowsWhileMeasuredAndAfter) {
  ViewFixture f;
  EXPECT_GE(f.view->minimumWidth(), 1030);
  EXPECT_GE(f.view->minimumHeight(), 480);
  // Empty: the two buttons, the disabled apply menu, the empty text.
  EXPECT_TRUE(f.find("pick")->isVisible());
  EXPECT_TRUE(f.find("reload")->isVisible());
  EXPECT_FALSE(f.find("count")->isVisible());
  EXPECT_FALSE(f.find("analysisBar")->isVisible());
  auto* apply = f.find<QToolButton>("apply");
  EXPECT_FALSE(apply->isEnabled());
  EXPECT_EQ(apply->text(), "Apply 0 stems");
  EXPECT_TRUE(f.find("empty")->isVisible());
  EXPECT_FALSE(f.find("columns")->isVisible());

  // While the analysis is held: rows with spinners, the count, the bar.
  const std::string dir = rowStems("view-rows", f.measurement);
  f.measurement.hold();
  f.pick(dir);
  ASSERT_EQ(f.model().rows().size(), 6u);
  EXPECT_FALSE(f.find("empty")->isVisible());
  EXPECT_TRUE(f.find("columns")->isVisible());
  EXPECT_EQ(f.find<QLabel>("count")->text(), "6 stems");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return f.model().analyzer().running(); }));
  EXPECT_TRUE(f.find("analysisBar")->isVisible());
  EXPECT_EQ(apply->text(), "Apply 5 stems") << "the mixdown is excluded";
  EXPECT_TRUE(apply->isEnabled());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(f.find<StemMiniBars>("bars", f.view->rowView(i))->mode(), StemMiniBars::Mode::spinner);
    EXPECT_FALSE(f.find("metrics", f.view->rowView(i))->isVisible());
  }

  // Measured: bars, a cross for the silent kick, the summary line.
  f.measurement.release();
  ASSERT_TRUE(f.analysed());
  EXPECT_FALSE(f.find("analysisBar")->isVisible());
  auto* bass = f.find<StemMiniBars>("bars", f.row("Song_Bass.wav"));
  ASSERT_EQ(bass->mode(), StemMiniBars::Mode::bars);
  EXPECT_EQ(bass->height(), StemImportRow::kBarsHeight);
  const std::array<QRectF, 6> bars = bass->barRects();
  EXPECT_NEAR(bars[2].height(), StemImportRow::kBarsHeight / 3.0, 1e-9) << "200 Hz is a third";
  EXPECT_EQ(bars[5].height(), StemImportRow::kBarsHeight) << "a crest of 30 dB fills its bar";
  EXPECT_EQ(bars[1].left() - bars[0].left(), StemMiniBars::kBarWidth + StemMiniBars::kBarGap);
  EXPECT_EQ(f.find<StemMiniBars>("bars", f.row("Song_Kick.wav"))->mode(), StemMiniBars::Mode::silent);
  auto* leadLine = f.find<QLabel>("metrics", f.row("Song_Lead.wav"));
  EXPECT_TRUE(leadLine->isVisible());
  EXPECT_TRUE(leadLine->text().endsWith(QStringLiteral(" · ◆"))) << leadLine->text().toStdString();

  // The excluded row: dimmed, a gray dot, no learn button; it still takes edits.
  StemImportRow* mixdown = f.row("Song_Mixdown.wav");
  auto* dim = qobject_cast<QGraphicsOpacityEffect*>(mixdown->graphicsEffect());
  ASSERT_TRUE(dim);
  EXPECT_DOUBLE_EQ(dim->opacity(), 0.55);
  EXPECT_FALSE(f.find("learn", mixdown)->isVisible());
  f.choose(f.find<QComboBox>("zone", mixdown), QStringLiteral("orbit"));
  EXPECT_EQ(f.data("Song_Mixdown.wav").zone, "orbit");
  f.click(f.find("exclude", mixdown));
  EXPECT_FALSE(f.data("Song_Mixdown.wav").excluded);
  EXPECT_FALSE(mixdown->graphicsEffect());
  EXPECT_EQ(apply->text(), "Apply 6 stems");
  f.click(f.find("exclude", mixdown));
  EXPECT_TRUE(f.data("Song_Mixdown.wav").excluded);

  // Stage: zone and motion disabled, the type segments still usable.
  StemImportRow* pad = f.row("Song_Pad.wav");
  f.click(f.find("motion", pad));
  EXPECT_EQ(f.data("Song_Pad.wav").motion, "circle");
  f.click(f.find("typeStage", pad));
  EXPECT_EQ(f.data("Song_Pad.wav").placement, "stage");
  EXPECT_FALSE(f.data("Song_Pad.wav").motion);
  EXPECT_FALSE(f.find("zone", pad)->isEnabled());
  EXPECT_FALSE(f.find("motion", pad)->isEnabled());
  EXPECT_FALSE(f.find<QCheckBox>("motion", pad)->isChecked());
  EXPECT_TRUE(f.find<QToolButton>("typeStage", pad)->isChecked());
  f.click(f.find("typeObject", pad));
  EXPECT_EQ(f.data("Song_Pad.wav").placement, "object");
  EXPECT_TRUE(f.find("zone", pad)->isEnabled());

  // The role picker: the empty role shows as none; bass takes its zone; learning turns the dot green.
  StemImportRow* qwv = f.row("Song_Qwv.wav");
  auto* role = f.find<QComboBox>("role", qwv);
  EXPECT_EQ(role->currentText(), "— no role —");
  EXPECT_FALSE(f.find("learn", qwv)->isVisible()) << "no role, nothing to learn";
  f.choose(role, QStringLiteral("bass"));
  EXPECT_EQ(f.data("Song_Qwv.wav").role, "bass");
  EXPECT_EQ(f.find<QComboBox>("zone", qwv)->currentText(), "floor-low");
  EXPECT_EQ(qwv->dotColour(), QColor(255, 159, 10)) << "orange: a role without confidence";
  ASSERT_TRUE(f.find("learn", qwv)->isVisible());
  f.click(f.find("learn", qwv));
  EXPECT_EQ(f.data("Song_Qwv.wav").confidence, 1.0f);
  EXPECT_EQ(qwv->dotColour(), QColor(48, 209, 88));
  EXPECT_FALSE(f.find("learn", qwv)->isVisible());
  EXPECT_EQ(f.find<QLabel>("reason", qwv)->text(), "Name contains “qwv”");

  // Info and play, in this order of windows and files.
  f.click(f.find("info", qwv));
  f.click(f.find("play", qwv));
  EXPECT_EQ(f.events.list,
            (std::vector<std::string>{"open stemInfo", "open stemPlayer", "load " + dir + "/Song_Qwv.wav"}));
}

TEST(StemImportView, AZoneOfTheUsersDictionaryThatNoChoiceHolds) {
  ViewFixture f;
  const std::string dir = folder("view-zone");
  writeStem(dir + "/Qwzone Synth.wav");
  f.measurement.table["Qwzone Synth.wav"] = measured(0.5f, 1000, 10);
  f.pick(dir);
  TLVDictionary dictionary = defaultDictionary();
  dictionary.instruments.insert(dictionary.instruments.begin(),
                                TLVInstrument{"mystery", "mystery", {"qwzone"}, "stratosphere", std::nullopt, "auto"});
  const std::string file = TALVENDictionaryStore::fileURL().toStdString();
  const std::string kept = std::filesystem::exists(file) ? readFile(file) : std::string();
  writeText(file, encodeDictionary(dictionary));
  f.click(f.find("reload"));
  EXPECT_EQ(f.model().rows()[0].zone, "stratosphere");
  EXPECT_EQ(f.model().rows()[0].role, "mystery");
  EXPECT_EQ(f.find<QComboBox>("zone", f.view->rowView(0))->currentIndex(), -1);
  EXPECT_EQ(f.find<QComboBox>("role", f.view->rowView(0))->currentIndex(), -1);
  // The user's file goes; the built-ins come back.
  if (kept.empty())
    std::filesystem::remove(file);
  else
    writeText(file, kept);
  f.click(f.find("reload"));
  EXPECT_NE(f.model().rows()[0].zone, "stratosphere");
}

TEST(StemImportView, TheApplyMenuAsksThenReports) {
  ViewFixture f;
  const std::string dir = folder("view-apply");
  writeStem(dir + "/Song_Bass.wav");
  writeStem(dir + "/Song_Lead.wav");
  writeStem(dir + "/Song_Vox.wav", 44100);
  f.pick(dir);
  ASSERT_TRUE(f.analysed());

  // Cancel: the question only.
  f.dialogs.script.alertAnswers = {2};
  f.applyVia("stem.apply.current");
  ASSERT_EQ(f.dialogs.script.alertsShown.size(), 1u);
  const TALVENAlert& question = f.dialogs.script.alertsShown[0];
  EXPECT_EQ(question.message, "Add stems to the current project?");
  EXPECT_EQ(question.informativeText,
            QStringLiteral("3 stems (%1) become tracks of the current project.")
                .arg(stemGigabytesText(f.model().assignedBytes())));
  EXPECT_EQ(question.buttons, (QStringList{"Copy into project", "Reference files", "Cancel"}));
  EXPECT_EQ(question.escapeButton, 2);
  EXPECT_TRUE(f.edit.tracks().empty());
  EXPECT_FALSE(f.model().showApplyDialog());

  // Copy, then the result alert and its OK.
  f.dialogs.script.alertAnswers = {0, 0};
  f.applyVia("stem.apply.new");
  ASSERT_EQ(f.dialogs.script.alertsShown.size(), 3u);
  EXPECT_EQ(f.dialogs.script.alertsShown[1].message, "Create a new project from the stems?");
  const TALVENAlert& result = f.dialogs.script.alertsShown[2];
  EXPECT_EQ(result.message, "Stems applied");
  EXPECT_EQ(result.informativeText, "2 stems became tracks, 1 skipped (not 48 kHz or not readable).");
  EXPECT_EQ(result.buttons, QStringList{"OK"});
  EXPECT_FALSE(f.model().applyResult());
  ASSERT_EQ(f.edit.tracks().size(), 2u);
  EXPECT_EQ(f.edit.tracks()[0].name, "Bass");
}

// stem-import-empty.png, stem-import-rows.png (an excluded, a stage, a silent
// row, measured bars and one still measured) and stem-import-apply.png (the
// question over the window), each with its -de twin.
TEST(StemImportScreens, Pictures) {
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    ViewFixture f(language);
    testenv::saveScreen(f.window, QStringLiteral("stem-import-empty") + QString::fromLatin1(suffix));
    const std::string dir = rowStems(std::string("screens") + language, f.measurement);
    f.measurement.heldNames.insert("Song_Qwv.wav");  // still measured in the picture
    f.pick(dir);
    // The wheels show as the rows first show: the picture holds the first frame,
    // however long the other rows take to measure.
    std::vector<QSignalBlocker> stillWheels;
    for (auto* bars : f.view->findChildren<StemMiniBars*>()) stillWheels.emplace_back(bars->findChild<QTimer*>());
    ASSERT_TRUE(testenv::processEventsUntil([&] {
      return std::ranges::count_if(f.model().rows(), [](const TLVStemClass& r) { return r.features.has_value(); }) ==
             5;
    }));
    f.click(f.find("typeStage", f.row("Song_Pad.wav")));
    f.click(f.find("motion", f.row("Song_Lead.wav")));
    // A pass of the event loop settles one level of the nested row layouts.
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
    testenv::saveScreen(f.window, QStringLiteral("stem-import-rows") + QString::fromLatin1(suffix));

    // The question as the desktop's dialogs show it, over the window; Escape cancels it.
    setTalvenDialogs(nullptr);
    QImage picture;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      poll.stop();
      QCoreApplication::processEvents();
      picture = f.window.grab().toImage();
      const QImage alert = box->grab().toImage();
      QPainter painter(&picture);
      painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
      painter.drawImage(QPoint((picture.width() - alert.width()) / 2, (picture.height() - alert.height()) / 3), alert);
      painter.end();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    poll.start();
    f.applyVia("stem.apply.current");
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(f.edit.tracks().empty());
    EXPECT_TRUE(picture.save(testenv::screensDir() + QStringLiteral("/stem-import-apply") + QString::fromLatin1(suffix) +
                             QStringLiteral(".png")));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(f.dialogs.script));
  }
}

}  // namespace stem_import_view_test
