/*
 * Builds the tabbed settings window and keeps it in step with the settings. Helpers make the
 * labels, pickers, switches and fields; each hands bind() a function that copies the current
 * setting or text into its widget. A user's change goes through the write function to the
 * settings, whose change signal schedules one queued refresh(), and that rebuilds the style sheet
 * and reruns the bound functions. Programmatic updates must not reach the write functions, or a
 * refresh would store values again. Cache sizes are measured on a worker thread and handed back to
 * the main thread.
 */
#include "prefs/preferences_view.h"

#include "app/lang.h"
#include "app/typed_number_field.h"
#include "app/theme.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "core/player_cache_size.h"
#include "core/prefs.h"
#include "prefs/settings_form.h"
#include "prefs/tab_symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPointer>
#include <QTabWidget>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

struct TabEntry {
  const char* key;
  const char* symbol;
};

// The order is that of the tabs and has to match the contents array in the constructor, as page,
// text and icon are paired by index alone.
constexpr TabEntry tabEntries[] = {
    {"prefs_general", "gearshape"},
    {"prefs_appearance", "paintpalette"},
    {"prefs_defaults", "slider.horizontal.3"},
    {"prefs_audio_tab", "hifispeaker"},
    {"prefs_midi_tab", "pianokeys"},
    {"prefs_dj_tab", "slider.horizontal.below.rectangle"},
    {"prefs_brand", "person.crop.square"},
};

// Written as #AARRGGBB, so translucent colours keep their alpha: black at 55 percent becomes
// #8c000000.
QString css(const QColor& colour) { return colour.name(QColor::HexArgb); }

}  // namespace

const QStringList& PreferencesView::tabKeys() {
  // Built on the first call and shared from then on, so the returned reference stays valid.
  static const QStringList keys = [] {
    QStringList list;
    for (const TabEntry& entry : tabEntries) list << QString::fromLatin1(entry.key);
    return list;
  }();
  return keys;
}

PreferencesView::PreferencesView(TALVENPrefs& prefs, OpenWindow openWindowAIW, QWidget* parent)
    : QWidget(parent), prefs_(prefs), openWindowAIW_(std::move(openWindowAIW)), cacheMeter_(playerCacheBytes) {
  // The style sheet addresses the window by this name, and a QWidget subclass paints a sheet's
  // background only with the attribute set below.
  setObjectName(QStringLiteral("PreferencesView"));
  setAttribute(Qt::WA_StyledBackground);
  setFixedSize(kWidth, kHeight);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 6, 0, 0);
  tabs_ = new QTabWidget;
  tabs_->setObjectName(QStringLiteral("tabs"));
  tabs_->setDocumentMode(true);
  tabs_->setUsesScrollButtons(false);
  tabs_->tabBar()->setExpanding(false);
  tabs_->setIconSize(QSize(13, 13));
  column->addWidget(tabs_);

  // Building a tab already runs its bound functions, so whatever they read has to be set up before
  // this point. The order is that of tabEntries.
  QWidget* contents[] = {
      generalTab(),
      appearanceTab(),
      defaultsTab(),
      audioTab(),
      midiTab(),
      makeDJPreferencesPane().value_or(nullptr),  // a form of its own, no pane
      brandTab(),
  };
  // The DJ pane may be absent. An empty page takes its place, which keeps the later tabs on their
  // indexes and spares the loop below a null pointer.
  if (!contents[5]) contents[5] = new QWidget;
  for (size_t i = 0; i < std::size(tabEntries); ++i) {
    contents[i]->setObjectName(QStringLiteral("tab_") + QLatin1String(tabEntries[i].key));
    // The text stays empty here; the function bound next fills in text and icon for each tab.
    tabs_->addTab(contents[i], QString());
  }
  bind([this] {
    const QColor textColour = color(QStringLiteral("textPrimary"));
    for (int i = 0; i < tabs_->count(); ++i) {
      tabs_->setTabText(i, localized(QString::fromLatin1(tabEntries[i].key)));
      // Icons are drawn in the theme's text colour, so they are made anew on each refresh instead
      // of once.
      tabs_->setTabIcon(i, tabSymbol(QString::fromLatin1(tabEntries[i].symbol), textColour, devicePixelRatioF()));
    }
  });

  // Every published setting redraws the window; a load that applies a file
  // changes many at once and is drawn once.
  const QMetaObject* meta = prefs_.metaObject();
  // The slot is looked up by its text, which has to change along with the method's name: a lookup
  // that finds nothing gives an invalid method, and no setting would redraw the window.
  const QMetaMethod onChange = metaObject()->method(metaObject()->indexOfMethod("scheduleRefresh()"));
  // Starting at the offset skips the properties inherited from QObject. A new setting is picked up
  // here without further code as long as it is a property with a change signal.
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
    if (meta->property(i).hasNotifySignal()) connect(&prefs_, meta->property(i).notifySignal(), this, onChange);
  refresh();
}

