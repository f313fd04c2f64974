// The export settings sheet over the hub's model, driven by real clicks and
// keys: each kind's sheet with its title, Return running the kind's job command
// once and Escape nothing; the option lists; the rows that follow a choice at
// once; choices kept in the user defaults (read back by jq) also when the sheet
// is cancelled; and the screens of every kind in English and German.
#include "analysis/ref_profile_store.h"
#include "core/user_defaults.h"
#include "export/hub/export_settings_sheet.h"
#include "export/hub/export_sheet_controls.h"
#include "export_hub_fixture.h"
#include "inspector/inspector_rows.h"
#include "inspector/pick.h"
#include "support/screens.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTest>

namespace export_sheet_test {

namespace {

using namespace export_test;

// Run in this order by the warning test and the screens; the lower-case form also names the
// picture, so "TLVD" gives export-sheet-tlvd.png.
const QStringList kKinds = {"TLVD", "ADM", "IAB", "IAMF", "MCH", "BIN", "AMBI", "VIDEO"};

// Removing this file is how the tests get back to the defaults, and jq reads the same path, so it
// has to stay the one the settings are written to.
QString userDefaultsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/TALVEN/user_defaults.json");
}

// The hub's model with the sheets raised over a stand-in for its window, as
// the hub's view raises them; the user defaults start empty.
class SheetTest : public HubTest {
 public:
  std::unique_ptr<ExportHubModel> hub;
  // Parent of the raised sheets: sheet() searches its children, and destroying it takes along a
  // sheet that is still up.
  std::unique_ptr<QWidget> hubWindow = std::make_unique<QWidget>();

  void SetUp() override {
    HubTest::SetUp();
    // Removed before the hub is built, so that neither the hub nor a sheet can pick up a choice
    // left by an earlier test.
    QFile::remove(userDefaultsFile());
    hub = std::make_unique<ExportHubModel>(*project, exportHubJobs());
    // The window is the context object, so the connection ends with it and the lambda cannot reach
    // a destroyed window. The kind turns empty when a sheet is dismissed, and that change must not
    // raise another.
    QObject::connect(hub.get(), &ExportHubModel::sheetKindChanged, hubWindow.get(), [this](const QString& kind) {
      if (!kind.isEmpty()) presentExportSettingsSheet(*hub, *hubWindow);
    });
    hubWindow->resize(600, 480);
    hubWindow->show();
  }
  void TearDown() override {
    // The window goes while the hub is still alive, so a sheet left open by a test is destroyed
    // before the model it refers to.
    hubWindow.reset();
    HubTest::TearDown();
  }

