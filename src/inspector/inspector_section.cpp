/*
 * Builds one collapsible section from its table entry: a header with a dot or mark, a title that
 * opens and closes it, an optional reset button, then the content and a divider. The closures of
 * the entry decide which parts exist and do the writing to the track. The open state is kept by
 * the view and read back after each toggle, while the dot follows the track through
 * whenTrackChanges. Clicks on dot and reset do not repaint anything here; the result arrives with
 * the view's next fresh copy.
 */
#include "inspector/inspector_section.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A flat button whose whole rectangle is its label.
QToolButton* plainButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
  return button;
}

// A hairline in the primary text colour at the divider's opacity.
class SectionDivider : public QWidget {
 public:
  explicit SectionDivider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setObjectName(QStringLiteral("sectionDivider"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The colour is looked up at paint time, so a repaint is enough to pick up another theme.
    painter.fillRect(rect(), withOpacity(themeColor(QStringLiteral("textPrimary")), 0.18));
  }
};

}  // namespace

InspectorSection::InspectorSection(EditInspectorView& view, const InspectorSectionEntry& entry, QWidget* parent)
    : QWidget(parent), view_(view), entry_(entry) {
  setObjectName(QStringLiteral("section_") + entry.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 7, 0, 7);
  row->setSpacing(8);
  const qreal ratio = devicePixelRatioF();
  // An entry with isOn gets a dot that shows its state; one without gets a fixed mark with no
  // click action.
  if (entry.isOn) {
    auto* dot = plainButton(header);
    dot->setObjectName(QStringLiteral("sectionDot"));
    dot->setIconSize(QSize(9, 9));
    // Asks for the opposite of what is shown: a lit dot calls setOn with false. dotLit_ itself
    // changes in showDot, so a write that has no effect leaves the dot as it was.
    connect(dot, &QToolButton::clicked, this, [this] {
      if (entry_.setOn) entry_.setOn(view_, !dotLit_);
    });
    // Must be set before showDot runs, which draws through dot_.
    dot_ = dot;
    row->addWidget(dot);
    showDot(view.track());
    // The closure holds this section, which is sound because the view clears its closures before
    // it drops the body the section lives in.
    view.whenTrackChanges([this](const EditTrack& track) { showDot(track); });
  } else {
    mark_ = new QLabel(header);
    mark_->setObjectName(QStringLiteral("alwaysOnMark"));
    mark_->setPixmap(inspectorSymbol(QStringLiteral("circle.dotted"), 9,
                                     withOpacity(themeColor(QStringLiteral("textDim")), 0.7), ratio));
    mark_->setToolTip(localized(QStringLiteral("ins_sec_always")));
    row->addWidget(mark_);
  }

  auto* title = plainButton(header);
  title->setObjectName(QStringLiteral("sectionTitle"));
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(5);
  chevron_ = new QLabel(title);
  titleText_ = new QLabel(localized(entry.titleKey).toUpper(), title);
  titleText_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 1.5));
  for (QLabel* part : {chevron_, titleText_}) {
    // The labels lie on top of the button and would otherwise be the target of the mouse; this
    // lets clicks through to the title.
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleRow->addWidget(part);
  }
  // A tool button works out its size from its own text and icon, not from a layout placed inside
  // it, so the room for the labels is demanded here.
  title->setMinimumSize(titleRow->sizeHint());
  connect(title, &QToolButton::clicked, this, [this] {
    // The toggle comes first because showOpenState reads the state back from the view. When the
    // view has nowhere to store it, the section stays as it was.
    view_.toggleSection(entry_.id);
    showOpenState();
  });
  title_ = title;
  row->addWidget(title);
  row->addStretch(1);
  if (entry.reset) {
    auto* reset = plainButton(header);
    reset->setObjectName(QStringLiteral("sectionReset"));
    reset->setIconSize(QSize(10, 10));
    reset->setIcon(QIcon(inspectorSymbol(QStringLiteral("arrow.counterclockwise"), 10,
                                         themeColor(QStringLiteral("textDim")), ratio)));
    reset->setToolTip(localized(QStringLiteral("ins_reset_section")));
    // No test for an empty closure is needed, since the button is made only when the entry has a
    // reset.
    connect(reset, &QToolButton::clicked, this, [this] { entry_.reset(view_); });
    reset_ = reset;
    row->addWidget(reset);
  }
  column->addWidget(header);

  // The content is built even for a closed section and merely hidden. Its closures keep its values
  // current, so opening needs no refresh.
  if (entry.content) {
    auto* indent = new QWidget(this);
    auto* indentLayout = new QVBoxLayout(indent);
    // 17 is the dot's icon size of 9 plus the header's spacing of 8, which lines the content up
    // with the title.
    indentLayout->setContentsMargins(17, 0, 0, 10);
    indentLayout->addWidget(entry.content(view));
    content_ = indent;
    column->addWidget(indent);
  }
  divider_ = new SectionDivider(this);
  column->addWidget(divider_);
  // Comes last because showOpenState uses the chevron, the title and the content, which have to
  // exist by then.
  keepStyled(*this, [this] { showOpenState(); });
}

void InspectorSection::showOpenState() {
  const bool open = view_.isSectionOpen(entry_.id);
  if (content_) content_->setVisible(open);
  const QColor colour = open ? withOpacity(themeColor(QStringLiteral("textPrimary")), 0.85)
                             : themeColor(QStringLiteral("textDim"));
  chevron_->setPixmap(inspectorSymbol(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 9,
                                      colour, devicePixelRatioF()));
  // A style sheet, not the palette: the title's button has a style sheet, which
  // puts the palette of the label inside it back to the application's.
  titleText_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
  title_->setProperty("open", open);
}

// Needs an entry with isOn and an existing dot_; both callers are inside the branch that checks
// for the first and creates the second. The stored dotLit_ is what the next click inverts.
void InspectorSection::showDot(const EditTrack& track) {
  dotLit_ = entry_.isOn(track);
  const QColor colour = themeColor(dotLit_ ? QStringLiteral("accent") : QStringLiteral("textDim"));
  dot_->setIcon(QIcon(inspectorSymbol(dotLit_ ? QStringLiteral("circle.fill") : QStringLiteral("circle"), 9, colour,
                                      devicePixelRatioF())));
  dot_->setToolTip(localized(dotLit_ ? QStringLiteral("ins_dot_on") : QStringLiteral("ins_dot_off")));
}
