/*
 * Shows the saved paths as a column of self-painted rows between a header and the exchange
 * buttons. Clicks and menu choices go to the library actions, which change the model; the model's
 * signals then come back here to rebuild the rows, repaint them or switch the export button. Rows
 * keep no highlight state of their own but compare their name with the model's open name at each
 * paint. Theme changes renew the icons, style sheets and label colours, which hold fixed colours
 * once set.
 */
#include "motion/path_editor_library_column.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "motion/path_editor_library_actions.h"
#include "motion/path_editor_model.h"
#include "motion/path_editor_look.h"
#include "motion/path_editor_symbols.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kRowSymbol = QStringLiteral("point.topleft.down.curvedto.point.bottomright.up");

// The enabled text takes the role's colour, the disabled text the same colour at 35 % of its
// opacity. HexArgb writes the alpha into the colour text, without which the disabled state would
// look like the enabled one.
QString textColourSheet(const QString& role) {
  return QStringLiteral("QToolButton { color: %1; border: none; background: transparent; }"
                        "QToolButton:disabled { color: %2; }")
      .arg(themeColor(role).name(QColor::HexArgb), themeColorAt(role, 0.35).name(QColor::HexArgb));
}

// A plain button with its symbol beside the text, as wide as the column.
QToolButton* wideButton() {
  // Made without a parent; the layout it is added to hands it over to the column, which then owns
  // it.
  auto* button = new QToolButton;
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setFont(pointFont(11));
  button->setIconSize({12, 12});
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

PathLibraryRow::PathLibraryRow(PathEditorModel& model, QString name, QWidget* parent)
    : QWidget(parent), model_(model), name_(std::move(name)) {
  // Only the height is fixed, so the layout can stretch the row to the width of the column.
  setFixedHeight(sizeHint().height());
  setCursor(Qt::PointingHandCursor);
}

// Compared afresh at each call, so after a change of the open name a repaint is enough to move the
// highlight.
bool PathLibraryRow::isOpen() const { return model_.openName() == name_; }

// The text height plus 10 pixels: a font 14 high gives a row of 24.
QSize PathLibraryRow::sizeHint() const { return {180, QFontMetrics(pointFont(11)).height() + 10}; }

// The caller owns the menu and must keep it alive while it is shown.
std::unique_ptr<QMenu> PathLibraryRow::menu() {
  auto menu = std::make_unique<QMenu>();
  PathEditorModel* model = &model_;
  const QString name = name_;
  // The actions run after the menu closed, on a copy of the name: a reload of
  // the library replaces this row.
  menu->addAction(localized(QStringLiteral("path_load")), [model, name] { loadLibraryPath(*model, name); });
  menu->addAction(localized(QStringLiteral("path_duplicate")), [model, name] { duplicateLibraryPath(*model, name); });
  menu->addSeparator();
  menu->addAction(localized(QStringLiteral("path_delete")), [model, name] { deleteLibraryPath(*model, name); });
  return menu;
}

void PathLibraryRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Read once, so that ground, symbol and text agree within one paint.
  const bool open = isOpen();
  if (open) {
    QPainterPath ground;
    ground.addRoundedRect(QRectF(rect()), 4, 4);
    p.fillPath(ground, themeColorAt(QStringLiteral("accent"), 0.14));
  }
  const QPixmap symbol = pathEditorSymbol(kRowSymbol, 10, themeColor(open ? QStringLiteral("accent") : QStringLiteral("textDim")),
                                          devicePixelRatioF());
  // Centres the 10 pixel symbol: in a row 24 high it starts at (24 − 10) / 2 = 7.
  p.drawPixmap(7, (height() - 10) / 2, symbol);
  p.setFont(pointFont(11));
  p.setPen(open ? themeColor(QStringLiteral("accent")) : themeColorAt(QStringLiteral("textPrimary"), 0.8));
  // Leaves out the 7 pixel margin, the symbol and a gap of 6 on the left, 23 in all, and 7 on the
  // right. A row 180 wide keeps 150 for the name, and a longer name is cut with an ellipsis.
  const QRect text = rect().adjusted(7 + 10 + 6, 0, -7, 0);
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(name_, Qt::ElideRight, text.width()));
}

void PathLibraryRow::mouseReleaseEvent(QMouseEvent* event) {
  // Acts on the release and only inside the row, so a press can be called off by dragging away
  // before letting go.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  loadLibraryPath(model_, name_);
}

void PathLibraryRow::contextMenuEvent(QContextMenuEvent* event) {
  // Held here until exec returns, which is when the menu has closed. A chosen action may rebuild
  // the list meanwhile, so nothing after exec touches the row.
  const std::unique_ptr<QMenu> shown = menu();
  shown->exec(event->globalPos());
}

