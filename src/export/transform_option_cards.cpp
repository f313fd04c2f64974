/*
 * Builds four cards of Qt controls over one transform model and pairs each card with a function
 * that shows the model's values again. A user's change goes through editOptions, which hands a
 * changed copy of the options to setO; the loudness preset goes to setPresetID instead. The model
 * holds the chosen values, and the controls show them only once the caller runs the returned
 * refresh function, so it is needed after building as well as after changes. Callbacks keep the
 * model by reference and refresh keeps raw control pointers, so model and card must outlive their
 * use.
 */
#include "export/transform_option_cards.h"

#include "analysis/loudness_target.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_controls.h"
#include "export/transform_hub_model.h"
#include "export/transform_styles.h"
#include "inspector/inspector_rows.h"
#include "timeline/clips/fade_curve_rows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using Opts = TALVENTransformOpts;

// Writes one field: the model's options with that one change.
void editOptions(TransformHubModel& model, const std::function<void(Opts&)>& change) {
  // o() gives a const reference, so the edit goes into a copy that setO stores whole. The copy is
  // taken at the moment of the edit, so the other fields keep the model's current values, not
  // those from when the control was built.
  Opts o = model.o();
  change(o);
  model.setO(o);
}

// Resolves the key once, while the card is built; the refresh functions don't look labels up
// again.
QString optionText(const char* key) { return talvenLocalized(QString::fromLatin1(key)); }
QString optionString(const std::string& text) { return QString::fromStdString(text); }

// The member pointer names the option to write, so one function serves the boolean options of all
// four cards.
QCheckBox* checkbox(const char* name, const char* key, TransformHubModel& model, bool Opts::*field) {
  auto* box = new QCheckBox(optionText(key));
  box->setObjectName(QLatin1String(name));
  // clicked is emitted for a user's action but not for setChecked, so a refresh can set the box
  // without writing back to the model. The inner lambda may capture by reference because
  // editOptions calls it before returning.
  QObject::connect(box, &QCheckBox::clicked, box, [&model, field](bool on) { editOptions(model, [&](Opts& o) { o.*field = on; }); });
  return box;
}

// T follows the option's own type: the fade lengths stay double, while the dB and LUFS values are
// narrowed from the field's double to float.
template <typename T>
TransformNumberField* numberField(const char* name, const char* placeholder, int width, TransformHubModel& model,
                                  T Opts::*field) {
  auto* f = new TransformNumberField(QLatin1String(placeholder), width, [&model, field](double value) {
    editOptions(model, [&](Opts& o) { o.*field = static_cast<T>(value); });
  });
  f->setObjectName(QLatin1String(name));
  return f;
}

// A choice pairs the text shown with a tag, and onChoose gets the tag. The tag is what ends up in
// the options, so changing one here changes what the model stores.
InspectorMenuPicker* menu(const char* name, std::vector<InspectorChoice> choices, int width,
                          std::function<void(const QString&)> onChoose) {
  auto* picker = new InspectorMenuPicker(std::move(choices), QString(), std::move(onChoose));
  picker->setObjectName(QLatin1String(name));
  picker->setFixedWidth(width);
  return picker;
}

// Each pair is a localization key first and the stored tag second; only the key is turned into
// display text. The selected tag is set later by the card's refresh.
InspectorSegments* segments(const char* name, const std::vector<std::pair<const char*, const char*>>& keysAndTags,
                            int width, std::function<void(const QString&)> onChoose) {
  std::vector<InspectorChoice> choices;
  for (const auto& [key, tag] : keysAndTags) choices.push_back({optionText(key), QLatin1String(tag)});
  auto* picker = new InspectorSegments(std::move(choices), QString(), std::move(onChoose));
  picker->setObjectName(QLatin1String(name));
  picker->setFixedWidth(width);
  return picker;
}

// A row left to right with the spacing, ending in flexible space; null entries are skipped.
QWidget* row(int spacing, std::initializer_list<QWidget*> items) {
  // Created without a parent: the layout that later takes the row gives it one, and with that its
  // deletion. The same holds for the other helpers here.
  auto* widget = new QWidget;
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items)
    if (item) layout->addWidget(item, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return widget;
}

// A caption above a control, 4 apart.
QWidget* captioned(const char* key, QWidget* control) {
  auto* widget = new QWidget;
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(transformCaption(optionText(key)));
  layout->addWidget(control);
  return widget;
}

