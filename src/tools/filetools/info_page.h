#pragma once
// The frame of the overview pages: a vertical scroll view on the theme's
// "base" holding one column (spacing 12, padded 16) at most 940 wide, placed
// at the top left of the full width; and the pages' lead paragraph. The page
// scrolls only vertically. Main thread only.
#include <QScrollArea>
#include <QString>

#include <span>

class QVBoxLayout;

class InfoPage : public QScrollArea {
  Q_OBJECT
 public:
  explicit InfoPage(QWidget* parent = nullptr);
  // Adds a view below the others in the column.
  void add(QWidget* view);
  // The column (object name "infoColumn") and how many views it holds.
  QWidget* column() const { return column_; }
  int viewCount() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The content as high as the column's wrapped texts need at the width shown.
  void fitHeight();

  QWidget* column_;
  QVBoxLayout* rows_;
};

// A paragraph: 11 pt, "textPrimary" at 0.85, wrapping.
QWidget* infoLeadText(const QString& key, QWidget* parent = nullptr);

// One station of a flow diagram.
struct InfoFlowStation {
  const char* icon;
  const char* titleKey;
  const char* subKey;
};

// A flow diagram: the stations in a row (object name "flowRow"), spacing 0,
// with an arrow between each two neighbours. With a step width each station is
// that wide and the row scrolls sideways in a view without scroll bars (object
// name "flowStrip"); with 0 the stations share the width offered.
QWidget* infoFlow(std::span<const InfoFlowStation> stations, int stepWidth, QWidget* parent = nullptr);
