#pragma once
// The building blocks of the static overview pages (the Tools and Convert
// overviews and the rig preview): a header, a section title, a tool card, a
// closing footnote, a flow station and the arrow between two stations. Each
// is made from localisation keys (a card's badge included) and symbol names,
// draws in the current theme's roles and follows theme and language; nothing
// on them reacts to clicks. The symbol name stays readable as the property
// "symbol". Main thread only.
#include <QString>
#include <QWidget>

class QLabel;

// The page title upper-cased (12 pt medium monospaced, letter spacing 2,
// "textPrimary") over the subtitle (11 pt, "textDim"), 2 apart.
class TLVInfoHeader : public QWidget {
  Q_OBJECT
 public:
  TLVInfoHeader(const QString& titleKey, const QString& subKey, QWidget* parent = nullptr);
};

// A section title upper-cased: 10 pt semibold monospaced, letter spacing 1, "textDim", 4 above.
class TLVInfoSection : public QWidget {
  Q_OBJECT
 public:
  explicit TLVInfoSection(const QString& titleKey, QWidget* parent = nullptr);
  QString text() const;

 private:
  QLabel* title_;
};

// One tool: its icon on a tinted tile, its name (with the "soon" badge when the
// tool comes later), what it does and, beside a sparkle, what sets it apart.
class TLVInfoCard : public QWidget {
  Q_OBJECT
 public:
  TLVInfoCard(const QString& icon, const QString& nameKey, const QString& whatKey, const QString& edgeKey, bool soon,
              QWidget* parent = nullptr);
  bool soon() const { return badge_ != nullptr; }
  QString nameText() const;
  QString badgeText() const;  // empty without a badge

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* name_;
  QLabel* badge_ = nullptr;
};

// The closing note beside a shield, on a faint "ok" tint.
class TLVInfoFootnote : public QWidget {
  Q_OBJECT
 public:
  explicit TLVInfoFootnote(const QString& textKey, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One station of a flow diagram: icon, title and subtitle centred on a surface;
// a dimmed station draws in "textDim" with a "line" outline.
class TLVFlowStep : public QWidget {
  Q_OBJECT
 public:
  TLVFlowStep(const QString& icon, const QString& titleKey, const QString& subKey, bool dimmed,
              QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool dimmed_;
};

// The chevron between two stations, 14 wide.
class TLVFlowArrow : public QWidget {
  Q_OBJECT
 public:
  explicit TLVFlowArrow(QWidget* parent = nullptr);
};
