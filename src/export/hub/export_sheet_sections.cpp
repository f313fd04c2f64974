/*
 * Builds the settings column of one sheet kind and returns it with a closure that brings its
 * controls up to date. A user's choice runs through a callback into the model, by editSettings or
 * by one of the model's own setters, and touches no other control. The closure goes the other way:
 * it reads the model and sets the values, notes and enabled or visible states, so it has to run
 * once at the start and again after a change. Both hold plain references, so the model must
 * outlive the widgets, and the closure must not run once they are deleted.
 */
#include "export/hub/export_sheet_sections.h"

#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_sheet_controls.h"
#include "export/hub/export_sheet_rules.h"
#include "export/transform_styles.h"
#include "formats/render/ambisonics.h"
#include "project/edit_project.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using Settings = TALVENExportSettings;

// The sheet's rows stand 14 apart, the section's rows too; the IAB notes 4.
constexpr int kSectionRowGap = 14;
constexpr int kSectionNoteGap = 4;
constexpr int kPickerWidth = 260;
constexpr int kVideoAudioWidth = 280;
constexpr int kDolbyNoteWidth = 320;
constexpr int kOffsetFieldWidth = 110;

QString sectionString(const std::string& text) { return QString::fromStdString(text); }
QString sectionText(const char* key) { return talvenLocalized(QLatin1String(key)); }

// Writes one field of the export settings: the stored ones with that one change.
void editSettings(ExportHubModel& model, const std::function<void(Settings&)>& change) {
  // Read afresh at the moment of the change, so the whole-struct write below puts back the other
  // fields as they stand now, not as they stood when the section was built.
  Settings settings = model.settings();
  // Called before this function returns and not kept, which is why callers may capture the tag by
  // reference.
  change(settings);
  model.setSettings(settings);
}

std::vector<SheetChoice> choices(const std::vector<TALVENPickerRow>& rows) {
  std::vector<SheetChoice> out;
  for (const TALVENPickerRow& row : rows) out.push_back({sectionString(row.text), sectionString(row.tag)});
  return out;
}

std::vector<SheetChoice> choices(const std::vector<ExportSheetRow>& rows) {
  std::vector<SheetChoice> out;
  // Keys are translated here, once, when the section is built; a row with isKey false keeps its
  // text, so "IAMF (MP4Box)" reads the same in each language.
  for (const ExportSheetRow& row : rows) out.push_back({row.isKey ? talvenLocalized(sectionString(row.text)) : sectionString(row.text), sectionString(row.tag)});
  return out;
}

std::vector<SheetChoice> profileChoices() {
  const QList<TLVRefProfile>& profiles = TALVENRefProfileStore::shared().profiles();
  return choices(headProfileRows(std::vector<TLVRefProfile>(profiles.begin(), profiles.end())));
}

QColor textDim() { return themeColor(QStringLiteral("textDim")); }

// Takes the rows from top to bottom. The layout makes them children of the new widget, which
// itself has no parent: whoever receives the column owns it and, with it, the rows.
QWidget* sectionColumn(int spacing, std::initializer_list<QWidget*> rows) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Rows take the column's width (wrapping notes need it); narrower ones keep to the leading edge.
  for (QWidget* row : rows) layout->addWidget(row);
  return widget;
}

ExportSheetSectionView codecSection(ExportHubModel& model) {
  // The codec has its own setter in the model and does not pass through editSettings. A lone row
  // needs no column, so the picker itself is the section.
  auto* codec = new SheetPicker(QStringLiteral("tlvdCodec"), QStringLiteral("exp_tlvd_codec"), kPickerWidth,
                                choices(tlvdCodecRows()), [&model](const QString& tag) { model.setTlvdCodec(tag); });
  return {codec, [codec, &model] { codec->showTag(model.tlvdCodec()); }};
}

