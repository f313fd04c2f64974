/*
 * Builds the card's three lines once and afterwards only updates them from the model. The
 * constructor creates the widgets, then registers the keys and the refresh. Buttons and keys call
 * the model, and refresh reads back what to show, hide or enable. Sharing goes in two steps: the
 * model stores the items, then refresh sees them and queues openShareMenu, which takes them and
 * opens the menu.
 */
#include "approval/approval_result_card.h"

#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "approval/approval_model.h"
#include "approval/approval_symbols.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/common/severity.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QColor okColour() { return severityColor(QStringLiteral("ok")); }

QHBoxLayout* cardLine(QWidget& row, int spacing) {
  auto* line = new QHBoxLayout(&row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(spacing);
  return line;
}

// A button showing only a symbol, drawn in the button's text colour.
QPushButton* symbolButton(const QString& name, const QString& symbol, const QString& tipKey, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setProperty("symbol", symbol);
  button->setIconSize(QSize(11, 11));
  localizeToolTip(*button, tipKey);
  // The icon is drawn in one fixed colour and resolution, so it has to be drawn anew when the
  // button's text colour changes.
  keepStyled(*button, [button, symbol] {
    button->setIcon(QIcon(approvalSymbol(symbol, 11, button->palette().color(QPalette::ButtonText),
                                         button->devicePixelRatioF())));
  });
  return button;
}

}  // namespace

// The base class gets its two colours as functions, so that it can ask for them again instead of
// keeping stale ones. model and pane are held by reference and must outlive the card.
ApprovalResultCard::ApprovalResultCard(ApprovalModel& model, QWidget& pane, QWidget* parent)
    : ToolCard([] { return withOpacity(okColour(), 0.1); }, [] { return withOpacity(okColour(), 0.35); }, parent),
      model_(model),
      pane_(pane) {
  setObjectName(QStringLiteral("resultCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  column->addWidget(statusLine());
  column->addWidget(linkRow());
  column->addWidget(codeLine());

  auto* keys = new ToolPaneKeys(pane_, ToolPaneKeys::Reach::focusInside);
  const auto shown = [this] { return isVisible(); };
  // Selected text keeps Ctrl+C for its own copy.
  keys->add(QKeySequence(Qt::CTRL | Qt::Key_C), [this] { model_.copyLink(); }, {},
            [this, shown] { return shown() && !textSelected(); });
  // The key follows the share button's state, which refresh takes from linkOpens, so key and
  // button agree on when sharing is possible.
  keys->add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { model_.shareLink(); },
            [this] { return share_->isEnabled(); }, shown);
  // Comes after the three lines are built, because refresh dereferences their labels and buttons.
  keepStyled(*this, [this] { refresh(); });
}

QWidget* ApprovalResultCard::statusLine() {
  auto* row = new QWidget(this);
  QHBoxLayout* line = cardLine(*row, 6);
  line->addWidget(new ApprovalSymbolLabel(QStringLiteral("checkmark.circle.fill"), 11, okColour, row));
  ready_ = new QLabel(row);
  ready_->setObjectName(QStringLiteral("ap_ready"));
  ready_->setFont(pointFont(11, QFont::DemiBold));
  line->addWidget(ready_);
  line->addStretch(1);
  expires_ = new QLabel(row);
  expires_->setObjectName(QStringLiteral("ap_expires"));
  expires_->setFont(monospacedFont(10));
  line->addWidget(expires_);
  return row;
}

QWidget* ApprovalResultCard::linkRow() {
  auto* row = new QWidget(this);
  QHBoxLayout* line = cardLine(*row, 8);
  link_ = new MiddleElidedLabel(row);
  link_->setObjectName(QStringLiteral("link"));
  link_->setFont(monospacedFont(12));
  link_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // The stretch factor gives the link the width the buttons leave over, so in a narrow pane it is
  // the link that gets cut.
  line->addWidget(link_, 1);

  copy_ = new QPushButton(row);
  copy_->setObjectName(QStringLiteral("copy"));
  copy_->setFont(pointFont(11));
  copy_->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_C).toString(QKeySequence::NativeText));
  connect(copy_, &QPushButton::clicked, &model_, &ApprovalModel::copyLink);
  line->addWidget(copy_);
  mail_ = symbolButton(QStringLiteral("mail"), QStringLiteral("envelope"), QStringLiteral("ap_mail"), row);
  connect(mail_, &QPushButton::clicked, &model_, &ApprovalModel::mailLink);
  line->addWidget(mail_);
  share_ = symbolButton(QStringLiteral("share"), QStringLiteral("square.and.arrow.up"), QStringLiteral("ap_share"), row);
  connect(share_, &QPushButton::clicked, &model_, &ApprovalModel::shareLink);
  line->addWidget(share_);
  open_ = new QPushButton(row);
  open_->setObjectName(QStringLiteral("ap_open"));
  open_->setFont(pointFont(11));
  localizeText(*open_, QStringLiteral("ap_open"));
  connect(open_, &QPushButton::clicked, &model_, &ApprovalModel::openLink);
  line->addWidget(open_);
  return row;
}

