// The distribution editor with real clicks, keys and drags over a store of its
// own: the toolbar (a new preset the picker does not list yet, save, duplicate,
// delete down to the last preset), a name the store would refuse, the zone
// picker with add and remove, the value rows, a slider drag and the fan; and
// the canvas as drawn: the room, the zones and the test items under the
// built-ins (the "generic" ring probed in the picture).
#include "lift/dist_canvas.h"
#include "lift/dist_editor_view.h"
#include "lift/dist_placement.h"
#include "lift_window_fixture.h"

#include "app/dark_appearance.h"
#include "app/iso_slider.h"
#include "inspector/inspector_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace dist_editor_view_test {

using namespace liftfixture;

namespace {

struct Editor {
  explicit Editor(std::unique_ptr<TALVENDistributionStore> s = freshStore()) : store(std::move(s)) {
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new DistributionEditorView(*store, &window);
    layout->addWidget(view);
    applyDarkAppearance(&window);  // as the program's window shows it
    window.resize(900, 600);
    window.show();
    QCoreApplication::processEvents();
  }
  template <class T = QWidget>
  T* find(const char* name) {
    T* w = view->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QComboBox* picker() { return find<QComboBox>("presetPicker"); }
  void load(const char* name) { choose(picker(), QString::fromLatin1(name)); }
  void mode(const char* tag) { click(find<InspectorSegments>("testMode")->segment(QLatin1String(tag))); }
  void zone(const char* name) {
    QComboBox* zones = find<QComboBox>("zonePicker");
    const int index = zones->findData(QLatin1String(name));
    ASSERT_GE(index, 0);
    zones->setFocus();
    for (int step = 0; step < 20 && zones->currentIndex() != index; ++step)
      QTest::keyClick(zones, zones->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(zones->currentIndex(), index);
  }
  std::vector<DistItemDot> dots() { return view->canvas().itemDots(); }
  const DistItemDot& dot(const std::vector<DistItemDot>& all, const char* id) {
    const auto found = std::ranges::find(all, std::string(id), &DistItemDot::id);
    EXPECT_NE(found, all.end()) << id;
    return *found;
  }

  Dialogs dialogs;
  std::unique_ptr<TALVENDistributionStore> store;
  QWidget window;
  DistributionEditorView* view = nullptr;
};

QStringList filesIn(const QString& folder) {
  QStringList files;
  for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
    files << it.next();
  files.sort();
  return files;
}

bool near(double a, double b) { return std::abs(a - b) < 1e-3; }

}  // namespace

TEST(DistEditor, ToolbarPicksCreatesSavesCopiesAndDeletes) {
  Editor e;
  EXPECT_GE(e.view->minimumWidth(), 760);
  EXPECT_GE(e.view->minimumHeight(), 520);
  EXPECT_EQ(e.view->selectedZone(), "center-core");
  EXPECT_EQ(e.view->testMode(), "ms");
  QComboBox* picker = e.picker();
  EXPECT_EQ(picker->width(), 180);
  EXPECT_EQ(picker->count(), 16);
  EXPECT_EQ(picker->currentText(), "Cluster 1");

  e.load("Stage 2");
  EXPECT_EQ(e.store->current().name, "Stage 2");
  EXPECT_EQ(e.find<QLineEdit>("name")->text(), "Stage 2");

  // A new preset is current but not listed until it is saved.
  click(e.find<QToolButton>("new"));
  EXPECT_EQ(e.store->current().name, "Untitled");
  EXPECT_EQ(picker->currentIndex(), -1);
  EXPECT_EQ(picker->placeholderText(), "Untitled");
  EXPECT_EQ(picker->findText("Untitled"), -1);
  click(e.find<QToolButton>("save"));
  EXPECT_TRUE(QFile::exists(e.store->folder() + QStringLiteral("/Untitled.json")));
  EXPECT_EQ(picker->currentText(), "Untitled");
  click(e.find<QToolButton>("duplicate"));
  EXPECT_EQ(picker->currentText(), "Untitled Copy");
  EXPECT_TRUE(QFile::exists(e.store->folder() + QStringLiteral("/Untitled Copy.json")));

  // Deleting goes down to one preset; then the button is disabled.
  QToolButton* remove = e.find<QToolButton>("delete");
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(remove->isEnabled()) << i;
    click(remove);
  }
  EXPECT_EQ(e.store->available().size(), 1);
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_EQ(filesIn(e.store->folder()).size(), 1);
}

TEST(DistEditor, ARefusedNameShowsOrangeAndSavesNothing) {
  Editor e;
  QLineEdit* name = e.find<QLineEdit>("name");
  const QColor normal = name->palette().color(QPalette::Text);
  const QString root = QFileInfo(e.store->folder()).path();
  const QStringList before = filesIn(root);
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("../x"));
  EXPECT_EQ(e.store->current().name, "../x");
  EXPECT_EQ(name->palette().color(QPalette::Text), QColor(255, 159, 10));
  click(e.find<QToolButton>("save"));
  EXPECT_EQ(filesIn(root), before);
  EXPECT_EQ(name->palette().color(QPalette::Text), QColor(255, 159, 10));

