/*
 * Keeps two layers with different lifetimes: the header and its divider are made once in the
 * constructor, while the decks row and the setlist bar are built again for each visit over the
 * model that the services hand out. MIDI signals lead to two refreshers, one for the status,
 * monitor and learn texts and one for the row of controller chips, and both read the service's
 * present state. A visit starts in a set order: panels, engine binding, MIDI actions, MIDI start,
 * deck colours. Hiding removes the actions alone, so the last visit's widgets and model pointer
 * stay until the next visit replaces them.
 */
#include "dj/dj_tab_view.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/player_state.h"
#include "dj/deck_panel.h"
#include "dj/dj_chip.h"
#include "dj/dj_deck.h"
#include "dj/dj_engine.h"
#include "dj/dj_model.h"
#include "dj/dj_scroll_bar.h"
#include "dj/dj_symbols.h"
#include "dj/midi_service.h"
#include "dj/setlists.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kCentreWidth = 250;
constexpr int kMidiSymbolSize = 16;

// The line is a bare widget filled through its palette, so it needs no paint code. The colour is
// looked up inside the function given to keepStyled, so each run of it takes the theme's current
// value.
QWidget* tabDivider(QWidget* parent, Qt::Orientation orientation) {
  auto* line = new QWidget(parent);
  if (orientation == Qt::Horizontal)
    line->setFixedHeight(1);
  else
    line->setFixedWidth(1);
  line->setAutoFillBackground(true);
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  });
  return line;
}

