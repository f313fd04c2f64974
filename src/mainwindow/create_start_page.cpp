/*
 * Builds what an edit workspace shows at its start: a three-line caption, and a page with a
 * gradient title, a hint and a row of four action buttons. Both widgets keep a reference to the
 * project, which must outlive them, and set their texts and theme colours in applyTexts, so one
 * call brings them up to date. The order of the button row is relied on in several places: the
 * first is styled as the main action and the third restores a session. That third button follows
 * the manifest on disk, checked once at construction and again at each paint.
 */
#include "mainwindow/create_start_page.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "mainwindow/studio_content_view.h"
#include "project/edit_project.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Style sheets take alpha here as 0 to 255, so 0.5 becomes 128.
QString whiteText(double alpha) { return QStringLiteral("color: rgba(255,255,255,%1);").arg(qRound(alpha * 255)); }

QString rgb(const QColor& c) { return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

// The start page's title: its text filled with a gradient from "accent2" at the
// leading edge through "glow" to "accent" at the trailing edge.
class GradientTitle : public QWidget {
 public:
  explicit GradientTitle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("edit_mode"));
    setFont(pointFont(34, QFont::DemiBold));
  }
  // The size hint depends on the text, so the layout is told as well; the repaint covers a new
  // text of the same width.
  void setText(const QString& text) {
    text_ = text;
    updateGeometry();
    update();
  }
  QString text() const { return text_; }
  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    // Two pixels more than the text needs: once centred, an advance of 200 in a width of 202
    // starts at 1.
    return {metrics.horizontalAdvance(text_) + 2, metrics.height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    QPainterPath path;
    const qreal left = (width() - metrics.horizontalAdvance(text_)) / 2.0;
    // addText takes the baseline as its y, so the ascent puts the top of the line at the widget's
    // top edge.
    path.addText(left, metrics.ascent(), font(), text_);
    const QRectF box = path.boundingRect();
    // A right-to-left layout swaps the gradient's ends, as its leading edge is on the right.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QLinearGradient fill(rtl ? box.topRight() : box.topLeft(), rtl ? box.topLeft() : box.topRight());
    fill.setColorAt(0, themeColor(QStringLiteral("accent2")));
    fill.setColorAt(0.5, themeColor(QStringLiteral("glow")));
    fill.setColorAt(1, themeColor(QStringLiteral("accent")));
    painter.fillPath(path, fill);
  }

 private:
  QString text_;
};

// An empty folder must be ruled out first: QDir would take it as the current directory, and a
// manifest.json lying there would count as the project's.
bool hasManifest(const EditProject& edit) {
  return !edit.projectDir().isEmpty() && QFileInfo(QDir(edit.projectDir()).filePath(QStringLiteral("manifest.json"))).isFile();
}

}  // namespace

QString captionTitle(const EditProject& edit) {
  return edit.title().empty() ? localized(QStringLiteral("untitled")) : QString::fromStdString(edit.title());
}