// A titled picker: the key's text beside the menu.
QWidget* titled(const char* key, QWidget* picker) {
  auto* widget = new QWidget;
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(optionText(key)));
  layout->addWidget(picker);
  return widget;
}

// The title receives the key itself, while captioned() and titled() pass text already resolved.
// The rows follow below it in the order given, and unlike in row() none may be null.
TransformCard* card(const char* key, std::initializer_list<QWidget*> rows) {
  auto* c = new TransformCard;
  c->layout()->addWidget(transformSectionTitle(QLatin1String(key)));
  for (QWidget* r : rows) c->layout()->addWidget(r);
  return c;
}

// Shows the curve's text and uses its name as the tag, which is stored in fadeInCurve or
// fadeOutCurve.
std::vector<InspectorChoice> curveChoices() {
  std::vector<InspectorChoice> choices;
  for (const FadeCurveRow& r : fadeCurveRows()) choices.push_back({r.text, optionString(r.name)});
  return choices;
}

}  // namespace

// Each of the three rows is led by a check box whose option decides whether the rest of the row
// can be edited.
TransformOptionCard makeShapeCard(TransformHubModel& model) {
  QCheckBox* trimOn = checkbox("trimOn", "tf_trim", model, &Opts::trimOn);
  auto* trim = numberField("trimThreshDB", "-60", 55, model, &Opts::trimThreshDB);
  QCheckBox* inOn = checkbox("fadeInOn", "tf_fadein", model, &Opts::fadeInOn);
  QCheckBox* outOn = checkbox("fadeOutOn", "tf_fadeout", model, &Opts::fadeOutOn);
  inOn->setFixedWidth(90);
  outOn->setFixedWidth(90);
  auto* inSec = numberField("fadeInSec", "1.0", 55, model, &Opts::fadeInSec);
  auto* outSec = numberField("fadeOutSec", "1.0", 55, model, &Opts::fadeOutSec);
  auto* inCurve = menu("fadeInCurve", curveChoices(), 110, [&model](const QString& tag) {
    editOptions(model, [&](Opts& o) { o.fadeInCurve = tag.toStdString(); });
  });
  auto* outCurve = menu("fadeOutCurve", curveChoices(), 110, [&model](const QString& tag) {
    editOptions(model, [&](Opts& o) { o.fadeOutCurve = tag.toStdString(); });
  });
  QWidget* c = card("tf_sec_shape", {row(6, {trimOn, trim, transformCaption(QStringLiteral("dB"))}),
                                     row(6, {inOn, inSec, transformCaption(QStringLiteral("s")), inCurve}),
                                     row(6, {outOn, outSec, transformCaption(QStringLiteral("s")), outCurve})});
  // The control pointers are captured by value because these locals end with the function, while
  // the widgets live on in the card.
  return {c, [=, &model] {
            const Opts& o = model.o();
            trimOn->setChecked(o.trimOn);
            trim->showValue(o.trimThreshDB);
            // Only editing is blocked. A threshold of -60 stays in the options and on show while
            // trimming is off, and is there again when it is switched on.
            trim->setEnabled(o.trimOn);
            inOn->setChecked(o.fadeInOn);
            inSec->showValue(o.fadeInSec);
            inSec->setEnabled(o.fadeInOn);
            inCurve->showTag(optionString(o.fadeInCurve));
            inCurve->setEnabled(o.fadeInOn);
            outOn->setChecked(o.fadeOutOn);
            outSec->showValue(o.fadeOutSec);
            outSec->setEnabled(o.fadeOutOn);
            outCurve->showTag(optionString(o.fadeOutCurve));
            outCurve->setEnabled(o.fadeOutOn);
          }};
}

