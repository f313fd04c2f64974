#pragma once
// The card the welcome page floats under its claim while the pointer rests
// on it: one angle's heading and sentence. Clicks pass through it to what
// lies underneath. Its reveal (0 hidden … 1 shown) fades it; the page slides
// it. Main thread only.
#include <QString>
#include <QWidget>

class WelcomeAngleCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 300;

  explicit WelcomeAngleCard(QWidget* parent = nullptr);

  // The looked-up texts; the card's height follows them, never cutting a line.
  void setTexts(const QString& heading, const QString& text);
  QString heading() const { return heading_; }
  QString text() const { return text_; }

  void setReveal(qreal reveal);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect headingRect() const;
  QRect textRect() const;

  QString heading_;
  QString text_;
  qreal reveal_ = 0;
};