EditWorkspaceCaption::EditWorkspaceCaption(EditProject& edit, QWidget* parent) : QWidget(parent), edit_(edit) {
  setObjectName(QStringLiteral("editWorkspaceCaption"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  for (QLabel*& line : lines_) {
    line = new QLabel(this);
    line->setMinimumWidth(1);  // the panel may cut the caption short at its control column
    column->addWidget(line);
  }
  lines_[0]->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  lines_[1]->setFont(pointFont(13, QFont::DemiBold));
  lines_[1]->setStyleSheet(whiteText(0.9));
  lines_[2]->setFont(pointFont(11));
  connect(&edit_, &EditProject::titleChanged, this, &EditWorkspaceCaption::applyTexts);
  keepStyled(*this, [this] { applyTexts(); });
}

// Runs for a new title as well as for a new style. The middle line gets no colour here because its
// white is fixed in the constructor. The final adjustSize fits the caption to texts whose width
// may have changed.
void EditWorkspaceCaption::applyTexts() {
  lines_[0]->setText(localized(QStringLiteral("space")).toUpper());
  setTextColour(lines_[0], themeColor(QStringLiteral("accent")));
  setTextColour(lines_[2], themeColor(QStringLiteral("textDim")));
  lines_[1]->setText(captionTitle(edit_));
  lines_[2]->setText(localized(QStringLiteral("edit_drag_hint")));
  adjustSize();
}

EditEmptyState::EditEmptyState(EditProject& edit, EditStartActions actions, QWidget* parent)
    : QWidget(parent), edit_(edit) {
  setObjectName(QStringLiteral("editEmptyState"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  title_ = new GradientTitle(this);
  column->addWidget(title_, 0, Qt::AlignHCenter);
  hint_ = new QLabel(this);
  hint_->setStyleSheet(whiteText(0.5));
  hint_->setAlignment(Qt::AlignCenter);
  column->addWidget(hint_, 0, Qt::AlignHCenter);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addStretch(1);
  // Each key serves as both the button's object name and its text key, which applyTexts looks up
  // again. Moving an entry means changing the uses of buttons_[2] and buttons_.front() too.
  const std::pair<const char*, std::function<void()>> entries[] = {{"add_audio", std::move(actions.importAudio)},
                                                                   {"open_tlv", std::move(actions.openPackage)},
                                                                   {"restore_session", std::move(actions.restoreSession)},
                                                                   {"new_project", std::move(actions.newProject)}};
  for (const auto& [key, action] : entries) {
    auto* button = new QPushButton(this);
    button->setObjectName(QLatin1String(key));
    button->setFont(pointFont(12, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    // The action is captured by copy because the array ends with the constructor. An empty action
    // leaves the click without effect, where calling it would throw.
    connect(button, &QPushButton::clicked, this, [action] {
      if (action) action();
    });
    row->addWidget(button);
    buttons_ << button;
  }
  row->addStretch(1);
  column->addLayout(row);
  buttons_[2]->setVisible(hasManifest(edit_));
  keepStyled(*this, [this] { applyTexts(); });
}

QList<QPushButton*> EditEmptyState::shownButtons() const {
  QList<QPushButton*> shown;
  // isHidden reads the button's own flag, so the answer also holds before the page is on screen,
  // when isVisible would be false for all of them.
  for (QPushButton* button : buttons_)
    if (!button->isHidden()) shown << button;
  return shown;
}

void EditEmptyState::applyTexts() {
  // The cast holds because the constructor stores a GradientTitle in title_ and nothing here
  // replaces it.
  static_cast<GradientTitle*>(title_)->setText(localized(QStringLiteral("edit_mode")));
  hint_->setText(localized(QStringLiteral("edit_drop_hint")));
  const QColor accent2 = themeColor(QStringLiteral("accent2"));
  const QString padding = QStringLiteral("padding: 6px 10px; border-radius: 6px;");
  for (QPushButton* button : buttons_) {
    button->setText(localized(button->objectName()));
    const bool prominent = button == buttons_.front();
    button->setStyleSheet(
        prominent ? QStringLiteral("QPushButton { background: %1; color: %4; border: none; %2 }"
                                   "QPushButton:pressed { background: %3; }")
                        .arg(rgb(accent2), padding, rgb(accent2.darker(130)), rgb(contrastTextColor(accent2)))
                  : QStringLiteral("QPushButton { background: rgba(255,255,255,20); color: white; "
                                   "border: 1px solid rgba(255,255,255,46); %1 }"
                                   "QPushButton:pressed { background: rgba(255,255,255,46); }")
                        .arg(padding));
  }
  adjustSize();
}

void EditEmptyState::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPushButton* restore = buttons_[2];
  const bool offered = hasManifest(edit_);
  // Stops here when the button already matches the disk. This also ends the cycle: the change
  // below can cause another paint, which then finds both sides equal.
  if (offered == !restore->isHidden()) return;
  restore->setVisible(offered);
  adjustSize();
  // Sent after the resize, so a directly connected receiver sees the new size and the new set of
  // shown buttons.
  Q_EMIT buttonsChanged();
}

// The scenes are synced only after a restore that reports success; otherwise the view is left as
// it was.
void restoreLastSession(StudioContentView& view) {
  if (view.edit().restoreSession()) view.syncObjectsToScenes();
}