// The channel mode steers the fold law's visibility, and the rate conversion box steers whether
// the rate can be chosen.
TransformOptionCard makeSignalCard(TransformHubModel& model) {
  QCheckBox* dc = checkbox("dcOn", "tf_dc", model, &Opts::dcOn);
  QCheckBox* invert = checkbox("invertOn", "tf_invert", model, &Opts::invertOn);
  auto* mode = segments("chMode", {{"tf_ch_keep", "keep"}, {"tf_ch_fold", "fold"}, {"tf_ch_split", "split"}}, 240,
                        [&model](const QString& tag) { editOptions(model, [&](Opts& o) { o.chMode = tag.toStdString(); }); });
  // The fold-law labels are literal, with the minus sign U+2212.
  auto* law = menu("foldLawDB", {{QStringLiteral("\u22123 dB"), QStringLiteral("-3")},
                                 {QStringLiteral("\u22126 dB"), QStringLiteral("-6")}},
                   90, [&model](const QString& tag) { editOptions(model, [&](Opts& o) { o.foldLawDB = tag.toFloat(); }); });
  // Caption and menu share one box so that refresh can hide both together.
  QWidget* lawBox = captioned("tf_foldlaw", law);
  lawBox->setObjectName(QStringLiteral("foldLawBox"));
  QCheckBox* src = checkbox("srcOn", "tf_src", model, &Opts::srcOn);
  std::vector<InspectorChoice> rates;
  // Dividing by 1000.0 keeps the fraction: 44100 shows as "44.1 kHz" and 48000 as "48.0 kHz". The
  // tag is the plain integer, "44100".
  for (int r : {44100, 48000, 88200, 96000, 192000})
    rates.push_back({QString::asprintf("%.1f kHz", r / 1000.0), QString::number(r)});
  auto* rate = menu("rate", rates, 110, [&model](const QString& tag) {
    editOptions(model, [&](Opts& o) { o.rate = tag.toDouble(); });
  });
  QWidget* c = card("tf_sec_signal",
                    {row(20, {dc, invert}), row(16, {captioned("tf_channels", mode), lawBox}), row(6, {src, rate})});
  return {c, [=, &model] {
            const Opts& o = model.o();
            dc->setChecked(o.dcOn);
            invert->setChecked(o.invertOn);
            mode->showTag(optionString(o.chMode));
            // Must give the same text as the menu's tag: -3 becomes "-3" with an ASCII hyphen,
            // which toFloat can also read back. The label's U+2212 is for display only.
            law->showTag(QString::number(static_cast<double>(o.foldLawDB)));
            lawBox->setVisible(o.chMode == "fold");
            // QString::number writes a double with six significant digits, just enough for
            // "192000" to match its tag. A rate of 1000000 would come out as "1e+06", so larger
            // entries need another conversion.
            rate->showTag(QString::number(o.rate));
            rate->setEnabled(o.srcOn);
            src->setChecked(o.srcOn);
          }};
}

// Mode "lufs" shows the preset row, "peak" the peak row and "none" neither; the ceiling row stays
// visible in all three.
TransformOptionCard makeGainCard(TransformHubModel& model) {
  auto* mode = segments("gainMode", {{"tf_gain_none", "none"}, {"tf_gain_lufs", "lufs"}, {"tf_gain_peak", "peak"}},
                        300, [&model](const QString& tag) { editOptions(model, [&](Opts& o) { o.gainMode = tag.toStdString(); }); });
  std::vector<InspectorChoice> targets;
  for (const TALVENLoudnessTarget& t : TALVENLoudnessTarget::all())
    targets.push_back({optionString(loudnessTargetLabel(t)), optionString(t.id)});
  // The custom entry carries the empty tag, which is how an empty presetID comes to mean a
  // loudness typed by hand.
  targets.push_back({optionText("ln_custom"), QString()});
  // Writes presetID, not targetLUFS. The preset's loudness enters only the run's copy, through
  // resolvePreset in start(), so a value typed earlier returns when custom is chosen again.
  auto* preset = menu("presetID", targets, 250, [&model](const QString& tag) { model.setPresetID(tag); });
  auto* lufs = numberField("targetLUFS", "-18", 60, model, &Opts::targetLUFS);
  QWidget* lufsRow = row(6, {preset, lufs});
  lufsRow->setObjectName(QStringLiteral("lufsRow"));
  auto* peak = numberField("targetPeakDB", "-0.1", 60, model, &Opts::targetPeakDB);
  QWidget* peakRow = row(6, {transformCaption(optionText("tf_peaktarget")), peak});
  peakRow->setObjectName(QStringLiteral("peakRow"));
  QCheckBox* ceilingOn = checkbox("ceilingOn", "tf_ceiling", model, &Opts::ceilingOn);
  auto* ceiling = numberField("ceilingDB", "-1", 55, model, &Opts::ceilingDB);
  QWidget* ceilingRow = row(6, {ceilingOn, ceiling, transformCaption(QStringLiteral("dBFS"))});
  QWidget* c = card("tf_sec_gain", {mode, lufsRow, peakRow, ceilingRow});
  return {c, [=, &model] {
            const Opts& o = model.o();
            mode->showTag(optionString(o.gainMode));
            lufsRow->setVisible(o.gainMode == "lufs");
            preset->showTag(model.presetID());
            lufs->showValue(o.targetLUFS);
            // The typed loudness counts only without a preset, so with one chosen the field is
            // hidden while the menu stays.
            lufs->setVisible(model.presetID().isEmpty());
            peakRow->setVisible(o.gainMode == "peak");
            peak->showValue(o.targetPeakDB);
            ceilingOn->setChecked(o.ceilingOn);
            ceiling->showValue(o.ceilingDB);
            ceiling->setEnabled(o.ceilingOn);
          }};
}

