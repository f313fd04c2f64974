#pragma once
// A label that wraps its text at word boundaries and shows at most a given
// number of lines, the last one cut with an ellipsis when more would follow.
// It takes the width its layout gives it. Main thread.
#include <QLabel>

class LineLimitedLabel : public QLabel {
  Q_OBJECT
 public:
  LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

  // The whole text; text() holds the lines shown, joined by line breaks.
  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void relayout();

  int maxLines_;
  QString full_;
};
