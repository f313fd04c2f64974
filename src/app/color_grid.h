#pragma once
// The grid of 96 colour swatches (24 hues in 4 shades) a palette editor shows
// to choose a colour. It keeps no choice of its own: the caller stores the
// picked text and hands it back as `current`, whose swatch is outlined in
// white. Main thread only.
#include <QString>
#include <QWidget>
#include <functional>

class TALVENColorGrid : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString current READ current WRITE setCurrent)

 public:
  static constexpr int kColumns = 24;
  static constexpr int kRows = 4;

  // onPick gets the picked swatch's text, "#RRGGBB" in upper case.
  TALVENColorGrid(const QString& current, std::function<void(const QString&)> onPick, QWidget* parent = nullptr);

  QString current() const { return current_; }
  // Any case; a text that is no grid colour outlines no swatch.
  void setCurrent(const QString& current);

 private:
  QString current_;
};
