/*
 * Builds the capture window from top to bottom, wires its controls to the model and paints the
 * model's state back into them. Control runs in a circle: a widget's signal calls a model setter,
 * the model emits changed, and refresh() writes all shown values back. That return path must not
 * set off the setters again, so it uses signals that only the user causes, or blocks the widget's
 * signals while it writes. A timer drives the model's tick beside this, which moves just the
 * meters, the mode line and the variant picker's fade.
 */
#include "live/live_tap_window.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "live/itu_mix_panel.h"
#include "live/live_lift.h"
#include "live/live_symbols.h"
#include "live/live_tap_meters.h"
#include "live/live_tap_model.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A fixed colour for the error row, the same under every theme.
const QColor kTapOrange(255, 149, 0);

QString tapWindowText(const char* key) { return talvenLocalized(QLatin1String(key)); }

// The "ITU" pill: filled "accent" with the text in "base" while on, an
// "accent" outline with the text in "accent" while off.
class ItuPill : public QAbstractButton {
 public:
  ItuPill() {
    setObjectName(QStringLiteral("ituPill"));
    setFont(pointFont(11, QFont::DemiBold));
    setText(QStringLiteral("ITU"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    // Leaves 9 pixels on the left and right of the text and 3 above and below it.
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 18, metrics.height() + 6};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = themeColor(QStringLiteral("accent"));
    painter.setPen(QPen(accent, 1));
    painter.setBrush(isChecked() ? QBrush(accent) : QBrush(Qt::NoBrush));
    // The half pixel inset keeps the outline, 1 wide and centred on its path, wholly inside the
    // widget; on the bare rectangle its outer half would be cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.setPen(isChecked() ? themeColor(QStringLiteral("base")) : accent);
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

// Returns a label without a parent, as the other helpers here do with their widgets. Adding it to
// a layout of the window gives it its parent and with that its owner.
QLabel* label(int points, const char* name = "", QFont::Weight weight = QFont::Normal) {
  auto* l = new QLabel;
  l->setObjectName(QLatin1String(name));
  l->setFont(pointFont(points, weight));
  return l;
}

QFrame* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  return line;
}

// Entries are pairs of a text key and a tag. The tag is kept as the item's data, so looking up a
// choice doesn't depend on the language shown.
QComboBox* picker(const char* name, std::initializer_list<std::pair<const char*, const char*>> entries) {
  auto* box = new QComboBox;
  box->setObjectName(QLatin1String(name));
  for (const auto& [key, tag] : entries) box->addItem(QString(), QLatin1String(tag));
  // The keys are copied into a vector because the initializer list ends with the call, while the
  // callback runs again later. It finds each key by the item's index, so items must keep the order
  // in which they were added.
  followLanguage(*box, [box, keys = std::vector<std::pair<const char*, const char*>>(entries)] {
    for (int i = 0; i < box->count(); ++i) box->setItemText(i, tapWindowText(keys[size_t(i)].first));
  });
  return box;
}

// "%+.0f dB" of a slider's value.
QString decibelText(int value) { return QString::fromStdString(formatC("%+.0f dB", double(value))); }

// A slider row: the label's text, the slider, its value 52 wide.
QSlider* levelRow(QVBoxLayout& column, const char* key, const char* name, int from, int to, QLabel*& value) {
  auto* row = new QHBoxLayout;
  QLabel* title = label(11);
  localizeText(*title, QLatin1String(key));
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName(QLatin1String(name));
  slider->setRange(from, to);
  slider->setSingleStep(1);
  slider->setPageStep(1);
  // Handed back through the reference, since refresh() writes the text whenever the slider's value
  // changes.
  value = new QLabel;
  value->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
  value->setFont(monospacedFont(10));
  // The fixed width keeps the slider from changing its length when the text goes from "+6 dB" to
  // "-40 dB".
  value->setFixedWidth(52);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(title);
  row->addWidget(slider, 1);
  row->addWidget(value);
  column.addLayout(row);
  return slider;
}

// One process of the list: symbol, name, bundle id, and its pid at the end.
QWidget* processRow(const TALVENTapProcess& p, qreal pixelRatio) {
  // Has no parent until refreshList() passes it to setItemWidget, which makes the list its owner.
  auto* rowWidget = new QWidget;
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(6, 2, 6, 2);
  row->setSpacing(6);
  auto* symbol = new QLabel;
  symbol->setPixmap(liveSymbol(QStringLiteral("speaker.wave.2.fill"), 13, themeColor(QStringLiteral("accent")),
                               pixelRatio));
  auto* name = new QLabel(QString::fromStdString(p.name));
  auto* bundle = new QLabel(QString::fromStdString(p.bundleID));
  bundle->setFont(monospacedFont(10));
  auto* pid = new QLabel(QStringLiteral("pid ") + QString::number(p.pid));
  pid->setFont(monospacedFont(10));
  for (QLabel* dim : {bundle, pid}) setTextColour(dim, themeColor(QStringLiteral("textDim")));
  row->addWidget(symbol);
  row->addWidget(name);
  row->addWidget(bundle);
  row->addStretch(1);
  row->addWidget(pid);
  return rowWidget;
}

}  // namespace

LiveTapWindow::LiveTapWindow(std::unique_ptr<LiveTapModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setFixedWidth(520);
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  // The window owns the model, so the lambdas below may hold this reference for as long as their
  // connections last.
  LiveTapModel& m = *model_;

  // 1. Hint.
  QLabel* hint = label(11, "hint");
  hint->setWordWrap(true);
  localizeText(*hint, QStringLiteral("livetap_hint"));
  column->addWidget(hint);

  // 2. Source header.
  auto* header = new QHBoxLayout;
  QLabel* source = label(12, "source", QFont::DemiBold);
  localizeText(*source, QStringLiteral("livetap_source"));
  auto* refreshButton = new QPushButton;
  refreshButton->setObjectName(QStringLiteral("refresh"));
  localizeText(*refreshButton, QStringLiteral("livetap_refresh"));
  connect(refreshButton, &QPushButton::clicked, this, [&m] { m.refreshProcesses(); });
  pill_ = new ItuPill;
  localizeToolTip(*pill_, QStringLiteral("itu_toggle_help"));
  // A click flips the pill's own checked state as well as the model's; refresh() then sets the
  // pill from the model, which has the last word. setChecked doesn't emit clicked, so this can't
  // loop.
  connect(pill_, &QAbstractButton::clicked, this, [&m] { m.toggleITU(); });
  header->addWidget(source);
  header->addStretch(1);
  header->addWidget(refreshButton);
  header->addWidget(pill_);
  column->addLayout(header);

  // 3. Process list.
  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("procs"));
  list_->setFixedHeight(180);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  none_ = label(11, "none");
  localizeText(*none_, QStringLiteral("livetap_none"));
  // The layout sits on the list's viewport, so the notice appears centred inside the empty list
  // and takes no room of its own in the window.
  auto* overlay = new QVBoxLayout(list_->viewport());
  overlay->addWidget(none_, 0, Qt::AlignCenter);
  // The process id travels in the item's Qt::UserRole data, and an empty selection clears the
  // pick. Code that changes the list or its selection has to block its signals, or it would
  // overwrite the pick here.
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    model_->setPick(chosen.isEmpty() ? std::nullopt : std::optional<uint32_t>(chosen.front()->data(Qt::UserRole).toUInt()));
  });
  column->addWidget(list_);

  // 4. Only playing.
  onlyPlaying_ = new QCheckBox;
  onlyPlaying_->setObjectName(QStringLiteral("onlyPlaying"));
  onlyPlaying_->setFont(pointFont(11));
  localizeText(*onlyPlaying_, QStringLiteral("livetap_only_playing"));
  // toggled also fires when code sets the box, which is why refresh() blocks its signals first.
  connect(onlyPlaying_, &QCheckBox::toggled, this, [&m](bool on) { m.setOnlyPlaying(on); });
  column->addWidget(onlyPlaying_);

  // 5, 6. Variant and mute.
  auto* pickers = new QVBoxLayout;
  pickers->setSpacing(6);
  variant_ = picker("variant", {{"livetap_var_front", "front"},
                                {"livetap_var_surround", "surround"},
                                {"livetap_var_dome", "dome"},
                                {"livetap_var_deepdome", "deepdome"},
                                {"livetap_var_universe", "universe"}});
  // activated fires for the user's choices only, so refresh() can set the index of this picker and
  // of the mute picker without a blocker.
  connect(variant_, &QComboBox::activated, this, [this](int index) {
    model_->setVariant(variant_->itemData(index).toString());
  });
  // The effect only dims the picker, which stays usable while faded.
  variantFade_ = new QGraphicsOpacityEffect(variant_);
  variant_->setGraphicsEffect(variantFade_);
  mute_ = picker("mute", {{"livetap_mute_when_tapped", "when_tapped"},
                          {"livetap_mute_muted", "muted"},
                          {"livetap_mute_unmuted", "unmuted"}});
  connect(mute_, &QComboBox::activated, this, [this](int index) { model_->setMute(mute_->itemData(index).toString()); });
  for (const auto& [key, box] : {std::pair{"livetap_variant", variant_}, std::pair{"livetap_mute", mute_}}) {
    auto* row = new QHBoxLayout;
    QLabel* title = label(12);
    localizeText(*title, QLatin1String(key));
    row->addWidget(title);
    row->addWidget(box, 1);
    pickers->addLayout(row);
  }
  column->addLayout(pickers);

  // 7–9. The ITU mix panel between dividers.
  column->addWidget(divider());
  itu_ = new ItuMixPanel(m);
  column->addWidget(itu_);
  column->addWidget(divider());

  // 10. Mode line.
  mode_ = label(11, "mode");
  column->addWidget(mode_);

  // 11. Status row.
  auto* status = new QHBoxLayout;
  status->setSpacing(8);
  statusSymbol_ = new QLabel;
  statusSymbol_->setObjectName(QStringLiteral("statusSymbol"));
  statusText_ = label(12, "statusText");
  statusInfo_ = new QLabel;
  statusInfo_->setObjectName(QStringLiteral("statusInfo"));
  statusInfo_->setFont(monospacedFont(11));
  status->addWidget(statusSymbol_);
  status->addWidget(statusText_);
  status->addWidget(statusInfo_);
  status->addStretch(1);
  column->addLayout(status);

  // 12. Meters.
  meters_ = new LiveTapMeters(m);
  column->addWidget(meters_);

  // 13, 14. Trim and centre.
  trim_ = levelRow(*column, "livetap_trim", "trim", -70, 6, trimValue_);
  // valueChanged fires for changes by code too, so refresh() moves both sliders with their signals
  // blocked.
  connect(trim_, &QSlider::valueChanged, this, [&m](int v) { m.setTrim(float(v)); });
  center_ = levelRow(*column, "livetap_center", "center", -40, 6, centerValue_);
  connect(center_, &QSlider::valueChanged, this, [&m](int v) { m.setCenter(float(v)); });

  // 15. Error row.
  errRow_ = new QWidget;
  errRow_->setObjectName(QStringLiteral("errRow"));
  auto* errLine = new QHBoxLayout(errRow_);
  errLine->setContentsMargins(0, 0, 0, 0);
  errLine->setSpacing(6);
  auto* errSymbol = new QLabel;
  errSymbol->setAlignment(Qt::AlignTop);
  err_ = label(11, "err");
  err_->setWordWrap(true);
  errLine->addWidget(errSymbol, 0, Qt::AlignTop);
  errLine->addWidget(err_, 1);
  column->addWidget(errRow_);

  // 16. Buttons.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  pause_ = new QPushButton;
  pause_->setObjectName(QStringLiteral("pause"));
  connect(pause_, &QPushButton::clicked, this, [&m] { m.togglePause(); });
  stop_ = new QPushButton;
  stop_->setObjectName(QStringLiteral("stop"));
  localizeText(*stop_, QStringLiteral("livetap_stop"));
  connect(stop_, &QPushButton::clicked, this, [&m] { m.stop(); });
  start_ = new QPushButton;
  start_->setObjectName(QStringLiteral("start"));
  localizeText(*start_, QStringLiteral("livetap_start"));
  connect(start_, &QPushButton::clicked, this, [&m] { m.start(); });
  for (QPushButton* b : {pause_, stop_, start_}) buttons->addWidget(b);
  column->addLayout(buttons);
  // The keys act at once (a button's own shortcut animates a click first),
  // each only while its button is enabled.
  const std::pair<QKeySequence, QPushButton*> keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_R), refreshButton},
                                                        {QKeySequence(Qt::Key_P), pause_},
                                                        {QKeySequence(Qt::Key_Escape), stop_},
                                                        {QKeySequence(Qt::Key_Return), start_},
                                                        {QKeySequence(Qt::Key_Enter), start_}};
  // Qt tells the main Return key from the keypad's Enter, so Start needs an entry for each.
  for (const auto& [sequence, button] : keys) {
    auto* shortcut = new QShortcut(sequence, this);
    connect(shortcut, &QShortcut::activated, button, [button] {
      if (button->isEnabled()) button->click();
    });
  }

  ticker_ = new QTimer(this);
  // The interval has to agree with the 0.05 s in the release formula of LiveTapModel::tick, or the
  // meters would fall faster or slower than the release time set in the preferences.
  ticker_->setInterval(tickMs);
  connect(ticker_, &QTimer::timeout, this, &LiveTapWindow::tick);
  ticker_->start();

  // changed redraws the whole window, ticked just the meters; joining the two would have every
  // tick compare the list and set all texts again.
  connect(&m, &LiveTapModel::changed, this, &LiveTapWindow::refresh);
  connect(&m, &LiveTapModel::ticked, meters_, &LiveTapMeters::refresh);
  // Comes last in the constructor because the callback, and the refresh() at its end, touch
  // widgets made above.
  keepStyled(*this, [this, hint, none = none_, errSymbol] {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, themeColor(QStringLiteral("surface")));
    colours.setColor(QPalette::Highlight, themeColor(QStringLiteral("accent")));
    colours.setColor(QPalette::HighlightedText, themeColor(QStringLiteral("base")));
    for (const auto role : {QPalette::Base, QPalette::Button, QPalette::AlternateBase})
      colours.setColor(role, themeColor(QStringLiteral("surface2")));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      // Without a group, setColor writes the role for all groups, so the disabled colour has to be
      // set after it or it would be overwritten.
      colours.setColor(role, themeColor(QStringLiteral("textPrimary")));
      colours.setColor(QPalette::Disabled, role, themeColor(QStringLiteral("textDim")));
    }
    setPalette(colours);
    for (QLabel* dim : {hint, none, statusInfo_}) setTextColour(dim, themeColor(QStringLiteral("textDim")));
    setTextColour(mode_, themeColor(QStringLiteral("accent")));
    setTextColour(err_, kTapOrange);
    errSymbol->setPixmap(
        liveSymbol(QStringLiteral("exclamationmark.triangle.fill"), 12, kTapOrange, devicePixelRatioF()));
    {
      // With its signals on, clearing a list with a selected row would report an empty selection
      // and lose the model's pick. The emptied list no longer matches the model's processes, so
      // refresh() builds the rows again and selects the pick once more.
      const QSignalBlocker quiet(list_);
      list_->clear();  // the rows take the theme's colours when they are made again
    }
    refresh();
  });
}

