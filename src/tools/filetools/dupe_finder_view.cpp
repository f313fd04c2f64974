/*
 * Shows the duplicate finder's model and passes clicks, keys and drops on to it. The constructor
 * builds the fixed parts once; after that each changed signal runs refresh, which reads the whole
 * model again, rebuilds the folder rows and group cards and sets which buttons are enabled.
 * Nothing flows from widget to widget: a click calls the model, and the model's signal brings the
 * result back. Since rows are rebuilt with every change, their buttons can simply remember
 * positions in the model's lists.
 */
#include "tools/filetools/dupe_finder_view.h"

#include "app/theme_manager.h"
#include "app/typed_number_field.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "core/reveal.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_symbols.h"
#include "tools/filetools/dupe_finder_model.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor role(const char* name) { return themeColor(QString::fromLatin1(name)); }

// A rounded plate in a theme colour, outlined in "line" when asked.
class Plate : public QWidget {
 public:
  // Keeps the pointer to the colour's name, so the name must outlive the plate; the callers here
  // pass literals. The colour itself is looked up at each paint and so follows the theme.
  Plate(qreal radius, const char* fill, qreal opacity, bool outlined, QWidget* parent = nullptr)
      : QWidget(parent), radius_(radius), fill_(fill), opacity_(opacity), outlined_(outlined) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Inset by half a pixel so that the 1-wide outline falls wholly inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    painter.fillPath(shape, withOpacity(role(fill_), opacity_));
    if (!outlined_) return;
    painter.setPen(QPen(role("line"), 1));
    painter.drawPath(shape);
  }

 private:
  qreal radius_;
  const char* fill_;
  qreal opacity_;
  bool outlined_;
};

