#pragma once
// The frame of a tool pane that works on one source file at a time: a
// vertical scroll view on "base" holding one column of parts at most as wide
// as the pane says, against the left edge, or a column that fills the pane.
// The first item of a drop anywhere on the pane becomes the source (an empty
// drop is refused), or each dropped file in turn, as the pane says; the pick
// panel offers audio files. When the pane goes (another pane, another tab,
// its end) the A/B player stops. Also the parts such panes share: the
// source's name in the header, the drop zone, the action row, the ready note
// and the error banner. Texts follow the language, colours the theme. Main
// thread only.
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

#include "tools/common/tool_pane_parts.h"

class QLabel;
class QPushButton;
class QScrollArea;
class TALVENABPlayer;
class ToolPane;

// How a one-file pane stands in the Tools tab and takes its source.
struct ToolFileFrame {
  // The column's widest, in a vertical scroll view; 0: the column fills the
  // pane, without a scroll view, and its parts may stretch.
  int columnWidth = 0;
  // Each local file of a drop becomes the source in turn, and every drop is
  // taken; else the first item, whatever it is, and an empty drop is refused.
  bool eachDropped = false;
  // The open panel asks with the pick button's text.
  bool pickMessage = true;
};

class ToolFilePane : public QWidget {
  Q_OBJECT
 public:
  // name: the object names "<name>Pane", "<name>Scroll", "<name>Column";
  // keyPrefix: the texts "<prefix>_pick", "<prefix>_drop", "<prefix>_drop_hint".
  ToolFilePane(const QString& name, const QString& keyPrefix, ToolFileFrame frame, TALVENABPlayer& player,
               QWidget* parent = nullptr);
  ~ToolFilePane() override;

  TALVENABPlayer& player() const { return player_; }
  // The open panel for one audio file; a chosen file becomes the source, a cancel changes nothing.
  void pickSource();
  // A drop's items become the source as the frame says; false: the drop is refused.
  bool handleDrop(const QList<QUrl>& urls);

 protected:
  ToolPane& column() const { return *column_; }
  // The drop zone under the pane's symbol, its pick button opening the pick
  // panel; in a scroll view it is padded 40 above and below, in a column that
  // fills the pane it takes the room its parts leave.
  ToolDropZone* makeDropZone(const QString& symbol);
  // The action row: pick, "cc_clear", "sd_json" (Ctrl+S), the pane's write
  // (Ctrl+E) and "cc_run" (Ctrl+R, the main action); the keys act while the
  // focus is in the pane.
  struct Actions {
    std::function<void()> clear, saveReport, write, run;
  };
  QWidget* makeActionRow(const QString& writeKey, Actions actions);
  // Clear needs a source, the report a finished run, write an output and run
  // a source, both while no job runs.
  void enableActions(bool source, bool done, bool output, bool idle);
  // A local file that is to become the pane's source.
  virtual void takeSource(const QUrl& url) = 0;

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The column at most columnWidth wide against the left edge of a vertical scroll view.
  QScrollArea* scrolledColumn(const QString& name, int columnWidth);

  QString keyPrefix_;
  ToolFileFrame frame_;
  TALVENABPlayer& player_;
  ToolPane* column_;
  QPushButton* clear_ = nullptr;
  QPushButton* json_ = nullptr;
  QPushButton* write_ = nullptr;
  QPushButton* run_ = nullptr;
};

// The source's name for a pane's header: 11 pt monospaced, right-aligned.
QLabel* toolSourceName(const QString& objectName, QWidget* parent);
// One line as wide as the file's name up to 300, shortened in its middle
// beyond that (the whole name as its tooltip), in "accent".
void showToolSourceName(QLabel& label, const QUrl& url);

// The info symbol in "accent" and the key's text (11 pt, "textDim", object
// name the key) on a "surface" plate, padded 11.
ToolCard* toolReadyNote(const QString& key, QWidget* parent);

// The failure symbol and a wrapped plain text ("errorText", 11 pt,
// "textPrimary") on the failure colour at 0.1, padded 11.
class ToolErrorBanner : public ToolCard {
  Q_OBJECT
 public:
  explicit ToolErrorBanner(QWidget* parent = nullptr);
  void setText(const QString& text);

 private:
  QLabel* text_;
};
