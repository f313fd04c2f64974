#pragma once
// The project's last error (or hint) over the main 3D view: its text exactly
// as the project stored it (already in the user's language), 12 points, black
// on an orange capsule, wrapped where it is wider than the view. It shows only while the project holds an error; a click
// clears the error, which hides the chip until the next one. Main thread.
#include <QWidget>

class EditProject;

class ErrorChip : public QWidget {
  Q_OBJECT
 public:
  explicit ErrorChip(EditProject& edit, QWidget* parent = nullptr);

  QString text() const;
  QSize sizeHint() const override;
  // The chip's size when it may be at most `width` wide.
  QSize sizeWithin(int width) const;

 Q_SIGNALS:
  // Shown, hidden or a new text: the holder places the chip again.
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void follow();

  EditProject& edit_;
};
