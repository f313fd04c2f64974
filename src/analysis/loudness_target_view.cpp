#include "analysis/loudness_target_view.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analysis/loudness_target.h"
#include "core/localized_text.h"

namespace {

const QColor kGreen(52, 199, 89);
const QColor kOrange(255, 149, 0);
const QColor kCyan(50, 173, 230);
const QColor kSecondary(152, 152, 157);

QColor white(double level) {
  const int v = static_cast<int>(std::lround(level * 255));
  return QColor(v, v, v);
}

// Fonts of the panel's text styles, relative to the application font.
QFont styled(QFont font, double pointDelta, bool bold = false) {
  if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() + pointDelta);
  font.setBold(bold);
  return font;
}
QFont headlineFont() { return styled(QFont(), 2, true); }
QFont bodyFont() { return styled(QFont(), 1); }
QFont calloutFont() { return QFont(); }
QFont captionFont() { return styled(QFont(), -1); }
QFont smallCaptionFont() { return styled(QFont(), -2); }
QFont monospaced(QFont like) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (like.pointSizeF() > 0) font.setPointSizeF(like.pointSizeF());
  font.setBold(like.bold());
  return font;
}

// Text colours are style sheets: a row's style sheet would override a palette.
void setColor(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(font);
  setColor(label, color);
  return label;
}

// A symbol of the panel: the desktop theme's icon when it has one, else a glyph.
void setSymbol(QLabel* label, const char* themeIcon, const QString& glyph, const QColor& color) {
  const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeIcon));
  if (!icon.isNull()) {
    label->setPixmap(icon.pixmap(16, 16));
  } else {
    label->setText(glyph);
    setColor(label, color);
  }
}

}  // namespace

TALVENLoudnessTargetView::TALVENLoudnessTargetView(MeasureAction onMeasure, ExportAction onExport,
                                                   QWidget* parent)
    : QWidget(parent), onMeasure_(std::move(onMeasure)), onExport_(std::move(onExport)) {
  setFixedWidth(460);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, white(0.11));
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Button, white(0.23));
  p.setColor(QPalette::Base, white(0.16));
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Highlight, kCyan);
  setPalette(p);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  column->addWidget(textLabel(talvenLocalized(QStringLiteral("loud_title")), headlineFont(), Qt::white, this));
  column->addWidget(textLabel(talvenLocalized(QStringLiteral("loud_sub")), captionFont(), kSecondary, this));

  // Measure row.
  auto* measureRow = new QHBoxLayout();
  measureRow->setSpacing(10);
  measureRow->setContentsMargins(0, 4, 0, 4);
  measureButton_ = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-find")),
                                   talvenLocalized(QStringLiteral("loud_measure")), this);
  measureButton_->setObjectName(QStringLiteral("measureButton"));
  connect(measureButton_, &QPushButton::clicked, this, [this] {
    if (onMeasure_) onMeasure_();
  });
  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 1000);
  progressBar_->setTextVisible(false);
  progressBar_->setFixedWidth(90);
  progressLabel_ = textLabel({}, monospaced(styled(QFont(), 0)), kSecondary, this);
  progressLabel_->setObjectName(QStringLiteral("progressLabel"));
  {
    QFont f = progressLabel_->font();
    f.setPointSizeF(11);
    progressLabel_->setFont(f);
  }
  notMeasuredLabel_ =
      textLabel(talvenLocalized(QStringLiteral("loud_not_measured")), captionFont(), kOrange, this);
  notMeasuredLabel_->setObjectName(QStringLiteral("notMeasuredLabel"));
  measuredLabel_ = textLabel({}, monospaced(styled(bodyFont(), 0, true)), Qt::white, this);
  measuredLabel_->setObjectName(QStringLiteral("measuredLabel"));
  measuredCheck_ = new QLabel(this);
  setSymbol(measuredCheck_, "emblem-ok-symbolic", QStringLiteral("✔"), kGreen);
  measureRow->addStretch();
  for (QWidget* w : std::initializer_list<QWidget*>{measureButton_, progressBar_, progressLabel_,
                                                    notMeasuredLabel_, measuredLabel_, measuredCheck_})
    measureRow->addWidget(w);
  measureRow->addStretch();
  column->addLayout(measureRow);

  // One row per target.
  for (const TALVENLoudnessTarget& target : TALVENLoudnessTarget::all()) {
    const QString id = QString::fromStdString(target.id);
    Row row;
    row.button = new QPushButton(this);
    row.button->setObjectName(QStringLiteral("row_") + id);
    row.button->setFlat(true);
    row.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* content = new QHBoxLayout(row.button);
    content->setContentsMargins(10, 10, 10, 10);
    content->setSpacing(10);
    row.check = new QLabel(row.button);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(textLabel(QString::fromStdString(target.name), calloutFont(), Qt::white, row.button));
    // Whole numbers drop the fraction toward zero.
    const QString detail = QString::number(static_cast<int>(target.lufsTarget)) + QStringLiteral(" LUFS · ") +
                           QString::number(static_cast<int>(target.truePeakDB)) + QStringLiteral(" dBTP · ") +
                           QString::fromStdString(target.note);
    texts->addWidget(textLabel(detail, smallCaptionFont(), kSecondary, row.button));
    row.difference = textLabel({}, monospaced(captionFont()), Qt::white, row.button);
    row.difference->setObjectName(QStringLiteral("difference_") + id);
    content->addWidget(row.check);
    content->addLayout(texts);
    content->addStretch();
    content->addWidget(row.difference);
    row.button->setMinimumHeight(content->sizeHint().height());
    connect(row.button, &QPushButton::clicked, this, [this, id] { toggle(id); });
    column->addWidget(row.button);
    rows_.push_back(row);
  }

  if (onExport_) {
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* formats = new QHBoxLayout();
    formats->setSpacing(16);
    formats->addStretch();
    formats->addWidget(textLabel(talvenLocalized(QStringLiteral("loud_formats")), captionFont(), kSecondary, this));
    admCheck_ = new QCheckBox(QStringLiteral("ADM-BWF"), this);
    admCheck_->setObjectName(QStringLiteral("admCheck"));
    tlvCheck_ = new QCheckBox(QStringLiteral("TLV"), this);
    tlvCheck_->setObjectName(QStringLiteral("tlvCheck"));
    for (QCheckBox* box : {admCheck_, tlvCheck_}) {
      box->setFont(captionFont());
      box->setChecked(true);
      connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
      formats->addWidget(box);
    }
    formats->addStretch();
    column->addLayout(formats);

    measureFirstLabel_ = textLabel(QStringLiteral("⚠ ") + talvenLocalized(QStringLiteral("loud_measure_first")),
                                   captionFont(), kOrange, this);
    measureFirstLabel_->setObjectName(QStringLiteral("measureFirstLabel"));
    column->addWidget(measureFirstLabel_);

    exportButton_ = new QPushButton(QIcon::fromTheme(QStringLiteral("document-export")), {}, this);
    exportButton_->setObjectName(QStringLiteral("exportButton"));
    exportButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(exportButton_, &QPushButton::clicked, this, [this] { runExport(); });
    column->addWidget(exportButton_);
  }
  refresh();
}

