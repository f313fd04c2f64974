/*
 * Shows one filter band and reports the user's edits through the callbacks in edits_. The row
 * stores nothing of the band beyond what its controls display and on_, which decides whether
 * paintEvent tints the background. The owner calls showBand to bring the controls in line with the
 * stored band.
 */
#include "mixing/rig_fx_band_row.h"

#include "app/iso_number_field.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "mixing/rig_fx_bands.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

RigFXBandRow::RigFXBandRow(int band, RigFXBandEdits edits, QWidget* parent)
    : QWidget(parent), edits_(std::move(edits)) {
  setObjectName(QStringLiteral("band%1").arg(band));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(8);
  number_ = new QLabel(QString::number(band + 1), this);
  number_->setFont(monospacedFont(9));
  number_->setFixedWidth(12);
  kind_ = new QComboBox(this);
  kind_->setFixedWidth(108);
  // The kind itself is kept as item data and the visible text stays empty until applyTexts.
  // Lookups go by the data, so a change of language does not affect them.
  for (const std::string_view kind : rigFXKinds) kind_->addItem(QString(), QString::fromLatin1(kind.data(), int(kind.size())));
  // activated fires for a user's choice only, so setCurrentIndex in showBand does not come back as
  // an edit.
  connect(kind_, &QComboBox::activated, this, [this](int index) {
    if (edits_.type) edits_.type(kind_->itemData(index).toString().toStdString());
  });
  const TALVENFilterSpec start = rigFXDefaultBand();
  // The parameter edits was moved from in the initialiser list, so the fields take their callbacks
  // from edits_.
  freq_ = new IsoNumberField(QStringLiteral("Hz"), start.freq, edits_.freq, this);
  q_ = new IsoNumberField(QStringLiteral("Q"), start.q, edits_.q, this);
  gain_ = new IsoNumberField(QStringLiteral("dB"), start.gainDB, edits_.gain, this);
  gainOpacity_ = new QGraphicsOpacityEffect(gain_);
  gain_->setGraphicsEffect(gainOpacity_);
  row->addWidget(number_);
  row->addWidget(kind_);
  row->addWidget(freq_);
  row->addWidget(q_);
  row->addWidget(gain_);
  row->addStretch(1);
  keepStyled(*this, [this] { applyTexts(); });
  showBand(start);
}

void RigFXBandRow::applyTexts() {
  setTextColour(number_, themeColor(QStringLiteral("textDim")));
  for (int i = 0; i < kind_->count(); ++i) {
    const QString key = QStringLiteral("fx_") + kind_->itemData(i).toString();
    kind_->setItemText(i, localized(key));
  }
}

void RigFXBandRow::showBand(const TALVENFilterSpec& band) {
  // An unknown kind gives index −1, which leaves the picker without a choice.
  const int index = kind_->findData(QString::fromStdString(band.type));
  kind_->setCurrentIndex(index);
  freq_->setValue(band.freq);
  q_->setValue(band.q);
  gain_->setValue(band.gainDB);
  gainOpacity_->setOpacity(bandUsesGain(band.type) ? 1.0 : 0.25);
  on_ = band.type != "off";
  update();
}

qreal RigFXBandRow::gainOpacity() const { return gainOpacity_->opacity(); }

void RigFXBandRow::paintEvent(QPaintEvent*) {
  if (!on_) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 5, 5);
  painter.fillPath(shape, withOpacity(Qt::white, 0.04));
}
