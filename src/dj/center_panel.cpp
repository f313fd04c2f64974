/*
 * Stacks the master section, the crossfader with its curve buttons and the card of lane rows in
 * one column, and keeps them in step with the model. User input is written to the model; the
 * model's signals then run the show methods, which read the model again and update the widgets. A
 * change of crossfader or curve also refreshes the lane rows. The widgets belong to their Qt
 * parents, and the pointers kept in members serve only these updates.
 */
#include "dj/center_panel.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "dj/dj_engine.h"
#include "dj/dj_model.h"
#include "dj/iso_slider_detent.h"
#include "dj/lane_row.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kSpacing = 12;
constexpr int kCurveHeight = 20;
constexpr double kCurveRadius = 4;
// Opacity of the white fill on a checked button; the next value is for the unchecked ones.
constexpr qreal kCurveChosen = 0.22;
constexpr qreal kCurveIdle = 0.06;
constexpr double kCenterCardRadius = 8;
constexpr int kCardPadding = 8;

// A curve button: its name on a faint rounded fill, brighter while it is the model's curve.
class DJCurveButton final : public QAbstractButton {
 public:
  DJCurveButton(const std::string& curve, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QString::fromStdString("dj_curve_" + curve));
    // On a button that is not checkable, setChecked() does nothing, and showCurve could mark no
    // choice.
    setCheckable(true);
    setFixedHeight(kCurveHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(pointFont(9, QFont::DemiBold));
    // The object name doubles as the text key, so it must be set before this call.
    localizeText(*this, objectName());
    keepStyled(*this, [] {});  // repainted in the new theme's colours
  }
  // QAbstractButton computes no size from its text, so a base width is given here; the Expanding
  // policy lets the buttons of the row share the space beyond it.
  QSize sizeHint() const override { return {40, kCurveHeight}; }

 protected:
  void nextCheckState() override {}  // the model's curve decides what is checked
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath fill;
    fill.addRoundedRect(QRectF(rect()), kCurveRadius, kCurveRadius);
    painter.fillPath(fill, withOpacity(Qt::white, isChecked() ? kCurveChosen : kCurveIdle));
    painter.setPen(themeColor(QStringLiteral("textPrimary")));
    painter.drawText(rect(), Qt::AlignCenter, text());
  }
};

// The lanes card's rounded "surface2" fill.
class DJCard final : public QWidget {
 public:
  explicit DJCard(QWidget* parent) : QWidget(parent) { keepStyled(*this, [] {}); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCenterCardRadius, kCenterCardRadius);
    painter.fillPath(card, themeColor(QStringLiteral("surface2")));
  }
};

// A thin line in the theme's "line" colour.
QWidget* centerDivider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  // A plain QWidget draws nothing by itself. This makes Qt fill it with the palette's Window
  // colour, which the callback below takes from the theme.
  line->setAutoFillBackground(true);
  keepStyled(*line, [line] {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  });
  return line;
}

QLabel* deckLetter(const QString& letter, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(letter, parent);
  label->setFont(pointFont(11, QFont::Black));
  setTextColour(label, djDeckTextColor(colour));
  return label;
}

QLabel* dimText(const QString& key, int points, QFont::Weight weight, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(pointFont(points, weight));
  // The label is created empty: both its text and its colour come from this callback. The key is
  // captured by value, so the callback does not depend on the caller's string.
  keepStyled(*label, [label, key] {
    label->setText(localized(key));
    setTextColour(label, themeColor(QStringLiteral("textDim")));
  });
  return label;
}

}  // namespace

// The blocks are built before any signal is connected, because the slots use crossfader_,
// curveButtons_ and laneRows_, which crossfaderBlock and lanesCard fill.
DJCenterPanel::DJCenterPanel(DJModel& model, DJCenterServices services, std::unique_ptr<DetentTicker> ticker,
                             QWidget* parent)
    : QWidget(parent), model_(model), services_(services) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSpacing, kSpacing, kSpacing, kSpacing);
  column->setSpacing(kSpacing);
  column->addWidget(new DJMasterSection(model_, services_.master, this));
  column->addWidget(centerDivider(this));
  column->addWidget(crossfaderBlock(std::move(ticker)));
  column->addWidget(centerDivider(this));
  column->addWidget(lanesCard());
  column->addStretch(1);

  // With the panel as context object, Qt drops the connection when the panel is destroyed, so a
  // model that lives longer does not call into it.
  connect(&model_, &DJModel::xfadeChanged, this, [this] {
    showCrossfader();
    showLanes();
  });
  connect(&model_, &DJModel::curveChanged, this, [this] {
    showCurve();
    showLanes();
  });
  connect(&model_, &DJModel::lanesChanged, this, &DJCenterPanel::showLanes);
  connect(&model_, &DJModel::aChanged, this, &DJCenterPanel::showLanes);
  connect(&model_, &DJModel::bChanged, this, &DJCenterPanel::showLanes);
  // The signals report later changes only, so the first state is shown by hand. The slider is
  // built with deck A's colour, which is wrong for a model that starts at 0.8, and no curve button
  // is checked yet.
  showCrossfader();
  showCurve();
}

