/*
 * Builds the path editor's window content and keeps its header row and node list in step with the
 * model. Edits reach the model through signals that only the user's input sends; its pathChanged
 * and selectedChanged come back to showPath, which rewrites the widgets. Track, theme and language
 * changes enter through showTrack, which ends in showPath. The view owns the model from
 * construction on, calls shown() on it when the program shows the view, and closed() while being
 * destroyed.
 */
#include "motion/path_editor_view.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "motion/path_editor_action_bar.h"
#include "motion/path_editor_library_column.h"
#include "motion/path_editor_look.h"
#include "motion/path_editor_summary.h"
#include "motion/path_node_list.h"
#include "project/edit_project.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// A filled dot in a theme colour.
class Dot : public QWidget {
 public:
  // Keeps the role, not the colour, so each paint looks up the current theme.
  Dot(QString role, QWidget* parent) : QWidget(parent), role_(std::move(role)) { setFixedSize(6, 6); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(themeColor(role_));
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QString role_;
};

QVBoxLayout* paddedStack(QWidget* area, int horizontal, int vertical, int spacing) {
  auto* stack = new QVBoxLayout(area);
  stack->setContentsMargins(horizontal, vertical, horizontal, vertical);
  stack->setSpacing(spacing);
  return stack;
}

}  // namespace

// edit_ is declared before model_, so it is read through the unique_ptr before release() empties
// it; swapping the two members would dereference null.
PathEditorView::PathEditorView(std::unique_ptr<PathEditorModel> model, QWidget* parent)
    : QWidget(parent), edit_(model->edit()), model_(model.release()) {
  // From here on the model is deleted as a child of the view, which takes over from the released
  // unique_ptr.
  model_->setParent(this);
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  libraryPane_ = new QWidget;
  libraryPane_->setFixedWidth(210);
  library_ = new QVBoxLayout(libraryPane_);
  library_->setContentsMargins(0, 0, 0, 0);
  library_->setSpacing(0);
  root->addWidget(libraryPane_);
  root->addWidget(new PathEditorRule(Qt::Vertical, 0.25));

  auto* editor = new QVBoxLayout;
  editor->setSpacing(0);
  editor->addWidget(buildHeaderRow());
  editor->addWidget(new PathEditorRule(Qt::Horizontal, 0.25));
  auto* summary = new QWidget;
  summary_ = paddedStack(summary, 14, 8, 4);
  editor->addWidget(summary);
  editor->addWidget(new PathEditorRule(Qt::Horizontal, 0.25));
  editor->addWidget(buildNodeList(), 1);
  editor->addWidget(new PathEditorRule(Qt::Horizontal, 0.25));
  auto* actions = new QWidget;
  actions_ = paddedStack(actions, 14, 10, 6);
  editor->addWidget(actions);
  root->addLayout(editor, 1);

  libraryView_ = new PathLibraryColumn(*model_);
  library_->addWidget(libraryView_, 1);
  summaryView_ = new PathSummaryView(*model_);
  summary_->addWidget(summaryView_);
  actionBar_ = new PathActionBar(*model_);
  actions_->addWidget(actionBar_);

  connect(model_, &PathEditorModel::pathChanged, this, &PathEditorView::showPath);
  connect(model_, &PathEditorModel::selectedChanged, this, &PathEditorView::showPath);
  connect(model_, &PathEditorModel::dirtyChanged, this, [this] { unsaved_->setVisible(model_->dirty()); });
  connect(&edit_, &EditProject::selectedIDChanged, this, &PathEditorView::showTrack);
  // The track shown can change without a new selection, for instance when its name does.
  connect(&edit_, &EditProject::tracksChanged, this, &PathEditorView::showTrack);
  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, [this] {
    showTrack();
    update();
  });
  // The node cards take their texts when they are made: a change of language
  // makes them again (showTrack shows the path too).
  followLanguage(*this, [this] {
    // Comes first so that the showPath inside showTrack fills the new cards.
    list_->remakeCards();
    showTrack();
  });
}

PathEditorView::~PathEditorView() {
  // Cut first, so that signals sent during closed() no longer reach a view under destruction. The
  // model is still alive here; the base class destructor deletes it as a child.
  model_->disconnect(this);
  model_->closed();
}

QWidget* PathEditorView::buildHeaderRow() {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(10);
  name_ = new QLineEdit;
  localizePlaceholder(*name_, QStringLiteral("path_name"));
  name_->setFont(pointFont(12));
  name_->setFixedWidth(190);
  // textEdited fires for the user's edits only, so the setText in showPath is not sent back to the
  // model.
  connect(name_, &QLineEdit::textEdited, model_, &PathEditorModel::setName);
  unsaved_ = new Dot(QStringLiteral("warn"), header);
  localizeToolTip(*unsaved_, QStringLiteral("path_unsaved"));
  unsaved_->setVisible(false);
  loop_ = new QCheckBox;
  localizeText(*loop_, QStringLiteral("path_loop"));
  loop_->setFont(pointFont(11));
  // clicked, unlike toggled, is not sent by setChecked.
  connect(loop_, &QCheckBox::clicked, model_, &PathEditorModel::setLoop);
  trackDot_ = new Dot(QStringLiteral("accent"), header);
  trackName_ = new QLabel;
  trackName_->setFont(pointFont(11));
  for (QWidget* control : {static_cast<QWidget*>(name_), unsaved_, static_cast<QWidget*>(loop_)})
    row->addWidget(control);
  row->addStretch(1);
  auto* track = new QHBoxLayout;
  track->setSpacing(5);
  track->addWidget(trackDot_);
  track->addWidget(trackName_);
  row->addLayout(track);
  return header;
}

QWidget* PathEditorView::buildNodeList() {
  list_ = new PathNodeList(*model_);
  list_->setMinimumHeight(240);
  return list_;
}

void PathEditorView::showPath() {
  const TALVENPath& path = model_->path();
  const QString name = QString::fromStdString(path.name);
  // A name typed here comes back through the model; setting equal text again would move the cursor
  // to the end and drop the undo history.
  if (name_->text() != name) name_->setText(name);
  {
    const QSignalBlocker block(loop_);
    loop_->setChecked(path.loop);
  }
  unsaved_->setVisible(model_->dirty());

  list_->present(model_->selectedTrack() != nullptr);
}

void PathEditorView::showTrack() {
  const EditTrack* track = model_->selectedTrack();
  trackDot_->setVisible(track != nullptr);
  trackName_->setText(track ? QString::fromStdString(track->name) : localized(QStringLiteral("path_no_track")));
  trackName_->setFont(pointFont(11));
  setTextRole(trackName_, track ? QStringLiteral("textDim") : QStringLiteral("warn"));
  showPath();  // the from-object buttons follow the track
}

void PathEditorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimising, and
  // do not run the show step again.
  if (!event->spontaneous()) model_->shown();
}

void PathEditorView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), themeColor(QStringLiteral("base")));
  p.setOpacity(0.4);
  // The pane is a direct child of the view, so its geometry is already in the painter's
  // coordinates.
  p.fillRect(libraryPane_->geometry(), themeColor(QStringLiteral("surface")));
}
