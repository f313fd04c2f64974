/*
 * Exercises the project sheet tab by tab through its own controls and compares the result with the
 * edit model behind it, the files in the project folder and the values cached for playback. Edits
 * reach the model as they are made, and changes made directly on the model show up in the
 * controls, so the tests work in both directions. Several tests count recorded pushes before and
 * after an edit, to tell changes that only mark the project dirty from those that reach the
 * engine. Options that a picker does not offer leave it without a selection and the model's value
 * intact.
 */
#include "core/slots.h"
#include "profile/profile_fixture.h"
#include "core/dialogs.h"
#include "core/player_state.h"
#include "support/permission_checks.h"
#include "tlvd/cover_image.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

namespace edit_profile_view_test {
namespace {

// True only if cmp exits with 0, so a missing file counts as different, just like other content.
bool sameFile(const QString& a, const QString& b) { return testenv::run("cmp -s '" + a.toStdString() + "' '" + b.toStdString() + "'") == 0; }

}  // namespace

TEST_F(ProfileFixture, TabsShortcutsAndClosingKeepEveryEdit) {
  EXPECT_EQ(view->tab(), "package");
  EXPECT_TRUE(find(QStringLiteral("project_title")));
  // Black text in the style sheet is how the selected tab is recognised here.
  EXPECT_TRUE(button(QStringLiteral("tab_package"))->styleSheet().contains(QStringLiteral("color: black")));
  tab(3);
  EXPECT_EQ(view->tab(), "timing");
  EXPECT_TRUE(find(QStringLiteral("smpte_start")));
  EXPECT_TRUE(button(QStringLiteral("tab_timing"))->styleSheet().contains(QStringLiteral("color: black")));
  EXPECT_FALSE(button(QStringLiteral("tab_package"))->styleSheet().contains(QStringLiteral("color: black")));
  // Positions count from 1 and the id list from 0, so position 3 is tabIds()[2], "timing".
  for (int position = 1; position <= 6; ++position) {
    tab(position);
    EXPECT_EQ(view->tab(), EditProfileView::tabIds()[position - 1]);
  }

  // "new project" without a handler does nothing; with one it calls it and the sheet stays.
  click(button(QStringLiteral("new_project")));
  EXPECT_TRUE(view->isVisible());
  int newProjects = 0;
  // From here on the slot has a handler; the click before it ran with the slot empty.
  onNewProject.fill([&] { ++newProjects; });
  click(button(QStringLiteral("new_project")));
  EXPECT_EQ(newProjects, 1);
  EXPECT_TRUE(view->isVisible());

  // Both ways to close must keep the edit: Escape does not discard, and Ctrl+Return is not needed
  // to confirm.
  const std::pair<int, Qt::KeyboardModifiers> closers[] = {{Qt::Key_Escape, Qt::NoModifier},
                                                           {Qt::Key_Return, Qt::ControlModifier}};
  for (const auto& [k, mods] : closers) {
    tab(1);
    // The key code goes into the name, so each round expects its own text and cannot pass on the
    // value of the round before. The field still has focus when the sheet closes.
    type(find<QLineEdit>(QStringLiteral("author")), QStringLiteral("Ada %1").arg(k));
    key(k, mods);
    EXPECT_FALSE(view->isVisible()) << k;
    EXPECT_EQ(edit->author(), QStringLiteral("Ada %1").arg(k).toStdString());
    // Opens the sheet again for the next round, which needs it visible.
    show();
  }
}

TEST_F(ProfileFixture, IdentityEditsMarkDirtyWithoutALivePush) {
  rec.prepared = true;
  ASSERT_FALSE(edit->dirty());
  // The count before the edits; the same query afterwards must give the same number.
  const size_t pushes = pushesAfter(1);
  type(find<QLineEdit>(QStringLiteral("project_title")), QStringLiteral("Night Drive"));
  QTest::keyClicks(find<QPlainTextEdit>(QStringLiteral("description")), QStringLiteral("Two lines"));
  EXPECT_EQ(edit->title(), "Night Drive");
  EXPECT_EQ(edit->desc(), "Two lines");
  EXPECT_TRUE(edit->dirty());
  EXPECT_EQ(pushesAfter(1), pushes);
  // Another window's edit shows at once.
  edit->setIsrc("DE-ABC-26-00001");
  // The text is read straight after the model changed, without waiting, so the update has to be
  // immediate.
  EXPECT_EQ(find<QLineEdit>(QStringLiteral("isrc"))->text(), "DE-ABC-26-00001");
}

TEST_F(ProfileFixture, CatalogueColumnsRowsAndLabels) {
  tab(2);
  // A row's parent widget is its column, so two keys share a column when their parents are equal.
  const auto columnOf = [&](const char* key) {
    QWidget* row = find(QStringLiteral("row_") + QLatin1String(key));
    return row ? row->parentWidget() : nullptr;
  };
  // Ten suggested keys split 5/5.
  EXPECT_EQ(columnOf("album"), columnOf("composer"));
  // Publisher is the sixth key and therefore opens the second column.
  EXPECT_NE(columnOf("composer"), columnOf("publisher"));
  EXPECT_EQ(columnOf("publisher"), columnOf("iswc"));

  QLineEdit* album = find<QLineEdit>(QStringLiteral("meta_album"));
  type(album, QStringLiteral("A"));
  // Only filled fields are stored: the other nine suggested keys do not appear as empty entries.
  EXPECT_EQ(edit->meta(), (EditMeta{{"album", "A"}}));
  QTest::keyClick(album, Qt::Key_Backspace);
  // Emptying a field removes its key instead of storing an empty text, while the row of a
  // suggested key stays.
  EXPECT_TRUE(edit->meta().empty());
  EXPECT_TRUE(find(QStringLiteral("row_album")));

  // An extra key: eleven keys split 6/5, the label falls back to the key.
  edit->setMeta({{"zz_mood", "calm"}});
  // The rows are rebuilt through the event loop, so the new one is waited for.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return find(QStringLiteral("row_zz_mood")) != nullptr; }, 10000));
  EXPECT_EQ(columnOf("album"), columnOf("publisher"));
  EXPECT_EQ(columnOf("copyright"), columnOf("zz_mood"));
  EXPECT_NE(columnOf("publisher"), columnOf("copyright"));
  // There is no translation for this key, so one of the row's labels must show the raw text key.
  bool keyShown = false;
  for (QLabel* label : find(QStringLiteral("row_zz_mood"))->findChildren<QLabel*>())
    keyShown |= label->text() == "meta_zz_mood";
  EXPECT_TRUE(keyShown);
  QLineEdit* extra = find<QLineEdit>(QStringLiteral("meta_zz_mood"));
  EXPECT_EQ(extra->text(), "calm");
  QTest::mouseClick(extra, Qt::LeftButton);
  extra->selectAll();
  QTest::keyClick(extra, Qt::Key_Backspace);
  EXPECT_TRUE(edit->meta().empty());
  EXPECT_TRUE(edit->dirty());
  // An extra row exists only for as long as its key does; once emptied it disappears, unlike the
  // album row above.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return find(QStringLiteral("row_zz_mood")) == nullptr; }, 10000));
}

TEST_F(ProfileFixture, CoverPickBecomesAJpegAndClearGoesToTheTrash) {
  // Neither square nor a JPEG, so the picked file cannot simply be the cover that is expected.
  const QString png = QString::fromStdString(testenv::scratchFolder("profile-pictures")) + QStringLiteral("/Art.png");
  QImage picture(320, 200, QImage::Format_RGB32);
  picture.fill(QColor(200, 80, 40));
  ASSERT_TRUE(picture.save(png));
  // The open panel's answer; the project takes its context when made.
  context.callbacks.pickCoverImage.fill([&](const QString& target, const std::string& title, const std::string& author) {
    return installCoverImage(png.toStdString(), target.toStdString(), title, author);
  });
  // Makes the project again now that the slot is filled, and the view with it, so widgets are
  // looked up only after this line.
  build();
  QLabel* thumbnail = find<QLabel>(QStringLiteral("cover_thumbnail"));
  // The accessible name tells which picture the label shows without comparing pixels.
  EXPECT_EQ(thumbnail->accessibleName(), "placeholder");

  click(button(QStringLiteral("cover_pick")));
  const QString cover = folder + QStringLiteral("/cover.jpg");
  // Exiftool judges by content, so a PNG merely renamed to .jpg would fail.
  EXPECT_EQ(testenv::commandOutput("exiftool -s3 -FileType '" + cover.toStdString() + "'"), "JPEG\n");
  // The stamp goes up with each change of the cover: 1 after the pick, 2 after clearing.
  EXPECT_EQ(edit->coverStamp(), 1);
  EXPECT_EQ(thumbnail->accessibleName(), "cover");

  // Set to show that clearing removes the picture file but leaves the link.
  edit->setCoverURL("https://example.org/art");
  const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
  // Counted beforehand, because the trash may hold covers from elsewhere. The pattern allows for
  // the new name a trash gives when one is already taken.
  const qsizetype trashed = QDir(trash).entryList({QStringLiteral("cover*")}, QDir::Files).size();
  click(button(QStringLiteral("cover_clear")));
  EXPECT_FALSE(QFile::exists(cover));
  EXPECT_EQ(QDir(trash).entryList({QStringLiteral("cover*")}, QDir::Files).size(), trashed + 1);
  EXPECT_EQ(edit->coverStamp(), 2);
  EXPECT_EQ(edit->coverURL(), "https://example.org/art");
  EXPECT_TRUE(edit->dirty());
  EXPECT_EQ(thumbnail->accessibleName(), "placeholder");
}

TEST_F(ProfileFixture, TimingFrameRatesAndTheStartOffsetPerKeystroke) {
  // A rate that the picker does not offer: it shows no selection instead of jumping to a neighbour
  // such as 30.
  edit->setFps(29.97);
  tab(3);
  auto* fps = find<QComboBox>(QStringLiteral("fps"));
  EXPECT_EQ(fps->currentIndex(), -1);
  QStringList shown;
  for (int i = 0; i < fps->count(); ++i) shown << fps->itemText(i);
  EXPECT_EQ(shown, (QStringList{"23.976", "24", "25", "30"}));
  // Entries count from 0, so 2 picks the 25 that the offset below is worked out with.
  choose(fps, 2);
  EXPECT_EQ(edit->fps(), 25);
  EXPECT_TRUE(edit->dirty());

  QLineEdit* start = find<QLineEdit>(QStringLiteral("smpte_start"));
  // Typing nothing clears the field, and an empty text caches an offset of 0.
  type(start, {});
  EXPECT_EQ(edit->smpteStartOffset(), "");
  EXPECT_EQ(*context.player.timecodeStartOffset, 0);
  // Each keystroke stores its text; the cached offset follows every text that parses.
  const QString typed = QStringLiteral("00:00:10:05");
  for (int i = 0; i < typed.size(); ++i) {
    QTest::keyClick(start, typed[i].toLatin1());
    const std::string text = typed.left(i + 1).toStdString();
    // The raw text is stored at each step, even while it is still incomplete.
    ASSERT_EQ(edit->smpteStartOffset(), text);
    const double cached = *context.player.timecodeStartOffset;
    if (text == "00:00:10:05") {
      // Ten seconds and five frames at 25 frames a second: 10 + 5 / 25 = 10.2.
      EXPECT_DOUBLE_EQ(cached, 10.2);
    } else if (text == "00:00:10:0") {
      // The last group may have a single digit: frame 0 gives exactly ten seconds.
      EXPECT_DOUBLE_EQ(cached, 10.0);
    }
  }
  QTest::keyClick(start, 'x');  // no longer a time
  EXPECT_EQ(edit->smpteStartOffset(), "00:00:10:05x");
  // A text that does not parse resets the cached offset to 0 rather than leaving the former 10.2
  // in place.
  EXPECT_EQ(*context.player.timecodeStartOffset, 0);

  // The tempo field keeps the last parsed value when cleared.
  QLineEdit* bpm = number(QStringLiteral("stage_bpm"));
  // Typed with the decimal mark of the current locale, which is what the field shows and reads.
  typeNumber(bpm, QLocale().toString(98.5));
  EXPECT_EQ(edit->stageBPM(), 98.5);
  typeNumber(bpm, {});
  EXPECT_EQ(edit->stageBPM(), 98.5);
  // The field is refilled with the kept value, so it does not stay empty while the model holds a
  // number.
  EXPECT_EQ(bpm->text(), QLocale().toString(98.5));
  click(find(QStringLiteral("dj_able")));
  EXPECT_TRUE(edit->djAble());
}

TEST_F(ProfileFixture, WorldShapeMeasuresListenerAndUnit) {
  rec.prepared = true;
  tab(4);
  EXPECT_FALSE(find(QStringLiteral("listener"))->isVisible());
  EXPECT_TRUE(find(QStringLiteral("world_needed"))->isVisible());
  struct Case {
    const char* shape;
    const char* visible;  // the measures row shown
  };
  // Each shape has its own row of measures; the octagon uses the one named for round worlds.
  const Case cases[] = {{"box", "measures_box"}, {"sphere", "measures_sphere"}, {"octagon", "measures_round"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    chooseData(find<QComboBox>(QStringLiteral("world_shape")), QString::fromLatin1(c.shape));
    EXPECT_EQ(edit->worldShape(), c.shape);
    // Checks all three rows each time, so a row left over from the previous shape is caught.
    for (const char* measures : {"measures_box", "measures_sphere", "measures_round"})
      EXPECT_EQ(find(QLatin1String(measures))->isVisible(), std::string(measures) == c.visible) << measures;
    EXPECT_TRUE(find(QStringLiteral("listener"))->isVisible());
  }
  // The loop ended on the octagon; the box row has to be visible again for its fields to be
  // edited.
  chooseData(find<QComboBox>(QStringLiteral("world_shape")), QStringLiteral("box"));
  QStringList values;
  for (QLineEdit* field : find(QStringLiteral("measures_box"))->findChildren<QLineEdit*>()) values << field->text();
  // Width, depth and height of a world nobody has edited yet, 10 × 10 × 4, in the order of the
  // fields.
  EXPECT_EQ(values, (QStringList{"10", "10", "4"}));
  values.clear();
  for (QLineEdit* field : find(QStringLiteral("listener"))->findChildren<QLineEdit*>()) values << field->text();
  EXPECT_EQ(values, (QStringList{"0", "0", "0"}));

  // A width edit pushes the world at once (and marks the project dirty, without a live push).
  const size_t worlds = rec.physics.size();
  const size_t pushes = pushesAfter(1);
  // The first field of the box row is the width.
  typeNumber(find(QStringLiteral("measures_box"))->findChildren<QLineEdit*>().front(), QLocale().toString(12.5));
  EXPECT_EQ(edit->worldSizeW(), 12.5);
  EXPECT_GT(rec.physics.size(), worlds);
  EXPECT_EQ(pushesAfter(1), pushes);

  // The length unit is an application setting, saved with the settings.
  chooseData(find<QComboBox>(QStringLiteral("length_unit")), QStringLiteral("ft"));
  EXPECT_EQ(prefs.lengthUnit(), "ft");
  // Read back from the settings file, which shows that the unit was saved and not just changed in
  // memory.
  EXPECT_EQ(testenv::commandOutput("jq -r .length_unit '" + TALVENPrefs::fileURL().toStdString() + "'"), "ft\n");

  // No world again: the measures stay in the project.
  chooseData(find<QComboBox>(QStringLiteral("world_shape")), QString());
  // The empty entry stands for no world, which hides the listener as at the start.
  EXPECT_FALSE(find(QStringLiteral("listener"))->isVisible());
  EXPECT_EQ(edit->worldSizeW(), 12.5);
}

TEST_F(ProfileFixture, FloorImageCopiesKeepsAndShows) {
  // Answers only the single-file panel and declines all the others. An empty path acts as a
  // cancelled panel, which is how the test starts.
  struct Answer : TALVENDialogs {
    QString file;
    int runAlert(const TALVENAlert&) override { return -1; }
    std::optional<QString> chooseFolder(const TALVENFolderPanel&) override { return std::nullopt; }
    std::optional<QString> chooseFileToOpen(const TALVENFilePanel&) override {
      return file.isEmpty() ? std::nullopt : std::optional<QString>(file);
    }
    QStringList chooseFilesToOpen(const TALVENFilePanel&) override { return {}; }
    QStringList chooseItemsToOpen(const TALVENFilePanel&) override { return {}; }
    std::optional<QString> chooseFileToSave(const TALVENFilePanel&) override { return std::nullopt; }
    std::optional<QString> runTextPrompt(const TALVENTextPrompt&) override { return std::nullopt; }
  };
  auto owned = std::make_unique<Answer>();
  // The reference is taken before ownership moves, so the test can change the answer between
  // clicks. It is valid until the dialogs are replaced at the end.
  Answer& answer = *owned;
  setTalvenDialogs(std::move(owned));
  const QString pictures = QString::fromStdString(testenv::scratchFolder("profile-floor"));
  QImage picture(64, 64, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(pictures + QStringLiteral("/Photo.JPG"), "JPEG"));
  // A second colour makes the two files differ, so a comparison shows which picture the project
  // holds.
  picture.fill(Qt::darkBlue);
  ASSERT_TRUE(picture.save(pictures + QStringLiteral("/Other.jpg"), "JPEG"));

  // A world has to exist before its floor can be dressed.
  edit->setWorldShape("box");
  tab(4);
  auto* pick = find<QPushButton>(QStringLiteral("world_floor_pick"));
  EXPECT_EQ(pick->text(), localized(QStringLiteral("world_floor_pick")));
  EXPECT_FALSE(find(QStringLiteral("world_floor_clear"))->isVisible());
  EXPECT_EQ(find<QComboBox>(QStringLiteral("world_material"))->currentText(), localized(QStringLiteral("mat_room")));

  click(pick);  // a cancelled panel changes nothing
  EXPECT_EQ(edit->worldFloorFile(), "");
  answer.file = pictures + QStringLiteral("/Photo.JPG");
  click(pick);
  const QString floor = folder + QStringLiteral("/world/floor.jpg");
  EXPECT_EQ(edit->worldFloorFile(), "floor.jpg");
  // The picture is copied byte for byte, not encoded again; only its name changes.
  EXPECT_TRUE(sameFile(answer.file, floor));
  EXPECT_EQ(pick->text(), "floor.jpg");
  EXPECT_TRUE(find(QStringLiteral("world_floor_clear"))->isVisible());
  EXPECT_EQ(find<QComboBox>(QStringLiteral("world_floor_rot"))->currentText(), localized(QStringLiteral("0°")));
  EXPECT_TRUE(find<QLabel>(QStringLiteral("world_floor_op"))->text().endsWith(QStringLiteral("  60 %")));

  // Picking the project's own floor file keeps it whole.
  answer.file = floor;
  // Source and target are now one file: a copy that removed the target first would lose the
  // picture.
  click(pick);
  EXPECT_TRUE(sameFile(pictures + QStringLiteral("/Photo.JPG"), floor));

  // A "world" folder that cannot be written keeps the old image and name.
  answer.file = pictures + QStringLiteral("/Other.jpg");
  QFile::setPermissions(folder + QStringLiteral("/world"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    // The guard covers only this click; the braces end it before the permissions are put back.
    PermissionChecks asUser;
    click(pick);
  }
  // Gives the folder its write permission back before anything else is checked, so that a failed
  // check does not leave it locked.
  QFile::setPermissions(folder + QStringLiteral("/world"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_EQ(edit->worldFloorFile(), "floor.jpg");
  EXPECT_TRUE(sameFile(pictures + QStringLiteral("/Photo.JPG"), floor));

  slideTo(find<IsoSlider>(QStringLiteral("floor_opacity")), 0.333f);
  // The slider moves in steps of pixels, so the value is only close. The exact 0.333 is set on the
  // model next, which makes the label's rounding to 33 % certain.
  EXPECT_NEAR(edit->worldFloorOpacity(), 0.333, 0.01);
  edit->setWorldFloorOpacity(0.333);
  EXPECT_TRUE(find<QLabel>(QStringLiteral("world_floor_op"))->text().endsWith(QStringLiteral("  33 %")));

  chooseData(find<QComboBox>(QStringLiteral("world_material")), QStringLiteral("outdoor"));
  EXPECT_EQ(edit->worldMaterial(), "outdoor");
  click(find(QStringLiteral("world_floor_clear")));
  // Clearing forgets the name only, so the world no longer uses the picture although its file is
  // still there.
  EXPECT_EQ(edit->worldFloorFile(), "");
  EXPECT_TRUE(QFile::exists(floor));  // the copy stays in "world"
  setTalvenDialogs(nullptr);
}

TEST_F(ProfileFixture, PhysicsNeedsAWorldAndPresetsFollowTheTable) {
  tab(5);
  // Without a world only the physics controls are locked; the metrics column stays enabled.
  EXPECT_FALSE(find(QStringLiteral("physics_column"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("phys_needs_world"))->isVisible());
  EXPECT_FALSE(find(QStringLiteral("phys_open_monitor"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("metrics_column"))->isEnabled());
  EXPECT_TRUE(find(QStringLiteral("world_needed"))->isVisible());

  edit->setWorldShape("box");
  EXPECT_TRUE(find(QStringLiteral("physics_column"))->isEnabled());
  // The default box: 10 × 10 × 4 = 400 cubic metres.
  EXPECT_EQ(find(QStringLiteral("metric_volume"))->findChild<QLabel*>(QStringLiteral("value"))->text(), "400.0 m³");
  struct Row {
    const char* mode;
    bool doppler, distance, delay, reverb;
    // Null means that the distance row is hidden for this mode, so there is no label to compare.
    const char* dB;
  };
  // The order matters: "off" follows "realistic", which leaves a level behind for the check after
  // the loop.
  const Row rows[] = {{"music", true, true, false, false, "3.0"},
                      {"realistic", true, true, true, true, "6.0"},
                      {"off", false, false, false, false, nullptr}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    chooseData(find<QComboBox>(QStringLiteral("phys_mode")), QString::fromLatin1(r.mode));
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("phys_doppler"))->isChecked(), r.doppler);
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("phys_distance"))->isChecked(), r.distance);
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("phys_delay"))->isChecked(), r.delay);
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("phys_reverb_auto"))->isChecked(), r.reverb);
    EXPECT_EQ(find(QStringLiteral("distance_row"))->isVisible(), r.dB != nullptr);
    if (r.dB) {
      EXPECT_TRUE(find<QLabel>(QStringLiteral("phys_distance_db"))->text().endsWith(QLatin1String(r.dB) + " dB"));
    }
  }
  // Switching physics off keeps the 6 dB of the preset before it instead of resetting the level.
  EXPECT_EQ(edit->physDistanceDB(), 6.0);

  chooseData(find<QComboBox>(QStringLiteral("phys_mode")), QStringLiteral("music"));
  // Moving one value away from the preset turns the mode into "custom", while the four switches
  // stay as "music" had set them.
  slideTo(find<IsoSlider>(QStringLiteral("distance_db")), 4.5f);
  EXPECT_NEAR(edit->physDistanceDB(), 4.5, 0.1);
  EXPECT_EQ(edit->worldPhysics(), "custom");
  EXPECT_EQ(find<QComboBox>(QStringLiteral("phys_mode"))->currentData().toString(), "custom");
  EXPECT_TRUE(edit->physDoppler() && edit->physDistance() && !edit->physDelay() && !edit->physReverbAuto());
  click(find(QStringLiteral("phys_open_monitor")));
  EXPECT_EQ(opened, QStringList{"physicsMonitor"});
}

