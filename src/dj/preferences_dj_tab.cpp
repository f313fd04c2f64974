/*
 * Lays out the DJ settings and keeps them in step with the global DJ preferences. The constructor
 * builds the widgets and registers, through bind, closures that write the current member values
 * into them; redraw runs all of these again. The checkboxes, mode buttons and speed slider update
 * a member copy and its global, then save. In the other direction, refresh loads the globals,
 * copies them to the members, probes the library folder and redraws; it runs on each show event.
 */
#include "dj/preferences_dj_tab.h"

#include "app/iso_slider.h"
#include "app/lang.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "core/prefs.h"
#include "dj/dj_prefs.h"
#include "player/music_library.h"
#include "prefs/settings_form.h"
#include "project/tinted_symbol.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Symbol names and their resource paths, handed to tintedSymbol by the constructor's symbol
// lambda. A name used there needs an entry here.
constexpr SymbolSource djSymbols[] = {
    {"house", "", ":/dj_symbols/house.svg"},
    {"externaldrive", "", ":/dj_symbols/externaldrive.svg"},
    {"checkmark.circle.fill", "", ":/dj_symbols/checkmark-circle-fill.svg"},
    {"exclamationmark.triangle.fill", "", ":/dj_symbols/exclamationmark-triangle-fill.svg"},
};

// One line of text cut in the middle to the label's width, so the end of a
// folder path (its name) stays readable.
class MiddleElidedLabel : public QLabel {
 public:
  // Keeps the text apart from QLabel's own, which stays whatever setText gave it. The tooltip
  // carries the uncut path.
  void setFullText(const QString& text) {
    full_ = text;
    setToolTip(text);
    update();
  }
  const QString& fullText() const { return full_; }
  // The width is a constant, so a long path cannot widen the pane. The height comes from QLabel's
  // own text, which is why the constructor gives the label a blank.
  QSize sizeHint() const override { return {60, QLabel::sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The text is cut anew at each paint, so it follows a resize without further calls.
    painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(full_, Qt::ElideMiddle, width()));
  }

 private:
  QString full_;
};

// The key becomes the object name only; the caller sets the visible text, mostly through bind so
// that it follows the language.
QLabel* hintText(const QString& key) {
  auto* text = new QLabel;
  text->setObjectName(key);
  text->setProperty("hint", true);
  text->setWordWrap(true);
  text->setFont(pointFont(10));
  return text;
}

// Adding the widgets to the layout makes them children of the returned holder, which owns them
// from then on. The closing stretch keeps them together on the left.
QWidget* rowOf(std::initializer_list<QWidget*> widgets, int spacing = 8) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  for (QWidget* widget : widgets) row->addWidget(widget, 0, Qt::AlignVCenter);
  row->addStretch(1);
  return holder;
}

}  // namespace