// Deleting a null pointer does nothing, so no check is needed when no popover exists.
PreferencesView::~PreferencesView() { delete popover_; }

// The theme is looked up on every call, so callers in bound functions get the colours of a newly
// chosen theme on the next refresh.
QColor PreferencesView::color(const QString& role) const {
  return themeColor(TLVThemeCatalog::shared().theme(prefs_.themeID()), role);
}

QColor PreferencesView::secondary() const {
  // The secondary label colour: the primary text, faded.
  QColor text = color(QStringLiteral("textPrimary"));
  text.setAlphaF(0.55f);
  return text;
}

// Runs the function at once, so a widget is filled as soon as it is made, and keeps it for each
// refresh(). The functions hold plain pointers to their widgets, which therefore have to live as
// long as the view. None of them may call bind(): the list would grow while refresh() walks it.
void PreferencesView::bind(std::function<void()> refresher) {
  refresher();
  refreshers_.push_back(std::move(refresher));
}

void PreferencesView::scheduleRefresh() {
  // Queued: a setting's change handlers (the language switch among them) run
  // after its change signal, and the redraw must see their result.
  if (refreshPending_) return;
  // Further changes before the queued call runs find the flag set and add nothing: twenty settings
  // changed by one load lead to one redraw.
  refreshPending_ = true;
  QMetaObject::invokeMethod(this, &PreferencesView::refresh, Qt::QueuedConnection);
}

void PreferencesView::refresh() {
  // Cleared first, so that a change made while the functions below run can queue another refresh.
  refreshPending_ = false;
  const QString sheet =
      QStringLiteral(
          "#PreferencesView, #settingsPane, #settingsPane > QWidget, #settingsBody { background: %1; }"
          " QWidget { selection-background-color: %6; }"
          " QLabel, QCheckBox { color: %2; }"
          " QLabel[hint=\"true\"] { color: %3; }"
          " QLabel[secondary=\"true\"] { color: %7; }"
          " QFrame#sectionBox { background: %4; border: 1px solid %5; border-radius: 8px; }"
          " QFrame#palettePopover { background: %4; border: 1px solid %5; }"
          " QLabel[header=\"true\"] { color: %3; font-weight: 600; }"
          " QTabBar { qproperty-drawBase: 0; }"
          " QTabBar::tab { color: %2; background: transparent; border: none; padding: 6px 3px; font-size: 12px; }"
          " QTabBar::tab:selected { color: %6; border-bottom: 2px solid %6; }"
          " QTabWidget::pane { border: none; border-top: 1px solid %5; }")
          .arg(css(color(QStringLiteral("surface"))), css(color(QStringLiteral("textPrimary"))),
               css(color(QStringLiteral("textDim"))), css(color(QStringLiteral("surface2"))),
               css(color(QStringLiteral("line"))), css(color(QStringLiteral("accent"))), css(secondary()));
  // Setting a sheet restyles the whole window, so it happens only when a colour has really
  // changed; a plain change of a setting skips it.
  if (sheet != styleSheet_) {
    styleSheet_ = sheet;
    setStyleSheet(sheet);
    // The tint: highlighted choices and checked boxes in the accent colour.
    QPalette tint = palette();
    tint.setColor(QPalette::Highlight, color(QStringLiteral("accent")));
    setPalette(tint);
  }
  for (const auto& refresher : refreshers_) refresher();
}

void PreferencesView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The caches may have grown while the window was hidden, so each showing measures them again.
  refreshCacheSizes();
}

void PreferencesView::refreshCacheSizes() {
  // Numbers the request so that only the latest one counts. If run 1 is still measuring when a
  // clear starts run 2, the result of run 1 finds 2 in cacheRun_ and is dropped, whichever
  // finishes first.
  const quint64 run = ++cacheRun_;
  QPointer<PreferencesView> view(this);
  // The worker gets its own copy of the measuring function and does not touch the view, which may
  // be closed while files are being counted.
  QThreadPool::globalInstance()->start([view, run, measure = cacheMeter_] {
    const int64_t lift = measure(QStringLiteral("lift_"));
    const int64_t conv =
        measure(QStringLiteral("adm_")) + measure(QStringLiteral("mc_")) + measure(QStringLiteral("vid_"));
    // The application object receives the call because the view may be gone by then. The lambda
    // runs on the main thread, where the view is also destroyed, so the pointer cannot become null
    // between the check and its use.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [view, run, lift, conv] {
          // A closed window, or a newer request, drops this result.
          if (!view || run != view->cacheRun_) return;
          // Both sizes are stored before the signal, so a refresh does not pair a new size with an
          // old one.
          view->liftBytes_ = lift;
          view->convBytes_ = conv;
          Q_EMIT view->cacheSizesChanged();
        },
        Qt::QueuedConnection);
  });
}

QWidget* PreferencesView::settingsPane(const std::function<void(QVBoxLayout&)>& sections) {
  QVBoxLayout* column = nullptr;
  QWidget* pane = settingsColumn(&column);
  sections(*column);
  // The stretch comes after the sections and gathers the spare height at the bottom, so they stay
  // together at the top.
  column->addStretch(1);
  return pane;
}