TEST_F(ProfileFixture, ReverbFoldLawAndFocus) {
  tab(6);
  auto* preset = find<QComboBox>(QStringLiteral("reverb_preset"));
  // The default preset and, below it, the default mix of 0.30 are checked before anything changes
  // them.
  EXPECT_EQ(preset->currentText(), localized(QStringLiteral("rev_mediumRoom")));
  EXPECT_TRUE(find<QLabel>(QStringLiteral("reverb_mix"))->text().endsWith(QStringLiteral("  0.30")));
  auto* fold = find<QComboBox>(QStringLiteral("fold_law"));
  EXPECT_EQ(fold->currentText(), "-3 dB (power)");
  choose(fold, 1);
  EXPECT_EQ(edit->foldLawDB(), -6.0f);
  // The global value follows together with the model's.
  EXPECT_EQ(foldLawDB, -6.0f);
  EXPECT_TRUE(edit->dirty());
  // The global outlives this test, so it goes back to -3 dB for the tests that run after it in the
  // same process.
  foldLawDB = -3.0f;

  auto* mix = find<IsoSlider>(QStringLiteral("reverb_mix_slider"));
  // A click puts the value where the pointer is: the last pixel gives 1.00 and the first one 0.00.
  QTest::mouseClick(mix, Qt::LeftButton, {}, QPoint(mix->width() - 1, mix->height() / 2));
  EXPECT_TRUE(find<QLabel>(QStringLiteral("reverb_mix"))->text().endsWith(QStringLiteral("  1.00")));
  QTest::mouseClick(mix, Qt::LeftButton, {}, QPoint(0, mix->height() / 2));
  EXPECT_TRUE(find<QLabel>(QStringLiteral("reverb_mix"))->text().endsWith(QStringLiteral("  0.00")));

  // Neither this preset nor the -4.5 dB below is on offer, so both pickers end up without a
  // selection.
  edit->setReverbPreset("spring");
  EXPECT_EQ(preset->currentIndex(), -1);
  edit->setFoldLawDB(-4.5f);
  EXPECT_EQ(fold->currentIndex(), -1);

  // Values on both sides of each border: 1.5 still counts as wide, anything between it and 3.0 as
  // mid, and 3.0 itself already as pin.
  const std::pair<float, const char*> focus[] = {
      {1.5f, "focus_wide"}, {1.51f, "focus_mid"}, {2.99f, "focus_mid"}, {3.0f, "focus_pin"}};
  for (const auto& [value, key] : focus) {
    edit->setDbapFocus(value);
    EXPECT_EQ(find<QLabel>(QStringLiteral("focus_character"))->text(), localized(QLatin1String(key))) << value;
  }
}

}  // namespace edit_profile_view_test
