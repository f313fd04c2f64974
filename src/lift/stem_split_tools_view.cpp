/*
 * Builds the tools window once and then only mirrors the model into it. User actions go from the
 * vibe bar and the target panel straight to the model, whose changed() signal leads to refresh(),
 * which copies the whole state back into the widgets. The tool card takes a different path and
 * asks the owner to open another window by id. The constructor must create every widget before the
 * first refresh, because refresh uses their pointers unchecked.
 */
#include "lift/stem_split_tools_view.h"

#include "analysis/loudness_target_view.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "lift/lift_symbols.h"
#include "lift/lift_window_look.h"
#include "lift/vibe_bar.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kGround = QColor::fromRgbF(0.11f, 0.11f, 0.11f);
const QColor kBox = QColor::fromRgbF(0.15f, 0.15f, 0.15f);
const QColor kGreen(52, 199, 89);

QColor toolsWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }
// Secondary text: the window's own text at 60 %.
QColor secondary() { return withOpacity(kLiftWindowText, 0.6); }
// Text sizes in points: caption and its smaller second size.
constexpr int kToolsCaption = 11, kToolsCaption2 = 10;

// The key serves twice, as the text to look up and as the object name by which the label can be
// found.
QLabel* keyLabel(const QString& key, const QFont& font, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setFont(font);
  localizeText(*label, key);
  setTextColour(label, colour);
  return label;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  // The colour is written with its alpha (HexArgb); the plain name would drop it and draw the line
  // in solid white.
  line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(toolsWhite(0.12).name(QColor::HexArgb)));
  return line;
}

// A tool's symbol in the accent colour over its name, on a plate of white at 0.06 outlined at 0.10.
class ToolCardButton : public QAbstractButton {
 public:
  ToolCardButton(const QString& symbol, const QString& titleKey, QWidget* parent) : QAbstractButton(parent), symbol_(symbol) {
    setObjectName(titleKey);
    setFixedSize(130, 74);
    setCursor(Qt::PointingHandCursor);
    // The title is set only in this callback, which keeps the drawn text in step with the
    // language.
    followLanguage(*this, [this, titleKey] {
      setText(talvenLocalized(titleKey));
      update();
    });
  }

 protected:
  // Draws the whole card itself, as QAbstractButton has no look of its own. The plate comes first,
  // then its outline, icon and title on top.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    // Inset by half a pixel so the outline, 1 wide and centred on the path, stays inside the
    // widget instead of being cut at its edges.
    plate.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    // A pressed card is filled twice as strongly, 0.12 against 0.06, which is its only pressed
    // look.
    painter.fillPath(plate, toolsWhite(isDown() ? 0.12 : 0.06));
    painter.setPen(QPen(toolsWhite(0.10), 1));
    painter.drawPath(plate);
    const QColor accent = palette().color(QPalette::Highlight);
    // The symbol is made for the screen's pixel ratio, so it stays sharp on a dense display.
    const QPixmap icon = liftSymbol(symbol_, 22, accent, devicePixelRatioF());
    const QFont caption = pointFont(kToolsCaption);
    const int textHeight = QFontMetrics(caption).height();
    // Centres icon (22), gap (6) and text as one block. With a text height of 14 in the 74 high
    // card the icon starts at 16 and the text at 44; the 28 below is 22 + 6 and must follow a
    // change of either.
    const int top = (height() - 22 - 6 - textHeight) / 2;
    painter.drawPixmap((width() - 22) / 2, top, icon);
    painter.setFont(caption);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(QRect(4, top + 28, width() - 8, textHeight), Qt::AlignCenter, text());
  }

 private:
  QString symbol_;
};

}  // namespace