ExportSheetSectionView dolbySection(ExportHubModel& model) {
  auto* dolby = new QCheckBox(sectionText("exp_adm_dolby"));
  dolby->setObjectName(QStringLiteral("dolbyProfile"));
  // The tint: the check mark in "glow".
  QPalette tint = dolby->palette();
  tint.setColor(QPalette::Text, themeColor(QStringLiteral("glow")));
  dolby->setPalette(tint);
  // clicked and not toggled: setChecked in the closure below can send toggled as well, which would
  // write the value just read back into the model.
  QObject::connect(dolby, &QCheckBox::clicked, dolby,
                   [&model](bool on) { editSettings(model, [on](Settings& s) { s.dolbyProfile = on; }); });
  // Left blank until the closure runs, because its symbol depends on the switch: a check mark when
  // on, an info sign when off, with the same text.
  auto* note = new SheetNoteRow(QStringLiteral("dolbyNote"), textDim(), textDim());
  note->setMaximumWidth(kDolbyNoteWidth);
  // Beside a flexible space, so that the note wraps at its own width, not the sheet's.
  auto* noteRow = new QWidget;
  auto* noteLayout = new QHBoxLayout(noteRow);
  noteLayout->setContentsMargins(0, 0, 0, 0);
  // The note grows first and stops at its maximum; the stretch takes the rest. In a row 400 wide
  // that is 320 for the note and 80 of space, while a row of 300 gives the note all of it.
  noteLayout->addWidget(note, 1);
  noteLayout->addStretch(0);
  return {sectionColumn(kSectionRowGap, {dolby, noteRow}), [=, &model] {
            const bool on = model.settings().dolbyProfile;
            dolby->setChecked(on);
            note->setNote(on ? QStringLiteral("checkmark.circle") : QStringLiteral("info.circle"),
                          sectionText("exp_adm_dolby_d"));
          }};
}

ExportSheetSectionView iabSection(ExportHubModel& model) {
  auto* fps = new SheetPicker(QStringLiteral("iabFPS"), QStringLiteral("exp_iab_fps"), kPickerWidth,
                              choices(iabFrameRateRows()), [&model](const QString& tag) {
                                const int rate = tag.toInt();
                                editSettings(model, [rate](Settings& s) { s.iabFPS = rate; });
                              });
  auto* note = new SheetNoteRow(QStringLiteral("iabNote"), textDim(), textDim());
  note->setNote(QStringLiteral("info.circle"), sectionText("exp_iab_note"));
  auto* limit = new SheetNoteRow(QStringLiteral("iabLimit"), textDim(), textDim());
  limit->setNote(QStringLiteral("exclamationmark.triangle"),
                 sectionText("exp_iab_limit") + QLatin1Char(' ') + sectionText("exp_iab_flat"));
  auto* section = new QWidget;
  auto* layout = new QVBoxLayout(section);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kSectionRowGap);
  layout->addWidget(fps);
  // A column inside the column: the two notes stand 4 apart, while the pair stands 14 below the
  // picker.
  layout->addWidget(sectionColumn(kSectionNoteGap, {note, limit}));
  // The number is turned back into its tag, so 25 selects "25 fps"; a stored rate that no row
  // carries, such as 23, leaves the picker without a selection. The notes do not depend on a
  // setting and are left alone.
  return {section, [fps, &model] { fps->showTag(QString::number(model.settings().iabFPS)); }};
}

ExportSheetSectionView iamfSection(ExportHubModel& model) {
  auto* layout = new SheetPicker(QStringLiteral("iamfLayout"), QStringLiteral("exp_layout"), kPickerWidth,
                                 choices(iamfLayoutRows()), [&model](const QString& tag) { model.setIamfLayout(tag); });
  auto* loudness = new SheetPicker(QStringLiteral("iamfLoud"), QStringLiteral("exp_loudness"), kPickerWidth,
                                   choices(loudnessTargetRows()),
                                   [&model](const QString& tag) { model.setIamfLoud(tag); });
  return {sectionColumn(kSectionRowGap, {layout, loudness}), [=, &model] {
            layout->showTag(model.iamfLayout());
            loudness->showTag(model.iamfLoud());
          }};
}

ExportSheetSectionView multichannelSection(ExportHubModel& model) {
  auto* layout = new SheetPicker(QStringLiteral("mchLayout"), QStringLiteral("exp_layout"), kPickerWidth,
                                 choices(multichannelLayoutRows()), [&model](const QString& tag) {
                                   editSettings(model, [&tag](Settings& s) { s.mchLayout = tag; });
                                 });
  auto* note = new SheetNoteRow(QStringLiteral("layoutNote"), transformstyle::secondary(), transformstyle::secondary());
  return {sectionColumn(kSectionRowGap, {layout, note}), [=, &model] {
            // Read once, so that the picker and the note speak of the same layout. The note
            // follows the stored value, not the row shown.
            const QString chosen = model.settings().mchLayout;
            layout->showTag(chosen);
            if (layoutTravelsAsIAMF(chosen.toStdString()))
              note->setNote(QStringLiteral("checkmark.circle"), sectionText("exp_layout_iamf"));
            else
              note->setNote(QStringLiteral("info.circle"), sectionText("exp_layout_noiamf"));
          }};
}

