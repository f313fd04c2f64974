/*
 * Shows a live table of the physics of each track, with the room's figures below and a bypass
 * switch above. The constructor builds all widgets once, and a timer then polls ten times a
 * second, with refresh() rewriting texts and visibility from the project and the physics. The make
 * functions store the labels that refresh() writes to, so they must all have run before its first
 * call. bypass_ is the view's copy of the shared bypass flag: toggleBypass() sends it out and
 * onTick() takes outside changes in.
 */
#include "scene3d/physics_monitor_view.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/prefs.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "project/edit_project.h"
#include "scene3d/physics_monitor_cells.h"
#include "scene3d/physics_table.h"
#include "scene3d/space_symbols.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QColor monitorWhite(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }

// The header's bypass switch: "waveform" or, bypassed, "speaker.slash.fill"
// beside its text, black on the warning tint when on, dim white when off.
class BypassButton : public QAbstractButton {
 public:
  explicit BypassButton(QWidget* parent) : QAbstractButton(parent) {
    // A click changes nothing in the button itself. The view owns the state and hands it in
    // through setOn(), so the switch also follows a bypass set elsewhere.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    localizeText(*this, QStringLiteral("phys_bypass"));
    localizeToolTip(*this, QStringLiteral("phys_bypass_hint"));
  }
  void setOn(bool on) {
    on_ = on;
    update();
  }
  bool on() const { return on_; }
  QSize sizeHint() const override {
    // Left margin, symbol, gap, text and right margin: a text of 60 pixels asks for 101.
    // paintEvent() places symbol and text by the same numbers, so change them together.
    return {12 + 11 + 6 + QFontMetrics(font()).horizontalAdvance(text()) + 12,
            std::max(11, QFontMetrics(font()).height()) + 12};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(on_ ? physmon::warnTint : monitorWhite(0.08f));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    const QColor ink = on_ ? QColor(Qt::black) : monitorWhite(0.75f);
    const QString symbol = on_ ? QStringLiteral("speaker.slash.fill") : QStringLiteral("waveform");
    p.drawPixmap(QPoint(12, (height() - 11) / 2), spaceSymbol(symbol, 11, ink, devicePixelRatioF()));
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect().adjusted(12 + 11 + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  bool on_ = false;
};

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  // The frame has no shape of its own to draw; the line is visible only because its background is
  // filled with the Window colour.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, monitorWhite(0.3f * 0.25f));
  line->setPalette(palette);
  return line;
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(font);
  setTextColour(l, colour);
  return l;
}

}  // namespace

// bypass_ is read from the shared flag before makeHeader() runs, so a monitor opened during a
// bypass starts with its switch on.
PhysicsMonitorView::PhysicsMonitorView(EditProject& edit, TALVENPrefs& prefs, QWidget* parent)
    : QWidget(parent), edit_(edit), prefs_(prefs), bypass_(physicsBypass.load(std::memory_order_relaxed)) {
  setMinimumSize(560, 340);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, physmon::nightBackground);
  setPalette(palette);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(makeHeader());
  layout->addWidget(divider(this));
  layout->addWidget(makeBanner());
  emptyText_ = new QLabel(this);
  emptyText_->setFont(pointFont(11));
  captions_.push_back(emptyText_);
  emptyText_->setContentsMargins(22, 22, 22, 22);
  emptyText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  layout->addWidget(emptyText_);
  table_ = new PhysicsTable(this);
  layout->addWidget(table_, 1);
  // While the table is hidden this spacer takes the free height and holds the metrics at the
  // bottom. With stretch 0 it gives way to the table once that shows.
  layout->addStretch(0);
  layout->addWidget(divider(this));
  layout->addWidget(makeMetrics());

  keepStyled(*this, [this] {
    // Reaches only the labels in captions_, which the empty text and metric() have filled by now.
    // The other colours are fixed and do not follow the theme.
    for (QLabel* caption : captions_) setTextColour(caption, themeColor(QStringLiteral("textDim")));
  });

  tick_ = new QTimer(this);
  tick_->setInterval(100);
  connect(tick_, &QTimer::timeout, this, &PhysicsMonitorView::onTick);
  tick_->start();
  // The banner, the notes and the empty text are all built visible and without values, so this
  // call sets the right state before the first tick.
  refresh();
}

QWidget* PhysicsMonitorView::makeHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(14);
  QLabel* title = label({}, letterSpaced(monospacedFont(10, QFont::Medium), 2), physmon::titleTint, header);
  // Set by hand rather than through localizeText(), because the translated text has to be turned
  // into capitals each time.
  followLanguage(*title, [title] { title->setText(localized(QStringLiteral("phys_monitor")).toUpper()); });
  row->addWidget(title);
  row->addStretch(1);
  auto* button = new BypassButton(header);
  button->setFont(pointFont(11, QFont::Medium));
  // A shortcut of its own: the button's would click it only after its press animation.
  auto* shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+B")), this);
  // The button takes no focus, but a shortcut owned by the view works from anywhere in its window.
  connect(shortcut, &QShortcut::activated, this, &PhysicsMonitorView::toggleBypass);
  button->setOn(bypass_);
  connect(button, &QAbstractButton::clicked, this, &PhysicsMonitorView::toggleBypass);
  // Later calls cast this pointer back to BypassButton without a check, so nothing else may be
  // stored in it.
  bypassButton_ = button;
  row->addWidget(button);
  return header;
}

