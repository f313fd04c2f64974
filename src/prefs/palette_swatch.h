#pragma once
// One entry of a colour palette in the settings: a small rounded swatch of the
// entry's colour (read leniently, black when it is no colour), outlined in
// half-transparent black, whose tooltip is the colour text. A click asks for
// the colour grid. Main thread only.
#include <QAbstractButton>
#include <QString>

class PaletteSwatch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PaletteSwatch(QWidget* parent = nullptr);
  const QString& hex() const { return hex_; }
  void setHex(const QString& hex);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString hex_;
};
