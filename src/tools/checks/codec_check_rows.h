#pragma once
// The codec check pane's drawn pieces: a preset tile (its check box symbol,
// name and codec line on a plate that shows whether it is chosen, its note as
// the tooltip) and a result row (verdict symbol and preset name, then the
// error text in the failure colour or the six value cells). Rows are built
// for the theme and language of the moment; the pane builds them anew when
// either changes. Main thread only.
#include "analysis/codec_preset.h"
#include "tools/checks/codec_check.h"

#include <QAbstractButton>

class QLabel;

class CodecPresetTile : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(bool chosen READ chosen)
 public:
  explicit CodecPresetTile(const TLVCodecPreset& preset, QWidget* parent = nullptr);
  bool chosen() const { return chosen_; }
  void showChosen(bool chosen);
  QSize sizeHint() const override;
  // The symbol drawn: "checkmark.square.fill" or "square".
  QString symbol() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TLVCodecPreset preset_;
  bool chosen_ = false;
};

// One result's row; the cells are named "target", "error" or "delta", "tp",
// "overs", "kbps", "shift", "worst"; the verdict symbol's name is the
// property "symbol" of the child "verdict".
QWidget* codecResultRow(const TLVCodecResult& result, QWidget* parent = nullptr);
