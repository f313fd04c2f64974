#pragma once
// The pieces of the delivery pack pane: a stem's chip (its symbol, name and
// second line; a vocal stem in "accent"), a line of the versions table (the
// tick, the name, the suffix field, the range and the content) and a line of
// the results (status and file, length, peak, and the protection note or the
// error). Colours follow the theme at each paint or styling. Main thread only.
#include "tools/delivery/delivery_pack_engine.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QLineEdit;

// A plain button showing one stem; a click is the pane's to handle.
class DeliveryStemChip : public QAbstractButton {
  Q_OBJECT
 public:
  DeliveryStemChip(const TLVDeliveryPackStem& stem, QWidget* parent = nullptr);
  const QUuid& stemId() const { return id_; }
  bool vocal() const { return vocal_; }
  // "mic.fill" for a vocal stem, else "waveform".
  QString symbol() const;
  // The error, "vocal", the role or "—".
  const QString& secondLine() const { return second_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QUuid id_;
  bool vocal_;
  bool failed_;
  QString second_;
};

// The table's tick: a square, filled with a check mark in "accent" while
// checked, else outlined in "textDim". Checkable; a click toggles it.
class DeliveryTick : public QAbstractButton {
  Q_OBJECT
 public:
  explicit DeliveryTick(QWidget* parent = nullptr);
  // "checkmark.square.fill" or "square".
  QString symbol() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One version of the table. The tick and the suffix field report the user's
// edits; showVersion shows the version as the model holds it.
class DeliveryVersionRow : public QWidget {
  Q_OBJECT
 public:
  explicit DeliveryVersionRow(QWidget* parent = nullptr);
  void showVersion(const TLVDeliveryPackVersion& version, const std::vector<TLVDeliveryPackStem>& stems);
  DeliveryTick& tick() const { return *tick_; }
  QLineEdit& suffix() const { return *suffix_; }

 Q_SIGNALS:
  void ticked(bool enabled);
  void suffixEdited(const QString& suffix);

 private:
  DeliveryTick* tick_;
  QLabel* name_;
  QLineEdit* suffix_;
  QLabel* range_;
  QLabel* content_;
};

// One result's line; object names "status", "file", "seconds", "peak", "note".
QWidget* deliveryResultRow(const TLVDeliveryPackResult& result, QWidget* parent);
