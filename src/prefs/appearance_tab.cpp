// The appearance tab: level meters, the object balls of both 3D views, the
// object and lane palettes, the theme and its live preview.
#include "app/color_grid.h"
#include "app/lang.h"
#include "app/theme.h"
#include "app/view_fonts.h"
#include "core/prefs.h"
#include "prefs/palette_swatch.h"
#include "prefs/preferences_view.h"
#include "prefs/theme_preview.h"

#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

// Builds one page of the preferences window and runs its palette editor. The controls keep no
// settings of their own: a change goes to prefs_ through a setter, and the closures given to
// bind() or the pickers and toggles read it back. A click on a swatch passes through setPalPick()
// to showPalettePopover(), and a colour chosen there returns through setPaletteEntry(), which
// stores it and closes the popover. palPick_ and popover_ together describe the open popover, so
// they are set and cleared as a pair, whether it closes by a choice, a new pick or a dismissal.
constexpr double kReleaseMin = 0.25;
constexpr double kReleaseMax = 2.5;
// The slider moves in thousandths of a second, fine enough to count as continuous.
constexpr int kReleaseSteps = 2250;

// Reads the initial value rather than the current one, so it serves both as the reset target and
// as the measure of how many swatches a row gets.
QStringList defaultPalette(bool objects) {
  return TALVENPrefs::initialValue(objects ? "object_palette" : "lane_palette").toStringList();
}

// The catalogue's themes by name, case-insensitively in the user's locale;
// equal names keep catalogue order.
QList<const TLVTheme*> themesByName(const QList<TLVTheme>& themes) {
  // The result points into the given list and copies no theme, so that list must outlive the use
  // of the pointers.
  QList<const TLVTheme*> order;
  for (const TLVTheme& theme : themes) order << &theme;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The sort has to be stable because the collator ignores case: two names differing only in case
  // compare equal and would otherwise land in no fixed order.
  std::stable_sort(order.begin(), order.end(),
                   [&](const TLVTheme* a, const TLVTheme* b) { return collator.compare(a->name, b->name) < 0; });
  return order;
}

// The lenient popup that holds the colour grid; closing it by any means reports a dismissal.
class PalettePopover : public QFrame {
 public:
  // Qt::Popup makes this a window of its own that Qt closes on a click outside it or on Escape.
  // Those ways end in a hide, which is why the dismissal hangs on hideEvent() and not on a button.
  PalettePopover(std::function<void()> dismissed, QWidget* parent)
      : QFrame(parent, Qt::Popup), dismissed_(std::move(dismissed)) {
    setObjectName(QStringLiteral("palettePopover"));
    setFrameShape(QFrame::StyledPanel);
  }

 protected:
  void hideEvent(QHideEvent* event) override {
    QFrame::hideEvent(event);
    // The callback is taken out of the member before it runs, so it fires at most once, even if
    // the popover is hidden again while the callback is working or before the deferred deletion.
    if (dismissed_) std::exchange(dismissed_, nullptr)();
  }

 private:
  std::function<void()> dismissed_;
};

}  // namespace

