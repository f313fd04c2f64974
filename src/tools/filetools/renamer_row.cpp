/*
 * Draws one line of the rename table from a TLVRenameRow and reports what the user does on it. The
 * constructor builds the widgets once, without any row content; showRow then fills them and can
 * run again whenever the row changes. Two pure functions turn the row into a confidence role and a
 * status word, which pick the colours and the symbol. User actions leave through the two callbacks
 * with the id that the last showRow stored, so showRow has to run before the line is used.
 */
#include "tools/filetools/renamer_row.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/transform_styles.h"
#include "tools/common/qt_text.h"
#include "tools/common/severity.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/common/tool_symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kDotSize = 6;
// The picker is made 6 narrower than this, 140, and so fits into the role cell of 144.
constexpr int kRenamerPickerWidth = 146;
constexpr int kRenamerSymbolPoints = 10;
constexpr float kSure = 0.85f;
constexpr float kLikely = 0.5f;

// The confidence dot, in the colour of its role.
class ConfidenceDot : public QWidget {
 public:
  explicit ConfidenceDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("confidence"));
    setFixedSize(kDotSize, kDotSize);
  }
 protected:
  // The role is read from the widget's property on each paint. Qt does not repaint for a changed
  // dynamic property, so the code that sets it must also call update().
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(severityColor(property("role").toString()));
    painter.drawEllipse(rect());
  }
};

}  // namespace

// The empty role is tested first, so a confidence of 0.9 without a role still gives "fail". With a
// role, 0.9 is "ok", while 0.84 and exactly 0.5 are "warn".
QString renamerConfidenceRole(const TLVRenameRow& row) {
  if (row.role.empty()) return QStringLiteral("fail");
  if (row.confidence >= kSure) return QStringLiteral("ok");
  if (row.confidence >= kLikely) return QStringLiteral("warn");
  return QStringLiteral("fail");
}

// The order of the tests is the precedence: a finished row shows "done" even if it also has an
// error text or a collision.
QString renamerRowStatus(const TLVRenameRow& row) {
  if (row.done) return QStringLiteral("done");
  if (!row.err.empty()) return QStringLiteral("error");
  if (row.collision) return QStringLiteral("collision");
  return {};
}

RenamerRowView::RenamerRowView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
  setObjectName(QStringLiteral("renamerRow"));
  // Inside a list the texts would take the list's text role; they keep the window's.
  setBackgroundRole(QPalette::Window);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(3, 1, 3, 1);
  line->setSpacing(6);
  const QFont font = monospacedFont(11);

  auto* oldCell = new QWidget(this);
  // The layout puts a gap of 6 after the cell, so the cell takes its column's width less 6: 224 +
  // 6 gives the column's 230. The role and learn cells do the same.
  oldCell->setFixedWidth(kRenamerOldWidth - 6);
  auto* oldLine = new QHBoxLayout(oldCell);
  oldLine->setContentsMargins(0, 0, 0, 0);
  oldLine->setSpacing(6);
  dot_ = new ConfidenceDot(oldCell);
  oldLine->addWidget(dot_);
  old_ = new MiddleElidedLabel(oldCell);
  old_->setObjectName(QStringLiteral("oldName"));
  old_->setFont(font);
  oldLine->addWidget(old_, 1);
  line->addWidget(oldCell);

  auto* roleCell = new QWidget(this);
  roleCell->setFixedWidth(kRenamerRoleWidth - 6);
  auto* roleLine = new QHBoxLayout(roleCell);
  roleLine->setContentsMargins(0, 0, 0, 0);
  role_ = new QComboBox(roleCell);
  role_->setObjectName(QStringLiteral("rolePicker"));
  role_->setFixedWidth(kRenamerPickerWidth - 6);
  role_->setFont(pointFont(11));
  roleLine->addWidget(role_);
  line->addWidget(roleCell);
  // activated comes only from a choice by the user, not from setCurrentIndex, so showRow cannot
  // trigger it. The "no role" entry carries an empty string, which goes out as role "".
  connect(role_, &QComboBox::activated, this, [this](int index) {
    if (actions_.chooseRole) actions_.chooseRole(id_, role_->itemData(index).toString().toStdString());
  });

  learn_ = new QToolButton(this);
  learn_->setObjectName(QStringLiteral("learn"));
  learn_->setAutoRaise(true);
  learn_->setFixedWidth(kRenamerLearnWidth - 6);
  learn_->setIconSize(QSize(kRenamerSymbolPoints, kRenamerSymbolPoints));
  line->addWidget(learn_);
  connect(learn_, &QToolButton::clicked, this, [this] {
    if (actions_.learn) actions_.learn(id_);
  });

  status_ = new ToolSymbolLabel(QString(), kRenamerSymbolPoints, toolRole(QStringLiteral("ok")), this);
  status_->setObjectName(QStringLiteral("status"));
  line->addWidget(status_);
  new_ = new MiddleElidedLabel(this);
  new_->setObjectName(QStringLiteral("newName"));
  new_->setFont(font);
  line->addWidget(new_, 1);
}

