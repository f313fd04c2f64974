/*
 * Builds the pieces the import windows are put together from and leaves their state to the view.
 * New widgets get a Qt parent, which owns them, so the returned pointers must not be deleted by
 * the caller. Colours that depend on palette or theme are set inside keepStyled() callbacks, so
 * they can be worked out afresh instead of being fixed at construction.
 */
#include "import/import_widgets.h"

#include "app/job_bar.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "import/adm_import_style.h"
#include "import/import_symbols.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>

QWidget* importDivider(QWidget* parent, Qt::Orientation orientation) {
  auto* line = new QWidget(parent);
  if (orientation == Qt::Horizontal)
    line->setFixedHeight(1);
  else
    line->setFixedWidth(1);
  // A plain QWidget paints no background of its own; this makes it fill itself with the Window
  // colour set below.
  line->setAutoFillBackground(true);
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    // Reads WindowText but writes Window, so a repeated run starts from the full text colour and
    // does not fade an already faded one.
    palette.setColor(QPalette::Window, withOpacity(palette.color(QPalette::WindowText), 0.15));
    line->setPalette(palette);
  });
  return line;
}

QWidget* columnHeader(const std::vector<TALVENColumnTitle>& titles, int side, int spacing, int rightInset,
                      QWidget* parent) {
  auto* header = new QWidget(parent);
  header->setObjectName(QStringLiteral("columns"));
  auto* layout = new QHBoxLayout(header);
  // Only the right margin takes the inset: side 12 and rightInset 10 give 12 on the left and 22 on
  // the right.
  layout->setContentsMargins(side, 6, side + rightInset, 6);
  layout->setSpacing(spacing);
  for (const TALVENColumnTitle& title : titles) {
    auto* label = new QLabel(header);
    label->setFont(pointFont(admstyle::kColumnHeader, QFont::DemiBold));
    label->setAlignment(title.alignment | Qt::AlignVCenter);
    // A title without a key still gets its empty label, which holds the column's place.
    if (title.key) {
      label->setObjectName(QString::fromLatin1(title.key));
      localizeText(*label, QString::fromLatin1(title.key));
    }
    if (title.width > 0) {
      label->setFixedWidth(title.width);
      layout->addWidget(label);
    } else {
      // Ignored keeps the text's length out of the layout, so columns of width 0 share the
      // remaining space evenly in any language: 300 pixels left for two gives 150 each.
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      layout->addWidget(label, 1);
    }
  }
  // The window's own palette reaches the header once it is shown.
  keepStyled(*header, [header] {
    for (QLabel* label : header->findChildren<QLabel*>()) setTextColour(label, admstyle::secondary(*header));
  });
  return header;
}

QWidget* labelledPicker(const QString& labelKey, const QString& objectName, int width, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setFixedWidth(width);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* label = new QLabel(row);
  localizeText(*label, labelKey);
  auto* picker = new QComboBox(row);
  picker->setObjectName(objectName);
  // Lets a mnemonic in the label's text move the focus to the picker.
  label->setBuddy(picker);
  layout->addWidget(label);
  layout->addWidget(picker, 1);
  return row;
}

void setPickerRows(QComboBox& picker, const std::vector<TALVENPickerRow>& rows, const QString& key) {
  // Clearing, adding the first row (which Qt selects by itself) and choosing the index would each
  // signal a change, and a connected slot could then overwrite the model's key halfway through.
  const QSignalBlocker quiet(&picker);
  picker.clear();
  for (const TALVENPickerRow& row : rows) picker.addItem(QString::fromStdString(row.text), QString::fromStdString(row.tag));
  // An unknown key gives -1, which leaves the picker without a selection instead of on the first
  // row.
  picker.setCurrentIndex(picker.findData(key));
}

QWidget* symbolNote(const QString& symbol, const QString& objectName, int points, std::function<QColor()> colour,
                    QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* image = new QLabel(row);
  image->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(row);
  text->setObjectName(objectName);
  text->setFont(pointFont(points));
  text->setWordWrap(true);
  layout->addWidget(image, 0, Qt::AlignTop);
  layout->addWidget(text, 1);
  // colour is called on each run of this callback, so whatever it captures must live as long as
  // the row.
  keepStyled(*row, [row, image, text, symbol, colour = std::move(colour)] {
    const QColor tint = colour();
    // The symbol stands as tall as the text's first line.
    const int size = QFontMetrics(text->font()).height();
    image->setPixmap(importSymbol(symbol, size, tint, row->devicePixelRatioF()));
    setTextColour(text, tint);
  });
  return row;
}

TALVENImportButtons importButtonRow(QWidget& view, const QString& goKey, QBoxLayout& column) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = new QPushButton(&view);
  close->setObjectName(QStringLiteral("close"));
  close->setAutoDefault(false);
  localizeText(*close, QStringLiteral("btn_cancel"));
  QObject::connect(close, &QPushButton::clicked, &view, [&view] { view.window()->close(); });
  auto* go = new QPushButton(&view);
  go->setObjectName(QStringLiteral("go"));
  // The default role only takes effect inside a QDialog; the shortcuts below cover a view shown in
  // any other window.
  go->setDefault(true);
  localizeText(*go, goKey);
  row->addWidget(close);
  row->addWidget(go);
  column.addLayout(row);

  // Escape and Return as a dialog's cancel and default buttons take them.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &view);
  // click() does nothing on a disabled button. The shortcut is returned as well, so a view can
  // turn off Escape alone and keep the button.
  QObject::connect(escape, &QShortcut::activated, close, &QPushButton::click);
  // Qt has separate codes for the main Return key and the keypad's Enter, so each needs its own
  // shortcut.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(QKeySequence(key), &view);
    QObject::connect(shortcut, &QShortcut::activated, go, [go] {
      if (go->isEnabled()) go->click();
    });
  }
  return {close, go, escape};
}

// Both widgets belong to the view; this object only points to them and must not be used after the
// view is gone.
TALVENImportJobStatus::TALVENImportJobStatus(QWidget& view, QBoxLayout& column)
    : line(new QLabel(&view)), bar(new TALVENJobBar(&view)) {
  line->setObjectName(QStringLiteral("status"));
  line->setFont(monospacedFont(11));
  line->setWordWrap(true);
  bar->setObjectName(QStringLiteral("jobBar"));
  column.addWidget(line);
  column.addWidget(bar);
}

void TALVENImportJobStatus::show(const QString& status, bool busy, double prog) const {
  line->setText(status);
  line->setVisible(!status.isEmpty());
  setTextColour(line, busy ? themeColor(QStringLiteral("glow")) : themeColor(QStringLiteral("textDim")));
  // The bar gets the status only while busy. Afterwards it is handed an empty text, while the line
  // above keeps showing the final message.
  bar->setJob(busy ? status : QString(), prog, {});
}

void keepOnThemeBase(QWidget& view, std::function<void()> apply) {
  view.setAutoFillBackground(true);
  // The palette is set before apply() runs, so colours that apply() derives from it are already
  // the new ones. The callback keeps a reference to view and a copy of apply, whose captures must
  // last as long as the view.
  keepStyled(view, [&view, apply = std::move(apply)] {
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    palette.setColor(QPalette::WindowText, themeColor(QStringLiteral("textPrimary")));
    view.setPalette(palette);
    apply();
  });
}
