#pragma once
// The path editor's left column: the library header with the new-path
// button, one row per saved path (the open one highlighted), the hint of an
// empty library, and the import and export buttons. A row's click loads its
// path; its menu loads, duplicates or deletes it. Reads and acts on the
// editor's model; main thread only.
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class PathEditorModel;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;

// One saved path: its symbol and name on a rounded ground, accent-tinted
// while it is the open one.
class PathLibraryRow : public QWidget {
  Q_OBJECT
 public:
  PathLibraryRow(PathEditorModel& model, QString name, QWidget* parent = nullptr);

  const QString& name() const { return name_; }
  bool isOpen() const;
  // The row's context menu: load, duplicate, a divider, delete.
  std::unique_ptr<QMenu> menu();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  PathEditorModel& model_;
  QString name_;
};

class PathLibraryColumn : public QWidget {
  Q_OBJECT
 public:
  explicit PathLibraryColumn(PathEditorModel& model, QWidget* parent = nullptr);

  QToolButton* newButton() const { return new_; }
  QLabel* emptyHint() const { return empty_; }
  const std::vector<PathLibraryRow*>& rows() const { return rows_; }
  QToolButton* importButton() const { return import_; }
  QToolButton* exportButton() const { return export_; }

 private:
  void showLibrary();
  void showPath();
  void showTheme();

  PathEditorModel& model_;
  QLabel* title_;
  QToolButton* new_;
  QLabel* empty_;
  QVBoxLayout* rowStack_;
  std::vector<PathLibraryRow*> rows_;
  QToolButton* import_;
  QToolButton* export_;
};
