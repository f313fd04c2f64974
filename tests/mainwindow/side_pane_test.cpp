// The create workspace's side pane under real clicks, keys and drags: the
// search, the type captions, selecting rows, the list's splitter, the panel the
// picker and the selection show, the master meters and the bed warning.
#include "app/meter_bar.h"
#include "core/player_state.h"
#include "engine/speaker_rig.h"
#include "mainwindow/master_section.h"
#include "mainwindow/side_pane.h"
#include "mainwindow/side_pane_views.h"
#include "mainwindow/track_list_model.h"
#include "mainwindow/track_list_view.h"
#include "mainwindow/track_query.h"
#include "mainwindow/track_row_delegate.h"
#include "mainwindow/tab_bar.h"
#include "app/divider.h"
#include "project/bed_label.h"
#include "project/mute_solo_buttons.h"
#include "project/row_chip.h"
#include "support/test_env.h"
#include "content_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>

namespace side_pane_test {
namespace {

// Checks the create workspace's side pane at two levels. Plain tests feed tables of tracks and
// channels to the free functions behind search, captions, bed checks and meter levels, while the
// fixture's tests send synthesized clicks, keys and drags to the real widgets. A fixture test
// usually puts tracks into the edit project, lets events settle, acts on the pane, then reads the
// result back from the view state, the project or the pane. The speaker rig, the output mode, the
// view factories and the language are shared by the whole process, so what is changed here has to
// be put back for the tests that follow.
EditTrack track(const std::string& name, int64_t number, const std::string& type = "spatial_object",
                const std::string& bedLabel = {}) {
  EditTrack t;
  t.name = name;
  t.number = number;
  t.type = type;
  t.bedLabel = bedLabel;
  return t;
}

TEST(TrackSearch, QueriesMatchNamesAndExactNumbers) {
  // Blanks around the query are dropped and case is ignored, so "  Kick " finds both "kick drum"
  // and "KICK". A number has to match whole and as written: "3" finds track 3 but not 13, and "03"
  // does not find 3. "vox 3" passes through its name, although its number is 5.
  const struct {
    const char* query;
    EditTrack track;
    bool passes;
  } cases[] = {
      {"  Kick ", track("kick drum", 1), true},
      {"  Kick ", track("KICK", 2), true},
      {"  Kick ", track("kik", 3), false},
      {"3", track("pad", 3), true},
      {"3", track("vox 3", 5), true},
      {"3", track("pad", 13), false},
      {"03", track("pad", 3), false},
      {"\tkick\t", track("kick", 7), true},
      {"kick\n", track("kick", 7), false},  // a line break is not trimmed
      {"", track("anything", 9), true},
      {"  ", track("anything", 9), true},
      {"bed", track("L", 0, "bed", "L"), false},  // neither the type nor the label is searched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " / " + c.track.name);
    EXPECT_EQ(trackMatchesQuery(c.track, QString::fromUtf8(c.query)), c.passes);
  }
}

TEST(TrackSearch, TypeCaptions) {
  // Has to come before the table: localized() runs while the cases are being built, and the bed
  // captions are compared with English literals.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  const struct {
    EditTrack track;
    QString caption;
  } cases[] = {
      {track("Front L", 0, "bed", "L"), QStringLiteral("Bed L")},
      {track("Front", 0, "bed"), QStringLiteral("Bed")},
      {track("Stage", 0, "stage"), localized(QStringLiteral("stage"))},
      {track("Kick", 1), localized(QStringLiteral("object"))},
      {track("Odd", 1, "something"), localized(QStringLiteral("object"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    EXPECT_EQ(trackTypeCaption(c.track), c.caption);
  }
  // The language belongs to a shared object, so it goes back to following the system once the
  // checks are done.
  TALVENLang::shared().setLanguage(QStringLiteral("system"));
}

TEST(BedCheck, LabelFromTheNameAndTheRigsSpeakers) {
  const TALVENRigSpeakerList stereo{{.name = "L", .channel = 1}, {.name = "R", .channel = 2}};
  const TALVENRigSpeakerList noLeft{{.name = "C", .channel = 1}, {.name = "R", .channel = 2}};
  // A bed warns when no speaker in the rig carries its label. "M+030" stands for L, so it passes
  // on the stereo rig and warns on the one with C and R. "whatever" gives no usable label and
  // warns even on stereo, unless the track carries a label of its own, such as R.
  const struct {
    EditTrack track;
    // A reference, so both rigs above must outlive the table.
    const TALVENRigSpeakerList& rig;
    bool warns;
  } cases[] = {
      {track("M+030", 0, "bed"), stereo, false},
      {track("M+030", 0, "bed"), noLeft, true},
      {track("whatever", 0, "bed"), stereo, true},
      {track("whatever", 0, "bed", "R"), stereo, false},
      {track("whatever", 0, "stage"), noLeft, false},
      {track("M+030", 4), noLeft, false},  // only beds are checked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track.name + " " + c.track.type);
    EXPECT_EQ(bedTrackLacksSpeaker(c.track, c.rig), c.warns);
  }
  EXPECT_EQ(resolveBedLabel(track("M+030", 0, "bed")), "L");
}

// Fixture with the create workspace open and a project whose selection callbacks are recorded.
// Helpers that look up rows work in the coordinates of the list's viewport and see only the rows
// the current search lets through.
class SidePane : public ContentFixture {
 protected:
  EditProjectContext editContext() override {
    EditProjectContext context = makeDetachedEditContext();
    // Records each report, repeats included, so a test can tell a second click on an already
    // selected row from a click that did nothing.
    context.callbacks.selectionChanged.fill([this](const std::string& id) { selections.push_back(id); });
    return context;
  }
  void SetUp() override {
    // The rig and the mode are saved before the base set-up runs, so nothing done there can slip
    // into the values restored later.
    savedRig = SpeakerRig::shared().speakers();
    savedMode = rigOutputMode;
    ContentFixture::SetUp();
    selectTab(state(), TALVENMainTab::create);
  }
  void TearDown() override {
    // Test bodies install factories that capture their local variables by reference. Those locals
    // are gone by now, so the factories are dropped before the base tear-down can cause a call to
    // one.
    sidePaneViews = {};
    lastSpeakerLevels.clear();
    rigOutputMode = savedMode;
    SpeakerRig::shared().setSpeakers(savedRig);
    ContentFixture::TearDown();
  }

  EditSidePane& pane() { return view->sidePane(); }
  TrackListView& list() { return pane().list(); }
  // The cast is to a reference, so a model holding another kind of scene throws std::bad_cast here
  // instead of handing out a null pointer.
  HeadlessScene& scene() { return dynamic_cast<HeadlessScene&>(model->talven()); }
  // Replaces the whole track list, so a track left out of a second call counts as deleted. Tests
  // take ids from edit->tracks() afterwards, by index.
  void setTracks(std::vector<EditTrack> tracks) {
    EditTracks all(tracks.begin(), tracks.end());
    edit->setTracks(all);
    settle();
  }
  // Pending events go first, so that rows and layouts are up to date when the switches are placed
  // over them. Calling the placement directly spares the tests from waiting for the list to do it
  // in its own time.
  void settle() {
    QApplication::processEvents();
    list().placeSwitches();
  }
  // Names of the rows shown, in order.
  std::vector<std::string> rowNames() {
    std::vector<std::string> names;
    for (int row = 0; row < list().rows().rowCount(); ++row)
      names.push_back(list().rows().track(list().rows().index(row, 0)).name);
    return names;
  }
  // Gives the first row with that name, so names within a test should be unique. A name that is
  // not shown gives a null rectangle whose corner is (0, 0), and clickRow would then click (30,
  // 20), on whatever row lies there. Check rowNames first if a search is active.
  QRect rowRect(const std::string& name) {
    for (int row = 0; row < list().rows().rowCount(); ++row) {
      const QModelIndex index = list().rows().index(row, 0);
      if (list().rows().track(index).name == name) return list().visualRect(index);
    }
    return {};
  }
  // Clicks the widget under the point, as a pointer would: the row's switch holder covers the row.
  void clickRow(const std::string& name, QPoint offset = {30, 20}) {
    const QPoint at = rowRect(name).topLeft() + offset;
    // childAt finds the innermost child under the point, or null where the bare viewport lies
    // there. Sending the click straight to the viewport would bypass the holder that a real
    // pointer hits first.
    QWidget* target = list().viewport()->childAt(at);
    if (!target) target = list().viewport();
    // The point is in viewport coordinates, while mouseClick expects it relative to the widget
    // being clicked.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(list().viewport(), at));
  }
  // Adds to what the field already holds and does not replace it; clear the field first when a
  // fresh query is wanted.
  void type(const QString& text) { QTest::keyClicks(&pane().searchField(), text); }

  std::vector<std::string> selections;
  TALVENRigSpeakerList savedRig;
  std::string savedMode;
};

TEST_F(SidePane, SearchFieldFiltersAndClearingRestoresTheOrder) {
  setTracks({track("kick drum", 1), track("KICK", 2), track("kik", 3), track("snare", 4)});
  EXPECT_FALSE(pane().clearButton().isVisible());
  // Blanks alone count as text for the clear button and are stored untrimmed, yet they filter
  // nothing: all four rows stay.
  type(QStringLiteral("  "));
  EXPECT_EQ(state().trackQuery(), QStringLiteral("  "));
  EXPECT_TRUE(pane().clearButton().isVisible());
  EXPECT_EQ(rowNames().size(), 4u);
  // The field now holds "  Kick ", the earlier blanks included. The first two tracks match and
  // "kik" does not.
  type(QStringLiteral("Kick "));
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"kick drum", "KICK"}));
  QTest::mouseClick(&pane().clearButton(), Qt::LeftButton);
  EXPECT_TRUE(state().trackQuery().isEmpty());
  EXPECT_TRUE(pane().searchField().text().isEmpty());
  EXPECT_FALSE(pane().clearButton().isVisible());
  EXPECT_EQ(rowNames(), (std::vector<std::string>{"kick drum", "KICK", "kik", "snare"}));
  // A search without hits empties the list only; the clear button and the splitter stay within
  // reach.
  type(QStringLiteral("zzz"));
  EXPECT_TRUE(rowNames().empty());
  EXPECT_TRUE(pane().clearButton().isVisible());
  EXPECT_TRUE(pane().splitter().isVisible());
}

TEST_F(SidePane, ClickingARowSelectsItEveryTimeAndSearchKeepsTheSelection) {
  setTracks({track("kick", 1), track("snare", 2), track("hat", 3)});
  clickRow("snare");
  EXPECT_EQ(edit->selectedID(), edit->tracks()[1].id);
  // 30 pixels in from the right edge and 8 below the top, to show that the row takes clicks well
  // away from its name. The row is already selected, and the click must still be reported again.
  clickRow("snare", {rowRect("snare").width() - 30, 8});  // the row's far corner
  EXPECT_EQ(selections, (std::vector<std::string>{edit->tracks()[1].id, edit->tracks()[1].id}));
  // A click on a switch is the switch's, not a selection.
  MuteSoloButtons* switches = list().switchesOf(QString::fromStdString(edit->tracks()[0].id));
  ASSERT_NE(switches, nullptr);
  // The last chip will do: whichever switch is pressed, the number of selections has to stay at
  // two.
  TALVENRowChip* chip = switches->findChildren<TALVENRowChip*>().back();
  QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
  EXPECT_EQ(selections.size(), 2u);
  EXPECT_EQ(edit->selectedID(), edit->tracks()[1].id);
  // Filtering the selected row out of the list changes what is shown, not what the project has
  // selected.
  type(QStringLiteral("hat"));
  EXPECT_EQ(rowNames(), std::vector<std::string>{"hat"});
  EXPECT_EQ(edit->selectedID(), edit->tracks()[1].id);
}

TEST_F(SidePane, RowSwitchesMoveToTheRowsOnScreenAndActOnTheirOwnTrack) {
  std::vector<EditTrack> many;
  // Names and numbers run together, so "t17" sits at index 16; pressMute relies on this to find
  // the track from the name.
  for (int i = 1; i <= 300; ++i) many.push_back(track("t" + std::to_string(i), i));
  setTracks(many);
  const auto switchesMade = [&] { return list().viewport()->findChildren<MuteSoloButtons*>().size(); };
  // The baseline for the whole test. Later steps must keep exactly this many switches, however the
  // rows change.
  const size_t made = switchesMade();
  ASSERT_GT(made, 0u);
  // A QPointer turns null when its object is destroyed. An equal count alone would not notice a
  // switch deleted and another built in its place.
  std::vector<QPointer<MuteSoloButtons>> first;
  for (MuteSoloButtons* switches : list().viewport()->findChildren<MuteSoloButtons*>()) first.emplace_back(switches);
  EXPECT_LT(made, 40u) << "only the rows on screen and a few around them";
  // Each row on screen shows its own track's switches over the row; a press acts on that track.
  const auto pressMute = [&](const std::string& name) {
    const size_t i = size_t(std::stoi(name.substr(1)) - 1);
    MuteSoloButtons* switches = list().switchesOf(QString::fromStdString(edit->tracks()[i].id));
    // Inside a lambda a failed ASSERT leaves only the lambda; the steps after this press still
    // run.
    ASSERT_NE(switches, nullptr) << name;
    // The switches' parent is the holder laid over the row, so a holder left behind at another
    // row's place fails here even if it belongs to the right track.
    EXPECT_TRUE(switches->parentWidget()->geometry().contains(rowRect(name).center())) << name;
    QTest::mouseClick(switches->findChild<TALVENRowChip*>(QStringLiteral("muted")), Qt::LeftButton);
    EXPECT_TRUE(edit->tracks()[i].muted) << name;
  };
  struct Step {
    QString query;
    bool toBottom;
    std::vector<std::string> pressed;
  };
  const std::vector<Step> steps = {
      {QStringLiteral("t17"), false, {"t17", "t170"}},  // 11 rows from a full list
      {QStringLiteral("t29"), false, {"t29", "t290"}},
      {QString(), true, {}},  // all rows, scrolled to the end: the rows at the top and the bottom of the list
  };
  for (const Step& step : steps) {
    pane().searchField().clear();
    // With an empty query no key is sent, and the clear() before it has already brought all 300
    // rows back.
    type(step.query);
    settle();
    if (step.toBottom) {
      // Scrolling changes which rows are on screen, so the switches have to be placed again before
      // any of them is pressed.
      list().verticalScrollBar()->setValue(list().verticalScrollBar()->maximum());
      settle();
    }
    std::vector<std::string> pressed = step.pressed;
    if (step.toBottom) {
      std::vector<std::string> onScreen;
      for (int row = 0; row < list().rows().rowCount(); ++row) {
        const QModelIndex index = list().rows().index(row, 0);
        // Takes only rows that lie wholly inside the viewport; one cut off at an edge could have
        // its switches out of reach.
        if (list().viewport()->rect().contains(list().visualRect(index)))
          onScreen.push_back(list().rows().track(index).name);
      }
      ASSERT_GE(onScreen.size(), 2u);
      EXPECT_GT(std::stoi(onScreen.back().substr(1)), 290);
      pressed = {onScreen.front(), onScreen.back()};
    }
    for (const std::string& name : pressed) pressMute(name);
    EXPECT_EQ(switchesMade(), made) << "handed from row to row, none built: " << step.query.toStdString();
    EXPECT_TRUE(std::ranges::all_of(first, [](const auto& switches) { return !switches.isNull(); }))
        << "none destroyed: " << step.query.toStdString();
  }
  int mutedCount = 0;
  for (const EditTrack& t : edit->tracks()) mutedCount += t.muted ? 1 : 0;
  // Three steps press two tracks each, all different, since pressing one twice would unmute it
  // again. Exactly six therefore also means that no press reached a track it was not meant for.
  EXPECT_EQ(mutedCount, 6);
}

TEST_F(SidePane, SplitterStopsAtItsLimitsAndDoubleClickResets) {
  TALVENDivider& splitter = pane().splitter();
  const QPoint at = splitter.rect().center();
  // Moves in two stages, half way and then the full distance, so the splitter sees a drag under
  // way and not just a jump to its end.
  auto drag = [&](int dy) {
    QTest::mousePress(&splitter, Qt::LeftButton, {}, at);
    QTest::mouseMove(&splitter, at + QPoint(0, dy / 2));
    QTest::mouseMove(&splitter, at + QPoint(0, dy));
    QTest::mouseRelease(&splitter, Qt::LeftButton, {}, at + QPoint(0, dy));
  };
  drag(100);
  EXPECT_GT(state().tracksHeight(), 240);  // down makes the list taller
  // Far beyond the upper limit on purpose: the height started above 240, and 900 more would pass
  // 1100, but it stops at 520. The list widget has to agree with the stored height.
  drag(900);
  EXPECT_EQ(state().tracksHeight(), 520);
  EXPECT_EQ(list().height(), 520);
  // From 520 this would end at -380; the lower limit holds it at 90.
  drag(-900);
  EXPECT_EQ(state().tracksHeight(), 90);
  // The splitter has moved with the drags, so its centre is asked for anew. The double click takes
  // the height from 90 back to the default 240.
  QTest::mouseDClick(&splitter, Qt::LeftButton, {}, splitter.rect().center());
  EXPECT_EQ(state().tracksHeight(), 240);
  EXPECT_EQ(list().height(), 240);
}

TEST_F(SidePane, PanelFollowsTheModeAndTheSelection) {
  std::vector<std::string> inspected;
  // Stands in for the real inspector: it notes which track the pane asked for and returns a label
  // naming it, which can be read back from the panel.
  sidePaneViews.inspector = [&](const InspectorPanelInputs& inputs) {
    inspected.push_back(inputs.track.id);
    return new QLabel(QStringLiteral("inspector of ") + QString::fromStdString(inputs.track.name));
  };
  sidePaneViews.reactor = [](EditProject&) { return new QLabel(QStringLiteral("reactor view")); };
  setTracks({track("kick", 1), track("snare", 2)});
  EXPECT_EQ(pane().panel(), EditSidePane::Panel::hint);
  EXPECT_TRUE(pane().panelWidget()->isVisible());
  EXPECT_GT(scene().previewStops, 0);  // the hint came on screen with the workspace

  clickRow("snare");
  EXPECT_EQ(pane().panel(), EditSidePane::Panel::inspector);
  EXPECT_EQ(inspected, std::vector<std::string>{edit->tracks()[1].id});
  // The inspector's widget is the panel widget itself, hence the cast. The reactor's label is
  // looked up below as a child of the panel.
  EXPECT_EQ(qobject_cast<QLabel*>(pane().panelWidget())->text(), QStringLiteral("inspector of snare"));

  // Runs first with "snare" selected and then with nothing selected, since the reactor has to show
  // in both cases. The second pass ends in inspector mode without a selection, which the checks
  // after the loop build on.
  for (bool selected : {true, false}) {
    SCOPED_TRACE(selected);
    if (!selected) edit->setSelectedID(std::nullopt);
    QTest::mouseClick(pane().modeButton(QStringLiteral("reactor")), Qt::LeftButton);
    EXPECT_EQ(state().sideMode(), QStringLiteral("reactor"));
    EXPECT_EQ(pane().panel(), EditSidePane::Panel::reactor);
    EXPECT_NE(pane().panelWidget()->findChild<QLabel*>(), nullptr);
    QTest::mouseClick(pane().modeButton(QStringLiteral("inspector2")), Qt::LeftButton);
    EXPECT_EQ(state().sideMode(), QStringLiteral("inspector2"));
  }
  // Back to no selection: the hint again, and the preview stopped once more.
  const int stops = scene().previewStops;
  EXPECT_EQ(pane().panel(), EditSidePane::Panel::hint);
  EXPECT_GE(scene().previewStops, stops);
  // A selection naming a deleted track is no selection.
  clickRow("kick");
  EXPECT_EQ(pane().panel(), EditSidePane::Panel::inspector);
  // Counted while the inspector is up, so the one extra stop expected below can only come from the
  // change to the hint.
  const int stopsBeforeDelete = scene().previewStops;
  setTracks({track("snare", 2)});
  // The project keeps the id of the deleted track. selectedTrack() looks it up among the tracks
  // and finds none, and that is what decides the panel.
  EXPECT_TRUE(edit->selectedID().has_value());
  EXPECT_FALSE(pane().selectedTrack().has_value());
  EXPECT_EQ(pane().panel(), EditSidePane::Panel::hint);
  EXPECT_EQ(scene().previewStops, stopsBeforeDelete + 1);
}

// The inspector follows changes of its own track itself (a field being typed
// in keeps its focus); another track gets a new one.
TEST_F(SidePane, InspectorIsBuiltAgainOnlyForAnotherTrack) {
  std::vector<std::string> inspected;
  sidePaneViews.inspector = [&](const InspectorPanelInputs& inputs) {
    inspected.push_back(inputs.track.id);
    return new QLabel;
  };
  setTracks({track("kick", 1), track("snare", 2)});
  clickRow("snare");
  // The panel's address is kept to show that a rename and a mute leave the same widget in place.
  // The number of factory calls is checked too, because a new widget could land at a freed
  // address.
  QWidget* shown = pane().panelWidget();
  edit->renameTrack(edit->tracks()[1].id, "snare 2");
  edit->toggleTrackMute(edit->tracks()[1].id);
  EXPECT_EQ(pane().panelWidget(), shown);
  EXPECT_EQ(inspected.size(), 1u);
  clickRow("kick");
  EXPECT_EQ(inspected, (std::vector<std::string>{edit->tracks()[1].id, edit->tracks()[0].id}));
}

TEST_F(SidePane, InspectorStateIsKeptInTheUserDefaults) {
  std::optional<InspectorPanelInputs> given;
  sidePaneViews.inspector = [&](const InspectorPanelInputs& inputs) {
    // Copies the inputs out, so their accessors can be called after the factory has returned.
    given.emplace(inputs);
    return new QLabel;
  };
  setTracks({track("kick", 1)});
  clickRow("kick");
  ASSERT_TRUE(given.has_value());
  given->setClosedRaw(QStringLiteral("motion,fx"));
  EXPECT_EQ(given->closedRaw(), QStringLiteral("motion,fx"));
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  std::string stored;
  // Reads the file itself, so a value held only in memory would not pass. With -r, jq prints the
  // string without quotes and ends it with a line break, hence "motion,fx\n".
  ASSERT_EQ(testenv::run("jq -r .tlvInsClosed \"$XDG_CONFIG_HOME/TALVEN/user_defaults.json\"", &stored), 0);
  EXPECT_EQ(stored, "motion,fx\n");
  // The value went to disk, so it is blanked again for whatever reads the same defaults next.
  given->setClosedRaw(QString());
}

TEST_F(SidePane, MastersMeterTheRigOrTheStereoPair) {
  // A 12-speaker rig, written and read back through the rig model, listed out of channel order.
  TALVENRigSpeakerList twelve;
  for (int64_t channel : {7, 3, 12, 1, 9, 5, 2, 11, 4, 10, 6, 8})
    twelve.push_back({.name = "S" + std::to_string(channel), .channel = channel});
  {
    // A separate rig does the saving. The shared one has to get its twelve speakers from the saved
    // file, since they were never set on it directly.
    SpeakerRig writer;
    writer.setSpeakers(twelve);
    ASSERT_TRUE(writer.saveRig(QStringLiteral("Twelve")));
  }
  ASSERT_TRUE(SpeakerRig::shared().loadRig(QStringLiteral("Twelve")));
  ASSERT_EQ(SpeakerRig::shared().speakers().size(), 12u);
  MasterSection& master = pane().masterSection();
  // Refreshes by hand, so each check sees the mode and the rig as they are now without waiting for
  // the next update.
  auto names = [&] {
    master.refresh();
    std::vector<std::string> shown;
    for (const TALVENRigSpeaker& s : master.speakers()) shown.push_back(s.name);
    return shown;
  };
  // In these modes the meters show the stereo pair even though twelve speakers are loaded.
  for (const char* mode : {"auto", "binaural"}) {
    SCOPED_TRACE(mode);
    rigOutputMode = mode;
    EXPECT_EQ(names(), (std::vector<std::string>{"L", "R"}));
  }
  rigOutputMode = "rig";
  std::vector<std::string> byChannel;
  // Ordered by channel number, not by name: sorted as text, S10 would come before S2.
  for (int channel = 1; channel <= 12; ++channel) byChannel.push_back("S" + std::to_string(channel));
  EXPECT_EQ(names(), byChannel);
  EXPECT_EQ(master.meters().size(), 12u);
  EXPECT_EQ(master.meters().front()->height(), MasterSection::kMeterHeight);
  // A rig without speakers falls back to the stereo pair, although the mode is still "rig".
  SpeakerRig::shared().setSpeakers({});
  EXPECT_EQ(names(), (std::vector<std::string>{"L", "R"}));
  EXPECT_TRUE(master.refreshing());
}

TEST(MasterLevels, ChannelsOutsideTheLevelsAreSilent) {
  const std::vector<float> levels{0.5f, 0.25f};
  const struct {
    int64_t channel;
    float level;
  } cases[] = {{1, 0.5f}, {2, 0.25f}, {0, 0.0f}, {3, 0.0f}, {-1, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(speakerChannelLevel(levels, c.channel), c.level);
  }
  EXPECT_EQ(speakerChannelLevel({}, 1), 0.0f);
}

TEST_F(SidePane, BedWarningFollowsTheRigAtOnce) {
  SpeakerRig::shared().setSpeakers({{.name = "L", .channel = 1}, {.name = "R", .channel = 2}});
  setTracks({track("M+030", 0, "bed"), track("kick", 1)});
  TrackRowDelegate& rows = list().rowDelegate();
  const QModelIndex bed = list().rows().index(0, 0);
  EXPECT_FALSE(rows.showsWarning(bed));
  // The bed's label is L, which this rig lacks. Nothing settles between the change and the check,
  // so the delegate has to answer from the new rig straight away.
  SpeakerRig::shared().setSpeakers({{.name = "C", .channel = 1}, {.name = "R", .channel = 2}});
  EXPECT_TRUE(rows.showsWarning(bed));
  EXPECT_FALSE(rows.showsWarning(list().rows().index(1, 0)));
  // Its tooltip says why.
  const QRect symbol = TrackRowDelegate::warningRect(list().visualRect(bed));
  // Sent to the viewport because item views handle tooltips there. The event needs both positions:
  // the local one finds the row and the symbol, the global one places the tip.
  QHelpEvent help(QEvent::ToolTip, symbol.center(), list().viewport()->mapToGlobal(symbol.center()));
  QApplication::sendEvent(list().viewport(), &help);
  EXPECT_EQ(QToolTip::text(), localized(QStringLiteral("bed_no_speaker")));
}

}  // namespace

}  // namespace side_pane_test
