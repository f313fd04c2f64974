/*
 * Builds a scrolling page once and afterwards only updates its parts from the model. File choices,
 * button presses and a finding's segment go out as calls on the model; its changed signal comes
 * back into refresh(), which reads the whole state anew. No result is stored here, and the model
 * is held by a plain pointer, so it must outlive the view. fileRow() and actionBar() set pointers
 * that refresh() dereferences, so both have to run before the first refresh.
 */
#include "tools/reference/refplus_view.h"

#include "analysis/channel_layout.h"
#include "analysis/ref_profile_store.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "mainwindow/fill.h"
#include "tools/common/severity.h"
#include "tools/common/tool_bottom_bar.h"
#include "tools/common/tool_file_pane.h"
#include "tools/common/tool_pane.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/reference/refplus_findings.h"
#include "tools/reference/refplus_fold_card.h"
#include "tools/reference/refplus_model.h"
#include "tools/reference/refplus_profile_box.h"
#include "tools/reference/refplus_slot.h"
#include "tools/reference/refplus_structure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

constexpr int kColumnWidest = 1000;
constexpr int kLeastBadgeChannels = 3;
constexpr double kBadgeOpacity = 0.15;

}  // namespace

ReferencePlusView::ReferencePlusView(ReferencePlusModel& model, QWidget* parent)
    : QWidget(parent), model_(&model) {
  setObjectName(QStringLiteral("refplusPane"));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("refplusScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the viewport's width, which is why the horizontal bar can stay off: parts
  // are squeezed or widened, and only the height scrolls.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frame->addWidget(scroll);
  auto* content = new QWidget;
  auto* across = new QHBoxLayout(content);
  across->setContentsMargins(0, 0, 0, 0);
  across->setSpacing(0);
  auto* column = new ToolPane(content);
  column->setObjectName(QStringLiteral("refplusColumn"));
  column->setMaximumWidth(kColumnWidest);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The column takes the width first, up to its maximum, and the empty stretch behind it takes the
  // rest: in a pane 1400 wide the column stops at 1000 and 400 stay free on the trailing side.
  // Without that stretch the column would not be held at the leading edge.
  across->addWidget(column, 1, Qt::AlignTop);
  across->addStretch(0);
  // The scroll area takes ownership of content, which was made without a parent. Its layout has to
  // be in place before this call for the area to size it properly.
  scroll->setWidget(content);
  QVBoxLayout* parts = column->parts();

  auto* header = new ToolPaneHeader(QStringLiteral("rp_title"), QStringLiteral("rp_sub"), column);
  // The colour is passed as a function rather than a value, so each call looks up the theme's
  // current "glow".
  badge_ = new ToolCard([] { return withOpacity(themeColor(QStringLiteral("glow")), kBadgeOpacity); }, {}, header);
  badge_->setObjectName(QStringLiteral("layoutBadge"));
  badge_->setRadius(5);
  auto* badgeRow = new QHBoxLayout(badge_);
  badgeRow->setContentsMargins(9, 4, 9, 4);
  layoutName_ = new QLabel(badge_);
  layoutName_->setObjectName(QStringLiteral("layoutName"));
  layoutName_->setFont(monospacedFont(11, QFont::DemiBold));
  badgeRow->addWidget(layoutName_);
  header->trailing()->addWidget(badge_, 0, Qt::AlignTop);
  parts->addWidget(header);
  parts->addWidget(fileRow(column));
  profiles_ = new RefPlusProfileBox(*model_, column);
  parts->addWidget(profiles_);

  error_ = new ToolErrorBanner(column);
  parts->addWidget(error_);
  structure_ = new RefPlusStructureSection(column);
  parts->addWidget(structure_);
  fold_ = new RefPlusFoldCard(column);
  parts->addWidget(fold_);
  // The segment number goes to the model, not straight to the lanes: refresh() hands m.marked() to
  // both the lanes and the findings, so the two show the same marking.
  findings_ = new RefPlusFindingsSection([this](int64_t segment) { model_->markFinding(segment); }, column);
  parts->addWidget(findings_);
  status_ = new ToolStatusLine(true, column);
  parts->addWidget(status_);
  parts->addWidget(actionBar(column));

  connect(model_, &ReferencePlusModel::changed, this, [this] { refresh(); });
  // The fold card's limits come from the store: a reload may change them.
  connect(&model_->store(), &TALVENRefProfileStore::profilesChanged, this, [this] { refresh(); });
  // Registered last because the callback ends in refresh(), which needs every part to exist. The
  // refresh also renews the warning's colour, which is set there and not here. The captured scroll
  // and content are children of this view and live as long as it does.
  keepStyled(*this, [this, scroll, content] {
    const QColor base = themeColor(QStringLiteral("base"));
    fillWith(*scroll->viewport(), base);
    fillWith(*content, base);
    setTextColour(layoutName_, themeColor(QStringLiteral("glow")));
    refresh();
  });
}

// Sets mine_ and theirs_. Both slots have stretch 1 and share the width evenly, while the symbol
// between them has stretch 0 and keeps its own size.
QWidget* ReferencePlusView::fileRow(QWidget* column) {
  auto* row = new QWidget(column);
  row->setObjectName(QStringLiteral("fileRow"));
  auto* pair = new QHBoxLayout(row);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->setSpacing(10);
  mine_ = new RefPlusFileSlot(QStringLiteral("rp_yours"), true, row);
  theirs_ = new RefPlusFileSlot(QStringLiteral("rp_theirs"), false, row);
  pair->addWidget(mine_, 1);
  pair->addWidget(new ToolSymbolLabel(QStringLiteral("arrow.left.arrow.right"), 12, toolRole(QStringLiteral("textDim")), row),
                   0, Qt::AlignVCenter);
  pair->addWidget(theirs_, 1);
  // A chosen file is only reported to the model; the slot gets its file to show from refresh()
  // through showFile().
  connect(mine_, &RefPlusFileSlot::chosen, this, [this](const QUrl& file) { model_->chooseMine(file); });
  connect(theirs_, &RefPlusFileSlot::chosen, this, [this](const QUrl& file) { model_->chooseRef(file); });
  return row;
}

// Sets warning_, clear_, json_ and run_, whose state refresh() changes. The profile export button
// stays a local, since nothing here ever disables it.
QWidget* ReferencePlusView::actionBar(QWidget* column) {
  auto* bar = new ToolBottomBar(*this, column);
  warning_ = bar->addWarning();
  clear_ = bar->addButton(QStringLiteral("cc_clear"));
  connect(clear_, &QPushButton::clicked, this, [this] { model_->clearReferencePlus(); });
  QPushButton* exportProfile = bar->addButton(QStringLiteral("rp_export_profile"), QKeySequence(Qt::CTRL | Qt::Key_E));
  connect(exportProfile, &QPushButton::clicked, this, [this] { exportSelectedProfile(); });
  json_ = bar->addButton(QStringLiteral("sd_json"), QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(json_, &QPushButton::clicked, this, [this] { exportReferencePlusReport(); });
  run_ = bar->addButton(QStringLiteral("cc_run"), QKeySequence(Qt::CTRL | Qt::Key_R), true);
  connect(run_, &QPushButton::clicked, this, [this] { model_->startReferencePlus(); });
  return bar;
}

// Safe to repeat at any time, as it only copies model state into the parts. It runs on a model
// change, on a reload of the profiles and on restyling.
void ReferencePlusView::refresh() {
  const ReferencePlusModel& m = *model_;
  const TLVRefPlusResult& res = m.res();
  // Two channels hide the badge, six show it. The name is set in both cases, so it is already
  // right when the badge appears.
  badge_->setVisible(res.channels >= kLeastBadgeChannels);
  layoutName_->setText(QString::fromStdString(layoutNameForCount(res.channels)));
  mine_->showFile(m.mineURL());
  theirs_->showFile(m.refURL());

  const bool failed = !res.err.empty();
  // An error wins over segments: with err set and mine filled, only the banner shows. With both
  // empty, as before a first comparison, neither banner nor result shows.
  const bool shown = !failed && !res.mine.empty();
  error_->setVisible(failed);
  error_->setText(QString::fromStdString(res.err));
  structure_->setVisible(shown);
  fold_->setVisible(shown && res.fold.has_value());
  findings_->setVisible(shown);
  if (shown) {
    structure_->showLanes(res.mine, res.refs, m.marked());
    // The fold is optional even in a successful result, so it is tested again before it is
    // dereferenced; the card was hidden above when it is absent.
    if (res.fold) fold_->showFold(*res.fold, m.profile());
    findings_->showNotes(res.notes, m.marked());
  }
  status_->showJob(m.busy(), m.prog());
  warning_->setVisible(!m.warning().isEmpty());
  warning_->setText(m.warning());
  setTextColour(warning_, severityColor(QStringLiteral("warn")));

  // One chosen file is enough to clear, even during a run, while a run needs both files and an
  // idle model. The report depends on the result alone: with one file chosen and no result, only
  // clear is enabled of these three.
  clear_->setEnabled(!m.mineURL().isEmpty() || !m.refURL().isEmpty());
  json_->setEnabled(!res.mine.empty());
  run_->setEnabled(!m.mineURL().isEmpty() && !m.refURL().isEmpty() && m.busy().isEmpty());
}

void ReferencePlusView::exportSelectedProfile() {
  // Taken before the panel opens to propose the file name: an id of "warm" gives "warm.json".
  const TLVRefProfile chosen = model_->profile();
  TALVENFilePanel panel;
  panel.nameFilters = {QStringLiteral("*.json")};
  panel.proposedName = QString::fromStdString(chosen.id) + QStringLiteral(".json");
  panel.defaultSuffix = QStringLiteral("json");
  panel.message = talvenLocalized(QStringLiteral("rp_export_profile"));
  const std::optional<QString> path = talvenDialogs().chooseFileToSave(panel);
  // No path or an empty one ends the export before anything is written.
  if (!path || path->isEmpty()) return;
  // The writer logs a failure; the pane shows nothing after an export.
  TALVENRefProfileStore::writeProfile(model_->profile(), *path);
}

// Handed on to the model, unlike the profile export, which opens its panel here. The button
// leading here is enabled only while the result has own segments.
void ReferencePlusView::exportReferencePlusReport() { model_->saveReport(); }
