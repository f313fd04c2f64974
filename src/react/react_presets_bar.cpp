/*
 * Shows the library's presets as a row of chips and applies the clicked one through the model. A
 * chip is a snapshot: its texts are fixed when it is made, so a change of the library or of the
 * stage tempo throws the chips away and builds new ones. The bar keeps them in chips_ in the same
 * order as in the layout, where a stretch follows them. The header and the label for an empty
 * library live as long as the bar and get their texts and colours from applyTexts.
 */
#include "react/react_presets_bar.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "project/edit_project.h"
#include "react/preset_library.h"
#include "react/react_symbols.h"
#include "react/react_tab_model.h"
#include "react/step_maths.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor presetsWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }

}  // namespace

// The texts have no setters, so another name or length means another chip. A click does not take
// the keyboard focus.
ReactPresetChip::ReactPresetChip(QString icon, QString name, QString length, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), name_(std::move(name)), length_(std::move(length)) {
  setFocusPolicy(Qt::NoFocus);
}

// The fixed parts are the margins, the symbol and two gaps, 9 + 11 + 5 + 5 + 9 = 39, so a name 60
// wide and a length 20 wide give 119. The same numbers step through paintEvent and must change
// together.
QSize ReactPresetChip::sizeHint() const {
  const qreal text = QFontMetricsF(pointFont(10)).horizontalAdvance(name_) +
                     QFontMetricsF(monospacedFont(8)).horizontalAdvance(length_);
  return {static_cast<int>(std::ceil(9 + 11 + 5 + text + 5 + 9)), 24};
}

void ReactPresetChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  // The fill is brighter while the chip is pressed; the button base class asks for the repaint on
  // press and release.
  p.fillPath(shape, presetsWhite(isDown() ? 0.12 : 0.06));
  p.strokePath(shape, QPen(presetsWhite(0.12), 1));
  qreal x = 9;
  p.drawPixmap(QPointF(x, (height() - 11) / 2.0),
               reactSymbol(icon_, 11, themeColor(QStringLiteral("accent2")), devicePixelRatioF()));
  x += 11 + 5;
  const QFont nameFont = pointFont(10);
  const qreal nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name_);
  p.setFont(nameFont);
  p.setPen(presetsWhite(0.85));
  p.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name_);
  x += nameWidth + 5;
  p.setFont(monospacedFont(8));
  p.setPen(presetsWhite(0.4));
  // The length gets everything up to the chip's edge, the right margin included. In a chip 119
  // wide with a name of 60 it starts at 90 and has 29 for a text of 20, so rounding cannot clip
  // it.
  p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, length_);
}

ReactPresetsBar::ReactPresetsBar(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 9, 14, 9);
  stack->setSpacing(5);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  symbol_ = new QLabel(this);
  title_ = new QLabel(this);
  title_->setFont(letterSpaced(pointFont(10, QFont::Bold), 1.5));
  reload_ = new QToolButton(this);
  reload_->setObjectName(QStringLiteral("reloadPresets"));
  reload_->setAutoRaise(true);
  // A shortcut has the window as its context by default, so the key works wherever the focus is in
  // this window. It takes the same path as a click on the button.
  auto* reloadKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), reload_);
  connect(reloadKey, &QShortcut::activated, this, [this] { model_.reloadPresets(); });
  header->addWidget(symbol_);
  header->addWidget(title_);
  header->addStretch(1);
  header->addWidget(reload_);
  stack->addLayout(header);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setWidgetResizable(true);
  // Both scroll bars are off, so the height needs to cover just the chips, which are 24 high.
  scroll_->setFixedHeight(26);
  scroll_->viewport()->setAutoFillBackground(false);
  strip_ = new QWidget;
  row_ = new QHBoxLayout(strip_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(6);
  // This stretch stays last and takes the spare width, so the chips sit together at the left.
  row_->addStretch(1);
  // The strip was created without a parent; the scroll area owns it from here.
  scroll_->setWidget(strip_);
  stack->addWidget(scroll_);
  empty_ = new QLabel(this);
  empty_->setFont(pointFont(10));
  stack->addWidget(empty_);

  connect(reload_, &QToolButton::clicked, this, [this] { model_.reloadPresets(); });
  connect(&model_, &ReactTabModel::presetsChanged, this, &ReactPresetsBar::rebuild);
  // The lengths on the chips are worked out from the tempo, so they go stale when it changes.
  connect(&model_.edit(), &EditProject::stageBPMChanged, this, &ReactPresetsBar::rebuild);
  keepStyled(*this, [this] { applyTexts(); });
  // The first build comes last, because it uses the strip, the row, the scroll area and the empty
  // label.
  rebuild();
}

void ReactPresetsBar::rebuild() {
  // Deleting a widget also takes it out of its layout, so afterwards the row holds just the
  // stretch again and the insert positions start from 0.
  for (ReactPresetChip* chip : chips_) delete chip;
  chips_.clear();
  const std::vector<TlvPreset>& presets = model_.presets().presets();
  const double bpm = model_.edit().stageBPM();
  for (const TlvPreset& preset : presets) {
    auto* chip = new ReactPresetChip(QString::fromStdString(preset.icon), QString::fromStdString(preset.name),
                                     actionDurationText(preset.seq, bpm), strip_);
    chip->setToolTip(talvenLocalized(QStringLiteral("react_assign_hint")));
    // By id: a reload while the chip is pressed leaves no dangling preset.
    connect(chip, &QAbstractButton::clicked, this, [this, id = preset.id] {
      // The preset is looked up at the time of the click. If its id has left the library, the
      // click does nothing.
      if (const std::optional<TlvPreset> p = model_.presets().preset(id)) model_.applyPreset(*p);
    });
    // The count before the push is the new chip's place: the first goes to 0, the third to 2, each
    // in front of the stretch.
    row_->insertWidget(static_cast<int>(chips_.size()), chip);
    chips_.push_back(chip);
  }
  // Exactly one of the two is visible, the chips or the label for an empty library.
  scroll_->setVisible(!presets.empty());
  empty_->setVisible(presets.empty());
}

// The symbols are pixmaps drawn in one colour and for one pixel ratio, so a change of theme needs
// them drawn again, not just a repaint.
void ReactPresetsBar::applyTexts() {
  const qreal ratio = devicePixelRatioF();
  symbol_->setPixmap(reactSymbol(QStringLiteral("books.vertical.fill"), 11, themeColor(QStringLiteral("accent2")), ratio));
  title_->setText(talvenLocalized(QStringLiteral("react_presets")).toUpper());
  setTextColour(title_, presetsWhite(0.7));
  reload_->setIcon(QIcon(reactSymbol(QStringLiteral("arrow.clockwise"), 10, presetsWhite(0.5), ratio)));
  reload_->setToolTip(talvenLocalized(QStringLiteral("react_reload")));
  empty_->setText(talvenLocalized(QStringLiteral("react_no_presets")));
  setTextColour(empty_, presetsWhite(0.4));
}