QWidget* ApprovalResultCard::codeLine() {
  // The row itself is kept, not just its label, so that refresh can hide symbol, text and hint in
  // one go.
  code_ = new QWidget(this);
  code_->setObjectName(QStringLiteral("codeLine"));
  QHBoxLayout* line = cardLine(*code_, 6);
  line->addWidget(new ApprovalSymbolLabel(QStringLiteral("lock.fill"), 10,
                                          [] { return themeColor(QStringLiteral("glow")); }, code_));
  codeText_ = new QLabel(code_);
  codeText_->setObjectName(QStringLiteral("ap_code_is"));
  codeText_->setFont(monospacedFont(11));
  codeText_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  line->addWidget(codeText_);
  auto* hint = new QLabel(code_);
  hint->setObjectName(QStringLiteral("ap_code_hint"));
  hint->setFont(pointFont(10));
  localizeText(*hint, QStringLiteral("ap_code_hint"));
  keepStyled(*hint, [hint] { setTextColour(hint, themeColor(QStringLiteral("textDim"))); });
  line->addWidget(hint);
  line->addStretch(1);
  return code_;
}

void ApprovalResultCard::refresh() {
  const TLVApprovalResult& result = model_.result();
  ready_->setText(talvenLocalizedFormat(QStringLiteral("ap_ready"), {result.uploaded}));
  setTextColour(ready_, themeColor(QStringLiteral("textPrimary")));
  expires_->setVisible(!result.expires.isEmpty());
  expires_->setText(talvenLocalizedFormat(QStringLiteral("ap_expires"), {result.expires}));
  setTextColour(expires_, themeColor(QStringLiteral("textDim")));
  // Set only when it differs, so a refresh for some other change, such as the copied state, does
  // not replace a text the user may be selecting.
  if (link_->fullText() != result.link) link_->setFullText(result.link);
  setTextColour(link_, themeColor(QStringLiteral("accent")));
  copy_->setText(talvenLocalized(model_.copied() ? QStringLiteral("ap_copied") : QStringLiteral("ap_copy")));
  // Only a web address goes to the desktop; anything else is shown and can be copied.
  const bool opens = model_.linkOpens();
  mail_->setEnabled(opens);
  share_->setEnabled(opens);
  open_->setEnabled(opens);
  code_->setVisible(!result.code.isEmpty());
  codeText_->setText(talvenLocalizedFormat(QStringLiteral("ap_code_is"), {result.code}));
  setTextColour(codeText_, themeColor(QStringLiteral("textPrimary")));
  // Lines shown or hidden while the card itself was hidden change its height.
  updateGeometry();
  update();
  // The menu opens after this update, with the items taken then, as the model hands them over once.
  if (!model_.shareItems().isEmpty() && !menuPending_) {
    // The flag keeps another refresh from queueing a second menu before the timer fires. A delay
    // of 0 means the menu opens once control is back in the event loop, and the timer is bound to
    // the card, so it does nothing if the card is gone by then.
    menuPending_ = true;
    QTimer::singleShot(0, this, [this] { openShareMenu(); });
  }
}

// Asks only the widget with the keyboard focus, so text left selected in another field does not
// hold back the copy key. Focus outside the pane, or on the pane itself, counts as no selection,
// as isAncestorOf is false for the widget it is called on.
bool ApprovalResultCard::textSelected() const {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !pane_.isAncestorOf(focus)) return false;
  if (const auto* field = qobject_cast<QLineEdit*>(focus)) return field->hasSelectedText();
  if (const auto* text = qobject_cast<QPlainTextEdit*>(focus)) return text->textCursor().hasSelection();
  if (const auto* label = qobject_cast<QLabel*>(focus)) return label->hasSelectedText();
  return false;
}

void ApprovalResultCard::openShareMenu() {
  // Lowered before the early return below, or the next share would never queue a menu.
  menuPending_ = false;
  // Taking the items makes the model emit changed. A refresh set off by that finds the list empty
  // and queues nothing.
  const QStringList items = model_.takeShareItems();
  if (items.isEmpty()) return;
  const QString text = items.join(QLatin1Char('\n'));
  // A menu still open is closed first, so that two never stand side by side. WA_DeleteOnClose
  // disposes of it, and menu_ moves on to the new one.
  if (menu_) menu_->close();
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("shareMenu"));
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  menu_->setProperty("items", items);
  const QPointer<ApprovalModel> model(&model_);
  // Copy and mail use the text captured when the menu opened, so a title edited since then does
  // not alter it.
  menu_->addAction(talvenLocalized(QStringLiteral("ap_copy")), this, [model, text] {
    if (model) model->copyText(text);
  });
  menu_->addAction(talvenLocalized(QStringLiteral("ap_mail")), this, [model, text] {
    if (model) model->mailText(text);
  });
  // Unlike the two actions above, this one takes the model's link at the time of the click.
  menu_->addAction(talvenLocalized(QStringLiteral("ap_open")), this, [model] {
    if (model) model->openLink();
  });
  // Below the share button, as a sharing picker opens at its anchor.
  menu_->popup(share_->mapToGlobal(QPoint(0, share_->height())));
}

// The guarded pointer turns null by itself once the closed menu is deleted, so callers must check
// it.
QMenu* ApprovalResultCard::shareMenu() const { return menu_; }