QWidget* PhysicsMonitorView::makeBanner() {
  banner_ = new QWidget(this);
  banner_->setAutoFillBackground(true);
  QPalette palette = banner_->palette();
  palette.setColor(QPalette::Window, physmon::warnTint);
  banner_->setPalette(palette);
  auto* row = new QHBoxLayout(banner_);
  row->setContentsMargins(16, 6, 16, 6);
  row->setSpacing(7);
  auto* symbol = new QLabel(banner_);
  symbol->setPixmap(spaceSymbol(QStringLiteral("exclamationmark.triangle.fill"), 10, Qt::black, devicePixelRatioF()));
  row->addWidget(symbol);
  QLabel* inactive = label({}, pointFont(11, QFont::Medium), Qt::black, banner_);
  localizeText(*inactive, QStringLiteral("phys_inactive"));
  row->addWidget(inactive);
  row->addStretch(1);
  return banner_;
}

// Builds a caption with its value and returns the box that holds both, so the pair can be hidden
// as one. The value label goes back through `value` for refresh() to fill, and the caption joins
// captions_ to get the theme's colour. The box starts as a child of the view and moves to the
// metrics widget when it is added to that layout.
QWidget* PhysicsMonitorView::metric(const QString& key, QLabel*& value) {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  auto* name = new QLabel(box);
  name->setFont(pointFont(10));
  localizeText(*name, key);
  captions_.push_back(name);
  row->addWidget(name);
  value = label({}, monospacedFont(10, QFont::Medium), monitorWhite(0.85f), box);
  row->addWidget(value);
  return box;
}

QWidget* PhysicsMonitorView::makeMetrics() {
  auto* metrics = new QWidget(this);
  auto* row = new QHBoxLayout(metrics);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(18);
  row->addWidget(metric(QStringLiteral("metric_rt60"), rt60_));
  row->addWidget(metric(QStringLiteral("metric_volume"), volume_));
  autoResult_ = metric(QStringLiteral("phys_auto_result"), autoValue_);
  row->addWidget(autoResult_);
  inactiveNote_ = label({}, pointFont(10), physmon::warnTint, metrics);
  localizeText(*inactiveNote_, QStringLiteral("phys_inactive"));
  row->addWidget(inactiveNote_);
  row->addStretch(1);
  return metrics;
}

void PhysicsMonitorView::onTick() {
  const bool global = physicsBypass.load(std::memory_order_relaxed);
  // The flag can change outside this view, for example through the physics badge. Comparing first
  // spares the button a repaint on every tick.
  if (bypass_ != global) {
    bypass_ = global;
    static_cast<BypassButton*>(bypassButton_)->setOn(bypass_);
  }
  refresh();
}

void PhysicsMonitorView::toggleBypass() {
  bypass_ = !bypass_;
  static_cast<BypassButton*>(bypassButton_)->setOn(bypass_);
  // Has to come before refresh(), since the banner and the note ask for the shared flag and not
  // for bypass_.
  setPhysicsBypass(bypass_);
  // The rows, banner and note follow at once, not at the next tick.
  refresh();
}

void PhysicsMonitorView::refresh() {
  const bool hasRoom = !edit_.worldShape().empty();
  // The banner reaches further than the note at the bottom: with Doppler, delay and distance loss
  // all off but no bypass, the banner shows and the note does not. Without a room it stays hidden,
  // as the empty text already gives the reason.
  banner_->setVisible(hasRoom && physmon::physicsInaudible());
  if (!hasRoom) {
    emptyText_->setText(localized(QStringLiteral("phys_needs_world")));
  } else if (edit_.tracks().empty()) {
    emptyText_->setText(localized(QStringLiteral("phys_no_objects")));
  } else {
    std::vector<std::string> ids;
    ids.reserve(edit_.tracks().size());
    for (const EditTrack& track : edit_.tracks()) ids.push_back(track.id);
    // Rows are set only when there is a room and at least one track. Otherwise the table keeps its
    // old rows while hidden, and they are replaced here before it shows again.
    table_->setRows(physmon::rowLooks(physicsSamples(ids), edit_.tracks(), edit_.selectedID(), prefs_.lengthUnit()));
  }
  // The same condition as the last branch above, so either the text or the table shows, never
  // both.
  const bool showTable = hasRoom && !edit_.tracks().empty();
  emptyText_->setVisible(!showTable);
  table_->setVisible(showTable);

  const physmon::RoomFigures room = physmon::roomFigures(edit_);
  // Without a room both figures are 0 and are still shown, as "0.00 s" and "0 m³".
  rt60_->setText(physmon::rt60Text(room.rt60));
  volume_->setText(physmon::volumeText(room.volume));
  const std::optional<QString> reverb = physmon::autoReverbText(edit_);
  autoResult_->setVisible(reverb.has_value());
  // Without an automatic reverb the label keeps its old text, unseen because its whole box was
  // just hidden.
  if (reverb) autoValue_->setText(*reverb);
  inactiveNote_->setVisible(physmon::physicsOff());
}