QWidget* DJCenterPanel::crossfaderBlock(std::unique_ptr<DetentTicker> ticker) {
  auto* block = new QWidget(this);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  auto* legend = new QHBoxLayout;
  legend->addWidget(deckLetter(QStringLiteral("A"), djDeckAColor(), block));
  // The equal stretches on both sides keep the caption between the two letters and push these to
  // the edges.
  legend->addStretch(1);
  legend->addWidget(dimText(QStringLiteral("dj_xfade"), 9, QFont::Normal, block));
  legend->addStretch(1);
  legend->addWidget(deckLetter(QStringLiteral("B"), djDeckBColor(), block));
  column->addLayout(legend);

  // The slider starts at the model's value and its callback writes to the model; showCrossfader
  // carries later model values back into it. The ticker is moved in, so this block can be built
  // only once with it.
  crossfader_ = new IsoSliderDetent(model_.xfade(), {0, 1}, djDeckAColor(), 0.5f, QString(),
                                    [this](float v) { model_.setXfade(v); }, std::move(ticker), block);
  crossfader_->setObjectName(QStringLiteral("dj_crossfader"));
  column->addWidget(crossfader_);

  auto* curves = new QHBoxLayout;
  curves->setSpacing(3);
  for (const std::string& curve : djCurves) {
    auto* button = new DJCurveButton(curve, block);
    connect(button, &QAbstractButton::clicked, this, [this, curve] { selectCurve(curve); });
    curves->addWidget(button);
    // The order must stay that of djCurves: showCurve compares button i with djCurves[i], so a
    // curve skipped here would shift the check mark to a wrong button.
    curveButtons_.push_back(button);
  }
  column->addLayout(curves);
  return block;
}

QWidget* DJCenterPanel::lanesCard() {
  auto* card = new DJCard(this);
  card->setObjectName(QStringLiteral("dj_lanes_card"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
  column->setSpacing(7);
  column->addWidget(dimText(QStringLiteral("dj_lanes"), 10, QFont::DemiBold, card));
  for (const DJGroup& group : djGroups) {
    auto* row = new DJLaneRow(model_, services_.engine, group, card);
    column->addWidget(row);
    // The card owns the row; this pointer is for showLanes and would dangle if a row were deleted
    // without leaving the list.
    laneRows_.push_back(row);
  }
  QLabel* hint = dimText(QStringLiteral("dj_lanes_hint"), 9, QFont::Normal, card);
  // Without wrapping, the hint's full line would set a minimum width for the whole panel.
  hint->setWordWrap(true);
  column->addWidget(hint);
  return card;
}

// No button is touched here. As nextCheckState is empty, the click itself moves no check mark
// either; that happens when curveChanged runs showCurve.
void DJCenterPanel::selectCurve(const std::string& curve) { model_.setCurve(curve); }

void DJCenterPanel::showCrossfader() {
  const float xfade = model_.xfade();
  crossfader_->setValue(xfade);
  // The middle counts as deck B: 0.49 gets A's colour, 0.5 gets B's.
  crossfader_->setTint(xfade < 0.5f ? djDeckAColor() : djDeckBColor());
}

void DJCenterPanel::showCurve() {
  // The buttons form no exclusive group, so each one is set, which clears the old choice along
  // with marking the new. A model curve that is not in djCurves leaves them all unchecked.
  // setChecked() emits no clicked signal, so this does not lead back into selectCurve.
  for (size_t i = 0; i < curveButtons_.size(); ++i) curveButtons_[i]->setChecked(djCurves[i] == model_.curve());
}

void DJCenterPanel::showLanes() {
  // Every row is refreshed whichever signal arrived, since none of the connections passes on which
  // lane or deck changed.
  for (DJLaneRow* row : laneRows_) row->refresh();
}