// model_ is a member and so outlives this body. Cutting its connections to the window here keeps a
// late changed from calling refresh() on a window that is being torn down.
LiveTapWindow::~LiveTapWindow() { model_->disconnect(this); }

void LiveTapWindow::tick() {
  // The meters follow from this call through ticked, so they need no line here.
  model_->tick();
  // The lift's mode moves on its own while it runs.
  if (model_->running()) mode_->setText(model_->modeText());
  // Set whether or not a capture runs, so the picker returns to full opacity as soon as the lift
  // leaves the mch mode.
  variantFade_->setOpacity(model_->lift().mode() == TALVENLiveMode::mch ? 0.4 : 1.0);
}

void LiveTapWindow::refreshList() {
  const std::vector<TALVENTapProcess>& procs = model_->procs();
  // The rows are rebuilt only when the ids or names differ in number, value or order: rows 41, 57
  // against processes 57, 41 count as different. Otherwise the row widgets stay, so that a moved
  // slider, which also ends up here, doesn't remake the list. Equal counts are checked first,
  // which keeps the index into procs within range.
  bool same = list_->count() == int(procs.size());
  for (int i = 0; same && i < list_->count(); ++i)
    same = list_->item(i)->data(Qt::UserRole).toUInt() == procs[size_t(i)].id &&
           list_->item(i)->data(Qt::UserRole + 1).toString() == QString::fromStdString(procs[size_t(i)].name);
  // Covers both the clearing and the selecting below. Otherwise itemSelectionChanged would call
  // setPick in the middle of the refresh, which could drop the pick and start another refresh
  // inside this one.
  const QSignalBlocker quiet(list_);
  if (!same) {
    list_->clear();
    for (const TALVENTapProcess& p : procs) {
      auto* item = new QListWidgetItem(list_);
      item->setData(Qt::UserRole, p.id);
      item->setData(Qt::UserRole + 1, QString::fromStdString(p.name));
      QWidget* row = processRow(p, devicePixelRatioF());
      // The item doesn't take its size from the widget placed on it, so the row's size has to be
      // handed over.
      item->setSizeHint(row->sizeHint());
      list_->setItemWidget(item, row);
    }
  }
  // Selection is set from the model after a rebuild and without one, so a pick the model has
  // dropped loses its highlight too.
  for (int i = 0; i < list_->count(); ++i)
    list_->item(i)->setSelected(model_->pick() && list_->item(i)->data(Qt::UserRole).toUInt() == *model_->pick());
  none_->setVisible(procs.empty());
}

