// Every number field of every window, as the composition root builds the
// windows, refuses what no file can hold: real key events type "inf", "nan",
// "-inf", "1e39" and an empty text into each field and press Return, and the
// project, the path being edited, the rig, the settings and their files stay
// as they were. A field is found by the mark every number field carries; a
// window's unmarked fields must not show a number, so a number field that
// lost its mark (and its reader) would show up here. The rig sheet's preview
// draws with OpenGL, so the test runs on an X server.
#include "app/headless_scene.h"
#include "app/studio_model.h"
#include "app/typed_number_field.h"
#include "app/value_text.h"
#include "app/window_registry.h"
#include "core/notification_hub.h"
#include "core/prefs.h"
#include "engine/speaker_rig.h"
#include "mainwindow/side_pane_views.h"
#include "mainwindow/studio_content_state.h"
#include "mainwindow/tab_views.h"
#include "mixing/rig_fx_view.h"
#include "motion/path_editor_action_bar.h"
#include "motion/path_editor_view.h"
#include "prefs/preferences_view.h"
#include "profile/edit_profile_view.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/path_library.h"
#include "project/project_spatial.h"
#include "studio/wiring.h"
#include "support/float_wav.h"
#include "support/test_env.h"
#include "timeline/clips/clip_settings_sheet.h"
#include "timeline/panel/timeline_panel.h"

#include <QAbstractSpinBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace typed_numbers_test {

namespace {

const QStringList kRefused = {QStringLiteral("inf"), QStringLiteral("nan"), QStringLiteral("-inf"),
                              QStringLiteral("1e39"), QString()};

// The bytes of every file below a folder, by path.
std::map<QString, QByteArray> filesBelow(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly)) files[it.filePath()] = file.readAll();
  }
  return files;
}

// What a typed number could reach: the project, the path in the editor, the
// rig, the settings, and their files.
struct Snapshot {
  std::string manifest, spatial;
  bool projectDirty = false;
  std::optional<TALVENPath> path;  // once the path editor is open
  bool pathDirty = false;
  TALVENRigSpeakerList speakers;
  TALVENRigFilters filters;
  std::map<QString, QByteArray> files;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// What differs between two snapshots, for the failure message.
std::string changes(const Snapshot& a, const Snapshot& b) {
  std::string what;
  if (a.manifest != b.manifest) what += " manifest:\n" + a.manifest + "\n" + b.manifest;
  if (a.spatial != b.spatial) what += " spatial.json";
  if (a.projectDirty != b.projectDirty) what += " project dirty";
  if (!(a.path == b.path) || a.pathDirty != b.pathDirty) what += " the edited path";
  if (a.speakers != b.speakers) what += " the rig's speakers";
  if (a.filters != b.filters) what += " the rig's filters";
  for (const auto& [file, bytes] : b.files)
    if (!a.files.contains(file) || a.files.at(file) != bytes) what += " " + file.toStdString();
  return what;
}

class TypedNumbersGL : public ::testing::Test {
 protected:
  void SetUp() override {
    TALVENPrefs::shared().setLufsNormalize(true);  // shows the target field
    edit = std::make_unique<EditProject>(makeDetachedEditContext());
    const QString audio = edit->projectDir() + QStringLiteral("/tracks/voice.wav");
    testenv::writeFloatWav(audio.toStdString(), {std::vector<float>(96000, 0.25f)});
    EditTrack voice;
    voice.id = "trk_voice";
    voice.name = "Voice";
    voice.filename = "voice.wav";
    voice.type = "spatial_object";
    voice.duration = 2;
    voice.fadeIn = 0.25;
    voice.x = 0.5f;
    edit->setTracks({voice});
    edit->setSelectedID("trk_voice");
    edit->setWorldShape("box");
    model = makeStudioModel(edit->context(), hub);
    windows = std::make_unique<TALVENWindowRegistry>(
        TALVENWindowRegistry::Environment{[this] { return edit.get(); }, [this] { return model.get(); }});
    ASSERT_TRUE(savePath(QStringLiteral("Kept"), false, TALVENPath::Nodes(2)));
  }
  void TearDown() override {
    windows.reset();
    model.reset();
    edit.reset();
  }

  Snapshot snapshot() const {
    Snapshot s;
    nlohmann::json manifest = edit->buildManifest();
    manifest.erase("created");
    s.manifest = manifest.dump();
    s.spatial = edit->spatialText(SpatialForm::project).value_or("");
    s.projectDirty = edit->dirty();
    if (pathEditor) {
      s.path = pathEditor->model().path();
      s.pathDirty = pathEditor->model().dirty();
    }
    s.speakers = SpeakerRig::shared().speakers();
    s.filters = SpeakerRig::shared().filters();
    for (const QString& folder : {SpeakerRig::rigsFolder(), pathsFolder()}) s.files.merge(filesBelow(folder));
    QFile prefs(TALVENPrefs::fileURL());
    if (prefs.open(QIODevice::ReadOnly)) s.files[prefs.fileName()] = prefs.readAll();
    return s;
  }