// The head profile's values as the binaural render will use them.
QString profileNoteText(const QString& id) {
  const TLVRefProfile profile = TALVENRefProfileStore::shared().findProfile(id.toStdString());
  // Two decimals with a dot in any language, as QString::number ignores the locale: 0.5 reads
  // "0.50". The order of the values below must match their places in the translated text.
  const auto value = [](float v) { return QString::number(static_cast<double>(v), 'f', 2); };
  return talvenLocalizedFormat(QStringLiteral("exp_bin_profile_note"),
                               {value(profile.itdScale), value(profile.shadowScale), value(profile.headRadiusCm)});
}

ExportSheetSectionView binauralSection(ExportHubModel& model) {
  auto* mode = new SheetRadioGroup(QStringLiteral("binMode"), choices(binauralModeRows()), [&model](const QString& tag) {
    editSettings(model, [&tag](Settings& s) { s.binMode = tag; });
  });
  auto* via = new SheetPicker(QStringLiteral("binVia"), QStringLiteral("exp_bin_via"), kPickerWidth,
                              choices(binauralLayoutRows()),
                              [&model](const QString& tag) { editSettings(model, [&tag](Settings& s) { s.binVia = tag; }); });
  auto* profile = new SheetPicker(QStringLiteral("binProfile"), QStringLiteral("exp_bin_profile"), kPickerWidth,
                                  profileChoices(), [&model](const QString& tag) {
                                    editSettings(model, [&tag](Settings& s) { s.binProfile = tag; });
                                  });
  // The picker follows the profile list as the store publishes it.
  QObject::connect(&TALVENRefProfileStore::shared(), &TALVENRefProfileStore::profilesChanged, profile,
                   [profile, &model] {
                     // New rows first, then the stored tag: setChoices keeps only what was shown,
                     // so a stored profile that was missing and has come back is selected by the
                     // second step. The picker is the connection's context, so the connection ends
                     // with it and the shared store does not reach a deleted picker.
                     profile->setChoices(profileChoices());
                     profile->showTag(model.settings().binProfile);
                   });
  auto* values = new QLabel;
  values->setObjectName(QStringLiteral("profileNote"));
  values->setFont(monospacedFont(10));
  setTextColour(values, textDim());
  auto* note = new SheetNoteRow(QStringLiteral("binNote"), transformstyle::secondary(), transformstyle::secondary());
  note->setNote(QStringLiteral("info.circle"), sectionText("exp_bin_note"));
  return {sectionColumn(kSectionRowGap, {mode, via, profile, values, note}), [=, &model] {
            const Settings s = model.settings();
            const std::string binMode = s.binMode.toStdString();
            mode->showTag(s.binMode);
            via->showTag(s.binVia);
            profile->showTag(s.binProfile);
            // A disabled picker still shows its stored tag, so a turn through "stereo" and back
            // loses neither choice.
            via->setEnabled(binauralPickersEnabled(binMode));
            profile->setEnabled(binauralPickersEnabled(binMode));
            // The label is in the column by now. Without a parent, setVisible(true) would open it
            // as a window of its own.
            values->setVisible(binauralProfileNoteShown(binMode));
            values->setText(profileNoteText(s.binProfile));
          }};
}

ExportSheetSectionView ambisonicsSection(ExportHubModel& model) {
  auto* order = new SheetPicker(QStringLiteral("ambiOrder"), QStringLiteral("exp_ambi_order"), kPickerWidth,
                                choices(ambisonicsOrderRows()), [&model](const QString& tag) {
                                  const int n = tag.toInt();
                                  editSettings(model, [n](Settings& s) { s.ambiOrder = n; });
                                });
  auto* note = new SheetNoteRow(QStringLiteral("ambiNote"), transformstyle::secondary(), transformstyle::secondary());
  return {sectionColumn(kSectionRowGap, {order, note}), [=, &model] {
            const int n = model.settings().ambiOrder;
            // Order 2 selects "HOA2". A stored order outside the rows selects nothing, yet the
            // note still names a channel count.
            order->showTag(QString::number(n));
            // The channels of the file the job writes: the order is held in 1 … 3.
            const QString channels = talvenLocalizedFormat(QStringLiteral("exp_ambi_ch"), {ambisonicsChannelCount(n)});
            note->setNote(QStringLiteral("info.circle"), channels + QStringLiteral(" \u00B7 ") + sectionText("exp_ambi_lfe"));
          }};
}

