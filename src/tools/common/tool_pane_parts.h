#pragma once
// The parts every tool pane is made of, each keeping the sizes, fonts and
// theme roles the panes share: the header (title and subtitle, with a place
// for the pane's counters or verdict badge), the drop zone shown while the
// pane has no inputs, the settings card, a results table's header row, and
// the status line with its progress while a job runs; and the pieces they are
// built from: a card, a control's label, a symbol. Texts are localisation
// keys and follow the language; colours follow the theme. Main thread only.
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDragEnterEvent;
class QDropEvent;
class QHBoxLayout;
class QListWidget;
class QProgressBar;
class QUrl;
class QUuid;
class QPushButton;
class QVBoxLayout;

// The title key upper-cased (12 pt medium monospaced, letter spacing 2,
// "textPrimary") over the subtitle (11 pt, "textDim"), then room, then the
// pane's trailing items (11 pt monospaced), 10 apart.
class ToolPaneHeader : public QWidget {
  Q_OBJECT
 public:
  ToolPaneHeader(const QString& titleKey, const QString& subtitleKey, QWidget* parent = nullptr);
  // Where the pane puts its counters or its verdict badge.
  QHBoxLayout* trailing() const { return trailing_; }

 private:
  QHBoxLayout* trailing_;
};

// The pane's symbol at 34, the drop text at 12, the hint at 10,
// all "textDim", and the pick button, centred on a "surface" plate that
// takes the free space.
class ToolDropZone : public QWidget {
  Q_OBJECT
 public:
  ToolDropZone(const QString& symbol, const QString& dropKey, const QString& hintKey, const QString& pickKey,
               std::function<void()> pick, QWidget* parent = nullptr);
  QPushButton& pickButton() const { return *pick_; }
  // One more button beside the pick button (8 apart, the row centred); its
  // object name is its label key.
  QPushButton* addPickButton(const QString& labelKey, std::function<void()> pick);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* pick_;
  QHBoxLayout* buttons_;
};

// A colour looked up when it is drawn, so that a change of theme or of the
// pane's state shows at the next paint.
using ToolColour = std::function<QColor()>;
// The colour of a theme role, looked up at each paint.
ToolColour toolRole(const QString& role);

// A rounded plate (radius 8 unless set) behind its content: filled, and
// outlined 1 wide when an outline is given. Its content goes into a layout of
// the caller's.
class ToolCard : public QWidget {
  Q_OBJECT
 public:
  explicit ToolCard(ToolColour fill, ToolColour outline = {}, QWidget* parent = nullptr);
  void setRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToolColour fill_;
  ToolColour outline_;
  qreal radius_ = 8;
};

// A card that takes a dropped file: the first item of a drop that holds files
// reaches `chosen`; a drop without files is refused.
class ToolFileSlot : public ToolCard {
  Q_OBJECT
 public:
  explicit ToolFileSlot(ToolColour fill, ToolColour outline = {}, QWidget* parent = nullptr);

 Q_SIGNALS:
  void chosen(const QUrl& file);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The settings, 8 apart, padded 12, on a "surface" plate outlined in "line".
class ToolSettingsCard : public ToolCard {
  Q_OBJECT
 public:
  explicit ToolSettingsCard(QWidget* parent = nullptr);
  QVBoxLayout* rows() const { return rows_; }

 private:
  QVBoxLayout* rows_;
};

// A control's label: the key's text upper-cased, 8 pt semibold monospaced,
// letter spacing 1, "textDim".
QLabel* toolLabel(const QString& key, QWidget* parent = nullptr);

// A symbol drawn at its size in points in one colour, centred in a square of
// that size; its name stays readable as the property "symbol".
class ToolSymbolLabel : public QLabel {
  Q_OBJECT
 public:
  ToolSymbolLabel(const QString& symbol, int points, ToolColour colour, QWidget* parent = nullptr);
  void setSymbol(const QString& symbol, ToolColour colour);

 private:
  void draw();

  int points_;
  ToolColour colour_;
};

// A results table's column titles (semibold monospaced, 10 pt unless the
// pane says otherwise, "textDim", padded 4 above and below) over a divider;
// a column of the empty key has no title.
struct ToolTableColumn {
  QString key;      // "<prefix>_col_<name>"
  double width = 0;  // 0: takes the free width
  Qt::Alignment alignment = Qt::AlignLeft;
  bool verbatim = false;  // the key is the title itself ("LUFS"), not looked up
};
class ToolTableHeader : public QWidget {
  Q_OBJECT
 public:
  // inset: room left and right inside each title's width.
  explicit ToolTableHeader(std::vector<ToolTableColumn> columns, int points = 10, QWidget* parent = nullptr,
                           int inset = 0);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void build();

  std::vector<ToolTableColumn> columns_;
  int points_;
  int inset_;
};

// A results list below a table header: frameless on the pane's "base", one
// row selectable, the selected row on "accent" at 0.22 in the primary text
// colour, scrolled by pixel and never sideways.
QListWidget* toolResultList(const QString& name, QWidget* parent);
// Lays out a results table in the box: the header row (each title inset as
// given) over a results list named as given, which takes the rest of the box.
QListWidget* toolResultTable(QWidget& box, std::vector<ToolTableColumn> columns, int inset, const QString& listName);
// The id of the selected row of a results list, kept in the row's item as text
// under Qt::UserRole; none while no row is selected.
std::optional<QUuid> toolSelectedId(const QListWidget& list);

// The running job's text (11 pt monospaced, "textDim") over its progress out
// of 1 (the bar left out where the pane shows none); hidden while the text is empty.
class ToolStatusLine : public QWidget {
  Q_OBJECT
 public:
  explicit ToolStatusLine(bool withProgress, QWidget* parent = nullptr);
  void showJob(const QString& text, double fraction);
  QString text() const;
  // The bar's value in thousandths; -1 without a bar.
  int progress() const;

 private:
  QLabel* text_;
  QProgressBar* bar_ = nullptr;
};