  // Types each refused text into every number field under root and presses
  // Return; nothing may change. Returns the number of fields found.
  int typeIntoNumberFields(QWidget& root, const char* window) {
    std::vector<QPointer<QLineEdit>> fields;
    for (QLineEdit* field : root.findChildren<QLineEdit*>()) {
      if (qobject_cast<QAbstractSpinBox*>(field->parent())) continue;  // its validator takes digits only
      if (isTypedNumberField(*field)) {
        fields.emplace_back(field);
      } else if (field->objectName() != QStringLiteral("downbeat_offset")) {  // a text setting by design
        EXPECT_FALSE(readTypedDouble(field->text(), QLocale()))
            << window << ": an unmarked field shows the number " << field->text().toStdString() << " (" << field->objectName().toStdString() << " in " << field->parent()->metaObject()->className() << ")";
      }
    }
    const Snapshot before = snapshot();
    for (size_t i = 0; i < fields.size(); ++i) {
      for (const QString& text : kRefused) {
        SCOPED_TRACE(std::string(window) + " field " + std::to_string(i) + " typed \"" + text.toStdString() + "\"");
        QLineEdit* field = fields[i];
        if (!field) {
          ADD_FAILURE() << "the field went away";
          break;
        }
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        const Snapshot after = snapshot();
        EXPECT_TRUE(after == before) << "changed:" << changes(before, after);
      }
    }
    return static_cast<int>(fields.size());
  }

  QWidget& openWindow(const char* id) {
    TALVENSceneWindow* window = windows->open(QString::fromLatin1(id));
    EXPECT_NE(window, nullptr) << id;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window)) << id;
    return *window;
  }

  HeadlessSpaceMonitor hub;
  std::unique_ptr<EditProject> edit;
  std::unique_ptr<StudioModel> model;
  std::unique_ptr<TALVENWindowRegistry> windows;
  QPointer<PathEditorView> pathEditor;
};

}  // namespace

TEST_F(TypedNumbersGL, NoNumberFieldOfAnyWindowStoresWhatNoFileCanHold) {
  wireInspector();
  wireTrackSheet(*windows);
  registerPathEditorWindow(*windows);
  registerProfileWindow(*windows);
  wireRigSheet(*windows);
  wireRigFX(*windows);
  wireTimeline();
  registerSettingsWindow(*windows);

  // The inspector of the selected track, as the side pane builds it.
  SpeakerRig& rig = SpeakerRig::shared();
  QString closed;
  std::unique_ptr<QWidget> inspector(sidePaneViews.inspector(
      {.track = edit->tracks().front(), .edit = *edit, .model = *model, .rig = rig, .onSceneSync = [] {},
       .onPush = [](const std::string&) {}, .openWindow = [](const QString&) {},
       .closedRaw = [&closed] { return closed; }, .setClosedRaw = [&closed](const QString& c) { closed = c; }}));
  inspector->resize(360, 1400);
  inspector->show();
  EXPECT_GE(typeIntoNumberFields(*inspector, "inspector"), 5);  // position and fades at least

  EXPECT_EQ(typeIntoNumberFields(openWindow("trackSheet"), "track sheet"), 3);

  QWidget& pathWindow = openWindow("pathEditor");
  pathEditor = pathWindow.findChild<PathEditorView*>();
  ASSERT_NE(pathEditor, nullptr);
  QTest::mouseClick(pathEditor->actionBar()->addButton(), Qt::LeftButton);  // a leg to time
  EXPECT_GE(typeIntoNumberFields(pathWindow, "path editor"), 3);  // holds and a travel

  QWidget& profile = openWindow("editProfile");
  int profileFields = 0;
  for (const char* tab : {"package", "meta", "timing", "world", "physics", "audio"}) {
    auto* button = profile.findChild<QPushButton*>(QStringLiteral("tab_") + QLatin1String(tab));
    ASSERT_NE(button, nullptr) << tab;
    QTest::mouseClick(button, Qt::LeftButton);
    profileFields += typeIntoNumberFields(profile, tab);
  }
  EXPECT_GE(profileFields, 8);  // tempo, scale, the box's measures and the listener

  std::unique_ptr<QWidget> rigSheet(studioTabViews.rigSheet(rig, {}));
  rigSheet->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rigSheet.get()));
  EXPECT_GE(typeIntoNumberFields(*rigSheet, "rig sheet"), 4 * static_cast<int>(rig.speakers().size()));

  QWidget& filters = openWindow("rigFX");
  auto* fx = filters.findChild<RigFXView*>();
  ASSERT_NE(fx, nullptr);
  fx->applyLfePreset();  // one band to edit
  EXPECT_GE(typeIntoNumberFields(filters, "filter editor"), 3);

  StudioContentState state;
  std::unique_ptr<QWidget> timeline(studioTabViews.timeline(*edit, *model, state, nullptr));
  timeline->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(timeline.get()));
  TALVENNotificationHub::shared().post(QString::fromLatin1(talvenOpenClipDialog));
  ClipSettingsSheet* clip = qobject_cast<TimelinePanel*>(timeline.get())->clipSheet();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(typeIntoNumberFields(*clip, "clip dialog"), 6);  // start, length, in, two fades, gain

  auto* preferences = openWindow("settings").findChild<PreferencesView*>();
  ASSERT_NE(preferences, nullptr);
  QTabWidget* tabs = preferences->tabs();
  int settingsFields = 0;
  for (int tab = 0; tab < tabs->count(); ++tab) {
    tabs->setCurrentIndex(tab);
    settingsFields += typeIntoNumberFields(*tabs->currentWidget(), "settings");
  }
  EXPECT_GE(settingsFields, 1);  // the loudness target
}

}  // namespace typed_numbers_test