// Starts from the globals as they stand, without reading dj.json; the first show event does that
// through refresh. Until then writable_ keeps its initial true. bind runs its closure at once, so
// the widgets a closure captures have to be made before the call.
PreferencesDJTab::PreferencesDJTab(TALVENPrefs& prefs, QWidget* parent)
    : QWidget(parent),
      prefs_(prefs),
      crate_(djCrateDisplayText()),
      guardOn_(djLoadGuard),
      autoSlot_(djAutoSlot),
      detentMode_(djDetentMode),
      detentSpeed_(djDetentSpeed) {
  setObjectName(QStringLiteral("PreferencesDJTab"));
  // The settings window's sheet colours the sections, headers and hints.
  QVBoxLayout* pane = nullptr;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(settingsColumn(&pane));

  // Looks up the role in the theme that prefs_ names at the moment of the call, so a closure run
  // again after a theme change gets the new colour.
  const auto colour = [this](const QString& role) {
    return themeColor(TLVThemeCatalog::shared().theme(prefs_.themeID()), role);
  };
  // The redraw closures below copy this lambda and the one above, since they run long after the
  // constructor's locals are gone.
  const auto symbol = [this](const char* name, const QColor& tint) {
    return tintedSymbol(djSymbols, QLatin1String(name), 14, tint, devicePixelRatioF());
  };
  const auto button = [this](const QString& key) {
    auto* push = new QPushButton;
    push->setObjectName(key);
    bind([push, key] { push->setText(localized(key)); });
    return push;
  };
  const auto text = [this](const QString& key) {
    auto* label = new QLabel;
    label->setObjectName(key);
    bind([label, key] { label->setText(localized(key)); });
    return label;
  };

  // The crate.
  QFormLayout* crateForm = section(*pane, QStringLiteral("dj_prefs_crate_section"));
  auto* crateIcon = new QLabel;
  auto* crateText = new MiddleElidedLabel;
  crateText->setObjectName(QStringLiteral("crateText"));
  crateText->setFont(pointFont(11));
  crateText->setText(QStringLiteral(" "));  // the height of one line
  crateText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  QPushButton* choose = button(QStringLiteral("dj_crate_choose"));
  QPushButton* reset = button(QStringLiteral("dj_crate_reset"));
  auto* crateRow = new QWidget;
  auto* crateLayout = new QHBoxLayout(crateRow);
  crateLayout->setContentsMargins(0, 0, 0, 0);
  crateLayout->addWidget(crateIcon, 0, Qt::AlignVCenter);
  crateLayout->addWidget(crateText, 1, Qt::AlignVCenter);
  crateLayout->addWidget(choose, 0, Qt::AlignVCenter);
  crateLayout->addWidget(reset, 0, Qt::AlignVCenter);
  crateForm->addRow(crateRow);
  bind([this, crateIcon, crateText, reset, colour, symbol] {
    // The word "library" stands for the default crate. With it the house icon is shown and the
    // reset button is hidden.
    const bool library = djCrate == QStringLiteral("library");
    crateIcon->setPixmap(symbol(library ? "house" : "externaldrive", colour(QStringLiteral("textDim"))));
    // One line, cut in the middle: the folder's name at the end stays readable.
    crateText->setFullText(crate_);
    reset->setVisible(!library);
  });
  connect(choose, &QPushButton::clicked, this, [this] {
    // When chooseDJCrate returns false, the shown folder stays as it was.
    if (!chooseDJCrate()) return;
    // crate_ is a copy of the display text, so it has to be fetched again before redraw can show
    // the new folder.
    crate_ = djCrateDisplayText();
    redraw();
  });
  connect(reset, &QPushButton::clicked, this, [this] {
    resetDJCrate();
    crate_ = djCrateDisplayText();
    redraw();
  });
  QLabel* crateHint = hintText(QStringLiteral("dj_prefs_crate_hint"));
  crateForm->addRow(crateHint);
  bind([crateHint] { crateHint->setText(localized(QStringLiteral("dj_prefs_crate_hint"))); });
  auto* statusIcon = new QLabel;
  statusIcon->setObjectName(QStringLiteral("writableIcon"));
  QLabel* status = hintText(QStringLiteral("writableText"));
  // hintText turns wrapping on; this text shares its row with an icon and a button and stays on
  // one line.
  status->setWordWrap(false);
  QPushButton* reveal = button(QStringLiteral("dj_crate_reveal"));
  connect(reveal, &QPushButton::clicked, this, [] { revealDJCrate(); });
  crateForm->addRow(rowOf({statusIcon, status, reveal}, 6));
  // These two tints are fixed colours and do not follow the theme; the redraw is needed for
  // writable_ and the language.
  bind([this, statusIcon, status, symbol] {
    statusIcon->setPixmap(writable_ ? symbol("checkmark.circle.fill", QColor(0x34, 0xC7, 0x59))
                                    : symbol("exclamationmark.triangle.fill", QColor(0xFF, 0x95, 0x00)));
    status->setText(localized(writable_ ? QStringLiteral("dj_prefs_ok") : QStringLiteral("dj_prefs_no_entitlement")));
  });

  // Behaviour.
  QFormLayout* behaviour = section(*pane, QStringLiteral("dj_prefs_behaviour"));
  // Each entry pairs the member the checkbox shows with the global it sets. The array ends with
  // the constructor, so the closures below copy the two pointers instead of keeping a reference to
  // the entry.
  const struct {
    const char* key;
    const char* hint;
    bool PreferencesDJTab::*shown;
    bool* setting;
  } toggles[] = {
      {"dj_prefs_guard", "dj_prefs_guard_hint", &PreferencesDJTab::guardOn_, &djLoadGuard},
      {"dj_prefs_autoslot", "dj_prefs_autoslot_hint", &PreferencesDJTab::autoSlot_, &djAutoSlot},
  };
  for (const auto& entry : toggles) {
    auto* box = new QCheckBox;
    const QString key = QLatin1String(entry.key);
    box->setObjectName(key);
    behaviour->addRow(box);
    // No redraw is needed here, as the checkbox already shows the new state.
    connect(box, &QCheckBox::toggled, this, [this, shown = entry.shown, setting = entry.setting](bool on) {
      this->*shown = on;
      *setting = on;
      saveDJPrefs();
    });
    bind([this, box, key, shown = entry.shown] {
      // setChecked emits toggled when the state changes. Without the blocker, a refresh that
      // brings in a new value would run the handler above and write the preferences just read.
      const QSignalBlocker quiet(box);
      box->setText(localized(key));
      box->setChecked(this->*shown);
    });
    QLabel* hint = hintText(QLatin1String(entry.hint));
    behaviour->addRow(hint);
    bind([hint, key = QLatin1String(entry.hint)] { hint->setText(localized(key)); });
  }

  // The detent slider.
  QFormLayout* detent = section(*pane, QStringLiteral("dj_prefs_detent"));
  auto* modes = new QWidget;
  modes->setObjectName(QStringLiteral("dj_prefs_detent_mode"));
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(0, 0, 0, 0);
  modeRow->setSpacing(0);
  auto* group = new QButtonGroup(modes);
  for (const auto& [key, value] : {std::pair{"dj_detent_snap", "snap"}, std::pair{"dj_detent_glide", "glide"}}) {
    QPushButton* segment = button(QLatin1String(key));
    segment->setCheckable(true);
    // QButtonGroup is exclusive by default, so checking one segment unchecks the other.
    group->addButton(segment);
    modeRow->addWidget(segment);
    // Uses clicked, which setChecked does not emit, so a redraw never saves. The member is set
    // before redraw because the segments and the speed row read it.
    connect(segment, &QPushButton::clicked, this, [this, mode = QLatin1String(value)] {
      detentMode_ = mode;
      djDetentMode = mode;
      saveDJPrefs();
      redraw();
    });
    // An exclusive group refuses to uncheck its checked button. Going from snap to glide,
    // setChecked(false) on the snap segment does nothing, and setChecked(true) on the glide
    // segment then unchecks it.
    bind([this, segment, mode = QLatin1String(value)] { segment->setChecked(detentMode_ == mode); });
  }
  modeRow->addStretch(1);
  detent->addRow(text(QStringLiteral("dj_prefs_detent_mode")), modes);

  QLabel* speedLabel = text(QStringLiteral("dj_prefs_detent_speed"));
  speedLabel->setFont(pointFont(11));
  auto* speedValue = new QLabel;
  speedValue->setObjectName(QStringLiteral("detentSpeedText"));
  speedValue->setProperty("hint", true);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(10);
  speedValue->setFont(mono);
  // The fixed width, with the fixed-pitch font, keeps the slider from shifting as the number
  // changes.
  speedValue->setFixedWidth(40);
  auto* slider = new IsoSlider(detentSpeed_, {kDJDetentSpeedMin, kDJDetentSpeedMax}, QColor(Qt::gray),
                               [this](float speed) {
                                 detentSpeed_ = speed;
                                 djDetentSpeed = speed;
                                 saveDJPrefs();
                                 // Brings the readout up to date. It also calls setValue on this
                                 // slider, with the value it has just reported.
                                 redraw();
                               });
  slider->setObjectName(QStringLiteral("detentSpeedSlider"));
  auto* speedRow = new QWidget;
  speedRow->setObjectName(QStringLiteral("detentSpeedRow"));
  auto* speedLayout = new QHBoxLayout(speedRow);
  speedLayout->setContentsMargins(0, 0, 0, 0);
  speedLayout->addWidget(speedLabel, 0, Qt::AlignVCenter);
  speedLayout->addWidget(slider, 1, Qt::AlignVCenter);
  speedLayout->addWidget(speedValue, 0, Qt::AlignVCenter);
  detent->addRow(speedRow);
  bind([this, detent, speedRow, slider, speedValue] {
    // The speed matters for "glide" only, so the row is hidden in other modes. The row must
    // already be in the form for setRowVisible to find it, hence this bind after addRow.
    detent->setRowVisible(speedRow, detentMode_ == QStringLiteral("glide"));
    slider->setValue(detentSpeed_);
    // A speed of 2.5 reads "2.5/s".
    speedValue->setText(QString::asprintf("%.1f/s", double(detentSpeed_)));
  });
  QLabel* detentHint = hintText(QStringLiteral("dj_prefs_detent_hint"));
  detent->addRow(detentHint);
  bind([detentHint] { detentHint->setText(localized(QStringLiteral("dj_prefs_detent_hint"))); });
  pane->addStretch(1);

  // A theme or language change redraws the pane.
  connect(&prefs_, &TALVENPrefs::themeIDChanged, this, &PreferencesDJTab::redraw, Qt::QueuedConnection);
  connect(&prefs_, &TALVENPrefs::languageChanged, this, &PreferencesDJTab::redraw, Qt::QueuedConnection);
}