ExportSheetSectionView videoSection(ExportHubModel& model) {
  auto* picture = new SheetRadioGroup(QStringLiteral("vidBlack"), choices(videoPictureRows()),
                                      [&model](const QString& tag) {
                                        // The counterpart of the closure below, which turns the
                                        // flag back into a tag: "true" stands for the black
                                        // picture, any other tag for the movie's.
                                        const bool black = tag == QLatin1String("true");
                                        editSettings(model, [black](Settings& s) { s.vidBlack = black; });
                                      });
  auto* audio = new SheetPicker(QStringLiteral("vidAudio"), QStringLiteral("exp_vid_audio"), kVideoAudioWidth,
                                choices(videoAudioRows()),
                                [&model](const QString& tag) { editSettings(model, [&tag](Settings& s) { s.vidAudio = tag; }); });
  // One widget round caption, field and rate, so that a single setVisible hides all three and the
  // column closes the gap.
  auto* offsetRow = new QWidget;
  offsetRow->setObjectName(QStringLiteral("offsetRow"));
  auto* row = new QHBoxLayout(offsetRow);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* caption = new QLabel(sectionText("exp_vid_offset"));
  caption->setFont(pointFont(11));
  // Connected below to textEdited, which setText does not send, so filling the field from the
  // model writes nothing back; textChanged would.
  auto* offset = new QLineEdit;
  offset->setObjectName(QStringLiteral("vidOffset"));
  offset->setFont(monospacedFont(11));
  offset->setFixedWidth(kOffsetFieldWidth);
  offset->setPlaceholderText(QStringLiteral("00:00:00:00"));
  // Taken as typed: the video export reads it as a timecode (and a malformed one as no offset).
  QObject::connect(offset, &QLineEdit::textEdited, offset,
                   [&model](const QString& text) { editSettings(model, [&text](Settings& s) { s.vidOffset = text; }); });
  auto* rate = new QLabel;
  rate->setObjectName(QStringLiteral("projectFPS"));
  rate->setFont(pointFont(10));
  setTextColour(rate, transformstyle::secondary());
  row->addWidget(caption, 0, Qt::AlignVCenter);
  row->addWidget(offset, 0, Qt::AlignVCenter);
  row->addWidget(rate, 0, Qt::AlignVCenter);
  return {sectionColumn(kSectionRowGap, {picture, audio, offsetRow}), [=, &model] {
            const Settings s = model.settings();
            picture->showTag(s.vidBlack ? QStringLiteral("true") : QStringLiteral("false"));
            audio->showTag(s.vidAudio);
            // Only the row goes when the picture is black; the stored offset stays and is there
            // again for a movie.
            offsetRow->setVisible(videoOffsetRowShown(s.vidBlack));
            // An empty field reads back as the default; the text being typed stays as it is.
            if (!offset->hasFocus() && offset->text() != s.vidOffset) offset->setText(s.vidOffset);
            const EditProject* project = model.edit();
            rate->setText(sectionString(projectFrameRateText(project ? project->fps() : 0)));
          }};
}

}  // namespace

// The column comes back without a parent and its controls not yet filled from the model: place it
// and run the closure.
ExportSheetSectionView makeExportSheetSection(ExportHubModel& model, const QString& kind) {
  // No default case, so a compiler can warn when a section is added to the enum without a builder
  // here.
  switch (exportSheetSection(kind.toStdString())) {
    case ExportSheetSection::codec: return codecSection(model);
    case ExportSheetSection::dolby: return dolbySection(model);
    case ExportSheetSection::iab: return iabSection(model);
    case ExportSheetSection::iamf: return iamfSection(model);
    case ExportSheetSection::multichannel: return multichannelSection(model);
    case ExportSheetSection::binaural: return binauralSection(model);
    case ExportSheetSection::ambisonics: return ambisonicsSection(model);
    case ExportSheetSection::video: return videoSection(model);
  }
  return multichannelSection(model);
}