  // The sheet on screen, else null.
  ExportSettingsSheet* sheet() const {
    // A closed sheet stays a child until its deferred deletion is delivered, so the search has to
    // pass over hidden ones.
    for (ExportSettingsSheet* up : hubWindow->findChildren<ExportSettingsSheet*>())
      if (up->isVisible()) return up;
    return nullptr;
  }
  // The card's command, as a card click gives it; the sheet it raised.
  ExportSettingsSheet* open(const QString& kind) {
    // The command sets the hub's kind, the signal connected in SetUp raises the sheet, and sheet()
    // then finds it. A missing sheet is recorded as a failure and returned as null, because a
    // fatal assertion cannot be used in a function that returns a value.
    hub->runCommand(kind);
    QCoreApplication::processEvents();
    ExportSettingsSheet* shown = sheet();
    EXPECT_NE(shown, nullptr) << kind.toStdString();
    return shown;
  }
  // Looks a widget up by type and object name in the visible sheet. The pointer belongs to that
  // sheet and is dead once press() has dismissed it, so tests fetch it again after each open().
  template <typename T>
  T* find(const char* name) const {
    T* widget = sheet() ? sheet()->findChild<T*>(QLatin1String(name)) : nullptr;
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // The object name sits on the picker row; the combo box that holds the items is inside it.
  QComboBox* menu(const char* field) const {
    SheetPicker* picker = find<SheetPicker>(field);
    return picker ? &picker->menu() : nullptr;
  }
  QStringList items(const char* field) const {
    QStringList texts;
    // With no such picker the list stays empty, so the caller's comparison fails instead of
    // crashing.
    if (QComboBox* combo = menu(field))
      for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    return texts;
  }
  // Picks by the choice's tag, not by its label, so it works in either language; yes/no choices
  // have the tags "true" and "false". The click is aimed at the indicator because QTest otherwise
  // clicks the middle of the widget, which in a stretched button can lie beyond the label, where a
  // radio button does not react.
  void clickRadio(const char* field, const QString& tag) {
    SheetRadioGroup* group = find<SheetRadioGroup>(field);
    ASSERT_NE(group, nullptr);
    QRadioButton* button = group->button(tag);
    ASSERT_NE(button, nullptr) << tag.toStdString();
    QStyleOptionButton option;
    option.initFrom(button);
    QTest::mouseClick(button, Qt::LeftButton, {},
                      button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center());
  }
  // A click on the box itself, where a user clicks it.
  static void clickBox(QCheckBox* box) {
    // Callers pass the result of find() straight in, so a missing box arrives here as null.
    ASSERT_NE(box, nullptr);
    QStyleOptionButton option;
    option.initFrom(box);
    QTest::mouseClick(box, Qt::LeftButton, {},
                      box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center());
  }
  // Asks about visibility relative to the sheet: a widget counts as hidden when it, or a parent
  // below the sheet, was hidden.
  bool shown(QWidget* widget) const { return widget && widget->isVisibleTo(sheet()); }
  // A key as the user presses it in the sheet; then the sheet is gone.
  void press(Qt::Key key) {
    // The guarded pointer turns null when the sheet is destroyed, which the last check relies on;
    // a plain pointer would just dangle.
    QPointer<ExportSettingsSheet> up = sheet();
    ASSERT_TRUE(up);
    QTest::keyClick(up.data(), key);
    QCoreApplication::processEvents();
    // No event loop is running in a test, so processEvents leaves deferred deletions waiting; they
    // have to be sent by type for the sheet to be really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The model has to drop the kind as well, not just the window, since tests open the same kind
    // several times in a row.
    EXPECT_TRUE(hub->sheetKind().isEmpty());
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(up.isNull());
  }
  // Texts of the open sheet that are bare keys: a key missing from the bundle.
  QStringList bareKeys() const {
    // Needs an open sheet. Hidden widgets and combo items that are not selected are searched too,
    // so a missing text shows up without first making its row visible.
    QStringList keys;
    const auto check = [&keys](const QString& text) {
      if (text.startsWith(QLatin1String("exp_")) || text.startsWith(QLatin1String("btn_"))) keys << text;
    };
    for (QLabel* label : sheet()->findChildren<QLabel*>()) check(label->text());
    for (QAbstractButton* button : sheet()->findChildren<QAbstractButton*>()) check(button->text());
    for (QComboBox* combo : sheet()->findChildren<QComboBox*>())
      for (int i = 0; i < combo->count(); ++i) check(combo->itemText(i));
    return keys;
  }
  // Adds both lists because a job's first panel may be a save or an open panel. The lists keep
  // growing until a test clears them.
  int panelsAsked() const {
    return static_cast<int>(script.savePanelsShown.size() + script.openPanelsShown.size());
  }
};

// Dismisses each sheet in three ways, by Return, Escape and closing the window; the panel count
// must reach one at Return and stay there for the other two.
TEST_F(SheetTest, EveryKindOpensItsSheetReturnRunsItsJobOnceEscapeNothing) {
  struct Case {
    const char* kind;
    const char* control;  // the section's first control
    const char* panel;    // the message of the panel its job asks first
  };
  // The panel messages are written out instead of looked up by key, so this table holds for the
  // English bundle.
  const Case cases[] = {{"TLVD", "tlvdCodec", "Export as Streamable package"},
                        {"ADM", "dolbyProfile", "Export as ADM BWF"},
                        {"IAB", "iabFPS", "Export as IAB bitstream"},
                        {"IAMF", "iamfLayout", "Export as IAMF"},
                        {"MCH", "mchLayout", "Export as Multichannel"},
                        {"BIN", "binMode", "Export as Binaural"},
                        {"AMBI", "ambiOrder", "Export as Ambisonics"},
                        {"VIDEO", "vidBlack", "Choose the movie for the picture"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString kind = QLatin1String(c.kind);
    // Text keys use the lower-case kind: "VIDEO" takes its title from exp_video and its subtitle
    // from exp_video_sheet.
    const QString lower = kind.toLower();
    // Emptied for each kind, so that the expected count of one does not include panels from the
    // kinds before.
    script.savePanelsShown.clear();
    script.openPanelsShown.clear();

    ExportSettingsSheet* shown = open(kind);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isModal());
    const QString title = find<QLabel>("title")->text();
    const QString subtitle = find<QLabel>("subtitle")->text();
    EXPECT_EQ(title, talvenLocalized("exp_" + lower));
    EXPECT_EQ(subtitle, talvenLocalized("exp_" + lower + "_sheet"));
    EXPECT_NE(title, "exp_" + lower);  // a text of the bundle, not the bare key
    EXPECT_NE(subtitle, "exp_" + lower + "_sheet");
    EXPECT_NE(shown->findChild<QWidget*>(QLatin1String(c.control)), nullptr);
    EXPECT_GE(shown->width(), 340);
    EXPECT_EQ(bareKeys(), QStringList());
    EXPECT_TRUE(shown->exportButton().isEnabled());
    EXPECT_TRUE(shown->cancelButton().isEnabled());

    // Queued before the key press, because the job asks for its file as a result of that press.
    script.fileAnswers.push_back(std::nullopt);  // the panel cancelled: nothing runs
    press(Qt::Key_Return);
    // Fatal on failure, since the next statement takes the front of one of the two lists and must
    // not do so when both are empty.
    ASSERT_EQ(panelsAsked(), 1);
    const TALVENFilePanel& panel =
        script.savePanelsShown.empty() ? script.openPanelsShown.front() : script.savePanelsShown.front();
    EXPECT_EQ(panel.message, QLatin1String(c.panel));

    // No answer is queued this time, as a dismissed sheet must not ask for a file.
    open(kind);
    press(Qt::Key_Escape);
    EXPECT_EQ(panelsAsked(), 1);

    // The window's own close is a dismissal too.
    open(kind)->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(hub->sheetKind().isEmpty());
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(panelsAsked(), 1);
  }
  // The hub never asks for another kind; the sheet would show the layout's.
  hub->setSheetKind(QStringLiteral("WAV"));
  // Setting the kind directly is enough to raise the sheet, without runCommand. It is left open
  // here and goes with the window in TearDown.
  EXPECT_NE(find<SheetPicker>("mchLayout"), nullptr);
}

// Comparing whole lists checks the wording, the number and the order of the rows together. The
// defaults are empty, so the current texts are those of a fresh start.
TEST_F(SheetTest, PickersOfferTheirRowsInOrder) {
  open("IAB");
  EXPECT_EQ(items("iabFPS"), QStringList({"24 fps", "25 fps", "30 fps", "48 fps", "50 fps", "60 fps"}));
  EXPECT_EQ(menu("iabFPS")->currentText(), "24 fps");
  press(Qt::Key_Escape);

  open("IAMF");
  EXPECT_EQ(items("iamfLayout"), QStringList({"7.1.4", "5.1.4", "5.1.2", "7.1", "5.1", "2.0"}));
  EXPECT_EQ(items("iamfLoud"), QStringList({"Dolby Atmos / Apple Spatial \u00B7 -18 LUFS", "Apple Music \u00B7 -16 LUFS",
                                            "YouTube / IAMF (Eclipsa) \u00B7 -14 LUFS",
                                            "Broadcast (EBU R128) \u00B7 -23 LUFS"}));
  // The preselected row is the third of four, so the picker has to select by the hub's value and
  // not just show its first row.
  EXPECT_EQ(menu("iamfLoud")->currentText(), "YouTube / IAMF (Eclipsa) \u00B7 -14 LUFS");
  EXPECT_EQ(menu("iamfLoud")->width(), 260);
  press(Qt::Key_Escape);

  open("MCH");
  EXPECT_EQ(items("mchLayout"), QStringList({"2.0", "5.1", "5.1.2", "5.1.4", "7.1", "7.1.2", "7.1.4", "9.1.6",
                                             "Auro-3D 9.1", "Auro-3D 10.1", "Auro-3D 11.1", "NHK 22.2"}));
  press(Qt::Key_Escape);

  open("TLVD");
  EXPECT_EQ(items("tlvdCodec"), QStringList({"Opus (small)", "PCM16 (uncompressed)"}));
  press(Qt::Key_Escape);

  open("AMBI");
  EXPECT_EQ(items("ambiOrder"), QStringList({"FOA", "HOA2", "HOA3"}));
  press(Qt::Key_Escape);

  open("BIN");
  EXPECT_EQ(items("binVia"), QStringList({"5.1.4", "7.1.4", "9.1.6"}));
  // Taken from the store instead of written out, so a new profile does not break the test as long
  // as the picker keeps the store's order.
  QStringList names;
  for (const TLVRefProfile& p : TALVENRefProfileStore::shared().profiles()) names << QString::fromStdString(p.name);
  EXPECT_EQ(items("binProfile"), names);
  press(Qt::Key_Escape);

  open("VIDEO");
  EXPECT_EQ(items("vidAudio"), QStringList({"Binaural (headphones)", "Stereo (downmix)", "IAMF (MP4Box)"}));
  EXPECT_EQ(menu("vidAudio")->width(), 280);
  press(Qt::Key_Escape);
}

TEST_F(SheetTest, TheLayoutNoteSaysWhetherTheLayoutTravelsAsIAMF) {
  open("MCH");
  // The layouts marked true are exactly the six that the IAMF picker offers. Size does not decide
  // it: 7.1.2 is false although 5.1.2 and 7.1.4 are true.
  const std::pair<const char*, bool> layouts[] = {
      {"2.0", true},       {"5.1", true},          {"5.1.2", true},        {"5.1.4", true},
      {"7.1", true},       {"7.1.4", true},        {"7.1.2", false},       {"9.1.6", false},
      {"Auro-3D 9.1", false}, {"Auro-3D 10.1", false}, {"Auro-3D 11.1", false}, {"NHK 22.2", false}};
  // Fetched once for all rounds: a pick must update this row in place, and a sheet that rebuilt
  // its rows would leave the pointer dangling.
  auto* note = find<SheetNoteRow>("layoutNote");
  for (const auto& [label, iamf] : layouts) {
    SCOPED_TRACE(label);
    pick(menu("mchLayout"), QLatin1String(label));
    EXPECT_EQ(note->symbol(), iamf ? "checkmark.circle" : "info.circle");
    EXPECT_EQ(note->text(), talvenLocalized(iamf ? "exp_layout_iamf" : "exp_layout_noiamf"));
  }
  // The last pick was the row "NHK 22.2", but the stored value is "22.2": labels and stored tags
  // are different strings.
  EXPECT_EQ(TALVENExportSettings::stored().mchLayout, "22.2");
  press(Qt::Key_Escape);
}

TEST_F(SheetTest, BinauralModeDisablesThePickersAndShowsTheProfileValues) {
  const TLVRefProfile standard = TALVENRefProfileStore::defaultProfile();
  // Each value is formatted with two decimals, so a scale of 1 is expected as "1.00".
  const QString standardValues = talvenLocalizedFormat(
      "exp_bin_profile_note", {QString::number(double(standard.itdScale), 'f', 2),
                               QString::number(double(standard.shadowScale), 'f', 2),
                               QString::number(double(standard.headRadiusCm), 'f', 2)});
  open("BIN");
  auto* via = find<SheetPicker>("binVia");
  auto* profile = find<SheetPicker>("binProfile");
  auto* values = find<QLabel>("profileNote");
  EXPECT_EQ(profile->shownTag(), "default");
  const struct {
    const char* mode;
    // Stereo comes twice, so that the rows are seen being disabled again after binaural had
    // enabled them. The pickers stay in place and are merely disabled, while the note with the
    // values disappears.
    bool enabled;
  } steps[] = {{"stereo", false}, {"binaural", true}, {"stereo", false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.mode);
    clickRadio("binMode", QLatin1String(step.mode));
    EXPECT_EQ(TALVENExportSettings::stored().binMode, QLatin1String(step.mode));
    EXPECT_EQ(via->isEnabled(), step.enabled);
    EXPECT_EQ(profile->isEnabled(), step.enabled);
    EXPECT_EQ(shown(values), step.enabled);
  }
  clickRadio("binMode", "binaural");
  EXPECT_EQ(values->text(), standardValues);
  // Two-decimal numbers bring one full stop each, so three in all means that no value lost its
  // fraction and the sentence around them adds none.
  EXPECT_EQ(values->text().count(QLatin1Char('.')), 3);  // three values with their fraction
  pick(menu("binVia"), "9.1.6");
  EXPECT_EQ(TALVENExportSettings::stored().binVia, "9.1.6");
  EXPECT_EQ(find<SheetNoteRow>("binNote")->text(), talvenLocalized("exp_bin_note"));
  press(Qt::Key_Escape);
}

TEST_F(SheetTest, AHeadProfileNoLongerListedStaysAndReachesTheJob) {
  // Stands for a profile that was chosen once and has since left the store; written before the
  // sheet opens so that the sheet finds it.
  ASSERT_TRUE(setUserDefaultText("binProfile", "gone"));
  std::vector<std::string> heads;
  ExportHubWriters writers;
  // Replaces the real binaural writer: it records the layout and the head's id, and returns true
  // so that the job counts as done. It captures the local list by reference, so the job has to end
  // before the test does.
  writers.binaural = [&](const TALVENNeutralScene&, std::string_view via, const std::string&,
                         const TALVENBinauralHead& head, const TALVENProgress&) {
    heads.push_back(std::string(via) + " " + head.profileId);
    return true;
  };
  hub->setWriters(writers);
  project->setTracks(hubTracks(1));

  open("BIN");
  // An unknown id leaves the picker without a selection, index -1, instead of falling back to the
  // first profile; the note below still shows the default profile's head radius.
  EXPECT_EQ(find<SheetPicker>("binProfile")->shownTag(), "");
  EXPECT_EQ(menu("binProfile")->currentIndex(), -1);
  const TLVRefProfile standard = TALVENRefProfileStore::defaultProfile();
  EXPECT_TRUE(find<QLabel>("profileNote")->text().contains(QString::number(double(standard.headRadiusCm), 'f', 2)));
  script.fileAnswers.push_back(destination("gone.wav"));
  press(Qt::Key_Return);
  // The job may still be running when the key press returns, so the list is read after the hub is
  // idle.
  waitIdle(*hub);
  // "7.1.4" is the layout used when none was chosen. The id is the stored "gone", so the job
  // receives the user's value and not the id of the default profile whose numbers the note showed.
  EXPECT_EQ(heads, std::vector<std::string>{"7.1.4 gone"});
  EXPECT_EQ(userDefaultText("binProfile"), "gone");
}

TEST_F(SheetTest, TheVideoOffsetRowFollowsThePictureAndTakesTextAsTyped) {
  // Set before the sheet opens, so that its frame rate label reads 25 fps.
  project->setFps(25);
  open("VIDEO");
  auto* row = find<QWidget>("offsetRow");
  EXPECT_TRUE(shown(row));
  EXPECT_EQ(find<QLabel>("projectFPS")->text(), "25 fps");
  auto* field = find<QLineEdit>("vidOffset");
  EXPECT_EQ(field->placeholderText(), "00:00:00:00");
  EXPECT_EQ(field->width(), 110);

  clickRadio("vidBlack", "true");
  EXPECT_TRUE(TALVENExportSettings::stored().vidBlack);
  EXPECT_FALSE(shown(row));
  clickRadio("vidBlack", "false");
  EXPECT_FALSE(TALVENExportSettings::stored().vidBlack);
  EXPECT_TRUE(shown(row));

  QTest::mouseClick(field, Qt::LeftButton);
  // With the whole text selected, the first key replaces it and the field ends up holding just
  // what is typed.
  field->selectAll();
  // Not a timecode like 00:00:00:00, on purpose: the field must neither refuse nor reformat it.
  // The stored value is checked without Return or a change of focus, so it has to follow the
  // typing itself.
  QTest::keyClicks(field, "12:xx");
  EXPECT_EQ(field->text(), "12:xx");
  EXPECT_EQ(TALVENExportSettings::stored().vidOffset, "12:xx");
  pick(menu("vidAudio"), "IAMF (MP4Box)");
  EXPECT_EQ(TALVENExportSettings::stored().vidAudio, "iamf");
  press(Qt::Key_Escape);
}

// An order n has (n + 1) squared channels: 1 gives 4, 2 gives 9 and 3 gives 16. Stored orders
// outside 1 to 3 count as the nearest end, so 0 and -3 give 4 and 7 gives 16, while the picker
// shows no row for them.
TEST_F(SheetTest, TheAmbisonicsNoteCountsTheChannels) {
  const struct {
    std::optional<int> stored;
    const char* shownOrder;
    int channels;
  } cases[] = {{std::nullopt, "HOA3", 16}, {2, "HOA2", 9}, {1, "FOA", 4}, {0, "", 4}, {-3, "", 4}, {7, "", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channels);
    // One hub serves all the cases, so the file is removed each time; otherwise a case without a
    // stored value would find the one before it.
    QFile::remove(userDefaultsFile());
    if (c.stored) {
      ASSERT_TRUE(setUserDefaultInt("ambiOrder", *c.stored));
    }
    open("AMBI");
    EXPECT_EQ(menu("ambiOrder")->currentText(), QLatin1String(c.shownOrder));
    EXPECT_EQ(find<SheetNoteRow>("ambiNote")->text(),
              talvenLocalizedFormat("exp_ambi_ch", {c.channels}) + " \u00B7 " + talvenLocalized("exp_ambi_lfe"));
    EXPECT_EQ(find<SheetNoteRow>("ambiNote")->symbol(), "info.circle");
    press(Qt::Key_Escape);
    // A value the picker does not offer stays as it is.
    EXPECT_EQ(userDefaultInt("ambiOrder"), c.stored ? std::optional<int64_t>(*c.stored) : std::nullopt);
  }
  open("AMBI");
  // The last case left 7 stored, so this pick starts from an empty picker and a note of 16
  // channels, and must bring both the note and the stored order to HOA2.
  pick(menu("ambiOrder"), "HOA2");
  EXPECT_EQ(find<SheetNoteRow>("ambiNote")->text(),
            talvenLocalizedFormat("exp_ambi_ch", {9}) + " \u00B7 " + talvenLocalized("exp_ambi_lfe"));
  EXPECT_EQ(TALVENExportSettings::stored().ambiOrder, 2);
  press(Qt::Key_Escape);
}

TEST_F(SheetTest, ChoicesFollowAtOnceAndTheWarningAppearsOnEveryKind) {
  for (const QString& kind : kKinds) {
    SCOPED_TRACE(kind.toStdString());
    open(kind);
    auto* peakSafe = find<QCheckBox>("peakSafe");
    auto* warning = find<SheetNoteRow>("peakSafeWarning");
    EXPECT_TRUE(peakSafe->isChecked());
    EXPECT_FALSE(shown(warning));
    clickBox(peakSafe);
    EXPECT_FALSE(TALVENExportSettings::stored().peakSafe);
    EXPECT_TRUE(shown(warning));
    EXPECT_EQ(warning->symbol(), "exclamationmark.triangle");
    EXPECT_EQ(warning->text(), talvenLocalized("exp_peaksafe_warn"));
    // Switched back on because the setting is shared by all kinds: left off, the next sheet would
    // open with the box unchecked and the warning showing.
    clickBox(peakSafe);
    EXPECT_TRUE(TALVENExportSettings::stored().peakSafe);
    EXPECT_FALSE(shown(warning));
    press(Qt::Key_Escape);
  }

  open("ADM");
  auto* dolby = find<QCheckBox>("dolbyProfile");
  auto* note = find<SheetNoteRow>("dolbyNote");
  EXPECT_TRUE(dolby->isChecked());
  EXPECT_EQ(note->symbol(), "checkmark.circle");
  clickBox(dolby);
  EXPECT_FALSE(TALVENExportSettings::stored().dolbyProfile);
  EXPECT_EQ(note->symbol(), "info.circle");
  EXPECT_LE(note->width(), 320);
  press(Qt::Key_Escape);

  open("IAB");
  pick(menu("iabFPS"), "48 fps");
  // The row's text is "48 fps", the stored value the plain number 48.
  EXPECT_EQ(TALVENExportSettings::stored().iabFPS, 48);
  EXPECT_EQ(find<SheetNoteRow>("iabLimit")->text(),
            talvenLocalized("exp_iab_limit") + " " + talvenLocalized("exp_iab_flat"));
  press(Qt::Key_Escape);
}

// The codec's rows speak the interface's language: no German word in the English sheet.
TEST_F(SheetTest, TheCodecRowsComeFromTheBundleOfTheInterfacesLanguage) {
  for (const auto& [language, rows] : {std::pair{"en", QStringList{"Opus (small)", "PCM16 (uncompressed)"}},
                                       std::pair{"de", QStringList{"Opus (klein)", "PCM16 (unkomprimiert)"}}}) {
    SCOPED_TRACE(language);
    // Set before the sheet opens and held until the end of the round, so that the sheet is built
    // and read in the same language.
    const testenv::BundleLanguage bundle{QLatin1String(language)};
    open("TLVD");
    EXPECT_EQ(items("tlvdCodec"), rows);
    press(Qt::Key_Escape);
  }
}

// Two lifetimes are told apart: the multichannel layout goes to the user defaults file, while the
// codec, the IAMF layout and the loudness live in the hub and end with it.
TEST_F(SheetTest, ChoicesStayAfterACancelWindowStateOnlyWithItsHub) {
  open("MCH");
  pick(menu("mchLayout"), "5.1");
  press(Qt::Key_Escape);
  std::string stored;
  // Reads the file from outside the program, so a value held merely in memory would not pass. With
  // -r jq prints the text without quotes and adds a line break, hence "5.1\n".
  ASSERT_EQ(testenv::run("jq -r .mchLayout '" + userDefaultsFile().toStdString() + "'", &stored), 0);
  EXPECT_EQ(stored, "5.1\n");

  open("TLVD");
  pick(menu("tlvdCodec"), "PCM16 (uncompressed)");
  EXPECT_EQ(hub->tlvdCodec(), "pcm16");
  press(Qt::Key_Escape);
  open("IAMF");
  pick(menu("iamfLayout"), "5.1");
  pick(menu("iamfLoud"), "Broadcast (EBU R128) \u00B7 -23 LUFS");
  EXPECT_EQ(hub->iamfLayout(), "5.1");
  EXPECT_EQ(hub->iamfLoud(), "ebu");
  press(Qt::Key_Escape);
  open("TLVD");
  EXPECT_EQ(menu("tlvdCodec")->currentText(), "PCM16 (uncompressed)");  // the same hub keeps it
  press(Qt::Key_Escape);

  // Built while the first hub still holds pcm16, 5.1 and ebu. Its defaults show that these choices
  // were written neither to the project nor to the user defaults.
  const ExportHubModel next(*project, exportHubJobs());
  EXPECT_EQ(next.tlvdCodec(), "opus");
  EXPECT_EQ(next.iamfLayout(), "7.1.4");
  EXPECT_EQ(next.iamfLoud(), "youtube");
}

// export-sheet-<kind>.png for every kind, export-sheet-bin-stereo.png and
// export-sheet-video-black.png, each with its -de twin.
TEST_F(SheetTest, Screens) {
  std::unique_ptr<testenv::BundleLanguage> language;
  project->setFps(25);
  for (const char* code : {"en", "de"}) {
    // Reset first on purpose: make_unique runs before the assignment destroys the old object, so
    // without this the old language would be torn down after the new one was set.
    language.reset();
    language = std::make_unique<testenv::BundleLanguage>(QLatin1String(code));
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    const auto shot = [&](const QString& name) {
      ExportSettingsSheet* shown = sheet();
      ASSERT_NE(shown, nullptr);
      // Choices show and hide rows, so the sheet is fitted to its present content before the
      // picture is taken.
      shown->adjustSize();
      testenv::saveScreen(*shown, QStringLiteral("export-sheet-") + name + suffix);
    };
    // The round before ends with stereo, peak safe off and black picture stored; without this the
    // German pictures would start from other choices than the English ones.
    QFile::remove(userDefaultsFile());
    for (const QString& kind : kKinds) {
      open(kind);
      EXPECT_EQ(bareKeys(), QStringList());
      shot(kind.toLower());
      press(Qt::Key_Escape);
    }
    open("BIN");
    clickRadio("binMode", "stereo");
    // Switches peak safe off, so that this picture also has the warning. The choice outlives
    // Escape, so it is still off when the video sheet opens next.
    clickBox(find<QCheckBox>("peakSafe"));
    EXPECT_EQ(bareKeys(), QStringList());
    shot(QStringLiteral("bin-stereo"));
    press(Qt::Key_Escape);
    open("VIDEO");
    clickRadio("vidBlack", "true");
    shot(QStringLiteral("video-black"));
    press(Qt::Key_Escape);
  }
}

}  // namespace

}  // namespace export_sheet_test