// One controller: a dot in deck A's colour and "source → map id" (a bound
// one) or the source alone (one that sends without a map) on a faint rounded fill.
class DJBoundChip final : public QWidget {
 public:
  DJBoundChip(const QString& source, const QString& mapID, QWidget* parent) : QWidget(parent) {
    // An empty map id marks a source that sends without a map; the object name keeps the two kinds
    // of chip apart for lookups by name.
    setObjectName(mapID.isEmpty() ? QStringLiteral("dj_midi_sending") : QStringLiteral("dj_midi_bound"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 3, 7, 3);
    row->setSpacing(4);
    // This child only reserves the dot's 6 × 6 place in the layout; the circle itself is drawn by
    // the chip's paintEvent from the child's geometry.
    auto* dot = new QWidget(this);
    dot->setFixedSize(6, 6);
    dot->setObjectName(QStringLiteral("dj_midi_dot"));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    text_ = new QLabel(mapID.isEmpty() ? source : source + QStringLiteral(" \u2192 ") + mapID, this);
    // QLabel's default format guesses, and would read a source name or map id that contains tags
    // as markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(pointFont(11));
    row->addWidget(text_);
    keepStyled(*this, [this] { setTextColour(text_, themeColor(QStringLiteral("textDim"))); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(fill, withOpacity(Qt::white, 0.05));
    // The constructor makes this child in every chip, so the lookup finds one. Its geometry is in
    // the chip's coordinates already and needs no mapping.
    const QWidget* dot = findChild<QWidget*>(QStringLiteral("dj_midi_dot"));
    painter.setBrush(djDeckAColor());
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(dot->geometry()));
  }

 private:
  QLabel* text_;
};

// Rescan and learn share this look and differ in text colour alone, so learn can show its state by
// colour without changing font or margins.
DJChip::Look plainLook(const QColor& text) {
  return {Qt::transparent, QColor(), text, pointFont(11), 4, QMargins(4, 2, 4, 2), {}, 0, QSize()};
}

}  // namespace

DJTabView::DJTabView(DJTabServices services, QWidget* parent) : QWidget(parent), services_(services) {
  setObjectName(QStringLiteral("djTab"));
  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(0);
  stack_->addWidget(headerBar());
  stack_->addWidget(tabDivider(this, Qt::Horizontal));

  TALVENMIDI& midi = services_.midi;
  // The braced list compiles only while the signals in it share one signature; a signal with other
  // arguments needs its own connect.
  for (auto changed : {&TALVENMIDI::runningChanged, &TALVENMIDI::learningChanged, &TALVENMIDI::learnChanged,
                       &TALVENMIDI::monitorChanged})
    connect(&midi, changed, this, &DJTabView::showMidi);
  // monitorChanged is in both lists: besides changing the text, the first message can turn the "no
  // controller" note into chips for the sources that send.
  for (auto changed : {&TALVENMIDI::boundChanged, &TALVENMIDI::sourcesChanged, &TALVENMIDI::monitorChanged})
    connect(&midi, changed, this, &DJTabView::showBound);
  // showMidi is needed here because the symbol's pixmap and the chips' colours are fixed when they
  // are set; update() repaints the background, which paintEvent looks up each time.
  keepStyled(*this, [this] {
    showMidi();
    update();
  });
  // The learn and monitor texts depend on state, so they cannot be tied to one key with
  // localizeText as the fixed texts are.
  followLanguage(*this, [this] { showMidi(); });
  // Signals tell of changes only, so sources that were bound before this view existed need this
  // first fill.
  showBound();
}

// Creates the labels, chips and row that showMidi and showBound use without a null check, so it
// has to run before either of them.
QWidget* DJTabView::headerBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("dj_header"));
  bar->setAutoFillBackground(true);
  keepStyled(*bar, [bar] {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("surface")));
    bar->setPalette(palette);
  });
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(10);
  midiStatus_ = new QLabel(bar);
  midiStatus_->setObjectName(QStringLiteral("dj_midi_status"));
  midiStatus_->setFixedSize(kMidiSymbolSize, kMidiSymbolSize);
  row->addWidget(midiStatus_, 0, Qt::AlignVCenter);
  // The chips get a nested layout of their own, so showBound can empty and refill it without
  // disturbing the symbol before it or the texts after it.
  boundRow_ = new QHBoxLayout;
  boundRow_->setSpacing(10);
  row->addLayout(boundRow_);
  noneText_ = new QLabel(bar);
  noneText_->setObjectName(QStringLiteral("dj_midi_none"));
  noneText_->setFont(pointFont(11));
  localizeText(*noneText_, QStringLiteral("dj_midi_none"));
  keepStyled(*noneText_, [this] { setTextColour(noneText_, themeColor(QStringLiteral("textDim"))); });
  row->addWidget(noneText_);
  row->addStretch(1);
  monitor_ = new QLabel(services_.midi.monitor(), bar);
  monitor_->setObjectName(QStringLiteral("dj_midi_monitor"));
  monitor_->setTextFormat(Qt::PlainText);
  monitor_->setFont(monospacedFont(10));
  keepStyled(*monitor_, [this] { setTextColour(monitor_, themeColor(QStringLiteral("textDim"))); });
  row->addWidget(monitor_);
  rescan_ = new DJChip(bar);
  rescan_->setObjectName(QStringLiteral("dj_midi_rescan"));
  localizeText(*rescan_, QStringLiteral("dj_midi_rescan"));
  connect(rescan_, &DJChip::clicked, this, [this] {
    // The maps are loaded before the rescan, so the rescan runs with the set just read.
    services_.midi.loadMaps();
    services_.midi.rescan();
  });
  row->addWidget(rescan_);
  learn_ = new DJChip(bar);
  learn_->setObjectName(QStringLiteral("dj_midi_learn"));
  // The new state is derived from the service and not from a flag kept here. The chip's own text
  // and colour follow when learningChanged leads back to showMidi.
  connect(learn_, &DJChip::clicked, this, [this] { services_.midi.setLearning(!services_.midi.learning()); });
  row->addWidget(learn_);
  return bar;
}