// One line of text that loses its head or its middle when it does not fit; it
// asks for its whole width and gives way down to nothing.
class ElidedText : public QLabel {
 public:
  // The text is kept in full_ and not given to the label yet: what is shown is set by the first
  // resize, once the width is known. The tooltip has the full text from the start.
  ElidedText(const QString& text, Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), full_(text), mode_(mode) {
    setToolTip(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  const QString& fullText() const { return full_; }
  QSize sizeHint() const override {
    // Measured on the full text, not on what is shown. Otherwise a shortened text would ask for
    // less room and the label could never grow back. A text 180 wide asks for 182.
    return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
  }
  // A minimum width of zero lets a long path be cut instead of forcing the pane wider.
  QSize minimumSizeHint() const override { return {0, QLabel::sizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Always cut from full_, so repeated resizing loses nothing.
    setText(fontMetrics().elidedText(full_, mode_, width()));
  }

 private:
  QString full_;
  Qt::TextElideMode mode_;
};

// The colour is fixed when the label is made. That is enough for the group cards, which refresh
// builds anew.
QLabel* dupeTextLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  setTextColour(label, colour);
  return label;
}

// The parent must not be null, as its pixel ratio decides the resolution of the drawn symbol. The
// property keeps the symbol's name readable on the widget, which a pixmap alone would not.
QLabel* dupeSymbolLabel(const QString& symbol, int size, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setProperty("symbol", symbol);
  label->setPixmap(toolSymbol(symbol, size, colour, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

QToolButton* symbolButton(const QString& symbol, int size, const QColor& colour, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setProperty("symbol", symbol);
  button->setAutoRaise(true);
  button->setIcon(QIcon(toolSymbol(symbol, size, colour, parent->devicePixelRatioF())));
  button->setIconSize(QSize(size, size));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Removes everything from a layout, nested rows included. The widgets belong to the parent widget,
// not to the layout, so deleting the layout items alone would leave them on screen.
void emptyLayout(QLayout& layout) {
  while (QLayoutItem* item = layout.takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // Hidden at once, deleted later: the rebuild can run inside the click of one of these very
      // buttons (removeRoot emits changed, which leads back here), and deleting the sender during
      // its own signal would crash.
      widget->hide();
      widget->deleteLater();
    }
    // A nested layout is its own layout item, so it has to be emptied before the delete below
    // destroys it.
    if (QLayout* inner = item->layout()) emptyLayout(*inner);
    delete item;
  }
}

// The key's text through the tools' lookup, now and after every change of language.
template <class Widget>
void showKey(Widget& widget, const QString& key) {
  followLanguage(widget, [&widget, key] { widget.setText(talvenLocalized(key)); });
}

QString folderOf(const std::string& path) { return QFileInfo(QString::fromStdString(path)).path(); }

}  // namespace

// The model is not owned and must outlive the view, which reads it through a plain pointer at each
// refresh.
DupeFinderView::DupeFinderView(DupeFinderModel& model, QWidget* parent)
    : ToolPane(parent), model_(&model) {
  setObjectName(QStringLiteral("dupes"));
  // Folders become roots; files and folders already listed change nothing.
  acceptDrops(ToolDrops{}, [this](std::vector<std::string> paths) {
    for (const std::string& path : paths) model_->addRoot(QString::fromStdString(path));
  });

  auto* header = new ToolPaneHeader(QStringLiteral("du_title"), QStringLiteral("du_sub"), this);
  badge_ = new QLabel(header);
  badge_->setObjectName(QStringLiteral("badge"));
  badge_->setFont(monospacedFont(11, QFont::DemiBold));
  header->trailing()->addWidget(badge_, 0, Qt::AlignTop);
  parts()->addWidget(header);

  // Also creates the folder rows' layout, the drop hint and the minimum field, all of which
  // refresh uses without a null check.
  parts()->addWidget(buildRootsCard());

  clean_ = new Plate(8, "ok", 0.1, false, this);
  clean_->setObjectName(QStringLiteral("clean"));
  auto* cleanRow = new QHBoxLayout(clean_);
  cleanRow->setContentsMargins(12, 12, 12, 12);
  cleanRow->setSpacing(8);
  auto* cleanMark = new QLabel(clean_);
  cleanMark->setFixedSize(11, 11);
  cleanRow->addWidget(cleanMark);
  auto* cleanText = new QLabel(clean_);
  cleanText->setObjectName(QStringLiteral("cleanText"));
  cleanText->setFont(pointFont(11));
  showKey(*cleanText, QStringLiteral("du_clean"));
  cleanRow->addWidget(cleanText);
  cleanRow->addStretch(1);
  keepStyled(*clean_, [cleanMark, cleanText, this] {
    cleanMark->setPixmap(toolSymbol(QStringLiteral("checkmark.circle.fill"), 11, role("ok"), devicePixelRatioF()));
    setTextColour(cleanText, role("textPrimary"));
  });
  parts()->addWidget(clean_);

  results_ = new QScrollArea(this);
  results_->setObjectName(QStringLiteral("groups"));
  results_->setWidgetResizable(true);
  results_->setFrameShape(QFrame::NoFrame);
  // The bar is always there, so the cards keep their width when the list grows past the visible
  // height. There is no sideways scrolling; long names are cut by ElidedText instead.
  results_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget(results_);
  column->setAutoFillBackground(false);
  cards_ = new QVBoxLayout(column);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(8);
  cards_->setAlignment(Qt::AlignTop);
  results_->setWidget(column);
  results_->viewport()->setAutoFillBackground(false);
  // The only part with a stretch factor, so it takes the spare height whenever it is visible.
  parts()->addWidget(results_, 1);

  status_ = new ToolStatusLine(true, this);
  parts()->addWidget(status_);

  auto* bar = new ToolBottomBar(*this, this);
  lastAction_ = new QLabel(bar);
  lastAction_->setObjectName(QStringLiteral("lastAction"));
  lastAction_->setFont(pointFont(11));
  bar->leading()->addWidget(lastAction_);
  lastWarning_ = new QLabel(bar);
  lastWarning_->setObjectName(QStringLiteral("lastWarning"));
  lastWarning_->setFont(pointFont(11));
  bar->leading()->addWidget(lastWarning_);
  QPushButton* add = bar->addButton(QStringLiteral("du_add_root"));
  connect(add, &QPushButton::clicked, model_, &DupeFinderModel::addRootsFromPanel);
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, model_, &DupeFinderModel::clear);
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, model_, &DupeFinderModel::saveReport);
  // Made without a text key because its label carries the number of files, which refresh fills in.
  trash_ = bar->addButton(QString(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
  trash_->setObjectName(QStringLiteral("du_trash"));
  // Qt reports Delete and Backspace as different keys, so the button gets both.
  bar->addKey(*trash_, QKeySequence(Qt::CTRL | Qt::Key_Backspace));
  connect(trash_, &QPushButton::clicked, model_, &DupeFinderModel::confirmTrash);
  scan_ = bar->addButton(QStringLiteral("du_scan"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(scan_, &QPushButton::clicked, model_, &DupeFinderModel::startScan);
  parts()->addWidget(bar);
  // Without results the parts keep to the top; the results area, when shown, takes the room.
  parts()->addStretch(0);

  connect(model_, &DupeFinderModel::changed, this, &DupeFinderView::refresh);
  // Comes last, because refresh touches nearly every widget made above. Running the whole refresh
  // on a restyle also renews the colours that were fixed when rows and cards were built.
  keepStyled(*this, [this] { refresh(); });
}

// Builds the frame of the card only; the folder rows are left empty for fillRoots.
QWidget* DupeFinderView::buildRootsCard() {
  auto* card = new ToolSettingsCard(this);
  card->setObjectName(QStringLiteral("roots"));
  card->rows()->setSpacing(7);
  card->rows()->setAlignment(Qt::AlignTop);

  auto* titleRow = new QHBoxLayout;
  auto* title = new QLabel(card);
  title->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  // Does not use showKey, as the capitals have to be made again from each newly looked-up text.
  followLanguage(*title, [title] { title->setText(talvenLocalized(QStringLiteral("du_roots")).toUpper()); });
  titleRow->addWidget(title);
  titleRow->addStretch(1);
  auto* add = new QPushButton(card);
  add->setObjectName(QStringLiteral("addRoot"));
  add->setFont(pointFont(10));
  showKey(*add, QStringLiteral("du_add_root"));
  connect(add, &QPushButton::clicked, model_, &DupeFinderModel::addRootsFromPanel);
  titleRow->addWidget(add);
  card->rows()->addLayout(titleRow);
  keepStyled(*title, [title] { setTextColour(title, role("textDim")); });

  // The rows get a layout of their own, so fillRoots can empty it without destroying the title,
  // the hint or a number being typed into the minimum field.
  rootRows_ = new QVBoxLayout;
  rootRows_->setSpacing(7);
  card->rows()->addLayout(rootRows_);
  dropHint_ = new QLabel(card);
  dropHint_->setObjectName(QStringLiteral("dropHint"));
  dropHint_->setFont(pointFont(11));
  dropHint_->setAlignment(Qt::AlignCenter);
  dropHint_->setContentsMargins(0, 18, 0, 18);
  showKey(*dropHint_, QStringLiteral("du_drop"));
  card->rows()->addWidget(dropHint_);

  auto* minRow = new QHBoxLayout;
  minRow->setSpacing(8);
  auto* minLabel = new QLabel(card);
  minLabel->setFont(pointFont(10));
  showKey(*minLabel, QStringLiteral("du_min_len"));
  minRow->addWidget(minLabel);
  minimum_ = new QLineEdit(card);
  minimum_->setObjectName(QStringLiteral("minSeconds"));
  minimum_->setFixedWidth(60);
  minimum_->setFont(monospacedFont(11));
  // The typed-number rule in the user's own format: text that does not read keeps the value.
  commitTypedNumbers(
      *minimum_, [this] { return QLocale().toString(model_->minSeconds(), 'g', QLocale::FloatingPointShortest); },
      [this](double seconds) {
        // An unchanged number is not passed on, because the setter always emits changed and each
        // emission rebuilds all rows and cards.
        if (seconds != model_->minSeconds()) model_->setMinSeconds(seconds);
      });
  minRow->addWidget(minimum_);
  auto* unit = new QLabel(QStringLiteral("s"), card);
  unit->setFont(pointFont(9));
  minRow->addWidget(unit);
  auto* hint = new QLabel(card);
  hint->setFont(pointFont(10));
  showKey(*hint, QStringLiteral("du_min_hint"));
  minRow->addWidget(hint);
  minRow->addStretch(1);
  card->rows()->addLayout(minRow);
  // The local pointers are captured by copy, since the lambda is kept beyond this method. The
  // labels are children of the card it is tied to.
  keepStyled(*card, [=, this] {
    setTextColour(dropHint_, role("textDim"));
    setTextColour(minLabel, role("textDim"));
    setTextColour(unit, role("textDim"));
    setTextColour(hint, withOpacity(role("textDim"), 0.7));
  });
  return card;
}

// Safe to call at any time and as often as needed: it derives everything from the model and keeps
// no memory of the last state. Progress steps of a running job come through here too.
void DupeFinderView::refresh() {
  const DupeFinderModel& m = *model_;
  const bool idle = m.busy().isEmpty();

  badge_->setVisible(m.scanned());
  const QColor badge = role(m.groups().empty() ? "ok" : "warn");
  badge_->setText(talvenLocalizedFormat(QStringLiteral("du_found"),
                                        {qint64(m.groups().size()), DupeFinderModel::formatByteSize(m.totalWastedBytes())}));
  badge_->setProperty("role", QString::fromLatin1(m.groups().empty() ? "ok" : "warn"));
  // The colours are written with their alpha (#AARRGGBB). The plain form of the name would drop it
  // and turn the 0.14 tint into a solid background the same colour as the text.
  badge_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 5px 10px; }")
                            .arg(badge.name(QColor::HexArgb), withOpacity(badge, 0.14).name(QColor::HexArgb)));

  fillRoots();
  // While the user is typing, the field is left alone; otherwise a progress step of a running scan
  // would overwrite the half-typed number.
  if (!minimum_->hasFocus())
    minimum_->setText(QLocale().toString(m.minSeconds(), 'g', QLocale::FloatingPointShortest));
  fillResults();

  status_->showJob(m.busy(), m.prog());
  lastAction_->setText(m.lastAction());
  lastAction_->setVisible(!m.lastAction().isEmpty());
  setTextColour(lastAction_, role("ok"));
  lastWarning_->setText(m.lastWarning());
  lastWarning_->setVisible(!m.lastWarning().isEmpty());
  setTextColour(lastWarning_, role("warn"));

  // Clear and the report stay available during a job. Only the move to the Trash and the scan wait
  // for idle, matching the checks the model makes itself.
  clear_->setEnabled(!m.roots().empty());
  json_->setEnabled(!m.groups().empty());
  trash_->setText(talvenLocalizedFormat(QStringLiteral("du_trash"), {qint64(m.trashCount())}));
  trash_->setEnabled(m.trashCount() > 0 && idle);
  scan_->setEnabled(!m.roots().empty() && idle);
}

// Rebuilds one row per folder. The drop hint stands in for the rows when there are none.
void DupeFinderView::fillRoots() {
  emptyLayout(*rootRows_);
  const std::vector<std::string>& roots = model_->roots();
  for (size_t i = 0; i < roots.size(); ++i) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The hint's parent is the card from buildRootsCard, which is not kept in a member. The row's
    // widgets need it as their parent.
    QWidget* card = dropHint_->parentWidget();
    row->addWidget(dupeSymbolLabel(QStringLiteral("externaldrive"), 10, role("accent"), card));
    // Cut at the front, so the last folder names, which tell the paths apart, stay readable.
    auto* path = new ElidedText(QString::fromStdString(roots[i]), Qt::ElideLeft, card);
    path->setObjectName(QStringLiteral("rootPath"));
    path->setFont(monospacedFont(10));
    setTextColour(path, role("textPrimary"));
    row->addWidget(path, 1);
    QToolButton* remove = symbolButton(QStringLiteral("minus.circle"), 11, role("textDim"), card);
    remove->setObjectName(QStringLiteral("removeRoot"));
    // The position stays right because any change of the list replaces the rows, and the old ones
    // are hidden at once and cannot be clicked with an outdated number.
    connect(remove, &QToolButton::clicked, model_, [model = model_, i] { model->removeRoot(int(i)); });
    row->addWidget(remove);
    rootRows_->addLayout(row);
  }
  dropHint_->setVisible(roots.empty());
}

// Before the first scan neither the clean plate nor the list shows; after it exactly one of them
// does. During a later scan the earlier result stays visible, since scanned is reset only by
// clear.
void DupeFinderView::fillResults() {
  const DupeFinderModel& m = *model_;
  const bool shown = m.scanned();
  clean_->setVisible(shown && m.groups().empty());
  results_->setVisible(shown && !m.groups().empty());


  // Built anew at every change; the reading position stays where it was.
  const int scrolled = results_->verticalScrollBar()->value();
  // The scroll value has to be read before this, as an emptied column shrinks the bar's range and
  // the value with it.
  emptyLayout(*cards_);
  const bool idle = m.busy().isEmpty();
  QWidget* column = results_->widget();
  for (size_t g = 0; g < m.groups().size(); ++g) {
    const TLVDupeGroup& group = m.groups()[g];
    // Each card is one widget, so removing it later takes all its labels and buttons along.
    auto* card = new Plate(7, "surface", 1, true, column);
    card->setObjectName(QStringLiteral("group"));
    card->setProperty("groupId", QString::fromStdString(group.id));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(5);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    QLabel* count = dupeTextLabel(talvenLocalizedFormat(QStringLiteral("du_group"), {qint64(group.files.size())}),
                                  pointFont(11, QFont::DemiBold), role("textPrimary"), card);
    count->setObjectName(QStringLiteral("groupTitle"));
    title->addWidget(count);
    // A group of 12.5 seconds that wastes 34 MiB starts with "12.50 s · 34 MB", followed by the
    // localised word. The string is decoded as UTF-8, which the middle dot needs.
    QLabel* info = dupeTextLabel(QString::fromStdString(formatC("%.2f s · ", group.seconds)) +
                                     DupeFinderModel::formatByteSize(wastedBytes(group)) + QLatin1Char(' ') +
                                     talvenLocalized(QStringLiteral("du_wasted")),
                                 monospacedFont(10), role("warn"), card);
    info->setObjectName(QStringLiteral("groupInfo"));
    title->addWidget(info);
    title->addStretch(1);
    QLabel* hash = dupeTextLabel(QString::fromStdString(group.audioHash), monospacedFont(9),
                                 withOpacity(role("textDim"), 0.6), card);
    hash->setObjectName(QStringLiteral("groupHash"));
    title->addWidget(hash);
    rows->addLayout(title);

    for (size_t f = 0; f < group.files.size(); ++f) {
      const TLVDupeFile& file = group.files[f];
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      QToolButton* keeper =
          file.keep ? symbolButton(QStringLiteral("largecircle.fill.circle"), 11, role("ok"), card)
                    : symbolButton(QStringLiteral("circle"), 11, role("textDim"), card);
      keeper->setObjectName(QStringLiteral("keeper"));
      // Switched off during a job, when chooseKeeper would ignore the click anyway: a running move
      // follows the flags it was started with.
      keeper->setEnabled(idle);
      // Group and file are remembered by position. Choosing a keeper rebuilds all cards, this
      // button included, so the positions never outlive the list they came from.
      connect(keeper, &QToolButton::clicked, model_,
              [model = model_, g, f] { model->chooseKeeper(int(g), int(f)); });
      row->addWidget(keeper);
      auto* folder = new ElidedText(folderOf(file.url), Qt::ElideLeft, card);
      folder->setObjectName(QStringLiteral("fileFolder"));
      folder->setFont(monospacedFont(9));
      // A long folder stops at 300 and is cut at the front, which leaves the rest of the row to
      // the file name.
      folder->setMaximumWidth(300);
      setTextColour(folder, role("textDim"));
      row->addWidget(folder);
      // Cut in the middle, so both the beginning and the extension stay visible.
      auto* name = new ElidedText(QString::fromStdString(file.name), Qt::ElideMiddle, card);
      name->setObjectName(QStringLiteral("fileName"));
      name->setFont(monospacedFont(10));
      setTextColour(name, role(file.keep ? "textPrimary" : "textDim"));
      row->addWidget(name);
      row->addStretch(1);
      QLabel* size =
          dupeTextLabel(DupeFinderModel::formatByteSize(file.bytes), monospacedFont(9), role("textDim"), card);
      size->setObjectName(QStringLiteral("fileSize"));
      // The same width in each row, aligned right, lines the sizes up in a column.
      size->setFixedWidth(62);
      size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      row->addWidget(size);
      QToolButton* reveal = symbolButton(QStringLiteral("magnifyingglass"), 9, role("textDim"), card);
      reveal->setObjectName(QStringLiteral("reveal"));
      // The path is copied into the click handler, so it does not depend on the model's groups,
      // which may be replaced while the button exists.
      connect(reveal, &QToolButton::clicked, this,
              [path = QString::fromStdString(file.url)] { revealInFinder(path); });
      row->addWidget(reveal);
      rows->addLayout(row);
    }
    cards_->addWidget(card);
  }
  // The column must take its new height before the scroll value is set, because the bar clamps
  // values to its current range. If the list has become shorter, the view ends up at its new end.
  column->adjustSize();
  results_->verticalScrollBar()->setValue(scrolled);
}
