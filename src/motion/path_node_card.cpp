/*
 * Shows one node of the path as a card with up to three rows: position and timing, the leg that
 * leaves it, and its corner. The widgets are built once; present() copies a PathNodeCardState into
 * state_, then fills them and shows or hides them by it. User input goes the other way, as a call
 * on the model with state_.index, and the card does not change the node itself. The badge, the
 * painting and the callbacks read the same state_, so it must match the node on show.
 */
#include "motion/path_node_card.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "motion/path_editor_choices.h"
#include "motion/path_editor_model.h"
#include "motion/path_glyph_button.h"
#include "motion/path_number_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>

namespace {

// The node's number on a small rounded plate, bright while the node is selected.
class NodeBadge : public QWidget {
 public:
  // Refers to the card's own state_ rather than a copy, so each paint shows what present() stored
  // last.
  explicit NodeBadge(const PathNodeCardState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setFixedSize(22, 20);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(state_.selected ? QStringLiteral("accent") : QStringLiteral("surface2")));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setFont(monospacedFont(11, QFont::Bold));
    p.setPen(themeColor(state_.selected ? QStringLiteral("base") : QStringLiteral("textDim")));
    p.drawText(rect(), Qt::AlignCenter, QString::number(state_.index + 1));
  }

 private:
  const PathNodeCardState& state_;
};

// A thin upright line between the position and the timing of the header row.
class ShortRule : public QWidget {
 public:
  explicit ShortRule(QWidget* parent) : QWidget(parent) { setFixedSize(1, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setOpacity(0.3);
    p.fillRect(rect(), themeColor(QStringLiteral("textDim")));
  }
};

QHBoxLayout* rowLayout(QWidget* row) {
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  return layout;
}

// A picker with its label hidden: the items' texts, each tagged with its value.
// Only a choice of the user reaches the action.
QComboBox* picker(const QList<PathPickerItem>& items, int width, std::function<void(const QString&)> pick) {
  auto* box = new QComboBox;
  box->setFixedWidth(width);
  // The value is kept as the item's data; the visible text is not read back.
  for (const PathPickerItem& item : items) box->addItem(item.text, item.value);
  // activated is also sent when the user picks the item already shown. With box as the context,
  // the connection ends with the box.
  QObject::connect(box, &QComboBox::activated, box, [box, pick = std::move(pick)](int at) {
    pick(box->itemData(at).toString());
  });
  return box;
}

void showValue(QComboBox* box, const std::string& value) {
  const QSignalBlocker block(box);
  // findData gives -1 for a value that no item carries, and the box then shows no choice.
  box->setCurrentIndex(box->findData(QString::fromStdString(value)));
}

PathGlyphButton* glyphButton(PathGlyph glyph, const QString& role, const QString& tip) {
  auto* button = new PathGlyphButton(glyph, role);
  button->setToolTip(tip);
  return button;
}

}  // namespace

// The last node has a leg only on a loop: of 3 nodes, index 2 fails the test 3 < 3 and needs loop.
bool PathNodeCard::showsLegRow(int index, int count, bool loop) { return loop || index + 1 < count; }

// The first node never has a corner row, nor does a node that holds: index 1 shows it at hold 0
// and hides it at 0.5.
bool PathNodeCard::showsCornerRow(int index, double hold) { return index >= 1 && hold <= 0; }

PathNodeCard::PathNodeCard(PathEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(8, 8, 8, 8);
  stack->setSpacing(5);
  stack->addWidget(buildHeaderRow());
  stack->addWidget(legRow_ = buildLegRow());
  stack->addWidget(cornerRow_ = buildCornerRow());
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
}