void RenamerRowView::showRow(const TLVRenameRow& row, const std::vector<std::string>& roles) {
  id_ = row.id;
  dot_->setProperty("role", renamerConfidenceRole(row));
  dot_->update();
  old_->setFullText(qs(row.oldName));
  old_->setToolTip(qs(row.reason));
  setTextColour(old_, themeColor(QStringLiteral("textPrimary")));

  {
    const QSignalBlocker quiet(role_);
    // The picker is refilled only for a changed role list, which keeps repeated updates cheap. The
    // count test covers a first call with an empty list: it equals the empty shownRoles_, yet the
    // "no role" entry is still needed.
    if (roles != shownRoles_ || role_->count() == 0) {
      shownRoles_ = roles;
      role_->clear();
      role_->addItem(talvenLocalized(QStringLiteral("rn_role_none")), QString());
      for (const std::string& role : roles) role_->addItem(qs(role), qs(role));
    }
    // A role the dictionary does not list is still the row's.
    if (!row.role.empty() && role_->findData(qs(row.role)) < 0) role_->addItem(qs(row.role), qs(row.role));
    // findData gives -1 for a value it cannot find; max turns that into entry 0, "no role",
    // instead of a picker showing nothing.
    role_->setCurrentIndex(std::max(0, role_->findData(qs(row.role))));
  }

  const bool teachable = !row.role.empty();
  // teachable_ starts without a value, so the first call always sets the button up. After that,
  // only a change between role and no role draws the icon again.
  if (teachable_ != teachable) {
    teachable_ = teachable;
    learn_->setEnabled(teachable);
    learn_->setToolTip(talvenLocalized(QStringLiteral("rn_learn_help")));
    learn_->setIcon(QIcon(toolSymbol(
        QStringLiteral("brain"), kRenamerSymbolPoints,
        teachable ? themeColor(QStringLiteral("glow")) : withOpacity(themeColor(QStringLiteral("textDim")), 0.3),
        devicePixelRatioF())));
  }

  const QString status = renamerRowStatus(row);
  // An unset property reads as an empty string and would look equal to the empty status; the
  // isValid test makes the first call set the symbol all the same.
  if (!status_->property("status").isValid() || status_->property("status").toString() != status) {
    status_->setProperty("status", status);
    if (status == QLatin1String("done"))
      status_->setSymbol(QStringLiteral("checkmark.circle.fill"), toolRole(QStringLiteral("ok")));
    else if (status == QLatin1String("error"))
      status_->setSymbol(QStringLiteral("xmark.octagon.fill"), [] { return severityColor(QStringLiteral("fail")); });
    else if (status == QLatin1String("collision"))
      status_->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), toolRole(QStringLiteral("warn")));
    else
      status_->setSymbol(QString(), toolRole(QStringLiteral("ok")));
  }
  // Set on every call, outside the test above, because the error text can change while the status
  // stays "error".
  status_->setToolTip(status == QLatin1String("error")       ? qs(row.err)
                      : status == QLatin1String("collision") ? talvenLocalized(QStringLiteral("rn_collision"))
                                                              : QString());
  new_->setFullText(qs(row.newName));
  // A row without a planned name, or whose plan equals the old name, is dimmed, so the accent
  // colour marks only names that differ.
  const bool same = row.newName.empty() || row.newName == row.oldName;
  setTextColour(new_, themeColor(same ? QStringLiteral("textDim") : QStringLiteral("accent")));
}