  // A storable name turns back, and the name in memory is what is saved.
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Mine"));
  EXPECT_EQ(name->palette().color(QPalette::Text), normal);
  click(e.find<QToolButton>("save"));
  EXPECT_TRUE(QFile::exists(e.store->folder() + QStringLiteral("/Mine.json")));
}

TEST(DistEditor, CanvasDrawsTheRoomZonesAndTestItems) {
  Editor e;
  DistCanvas& canvas = e.view->canvas();
  const DistCanvasGeometry g = canvas.roomGeometry();
  const QRect area = canvas.contentsRect();
  EXPECT_EQ(area.left(), 16);
  EXPECT_DOUBLE_EQ(g.radius, 0.42 * std::min(area.width(), area.height()));
  EXPECT_DOUBLE_EQ(g.cx, area.left() + area.width() / 2.0);

  // "generic" under every built-in: eight green dots of radius 8 on the ring at 0.8 R.
  e.mode("generic");
  EXPECT_EQ(e.view->testMode(), "generic");
  for (const TLVDistributionPreset& preset : builtInDistributions()) {
    SCOPED_TRACE(preset.name);
    e.load(preset.name.c_str());
    const std::vector<DistItemDot> dots = e.dots();
    ASSERT_EQ(dots.size(), 8u);
    const QImage picture = canvas.grab().toImage();
    const qreal ratio = picture.devicePixelRatio();
    for (const DistItemDot& dot : dots) {
      EXPECT_NEAR(std::hypot(dot.centre.x - g.cx, dot.centre.y - g.cy), 0.8 * g.radius, 1e-3);
      EXPECT_NEAR(dot.radius, 8, 1e-6);
      EXPECT_NEAR(dot.hue, 0.33f, 1e-6);
      // Inside the dot, clear of its label: green.
      const QColor pixel = picture.pixelColor(QPoint(int(std::lround(dot.centre.x * ratio)),
                                                     int(std::lround((dot.centre.y + 3) * ratio))));
      EXPECT_GT(pixel.green(), 200) << dot.id;
      EXPECT_LT(pixel.red(), 120) << dot.id;
      EXPECT_LT(pixel.blue(), 120) << dot.id;
    }
  }

  // "msbass" under Stage 1: B over M at the centre zone's centre.
  e.load("Stage 1");
  e.mode("msbass");
  std::vector<DistItemDot> dots = e.dots();
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_EQ(dots.back().id, "B");
  EXPECT_EQ(e.dot(dots, "B").centre, e.dot(dots, "M").centre);
  EXPECT_TRUE(near(e.dot(dots, "B").centre.y, g.cy - 0.3 * g.radius));
  EXPECT_TRUE(near(e.dot(dots, "B").centre.x, g.cx));

  // "lr" under Orbit 1: both dots in one place, behind the listener.
  e.load("Orbit 1");
  e.mode("lr");
  dots = e.dots();
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_TRUE(near(dots[0].centre.x, dots[1].centre.x));
  EXPECT_TRUE(near(dots[0].centre.y, dots[1].centre.y));
  EXPECT_GT(dots[0].centre.y, g.cy);

  // Zones of radius 0 are not drawn.
  e.load("Stage 1");
  for (const DistZoneCircle& zone : canvas.zoneCircles()) EXPECT_NE(zone.name, "center-core");
}