// Stacks header, scrolling rows and exchange buttons with a rule between them. Only the scroll
// area has a stretch factor, so it takes the spare height.
PathLibraryColumn::PathLibraryColumn(PathEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(12, 10, 12, 10);
  title_ = new QLabel;
  localizeText(*title_, QStringLiteral("path_library"));
  title_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 1.2));
  new_ = new QToolButton;
  new_->setAutoRaise(true);
  new_->setIconSize({11, 11});
  localizeToolTip(*new_, QStringLiteral("path_new"));
  new_->setCursor(Qt::PointingHandCursor);
  connect(new_, &QToolButton::clicked, this, [this] { newPath(model_); });
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(new_);
  column->addLayout(header);
  column->addWidget(new PathEditorRule(Qt::Horizontal, 0.2));

  auto* scroll = new QScrollArea;
  // The content follows the width of the viewport, so long names are shortened in their rows
  // instead of running out of sight sideways.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  rowStack_ = new QVBoxLayout(content);
  rowStack_->setContentsMargins(8, 6, 8, 6);
  rowStack_->setSpacing(2);
  empty_ = new QLabel;
  localizeText(*empty_, QStringLiteral("path_library_empty"));
  empty_->setFont(pointFont(10));
  empty_->setWordWrap(true);
  empty_->setContentsMargins(10, 10, 10, 10);
  rowStack_->addWidget(empty_);
  // Must stay the last item: it pushes the rows to the top, and showLibrary inserts each row right
  // before it.
  rowStack_->addStretch(1);
  scroll->setWidget(content);
  // Comes after setWidget, which switches the content's background filling on; set earlier, this
  // would be undone.
  content->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);
  column->addWidget(new PathEditorRule(Qt::Horizontal, 0.2));

  auto* exchange = new QVBoxLayout;
  exchange->setContentsMargins(12, 10, 12, 10);
  exchange->setSpacing(4);
  import_ = wideButton();
  localizeText(*import_, QStringLiteral("path_import"));
  connect(import_, &QToolButton::clicked, this, [this] { importPath(model_); });
  export_ = wideButton();
  localizeText(*export_, QStringLiteral("path_export"));
  connect(export_, &QToolButton::clicked, this, [this] { exportPath(model_); });
  exchange->addWidget(import_);
  exchange->addWidget(export_);
  column->addLayout(exchange);

  connect(&model_, &PathEditorModel::libraryChanged, this, &PathLibraryColumn::showLibrary);
  // The names are unchanged here, so the rows only repaint to move the highlight and are not
  // rebuilt.
  connect(&model_, &PathEditorModel::openNameChanged, this, [this] {
    for (PathLibraryRow* row : rows_) row->update();
  });
  connect(&model_, &PathEditorModel::pathChanged, this, &PathLibraryColumn::showPath);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &PathLibraryColumn::showTheme);
  // The signals report later changes only, so the first state is filled in by hand. The labels and
  // buttons these calls touch must exist by now.
  showTheme();
  showLibrary();
  showPath();
}

// Rebuilds every row from the model's names; the hint and the stretch stay in the stack
// throughout.
void PathLibraryColumn::showLibrary() {
  for (PathLibraryRow* row : rows_) {
    // The old row stays in the layout until it is deleted; hidden, it takes no room beside the new
    // ones.
    row->hide();
    row->deleteLater();  // the row whose menu reloaded the list may still be on the stack
  }
  // Drops the pointers now, so that no later repaint reaches a row waiting for its deletion.
  rows_.clear();
  const QStringList& library = model_.library();
  empty_->setVisible(library.isEmpty());
  for (const QString& name : library) {
    auto* row = new PathLibraryRow(model_, name);
    // With only the hint and the stretch in the stack, count is 2 and the first row goes to index
    // 1, between them. Each further row lands after the one before, which keeps the library's
    // order.
    rowStack_->insertWidget(rowStack_->count() - 1, row);
    row->show();
    rows_.push_back(row);
  }
}

// Runs on each path change: with one node export is off, and adding a second turns it on.
void PathLibraryColumn::showPath() { export_->setEnabled(model_.path().nodes.size() >= 2); }

void PathLibraryColumn::showTheme() {
  const qreal ratio = devicePixelRatioF();
  setTextRole(title_, QStringLiteral("textDim"));
  setTextRole(empty_, QStringLiteral("textDim"));
  new_->setIcon(pathEditorIcon(QStringLiteral("plus"), 11, themeColor(QStringLiteral("accent")), ratio));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  import_->setIcon(pathEditorIcon(QStringLiteral("tray.and.arrow.up"), 12, primary, ratio));
  export_->setIcon(pathEditorIcon(QStringLiteral("square.and.arrow.up"), 12, primary, ratio));
  import_->setStyleSheet(textColourSheet(QStringLiteral("textPrimary")));
  export_->setStyleSheet(textColourSheet(QStringLiteral("textPrimary")));
  // Rows look up their colours while painting, so a repaint is all they need.
  for (PathLibraryRow* row : rows_) row->update();
}