// Takes the model out of its unique_ptr and makes it a child at once, so Qt deletes it with the
// view. The callbacks given to the child widgets reach it through this view.
StemSplitToolsView::StemSplitToolsView(std::unique_ptr<StemSplitToolsModel> model,
                                       std::function<void(const QString& id)> openWindow, QWidget* parent)
    : QScrollArea(parent), model_(model.release()), openWindow_(std::move(openWindow)) {
  model_->setParent(this);
  setObjectName(QStringLiteral("stemSplitTools"));
  setMinimumSize(500, 540);
  setFrameShape(QFrame::NoFrame);
  // Lets the content follow the width of the window, which the wrapping end line needs.
  setWidgetResizable(true);
  auto* content = new QWidget;
  setLiftWindowColours(*this, kGround);
  setLiftWindowColours(*content, kGround);
  // The viewport would otherwise paint its own background over the ground colour.
  viewport()->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(16);
  column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

  auto* header = new QVBoxLayout;
  header->setSpacing(2);
  header->addWidget(keyLabel(QStringLiteral("stemsplit_tools_title"), pointFont(15, QFont::Bold), kLiftWindowText, content));
  header->addWidget(keyLabel(QStringLiteral("stemsplit_tools_sub"), pointFont(kToolsCaption), secondary(), content));
  column->addLayout(header);

  auto* vibe = new QVBoxLayout;
  vibe->setSpacing(6);
  vibe->addWidget(keyLabel(QStringLiteral("stemsplit_vibe"), monospacedFont(11), toolsWhite(0.5), content));
  vibe->addWidget(new TALVENVibeBar([this](const TALVENDistPreset& preset) { model_->applyVibe(preset); }, content));
  column->addLayout(vibe);
  column->addWidget(divider(content));

  column->addWidget(keyLabel(QStringLiteral("stemsplit_tools_more"), monospacedFont(11), toolsWhite(0.5), content));
  auto* tools = new QHBoxLayout;
  tools->setSpacing(10);
  tools->addWidget(toolCard(QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("stemsplit_dist"),
                            QStringLiteral("distEditor")));
  // The stretch takes the spare width and keeps the card at the left.
  tools->addStretch(1);
  column->addLayout(tools);
  column->addWidget(divider(content));

  // The panel starts measurements and exports through these callbacks. It hands over the measured
  // level before the formats while startExport takes it last, so the arguments change places.
  targets_ = new TALVENLoudnessTargetView(
      [this] { model_->measureMix(); },
      [this](const QSet<QString>& ids, float measured, const QSet<QString>& formats) {
        model_->startExport(ids, formats, measured);
      },
      content);
  targets_->setObjectName(QStringLiteral("targetView"));
  // A choice returns to the panel through changed() and refresh(); the model ignores a set equal
  // to its own, which ends the round.
  connect(targets_, &TALVENLoudnessTargetView::selectedChanged, model_, &StemSplitToolsModel::setLoudTargets);
  column->addWidget(targets_);

  progressBox_ = new QWidget(content);
  progressBox_->setObjectName(QStringLiteral("exportProgress"));
  progressBox_->setAutoFillBackground(true);
  // The rule names the box by its object name, so the background and rounded corners do not spread
  // to the labels and the bar inside it.
  progressBox_->setStyleSheet(QStringLiteral("#exportProgress { background: %1; border-radius: 8px; }").arg(kBox.name()));
  auto* box = new QVBoxLayout(progressBox_);
  box->setContentsMargins(10, 10, 10, 10);
  box->setSpacing(4);
  percent_ = new QLabel(progressBox_);
  percent_->setObjectName(QStringLiteral("exportPercent"));
  percent_->setFont(monospacedFont(11));
  setTextColour(percent_, kGreen);
  box->addWidget(percent_);
  file_ = new QLabel(progressBox_);
  file_->setObjectName(QStringLiteral("exportFile"));
  file_->setFont(pointFont(kToolsCaption2));
  setTextColour(file_, secondary());
  box->addWidget(file_);
  bar_ = new QProgressBar(progressBox_);
  bar_->setObjectName(QStringLiteral("exportBar"));
  // Steps of a tenth of a percent, matched by the factor of 1000 in refresh().
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(6);
  bar_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                     " QProgressBar::chunk { background: %2; border-radius: 3px; }")
                          .arg(toolsWhite(0.1).name(QColor::HexArgb), kGreen.name()));
  box->addWidget(bar_);
  column->addWidget(progressBox_);

  end_ = new QLabel(content);
  end_->setObjectName(QStringLiteral("exportEnd"));
  end_->setFont(pointFont(11));
  // The failure line lists every failed name and can grow longer than the window is wide.
  end_->setWordWrap(true);
  column->addWidget(end_);
  column->addStretch(1);
  // The scroll area takes ownership of the content, which had no parent until here.
  setWidget(content);

  // Connected last, when all widgets exist; the direct call after it shows the model's state
  // before any signal has come.
  connect(model_, &StemSplitToolsModel::changed, this, [this] { refresh(); });
  refresh();
}

// The card is made without a parent and gets one when its row is added to the content's layout, so
// a caller must place it in a layout.
QWidget* StemSplitToolsView::toolCard(const QString& symbol, const QString& titleKey, const QString& windowID) {
  auto* card = new ToolCardButton(symbol, titleKey, nullptr);
  connect(card, &QAbstractButton::clicked, this, [this, windowID] {
    // An empty callback makes the card do nothing, where calling it would throw.
    if (openWindow_) openWindow_(windowID);
  });
  return card;
}

// Copies the full state on every signal, without asking what changed, so a new piece of model
// state needs its line here.
void StemSplitToolsView::refresh() {
  targets_->setSelected(model_->loudTargets());
  targets_->setMeasured(model_->measured());
  targets_->setMeasureProgress(model_->measureProgress());
  const std::optional<double> progress = model_->exportProgress();
  progressBox_->setVisible(progress.has_value());
  // One export at a time: the panel waits while one runs.
  targets_->setEnabled(!progress);
  // The texts are written only while an export runs, as the hidden box is not seen. A progress of
  // 0.4567 shows as 46% and puts the bar at 457.
  if (progress) {
    percent_->setText(QString::fromStdString(formatC("%.0f%%", *progress * 100)));
    file_->setText(model_->exportFile());
    bar_->setValue(static_cast<int>(std::lround(*progress * 1000)));
  }
  // The model keeps the end line until the next export ends, so the previous result stays visible
  // while a new one runs.
  end_->setVisible(!model_->exportEnd().isEmpty());
  end_->setText(model_->exportEnd());
}