QWidget* PreferencesView::appearanceTab() {
  return settingsPane([this](QVBoxLayout& pane) {
    // Level meters.
    QFormLayout* meters = section(pane, QStringLiteral("prefs_meter_viz"));
    auto* meterRow = new QWidget;
    auto* row = new QHBoxLayout(meterRow);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* smooth = label(QStringLiteral("prefs_meter_smooth"));
    smooth->setFixedWidth(90);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("meterRelease"));
    slider->setRange(0, kReleaseSteps);
    auto* shown = new QLabel;
    shown->setObjectName(QStringLiteral("meterReleaseText"));
    shown->setFont(monospacedFont(11));
    shown->setProperty("hint", true);
    shown->setFixedWidth(46);
    shown->setAlignment(Qt::AlignCenter);
    auto* reset = new QPushButton;
    reset->setObjectName(QStringLiteral("meterReleaseDefault"));
    row->addWidget(smooth);
    row->addWidget(slider, 1);
    row->addWidget(shown);
    row->addWidget(reset);
    meters->addRow(meterRow);
    // Maps the slider's 0 to 2250 linearly onto 0.25 to 2.5 seconds, one step being 0.001 s: step
    // 750 gives 0.25 + 2.25 * 750 / 2250 = 1.0 s. The factor is a double, so the division by the
    // step count does not truncate.
    connect(slider, &QSlider::valueChanged, this, [this](int step) {
      prefs_.setMeterRelease(kReleaseMin + (kReleaseMax - kReleaseMin) * step / kReleaseSteps);
    });
    // Writes only the preference; the slider and the text get their values in the binding below.
    connect(reset, &QPushButton::clicked, this, [this] { prefs_.setMeterRelease(TALVENPrefs::initialValue("meter_release").toDouble()); });
    bind([this, slider, shown, reset] {
      const double seconds = prefs_.meterRelease();
      // Without the blocker, setValue() would emit valueChanged and write the value, rounded to a
      // whole step, back into the preference it was just read from.
      const QSignalBlocker quiet(slider);
      // The inverse of the mapping above: 1.0 s gives 0.75 / 2.25 * 2250 = 750. Rounding matters,
      // since a plain cast would turn 749.9999 into 749. QSlider clamps a stored value outside the
      // range, while the text beside it still shows the stored seconds.
      slider->setValue(static_cast<int>(std::lround((seconds - kReleaseMin) / (kReleaseMax - kReleaseMin) * kReleaseSteps)));
      shown->setText(QString::asprintf("%.2fs", seconds));
      reset->setText(localized(QStringLiteral("prefs_default")));
    });
    toggle(*meters, QStringLiteral("prefs_meter_soft_attack"), [this] { return prefs_.meterSoftAttack(); },
           [this](bool on) { prefs_.setMeterSoftAttack(on); });

    // The balls.
    QFormLayout* balls = section(pane, QStringLiteral("prefs_balls"));
    // Steps 0 to 9, with the same text as label and stored value. The list is copied into the
    // first picker because the second one needs it too.
    std::vector<Option> sizes;
    for (int step = 0; step <= 9; ++step) sizes.push_back({QString::number(step), QString::number(step)});
    picker(*balls, QStringLiteral("prefs_ball_size_main"), sizes, [this] { return QVariant(prefs_.ballSizeMain()); },
           [this](const QVariant& v) { prefs_.setBallSizeMain(v.toString()); });
    picker(*balls, QStringLiteral("prefs_ball_size_space"), sizes, [this] { return QVariant(prefs_.ballSizeSpace()); },
           [this](const QVariant& v) { prefs_.setBallSizeSpace(v.toString()); });
    toggle(*balls, QStringLiteral("prefs_main_freeze"), [this] { return prefs_.mainFreezeOnSpace(); },
           [this](bool on) { prefs_.setMainFreezeOnSpace(on); });
    toggle(*balls, QStringLiteral("prefs_ball_pump"), [this] { return prefs_.ballPump(); },
           [this](bool on) { prefs_.setBallPump(on); });
    std::vector<Option> limits;
    for (const char* limit : {"0", "32", "64", "96", "128", "192", "256"})
      limits.push_back({QString::fromLatin1(limit), QString::fromLatin1(limit)});
    picker(*balls, QStringLiteral("prefs_label_limit"), std::move(limits), [this] { return QVariant(prefs_.labelLimit()); },
           [this](const QVariant& v) { prefs_.setLabelLimit(v.toString()); });
    toggle(*balls, QStringLiteral("prefs_label_selected"), [this] { return prefs_.labelSelected(); },
           [this](bool on) { prefs_.setLabelSelected(on); });
    picker(*balls, QStringLiteral("prefs_ball_color"),
           {{QStringLiteral("prefs_ball_palette"), QStringLiteral("palette"), true},
            {QStringLiteral("prefs_ball_single"), QStringLiteral("single"), true},
            {QStringLiteral("prefs_ball_level"), QStringLiteral("level"), true}},
           [this] { return QVariant(prefs_.ballColorMode()); },
           [this](const QVariant& v) { prefs_.setBallColorMode(v.toString()); });
    QComboBox* single = picker(*balls, QStringLiteral("prefs_ball_pick"),
                               {{QStringLiteral("Violet"), QStringLiteral("7C5CFF"), true},
                                {QStringLiteral("Cyan"), QStringLiteral("5BE0E0"), true},
                                {QStringLiteral("White"), QStringLiteral("FFFFFF"), true},
                                {QStringLiteral("Amber"), QStringLiteral("FFB020"), true},
                                {QStringLiteral("Green"), QStringLiteral("3AD17A"), true},
                                {QStringLiteral("Red"), QStringLiteral("FF4B5C"), true}},
                               [this] { return QVariant(prefs_.ballColorHex()); },
                               [this](const QVariant& v) { prefs_.setBallColorHex(v.toString()); });
    // The colour choice only matters in the "single" mode, so its whole row, label included, is
    // hidden in the others. Hiding leaves the stored colour as it is, and it shows again when the
    // mode returns.
    bind([this, balls, single] { balls->setRowVisible(single, prefs_.ballColorMode() == QLatin1String("single")); });

    // The palettes; the colour grid opens anchored to this section.
    QFormLayout* palettes = section(pane, QStringLiteral("prefs_palettes"), &palettesSection_);
    palettes->addRow(paletteRow(QStringLiteral("prefs_palette_objects"), QStringLiteral("obj")));
    palettes->addRow(paletteRow(QStringLiteral("prefs_palette_lanes"), QStringLiteral("lane")));
    palettes->addRow(hint(QStringLiteral("prefs_palette_reserved")));

    // The theme.
    QFormLayout* theme = section(pane, QStringLiteral("prefs_preview"));
    std::vector<Option> themes;
    int position = 0;
    for (const TLVTheme* entry : themesByName(TLVThemeCatalog::shared().themes()))
      themes.push_back({QString::number(++position) + QStringLiteral(".  ") + entry->name, entry->id});
    picker(*theme, QStringLiteral("prefs_theme"), std::move(themes), [this] { return QVariant(prefs_.themeID()); },
           [this](const QVariant& v) { prefs_.setThemeID(v.toString()); });
    toggle(*theme, QStringLiteral("prefs_colorblind"), [this] { return prefs_.colorblindSafe(); },
           [this](bool on) { prefs_.setColorblindSafe(on); });

    // Its samples.
    QFormLayout* samples = section(pane, QStringLiteral("prefs_preview"));
    auto* preview = new ThemePreview;
    preview->setObjectName(QStringLiteral("themePreview"));
    samples->addRow(preview);
    bind([this, preview] {
      preview->setTheme(TLVThemeCatalog::shared().theme(prefs_.themeID()));
      preview->update();  // its texts follow the language
    });
  });
}