// The monitor label has one text at a time, by priority: the hint while learning, then the request
// to pick an action, then the binding just learned, and last the plain monitor text. With learning
// and choosing both off and no learned action, the last message shows.
void DJTabView::showMidi() {
  const bool running = services_.midi.running();
  // The pixmap below is made from this stored name, so the property and the picture cannot differ.
  midiStatus_->setProperty("symbol", running ? QStringLiteral("pianokeys") : QStringLiteral("pianokeys.inverse"));
  const QColor statusColour = running ? djDeckAColor() : themeColor(QStringLiteral("textDim"));
  // The pixmap is drawn for the pixel ratio at this moment and stays as it is until showMidi runs
  // again.
  midiStatus_->setPixmap(djSymbol(midiStatus_->property("symbol").toString(), kMidiSymbolSize, statusColour,
                                  devicePixelRatioF()));
  midiStatus_->setProperty("tint", statusColour);
  rescan_->setLook(plainLook(themeColor(QStringLiteral("textDim"))));
  const TALVENMIDI& midi = services_.midi;
  const bool learning = midi.learning();
  learn_->setText(localized(learning ? QStringLiteral("dj_midi_learning") : QStringLiteral("dj_midi_learn")));
  learn_->setLook(plainLook(learning ? djDeckBColor() : themeColor(QStringLiteral("textDim"))));
  // Where the last message shows, learn says what it waits for and what it bound.
  if (learning)
    monitor_->setText(localized(QStringLiteral("dj_midi_learn_hint")));
  else if (midi.choosing())
    monitor_->setText(localized(QStringLiteral("dj_midi_learn_pick")).arg(midi.learned()));
  else if (!midi.learnedAction().isEmpty())
    monitor_->setText(localized(QStringLiteral("dj_midi_learn_bound")).arg(midi.learned(), midi.learnedAction()));
  else
    monitor_->setText(midi.monitor());
}