// Holds the file format, dither, name suffix and run switches; the container also decides the
// lossless warning and whether float can be chosen.
TransformOptionCard makeOutputCard(TransformHubModel& model) {
  auto* container = menu("container",
                         {{QStringLiteral("WAV"), QStringLiteral("wav")},
                          {QStringLiteral("AIFF"), QStringLiteral("aiff")},
                          {QStringLiteral("CAF"), QStringLiteral("caf")},
                          {QStringLiteral("FLAC"), QStringLiteral("flac")},
                          {QStringLiteral("ALAC (m4a)"), QStringLiteral("alac")}},
                         190, [&model](const QString& tag) { editOptions(model, [&](Opts& o) { o.container = tag.toStdString(); }); });
  // The tags are decimal text that toInt reads back, and refresh makes the same text from the
  // stored number: 24 gives "24".
  auto* bits = menu("bits",
                    {{QStringLiteral("16"), QStringLiteral("16")},
                     {QStringLiteral("24"), QStringLiteral("24")},
                     {QStringLiteral("32"), QStringLiteral("32")}},
                    110, [&model](const QString& tag) { editOptions(model, [&](Opts& o) { o.bits = tag.toInt(); }); });
  QCheckBox* isFloat = checkbox("float", "tf_float", model, &Opts::isFloat);
  auto* dither = menu("dither",
                      {{optionText("tf_dither_auto"), QStringLiteral("auto")},
                       {optionText("convh_dither_tpdf"), QStringLiteral("tpdf")},
                       {optionText("convh_dither_off"), QStringLiteral("off")}},
                      170, [&model](const QString& tag) { editOptions(model, [&](Opts& o) { o.dither = tag.toStdString(); }); });
  auto* suffix = new QLineEdit;
  suffix->setObjectName(QStringLiteral("suffix"));
  suffix->setPlaceholderText(QStringLiteral("_out"));
  suffix->setFixedWidth(90);
  // textEdited reports typing but not setText, so filling the field from the model does not start
  // another edit.
  QObject::connect(suffix, &QLineEdit::textEdited, suffix, [&model](const QString& text) {
    editOptions(model, [&](Opts& o) { o.suffix = text.toStdString(); });
  });
  QCheckBox* meta = checkbox("metaPass", "tf_meta", model, &Opts::metaPass);
  QCheckBox* dry = checkbox("dryRun", "tf_dryrun", model, &Opts::dryRun);
  auto* warning = new QLabel(optionText("tf_warn_lossless"));
  warning->setObjectName(QStringLiteral("warnLossless"));
  warning->setFont(pointFont(transformstyle::kCaption2));
  warning->setWordWrap(true);
  setTextColour(warning, transformstyle::orange());
  QWidget* c = card("tf_sec_out", {row(14, {titled("tf_container", container), titled("tf_bits", bits), isFloat}),
                                   row(14, {titled("convh_dither", dither), transformCaption(optionText("tf_suffix")), suffix}),
                                   row(20, {meta, dry}), warning});
  return {c, [=, &model] {
            const Opts& o = model.o();
            // The two containers for which transformOutputFormat refuses float and caps the bit
            // depth at 24.
            const bool lossless = o.container == "flac" || o.container == "alac";
            container->showTag(optionString(o.container));
            bits->showTag(QString::number(o.bits));
            isFloat->setChecked(o.isFloat);
            isFloat->setEnabled(!lossless);
            dither->showTag(optionString(o.dither));
            // setText moves the cursor to the end, so equal text is left alone; otherwise a
            // refresh after each keystroke would disturb typing in the middle of the suffix.
            if (suffix->text() != optionString(o.suffix)) suffix->setText(optionString(o.suffix));
            meta->setChecked(o.metaPass);
            dry->setChecked(o.dryRun);
            warning->setVisible(lossless);
          }};
}