// Here and in the methods below, "obj" means the object palette and any other value the lane
// palette. The same word goes into the object names and into the pick that a swatch reports.
QWidget* PreferencesView::paletteRow(const QString& titleKey, const QString& which) {
  const bool objects = which == QLatin1String("obj");
  auto* widget = new QWidget;
  widget->setObjectName(QStringLiteral("paletteRow_") + which);
  auto* row = new QHBoxLayout(widget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  QLabel* title = label(titleKey);
  title->setFixedWidth(140);
  row->addWidget(title);
  // The number of swatches is fixed when the row is built, from the default palette. Entries of a
  // longer stored palette get no swatch.
  const qsizetype count = defaultPalette(objects).size();
  for (int index = 0; index < count; ++index) {
    auto* swatch = new PaletteSwatch;
    swatch->setObjectName(QStringLiteral("swatch_%1_%2").arg(which).arg(index));
    connect(swatch, &QAbstractButton::clicked, this, [this, index, which] { setPalPick(PalPick{index, which}); });
    bind([this, swatch, index, objects] {
      const QStringList palette = objects ? prefs_.objectPalette() : prefs_.lanePalette();
      // value() returns an empty string past the end, so a stored palette shorter than the default
      // does not read out of bounds.
      swatch->setHex(palette.value(index));
    });
    row->addWidget(swatch);
  }
  row->addStretch(1);
  auto* reset = new QPushButton;
  reset->setObjectName(QStringLiteral("paletteDefault_") + which);
  connect(reset, &QPushButton::clicked, this, [this, which] { resetPalette(which); });
  bind([reset] { reset->setText(localized(QStringLiteral("prefs_default"))); });
  row->addWidget(reset);
  return widget;
}

// Closes the open popover, if there is one, before taking the new pick; an empty pick only closes.
// The pick comes by value, so clearing palPick_ on the way cannot disturb it.
void PreferencesView::setPalPick(std::optional<PalPick> pick) {
  if (popover_) {
    // Cleared first, so that closing reports no dismissal of its own; deleted
    // later, not now: the grid's own click may be what closes it.
    palPick_.reset();
    // popover_ is emptied before hide(), because hiding runs the dismissal callback at once and
    // that callback would otherwise also schedule the deletion.
    QWidget* closing = std::exchange(popover_, nullptr);
    closing->hide();
    closing->deleteLater();
  }
  palPick_ = std::move(pick);
  if (palPick_) showPalettePopover();
}

void PreferencesView::showPalettePopover() {
  // Needs palPick_ to be set. The closures below keep this copy, since palPick_ may be cleared or
  // replaced while they still exist.
  const PalPick pick = *palPick_;
  const QStringList palette = pick.which == QLatin1String("obj") ? prefs_.objectPalette() : prefs_.lanePalette();
  auto* popover = new PalettePopover(
      [this, pick] {
        // True only when the user dismissed the popover. When setPalPick() closes it, palPick_ is
        // already empty and the callback does nothing.
        if (palPick_ == pick) {
          palPick_.reset();
          if (popover_) std::exchange(popover_, nullptr)->deleteLater();
        }
      },
      this);
  auto* layout = new QVBoxLayout(popover);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(new TALVENColorGrid(palette.value(pick.id), [this, pick](const QString& hex) {
    setPaletteEntry(hex, pick.id, pick.which);
  }));
  popover->adjustSize();
  const QWidget* anchor = palettesSection_ ? static_cast<QWidget*>(palettesSection_) : this;
  // A popup is a top-level window, so move() takes screen coordinates: the popover's top left
  // corner goes to the section's bottom left one.
  popover->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
  // Set before show(), so that a dismissal from then on finds the popover to release.
  popover_ = popover;
  popover->show();
}

void PreferencesView::setPaletteEntry(const QString& hex, int index, const QString& which) {
  const bool objects = which == QLatin1String("obj");
  QStringList palette = objects ? prefs_.objectPalette() : prefs_.lanePalette();
  // The palette is read afresh and written back as a whole with one entry replaced. An index
  // outside it changes nothing, but the popover still closes.
  if (index >= 0 && index < palette.size()) {
    palette[index] = hex;
    objects ? prefs_.setObjectPalette(palette) : prefs_.setLanePalette(palette);
  }
  // Comes last because which may refer to the pick held by the popover's own closure; the deferred
  // deletion in setPalPick() keeps that alive until the click has been handled.
  setPalPick(std::nullopt);
}

void PreferencesView::resetPalette(const QString& which) {
  if (which == QLatin1String("obj"))
    prefs_.setObjectPalette(defaultPalette(true));
  else
    prefs_.setLanePalette(defaultPalette(false));
}
