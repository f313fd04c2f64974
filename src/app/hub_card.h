#pragma once
// The cards and the header of the hub pages (import, export, lift): a card is
// a plain, focusable button with a symbol, a title, an optional badge and a
// wrapping description on a rounded surface, pressed by a click anywhere on it
// or by Space or Return while it has the focus; an unavailable card is disabled,
// dim, badged and hinted. The page's header is its title upper-cased over a
// subtitle. Colours follow the shared theme, texts the language. Main thread.
#include <QAbstractButton>
#include <QString>

class QLabel;

struct HubCardContent {
  QString symbol;          // a controlSymbol name
  QString titleKey;        // also the card's identity
  QString descriptionKey;
  bool available = true;
  QString badgeKey;  // shown, with hintKey as the hover hint, on an unavailable card
  QString hintKey;
};

class HubCard : public QAbstractButton {
  Q_OBJECT

 public:
  explicit HubCard(HubCardContent content, QWidget* parent = nullptr);

  const HubCardContent& content() const { return content_; }
  // The 2-point ring of the focused card; the page's model decides.
  void setRingShown(bool shown);
  bool ringShown() const { return ring_; }
  // What the card shows, as the user reads it.
  QString titleText() const;
  QString descriptionText() const;
  QString badgeText() const;  // empty without a badge
  bool badgeShown() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // Keyboard focus came or went.
  void focusChanged(bool focused);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyStyle();

  HubCardContent content_;
  bool ring_ = false;
  QLabel* symbol_;
  QLabel* title_;
  QLabel* badge_ = nullptr;
  QLabel* description_;
};

// The page header: the title key's text upper-cased (12 pt medium
// monospaced, letter spacing 2, in titleRole) over the subtitle (11 pt,
// textDim), `spacing` points apart.
QWidget* hubHeader(const QString& titleKey, const QString& subtitleKey, const QString& titleRole, int spacing,
                   QWidget* parent = nullptr);
