#pragma once
// What the two array import windows' views share: the header with the folder
// button, the channel file column (order bar, list with drag reorder and
// selection, empty text, keys hint), the turn and size controls, the footer
// (status, spinner, Cancel, Import) and the rebuilding of the list. A window
// adds its own controls and rows; its texts are the keys under its prefix.
// Binds to an ArrayImportBase; closes its window when the import is done or
// cancelled. Main thread.
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

struct TALVENCapsule;

class ArrayImportBase;
class QHBoxLayout;
class QKeySequence;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;

class ArrayImportFrame : public QWidget {
  Q_OBJECT

 protected:
  // Takes over the state (as its child). textRole colours the window's plain
  // texts (empty: the palette's text colour).
  ArrayImportFrame(ArrayImportBase& state, QString keyPrefix, QString textRole, QWidget* parent);
  ~ArrayImportFrame() override;

  // The title and the subtitle `sub_`, then the given controls and the folder
  // button ("pick", Ctrl+O) on the right.
  QWidget* buildHeader(const char* titleKey, const QList<QWidget*>& controls);
  // The order bar (its title, the given links, "reset order"), the channel
  // list or the empty text, and the keys hint; Ctrl+Up/Down move the selection.
  QWidget* buildFileColumn(const QList<QWidget*>& links);
  // Yaw, pitch and roll rows, the size row and the radius row.
  QWidget* buildTurnAndSize();
  // Status, spinner, Cancel (Escape) and Import (Return); the window sets Import's text.
  QWidget* buildFooter();
  void addKey(const QKeySequence& keys, std::function<void()> action);

  // The shared controls from the state.
  void refreshFrame();
  // Rebuilds the list, one row a file, keeping the selection and the scrolling.
  void fillList(const std::function<QWidget*(qsizetype position, const QString& file)>& makeRow);
  // A row's layout begun: "#n", the file name (cut in the middle) over the
  // capsule direction it feeds, then a stretch; the window adds the rest.
  QHBoxLayout* startRow(QWidget& row, qsizetype position, const QString& file, const TALVENCapsule& direction);
  // The not-mono warning, where the file has other than one channel.
  void addNotMonoMark(QHBoxLayout& row, const QString& file);
  void closeWindow();

  QString key(const char* name) const { return keyPrefix_ + QLatin1String(name); }

  QLabel* sub_ = nullptr;
  QPushButton* resetOrder_ = nullptr;
  QStackedWidget* listStack_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* import_ = nullptr;

 private:
  QWidget* angleRow(const char* name, double (ArrayImportBase::*get)() const, void (ArrayImportBase::*set)(double),
                    void (ArrayImportBase::*snap)());

  ArrayImportBase& state_;
  QString keyPrefix_;
  QString textRole_;
  bool rebuildingList_ = false;
  QSlider* size_ = nullptr;
  QLabel* sizeValue_ = nullptr;
  QLabel* radius_ = nullptr;
  QLabel* noWorld_ = nullptr;
  QLabel* status_ = nullptr;
  QWidget* spinner_ = nullptr;
};