QFormLayout* PreferencesView::section(QVBoxLayout& pane, const QString& headerKey, QFrame** box) {
  return settingsSection(pane, label(headerKey), box);
}

// Without the stretch behind it, the widget would be spread over the whole row.
QWidget* PreferencesView::leading(QWidget* widget) {
  auto* holder = new QWidget;
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(widget);
  row->addStretch(1);
  return holder;
}

QLabel* PreferencesView::label(const QString& key) {
  auto* text = new QLabel;
  text->setObjectName(key);
  // The key is captured by value, since the caller's string may be gone when a later refresh looks
  // it up again.
  bind([text, key] { text->setText(localized(key)); });
  return text;
}

QLabel* PreferencesView::hint(const QString& key, bool caption) {
  QLabel* text = label(key);
  // The sheet finds the hint colour through this property; the size is set as a font in code.
  text->setProperty("hint", true);
  text->setWordWrap(true);
  text->setFont(pointFont(caption ? 11 : 10));
  return text;
}

QComboBox* PreferencesView::picker(QFormLayout& form, const QString& labelKey, std::vector<Option> options,
                                   std::function<QVariant()> read, std::function<void(const QVariant&)> write) {
  auto* box = new QComboBox;
  box->setObjectName(labelKey);
  // Its width follows the texts of the language in use.
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Items start with a value and no text; the bound function below supplies the texts, so a
  // language switch retexts them without rebuilding the list. This has to come before options is
  // moved into that function.
  for (const Option& option : options) box->addItem(QString(), option.value);
  form.addRow(label(labelKey), box);
  // The activated signal comes only from a user's choice, not from setCurrentIndex(), so a refresh
  // does not write the setting.
  connect(box, &QComboBox::activated, this, [box, write](int index) { write(box->itemData(index)); });
  bind([box, options = std::move(options), read] {
    const QSignalBlocker quiet(box);
    for (int i = 0; i < box->count(); ++i) {
      const Option& option = options[static_cast<size_t>(i)];
      box->setItemText(i, option.lookedUp ? localized(option.text) : option.text);
    }
    // A stored value no option has leaves the picker without a selection.
    box->setCurrentIndex(box->findData(read()));
  });
  return box;
}

QCheckBox* PreferencesView::toggle(QFormLayout& form, const QString& labelKey, std::function<bool()> read,
                                   std::function<void(bool)> write) {
  auto* box = new QCheckBox;
  box->setObjectName(labelKey);
  form.addRow(box);
  // Unlike a picker's activated, toggled is also emitted when code changes the box. The refresh
  // therefore blocks signals around setChecked(); otherwise showing a value would store it, and
  // for automatic lifting would even ask for confirmation.
  connect(box, &QCheckBox::toggled, this, [write](bool on) { write(on); });
  bind([box, labelKey, read] {
    const QSignalBlocker quiet(box);
    box->setText(localized(labelKey));
    box->setChecked(read());
  });
  return box;
}

// A labelled row around bindSettingNumber(), which does the reading and storing. A field that
// needs another layout calls that method directly.
QLineEdit* PreferencesView::numberField(QFormLayout& form, const QString& labelKey, std::function<QString()> read,
                                        std::function<void(const QString&)> write) {
  auto* field = new QLineEdit;
  field->setObjectName(labelKey);
  field->setFixedWidth(140);
  form.addRow(label(labelKey), field);
  bindSettingNumber(*field, std::move(read), std::move(write));
  return field;
}

void PreferencesView::bindSettingNumber(QLineEdit& field, std::function<QString()> read,
                                        std::function<void(const QString&)> write) {
  commitTypedNumbers(field, read, [write = std::move(write)](double value) {
    // The number goes to the setting as the shortest text that reads back as the same value, with
    // a point as the decimal sign in each language: 2.50 is stored as "2.5", -14.0 as "-14".
    write(QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest));
  });
  // The field is captured by reference, so the caller's widget has to outlive the view's list of
  // bound functions. read is used here and above, which is why it is copied and not moved.
  bind([&field, read] {
    if (!field.hasFocus() && field.text() != read()) field.setText(read());  // keeps what is being typed
  });
}

QLineEdit* PreferencesView::textField(QFormLayout& form, const QString& labelKey, std::function<QString()> read,
                                      std::function<void(const QString&)> write) {
  auto* field = new QLineEdit;
  field->setObjectName(labelKey);
  field->setFixedWidth(140);
  form.addRow(label(labelKey), field);
  // Every edit of the text stores it.
  connect(field, &QLineEdit::textEdited, this, [write](const QString& text) { write(text); });
  bind([field, read] {
    const QString stored = read();
    if (field->text() == stored) return;  // keeps the cursor while typing
    const QSignalBlocker quiet(field);
    field->setText(stored);
  });
  return field;
}