void LiveTapWindow::refresh() {
  LiveTapModel& m = *model_;
  refreshList();
  pill_->setChecked(m.itu());
  // setChecked repaints only when the state changes. The extra update makes the pill take up new
  // theme colours while its state stays the same.
  pill_->update();
  {
    const QSignalBlocker quiet(onlyPlaying_);
    onlyPlaying_->setChecked(m.onlyPlaying());
  }
  // Finds the entry by its tag. A tag that no entry carries gives −1, which leaves the picker
  // without a choice.
  variant_->setCurrentIndex(variant_->findData(m.variant()));
  variantFade_->setOpacity(m.lift().mode() == TALVENLiveMode::mch ? 0.4 : 1.0);
  mute_->setCurrentIndex(mute_->findData(m.mute()));
  // Locked during a run, because a new choice would reach the tap only at the next start.
  mute_->setEnabled(!m.running());
  itu_->refresh();

  mode_->setVisible(m.running());
  mode_->setText(m.modeText());
  const QColor accent = themeColor(QStringLiteral("accent")), dim = themeColor(QStringLiteral("textDim"));
  statusSymbol_->setPixmap(liveSymbol(m.running() ? QStringLiteral("waveform.circle.fill") : QStringLiteral("circle"),
                                      14, m.running() ? accent : dim, devicePixelRatioF()));
  if (m.running()) {
    // Both branches set font, text and colour, since one label serves both states; a setting made
    // in one branch alone would linger after the switch to the other.
    statusText_->setFont(pointFont(12, QFont::DemiBold));
    statusText_->setText(talvenLocalizedFormat(QStringLiteral("livetap_running"),
                                               {QString::fromStdString(m.tap().processName)}));
    setTextColour(statusText_, themeColor(QStringLiteral("textPrimary")));
    QString info = talvenLocalizedFormat(QStringLiteral("livetap_info"),
                                         {qlonglong(m.tap().deviceID), qlonglong(m.tap().rate), qlonglong(m.tap().channels)});
    if (m.nonFinite() > 0)
      info += QStringLiteral("  ·  ") + talvenLocalizedFormat(QStringLiteral("livetap_non_finite"), {qulonglong(m.nonFinite())});
    statusInfo_->setText(info);
  } else {
    statusText_->setFont(pointFont(12));
    statusText_->setText(tapWindowText("livetap_stopped"));
    setTextColour(statusText_, dim);
    statusInfo_->clear();
  }
  statusInfo_->setVisible(m.running());
  // Stopping zeroes the levels and emits changed, not ticked, so this call empties the bars at
  // once instead of at the next tick.
  meters_->refresh();

  {
    // Unblocked, a setValue that moves a slider would call the model's setter, and its changed
    // would run refresh() again inside this one.
    const QSignalBlocker quietTrim(trim_), quietCenter(center_);
    // The cast cuts off fractions, which loses nothing for values that came from the sliders, as
    // those are whole dB.
    trim_->setValue(int(m.trim()));
    center_->setValue(int(m.center()));
  }
  // Reads the slider rather than the model, so the text matches the handle even where the range
  // has clamped the value: a trim of 10 would show as "+6 dB".
  trimValue_->setText(decibelText(trim_->value()));
  centerValue_->setText(decibelText(center_->value()));
  // Depends on the error text alone, so a lift that failed to start shows its message while the
  // status row still says running.
  errRow_->setVisible(!m.err().isEmpty());
  err_->setText(m.err());

  pause_->setText(tapWindowText(m.bypass() ? "livetap_resume" : "livetap_pause"));
  // These states also govern the keyboard, since each shortcut checks its button first: Escape
  // does nothing while stopped, and Return nothing while running.
  pause_->setEnabled(m.running());
  stop_->setEnabled(m.running());
  start_->setEnabled(!m.running());
}