void TALVENLoudnessTargetView::setSelected(const QSet<QString>& ids) {
  selected_ = ids;
  refresh();
}

void TALVENLoudnessTargetView::setMeasured(std::optional<float> lufs) {
  measured_ = lufs;
  refresh();
}

void TALVENLoudnessTargetView::setMeasureProgress(double progress) {
  measureProgress_ = progress;
  refresh();
}

bool TALVENLoudnessTargetView::admFormatOn() const { return admCheck_ ? admCheck_->isChecked() : true; }
bool TALVENLoudnessTargetView::tlvFormatOn() const { return tlvCheck_ ? tlvCheck_->isChecked() : true; }

QColor TALVENLoudnessTargetView::differenceColor(float differenceDB) {
  if (std::fabs(differenceDB) < 0.1f) return kGreen;
  return differenceDB > 0 ? kOrange : kCyan;
}

void TALVENLoudnessTargetView::toggle(const QString& id) {
  if (!selected_.remove(id)) selected_.insert(id);
  refresh();
  Q_EMIT selectedChanged(selected_);
}

void TALVENLoudnessTargetView::refresh() {
  const bool measuring = measureProgress_ > 0;
  measureButton_->setEnabled(!measuring);
  progressBar_->setVisible(measuring);
  progressLabel_->setVisible(measuring);
  progressBar_->setValue(static_cast<int>(std::lround(std::clamp(measureProgress_, 0.0, 1.0) * 1000)));
  progressLabel_->setText(QString::asprintf("%.0f%%", measureProgress_ * 100));
  notMeasuredLabel_->setVisible(!measuring && !measured_);
  measuredLabel_->setVisible(!measuring && measured_.has_value());
  measuredCheck_->setVisible(!measuring && measured_.has_value());
  if (measured_) measuredLabel_->setText(QString::asprintf("%.1f LUFS", static_cast<double>(*measured_)));

  const auto& targets = TALVENLoudnessTarget::all();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const bool on = selected_.contains(QString::fromStdString(targets[i].id));
    row.button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 8px; }")
                                  .arg(white(on ? 0.18 : 0.14).name()));
    row.check->clear();
    if (on)
      setSymbol(row.check, "emblem-ok-symbolic", QStringLiteral("✔"), kGreen);
    else
      setSymbol(row.check, "radio-unchecked-symbolic", QStringLiteral("○"), kSecondary);
    row.difference->setVisible(measured_.has_value());
    if (measured_) {
      const float d = targets[i].lufsTarget - *measured_;
      row.difference->setText(QString::asprintf("%+.1f dB", static_cast<double>(d)));
      setColor(row.difference, differenceColor(d));
    }
  }

  if (exportButton_) {
    const int formats = (admFormatOn() ? 1 : 0) + (tlvFormatOn() ? 1 : 0);
    const int n = static_cast<int>(selected_.size()) * formats;
    exportButton_->setText(n < 1 ? talvenLocalized(QStringLiteral("loud_export"))
                                 : talvenLocalizedFormat(QStringLiteral("loud_export_n"), {n}));
    exportButton_->setEnabled(!selected_.isEmpty() && measured_.has_value() && formats > 0);
    measureFirstLabel_->setVisible(!measured_);
  }
}

void TALVENLoudnessTargetView::runExport() {
  if (!measured_ || !onExport_) return;
  QSet<QString> formats;
  if (admFormatOn()) formats.insert(QStringLiteral("adm"));
  if (tlvFormatOn()) formats.insert(QStringLiteral("tlv"));
  onExport_(selected_, *measured_, formats);
}