// Rebuilds the chips from nothing, with three outcomes: bound sources show with their map ids;
// with none bound but a monitor text present, the sources show alone; with neither, the "none"
// text appears. Two bound sources, for example, give two chips and hide that text.
void DJTabView::showBound() {
  // takeAt hands over the layout item but not the widget in it, which belongs to its parent. Both
  // must be deleted, or old chips would stay on screen beside the new ones.
  while (QLayoutItem* item = boundRow_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The map is ordered by source name.
  const TALVENMIDI& midi = services_.midi;
  // Held in a local so that cbegin and cend below come from one and the same object.
  const MidiBindings bound = midi.bound();
  for (auto entry = bound.cbegin(); entry != bound.cend(); ++entry)
    boundRow_->addWidget(new DJBoundChip(entry.key(), entry.value(), this));
  // Messages arrive while no map binds a source: the sources are the
  // controllers that send, not "no controller".
  const QStringList sending = bound.isEmpty() && !midi.monitor().isEmpty() ? midi.sources() : QStringList();
  // The empty map id gives the chip without an arrow. Adding it to the row moves it from this view
  // to the header bar, the widget that the row's layout manages.
  for (const QString& source : sending) boundRow_->addWidget(new DJBoundChip(source, QString(), this));
  noneText_->setVisible(bound.isEmpty() && sending.isEmpty());
}

// Replaces the last visit's widgets and leaves model_ pointing at the new model. Nothing is bound
// to the engine yet; showEvent does that once the panels exist.
void DJTabView::buildVisit() {
  // The old visit's panels go before the model they show.
  delete visit_;
  model_ = &services_.freshModel();
  visit_ = new QWidget(this);
  auto* column = new QVBoxLayout(visit_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Below the decks' smallest height the row scrolls rather than squeezing its controls.
  auto* decksArea = new QScrollArea(visit_);
  decksArea->setObjectName(QStringLiteral("dj_decks_area"));
  decksArea->setFrameShape(QFrame::NoFrame);
  decksArea->setWidgetResizable(true);
  styleDJScrollBars(*decksArea);
  auto* decksRow = new QWidget(decksArea);
  auto* decks = new QHBoxLayout(decksRow);
  decks->setContentsMargins(0, 0, 0, 0);
  decks->setSpacing(0);
  const DJDropServices drop{services_.engine, services_.setlists};
  // Both decks have stretch 1 and the centre a fixed width, so the decks share the rest evenly: a
  // row 1252 wide less 250 for the centre and 2 for the dividers leaves 500 for each.
  decks->addWidget(new DJDeckPanel(*model_, DJSlot::a, djDeckAColor(), false, drop, decksRow), 1);
  decks->addWidget(tabDivider(decksRow, Qt::Vertical));
  // The centre column scrolls on its own where the decks' height is less than
  // its master, crossfader and lanes, so the decks keep their controls in view.
  auto* centreArea = new QScrollArea(decksRow);
  centreArea->setObjectName(QStringLiteral("dj_centre_area"));
  centreArea->setFrameShape(QFrame::NoFrame);
  centreArea->setWidgetResizable(true);
  // The area's width is fixed and the column is resized to the viewport, so only the height is
  // left to scroll.
  centreArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  styleDJScrollBars(*centreArea);
  centreArea->setFixedWidth(kCentreWidth);
  auto* centre = new DJCenterPanel(*model_, services_.centre, nullptr, centreArea);
  centreArea->setWidget(centre);
  // As below: setWidget fills the widget's background, the column lies on the tab's "base" too.
  centre->setAutoFillBackground(false);
  // The viewport is a widget of its own between the area and the column; if it filled its
  // background, the tab's "base" would stay hidden even with the column's fill off.
  centreArea->viewport()->setAutoFillBackground(false);
  decks->addWidget(centreArea);
  decks->addWidget(tabDivider(decksRow, Qt::Vertical));
  decks->addWidget(new DJDeckPanel(*model_, DJSlot::b, djDeckBColor(), true, drop, decksRow), 1);
  decksArea->setWidget(decksRow);
  // The scroll area fills the widget it is given; the panels lie on the tab's "base".
  decksRow->setAutoFillBackground(false);
  decksArea->viewport()->setAutoFillBackground(false);
  column->addWidget(decksArea, 1);
  column->addWidget(tabDivider(visit_, Qt::Horizontal));
  // The callbacks below capture this local pointer and so stay with the visit they were made for;
  // model_ itself is changed by the next visit.
  DJModel* model = model_;
  auto* setlistBar = new DJSetlistBar([model](DJSlot slot) { model->refreshDeck(slot); },
                                      {services_.engine, services_.setlists}, visit_);
  setlistBar->onRefused = [model](DJSlot slot, const std::string& key) { model->refuseLoad(slot, key); };
  column->addWidget(setlistBar);
  // Deleting the old visit_ also took it out of this layout, so the new one again lands third,
  // below the header and its divider, and takes the spare height.
  stack_->addWidget(visit_, 1);
}

// A show caused by the program starts a new visit. buildVisit must come first, since it sets the
// model_ that the calls after it dereference.
void DJTabView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window coming back from the dock shows the tab again without leaving it.
  if (event->spontaneous()) return;
  buildVisit();
  model_->bindEngine(services_.engine);
  // Done on every visit because hideEvent removes the actions, and before start() so that they are
  // in place when MIDI begins to run.
  model_->registerMidiActions();
  services_.midi.start();
  // Deck B's colour is written before its setViz call, which passes no values of its own. Deck A
  // keeps the colour its fresh model came with.
  model_->editDeck(DJSlot::b, [](DJDeck& deck) { deck.vizHex = "7D5CFF"; });
  model_->setViz(DJSlot::a, std::nullopt, std::nullopt, std::nullopt);
  model_->setViz(DJSlot::b, std::nullopt, std::nullopt, std::nullopt);
  // Set last, when the panels are built and the model is bound.
  djViewActive = true;
}

void DJTabView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Minimising the window is a spontaneous hide and does not end the visit, so controllers keep
  // working the decks meanwhile.
  if (event->spontaneous()) return;
  DJModel::unregisterMidiActions();
}

// The decks row, the centre column and their viewports have their own fill off, so this colour
// shows through them.
void DJTabView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(QStringLiteral("base")));
}
