#pragma once
// One cell of the pattern grid: the thumbnail of its pattern, 44 points high
// and as wide as the cell, over the pattern's name in at most two lines; its
// rounded background and outline mark the active cell. Main thread only.
#include <QAbstractButton>

#include <string>

class PatternThumb;

class PatternCell : public QAbstractButton {
  Q_OBJECT
 public:
  PatternCell(std::string id, float dir, bool active, QWidget* parent = nullptr);

  const std::string& id() const { return id_; }
  bool active() const { return active_; }
  void setActive(bool active);
  PatternThumb* thumb() const { return thumb_; }
  // The name as the cell shows it.
  QString name() const { return text(); }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string id_;
  bool active_;
  PatternThumb* thumb_;
};