TEST(DistEditor, ZonesAreAddedEditedAndRemoved) {
  Editor e;
  e.load("Stage 1");
  e.mode("msbass");
  const auto circles = [&e] {
    std::vector<std::string> names;
    for (const DistZoneCircle& zone : e.view->canvas().zoneCircles()) names.push_back(zone.name);
    return names;
  };

  // The picker marks the preset's zones.
  QComboBox* zones = e.find<QComboBox>("zonePicker");
  ASSERT_EQ(zones->count(), 9);
  EXPECT_EQ(zones->itemText(0), QStringLiteral("\u25CF center-core"));
  EXPECT_EQ(zones->itemText(zones->findData(QStringLiteral("dome-high"))), "dome-high");

  // "dome-high" is not in Stage 1: the add button; added, only its circle is new.
  e.zone("dome-high");
  EXPECT_EQ(e.view->selectedZone(), "dome-high");
  EXPECT_TRUE(e.find<QPushButton>("addZone")->isVisible());
  EXPECT_FALSE(e.find<QWidget>("zoneEditor")->isVisible());
  const std::vector<DistItemDot> dotsBefore = e.dots();
  const std::vector<std::string> circlesBefore = circles();
  click(e.find<QPushButton>("addZone"));
  const TLVDistZone& added = e.store->current().zones.at("dome-high");
  EXPECT_EQ(added.center, (std::vector<float>{0, 0, 0.4f}));
  EXPECT_FLOAT_EQ(added.radius, 0.6f);
  EXPECT_FLOAT_EQ(added.span, 120);
  EXPECT_EQ(added.fan, "radial");
  EXPECT_EQ(zones->itemText(zones->currentIndex()), QStringLiteral("\u25CF dome-high"));
  EXPECT_TRUE(e.find<QWidget>("zoneEditor")->isVisible());
  EXPECT_EQ(e.dots().size(), dotsBefore.size());
  for (size_t i = 0; i < dotsBefore.size(); ++i) EXPECT_EQ(e.dots()[i].centre, dotsBefore[i].centre);
  std::vector<std::string> want = circlesBefore;
  want.push_back("dome-high");
  std::ranges::sort(want);
  EXPECT_EQ(circles(), want);

  // Dragging the X slider writes the zone's centre; the row shows the value.
  IsoSlider* x = e.find<IsoSlider>("slider.x");
  QTest::mousePress(x, Qt::LeftButton, {}, x->thumbCentre(0).toPoint());
  QTest::mouseMove(x, x->thumbCentre(0.5f).toPoint());
  QTest::mouseRelease(x, Qt::LeftButton, {}, x->thumbCentre(0.5f).toPoint());
  const float written = e.store->current().zones.at("dome-high").center[0];
  EXPECT_NEAR(written, 0.5f, 0.02f);
  EXPECT_EQ(e.find<QLabel>("value.x")->text(), QString::asprintf("%.2f", double(written)));
  click(e.find<InspectorSegments>("fan")->segment(QStringLiteral("stack")));
  EXPECT_EQ(e.store->current().zones.at("dome-high").fan, "stack");

  // Stage 2's front-wide radius lies beyond the slider's range; the row says it.
  e.load("Stage 2");
  e.zone("front-wide");
  EXPECT_EQ(e.find<QLabel>("value.radius")->text(), "1.30");
  EXPECT_FLOAT_EQ(e.find<IsoSlider>("slider.radius")->shownValue(), 1.3f);

  // Removing the centre zone under the bass lock moves B to (0, 0, 0.2).
  e.load("Stage 1");
  ASSERT_TRUE(e.store->current().bassLock);
  EXPECT_TRUE(e.find<QCheckBox>("bassLock")->isChecked());
  e.zone("center-core");
  click(e.find<QPushButton>("removeZone"));
  EXPECT_FALSE(e.store->current().zones.contains("center-core"));
  EXPECT_TRUE(e.find<QPushButton>("addZone")->isVisible());
  const DistCanvasGeometry g = e.view->canvas().roomGeometry();
  const std::vector<DistItemDot> dots = e.dots();
  EXPECT_TRUE(near(e.dot(dots, "B").centre.y, g.cy - 0.2 * g.radius));
  EXPECT_TRUE(near(e.dot(dots, "B").centre.x, g.cx));
  // The bass lock off: B goes to the ring like any item without a zone.
  click(e.find<QCheckBox>("bassLock"));
  EXPECT_FALSE(e.store->current().bassLock);
  EXPECT_NEAR(std::hypot(e.dot(e.dots(), "B").centre.x - g.cx, e.dot(e.dots(), "B").centre.y - g.cy), 0.8 * g.radius,
              1e-3);
}

// A centre of one value, as a hand-written file may hold, is filled with
// zeros before a slider writes its third value.
TEST(DistEditor, AShortCentreIsFilledBeforeASliderWrites) {
  const QString folder = freshFolder("short") + QStringLiteral("/distributions");
  TLVDistributionPreset preset = builtInDistributions().front();
  preset.name = "Short";
  preset.zones["sides"].center = {0.5f};
  QDir().mkpath(folder);
  QFile file(folder + QStringLiteral("/Short.json"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray::fromStdString(*encodeDistributionPreset(preset)));
  file.close();
  Editor e(std::make_unique<TALVENDistributionStore>(folder));
  e.load("Short");
  e.zone("sides");
  EXPECT_EQ(e.find<QLabel>("value.x")->text(), "0.50");
  EXPECT_EQ(e.find<QLabel>("value.z")->text(), "0.00");
  IsoSlider* z = e.find<IsoSlider>("slider.z");
  QTest::mouseClick(z, Qt::LeftButton, {}, z->thumbCentre(1).toPoint());
  const std::vector<float> centre = e.store->current().zones.at("sides").center;
  ASSERT_EQ(centre.size(), 3u);
  EXPECT_FLOAT_EQ(centre[0], 0.5f);
  EXPECT_FLOAT_EQ(centre[1], 0);
  EXPECT_NEAR(centre[2], 1, 0.02f);
}

}  // namespace dist_editor_view_test