QWidget* PathNodeCard::buildHeaderRow() {
  auto* row = new QWidget;
  QHBoxLayout* layout = rowLayout(row);
  layout->addWidget(badge_ = new NodeBadge(state_, row));
  const QString letters[3] = {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
  using Setter = void (PathEditorModel::*)(int, float);
  // Member pointers let one loop wire all three fields, each to its own setter.
  const Setter setters[3] = {&PathEditorModel::setNodeX, &PathEditorModel::setNodeY, &PathEditorModel::setNodeZ};
  for (int axis = 0; axis < 3; ++axis) {
    // The index is read from state_ when the value arrives, not captured, so the card can be
    // presented for another node without being wired again; the other callbacks rely on this too.
    // The setter is captured by value because the local array is gone by then.
    position_[axis] = pathFloatField(letters[axis], 0, [this, set = setters[axis]](float value) {
      (model_.*set)(state_.index, value);
    });
    layout->addWidget(position_[axis]);
  }
  inSpace_ = glyphButton(PathGlyph::scope, QStringLiteral("accent"), localized(QStringLiteral("path_set_in_space")));
  connect(inSpace_, &QAbstractButton::clicked, this, [this] { model_.setNodeInSpace(state_.index); });
  fromObject_ =
      glyphButton(PathGlyph::fromObject, QStringLiteral("textDim"), localized(QStringLiteral("path_from_object")));
  connect(fromObject_, &QAbstractButton::clicked, this, [this] { model_.takeNodeFromObject(state_.index); });
  hold_ = pathNumberField(localized(QStringLiteral("path_hold")), 0,
                          [this](double value) { model_.setNodeHold(state_.index, value); });
  unit_ = picker(pathUnitItems(), 74, [this](const QString& unit) { model_.setNodeUnit(state_.index, unit); });
  up_ = glyphButton(PathGlyph::chevronUp, QStringLiteral("textDim"), localized(QStringLiteral("path_up")));
  // The second argument is the step, -1 towards the start of the path. present() disables this
  // button at index 0.
  connect(up_, &QAbstractButton::clicked, this, [this] { model_.moveNode(state_.index, -1); });
  down_ = glyphButton(PathGlyph::chevronDown, QStringLiteral("textDim"), localized(QStringLiteral("path_down")));
  connect(down_, &QAbstractButton::clicked, this, [this] { model_.moveNode(state_.index, +1); });
  remove_ = glyphButton(PathGlyph::trash, QStringLiteral("warn"), localized(QStringLiteral("path_remove")));
  connect(remove_, &QAbstractButton::clicked, this, [this] { model_.removeNode(state_.index); });
  for (QWidget* control : std::initializer_list<QWidget*>{inSpace_, fromObject_, new ShortRule(row), hold_, unit_})
    layout->addWidget(control);
  // The stretch takes the spare width, which pushes the move and remove buttons to the right edge.
  layout->addStretch(1);
  for (QWidget* control : {up_, down_, remove_}) layout->addWidget(control);
  return row;
}

QWidget* PathNodeCard::buildLegRow() {
  auto* row = new QWidget;
  QHBoxLayout* layout = rowLayout(row);
  // 22 is the badge's width; less the row spacing of 6 this makes a spacer of 16.
  layout->addSpacing(22 - layout->spacing());
  travel_ = pathNumberField(localized(QStringLiteral("path_travel")), 0,
                            [this](double value) { model_.setNodeTravel(state_.index, value); });
  way_ = picker(pathWayItems(), 88, [this](const QString& way) { model_.setNodeWay(state_.index, way); });
  ease_ = picker(keyedPickerItems(pathEaseValues(), QStringLiteral("path_ease_")), 104,
                 [this](const QString& ease) { model_.setNodeEase(state_.index, ease); });
  for (QWidget* control : std::initializer_list<QWidget*>{travel_, way_, ease_}) layout->addWidget(control);

  // The arc controls share a parent widget, so present() shows or hides all four with one call.
  arc_ = new QWidget(row);
  QHBoxLayout* arcLayout = rowLayout(arc_);
  arcRadius_ = pathFloatField(QStringLiteral("R"), 0, [this](float value) {
    model_.setNodeArcRadius(state_.index, value);
  });
  axis_ = picker(pathAxisItems(), 56, [this](const QString& axis) { model_.setNodeArcAxis(state_.index, axis); });
  arcAngle_ = pathFloatField(QStringLiteral("°"), 0, [this](float value) {
    model_.setNodeArcAngle(state_.index, value);
  });
  // Glyph and colour are only start values here; present() sets them from the node's arcFlip.
  flip_ = glyphButton(PathGlyph::uturnUp, QStringLiteral("textDim"), localized(QStringLiteral("path_arc_flip")));
  connect(flip_, &QAbstractButton::clicked, this, [this] { model_.toggleNodeArcFlip(state_.index); });
  for (QWidget* control : std::initializer_list<QWidget*>{arcRadius_, axis_, arcAngle_, flip_})
    arcLayout->addWidget(control);
  layout->addWidget(arc_);
  layout->addStretch(1);
  return row;
}

QWidget* PathNodeCard::buildCornerRow() {
  auto* row = new QWidget;
  QHBoxLayout* layout = rowLayout(row);
  layout->addSpacing(22 - layout->spacing());
  auto* label = new QLabel(localized(QStringLiteral("path_corner")), row);
  label->setFont(pointFont(10));
  QPalette dim = label->palette();
  dim.setColor(QPalette::WindowText, themeColor(QStringLiteral("textDim")));
  label->setPalette(dim);
  corner_ = picker(keyedPickerItems(pathCornerValues(), QStringLiteral("path_corner_")), 116,
                   [this](const QString& corner) { model_.setNodeCorner(state_.index, corner); });
  cornerRadius_ = pathFloatField(localized(QStringLiteral("path_corner_radius")), 0, [this](float value) {
    model_.setNodeCornerRadius(state_.index, value);
  });
  cornerAmount_ = pathFloatField(localized(QStringLiteral("path_corner_amount")), 0, [this](float value) {
    model_.setNodeCornerAmount(state_.index, value);
  });
  for (QWidget* control : std::initializer_list<QWidget*>{label, corner_, cornerRadius_, cornerAmount_})
    layout->addWidget(control);
  layout->addStretch(1);
  return row;
}

void PathNodeCard::present(const PathNodeCardState& state) {
  // Skips the work when nothing changed. shown_ is needed because a first state equal to the
  // default state_ must still fill the widgets.
  if (shown_ && state == state_) return;
  shown_ = true;
  // Stored before the widgets are touched, so a callback or paint that follows uses the new node's
  // index.
  state_ = state;
  const TALVENPathNode& node = state.node;
  const float xyz[3] = {node.x, node.y, node.z};
  for (int axis = 0; axis < 3; ++axis) position_[axis]->setValue(xyz[axis]);
  fromObject_->setEnabled(state.hasTrack);
  hold_->setValue(node.hold);
  showValue(unit_, node.unit);
  up_->setEnabled(state.index > 0);
  // With 3 nodes, index 1 can move down (2 < 3) and index 2 cannot.
  down_->setEnabled(state.index + 1 < state.count);
  // The card does not offer to remove the last remaining node.
  remove_->setEnabled(state.count >= 2);

  legRow_->setVisible(showsLegRow(state.index, state.count, state.loop));
  // Values are filled in even while their row is hidden, so a row is current when it appears
  // later.
  travel_->setValue(node.travel);
  showValue(way_, node.way);
  showValue(ease_, node.ease);
  arc_->setVisible(node.way == "arc");
  arcRadius_->setValue(node.arcRadius);
  showValue(axis_, node.arcAxis);
  arcAngle_->setValue(node.arcAngle);
  flip_->setGlyph(node.arcFlip ? PathGlyph::uturnDown : PathGlyph::uturnUp,
                  node.arcFlip ? QStringLiteral("accent") : QStringLiteral("textDim"));

  cornerRow_->setVisible(showsCornerRow(state.index, node.hold));
  showValue(corner_, node.corner);
  // A round corner shows the radius, a sharp one neither field, and other kinds the amount.
  cornerRadius_->setVisible(node.corner == "round");
  cornerRadius_->setValue(node.cornerRadius);
  cornerAmount_->setVisible(node.corner != "sharp" && node.corner != "round");
  cornerAmount_->setValue(node.cornerAmount);
  update();
  badge_->update();
}

void PathNodeCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1 pixel pen is centred on the edge, so half a pixel of inset keeps the whole outline inside
  // the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QColor fill = themeColor(state_.selected ? QStringLiteral("accent") : QStringLiteral("surface"));
  fill.setAlphaF(state_.selected ? 0.08f : 0.5f);
  QColor outline = themeColor(state_.selected ? QStringLiteral("accent") : QStringLiteral("line"));
  // While the card is not selected, the line colour keeps the alpha the theme gives it.
  if (state_.selected) outline.setAlphaF(0.5f);
  QPen pen(outline, 1);
  pen.setJoinStyle(Qt::MiterJoin);
  pen.setMiterLimit(10);
  p.setPen(pen);
  p.setBrush(fill);
  p.drawRoundedRect(box, 6, 6);
}

void PathNodeCard::mousePressEvent(QMouseEvent* event) {
  // Selection goes by the node's id, not its index. Presses that child widgets ignore, such as
  // those on the badge, arrive here as well.
  if (event->button() == Qt::LeftButton) model_.selectNode(state_.node.id);
  // The base class ignores the press, so it travels on to the parent widget.
  QWidget::mousePressEvent(event);
}