// Adds a titled section to the pane and returns the form its rows go into. The header text is
// bound, so it follows the language.
QFormLayout* PreferencesDJTab::section(QVBoxLayout& pane, const QString& headerKey) {
  auto* header = new QLabel;
  header->setObjectName(headerKey);
  bind([header, headerKey] { header->setText(localized(headerKey)); });
  return settingsSection(pane, header);
}

// The parameter hides the method of the same name, so the call runs just the new closure. Closures
// hold plain widget pointers; a widget captured here must stay alive as long as the tab can
// redraw.
void PreferencesDJTab::bind(std::function<void()> redraw) {
  redraw();
  redraws_.push_back(std::move(redraw));
}

void PreferencesDJTab::redraw() {
  // The loop variable hides the method, so this calls the stored closures, in the order they were
  // bound, and does not recurse.
  for (const auto& redraw : redraws_) redraw();
}

void PreferencesDJTab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

// loadDJPrefs comes first because the members are copied from the globals it fills, and redraw
// last because the closures read the members.
void PreferencesDJTab::refresh() {
  loadDJPrefs();
  crate_ = djCrateDisplayText();
  guardOn_ = djLoadGuard;
  autoSlot_ = djAutoSlot;
  // The library root is tested whichever folder the crate is.
  bool canWrite = false;
  // If the folders cannot be made, no probe is tried and the pane reports the library as not
  // writable.
  if (ensureMusicLibraryFolders()) {
    QFile probe(musicLibraryRoot() + QStringLiteral("/.talven_probe"));
    // Opening for writing creates the probe if it is not there, so the answer comes from a real
    // attempt and not from permission flags.
    if (probe.open(QIODevice::WriteOnly)) {
      probe.close();
      probe.remove();
      canWrite = true;
    }
  }
  writable_ = canWrite;
  detentMode_ = djDetentMode;
  detentSpeed_ = djDetentSpeed;
  redraw();
}
