/*
 * Shows a modal dialog that lists one folder in a tree view and returns the paths of the selected
 * rows. The up button, the path field and an activated folder row all move through enter(), which
 * shifts the view's root index inside a single file system model. The selection switches the Open
 * button on and off, and chosen() reads it after exec() has returned, while the dialog still lives
 * on the stack.
 */
#include "core/items_open_panel.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

class ItemsOpenPanel final : public QDialog {
 public:
  ItemsOpenPanel(const TALVENFilePanel& panel, QWidget* parent) : QDialog(parent) {
    // Without a title the message becomes the window title; the label further down is then left
    // out, so the message never shows twice.
    setWindowTitle(panel.title.isEmpty() ? panel.message : panel.title);
    resize(720, 460);
    auto* column = new QVBoxLayout(this);

    auto* pathRow = new QHBoxLayout;
    auto* up = new QToolButton(this);
    up->setObjectName(QStringLiteral("up"));
    up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("path"));
    pathRow->addWidget(up);
    pathRow->addWidget(path_, 1);
    column->addLayout(pathRow);
    if (!panel.message.isEmpty() && !panel.title.isEmpty()) column->addWidget(new QLabel(panel.message, this));

    // QDir::Hidden is not in the filter, which is what keeps hidden items out.
    model_.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot);
    model_.setReadOnly(true);
    model_.setRootPath(QDir::rootPath());
    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("items"));
    view_->setModel(&model_);
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No expanders: a double click on a folder has to enter it through activated, not unfold it in
    // place.
    view_->setRootIsDecorated(false);
    view_->setItemsExpandable(false);
    view_->setSortingEnabled(true);
    view_->sortByColumn(0, Qt::AscendingOrder);
    view_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    column->addWidget(view_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    open_ = buttons->button(QDialogButtonBox::Open);
    open_->setEnabled(false);
    column->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &ItemsOpenPanel::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(up, &QToolButton::clicked, this, [this] {
      // At the root folder cdUp() fails and the view stays where it is.
      QDir here(model_.filePath(view_->rootIndex()));
      if (here.cdUp()) enter(here.absolutePath());
    });
    connect(path_, &QLineEdit::returnPressed, this, [this] {
      // A text that names no folder changes nothing and stays in the field for correction.
      if (QFileInfo(path_->text()).isDir()) enter(path_->text());
    });
    connect(view_, &QTreeView::activated, this, [this](const QModelIndex& index) {
      if (model_.isDir(index))
        enter(model_.filePath(index));
      else
        accept();
    });
    // Connected only after setModel(), because the view gets a new selection model there.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { open_->setEnabled(view_->selectionModel()->hasSelection()); });

    const QString start = panel.folder.isEmpty() || !QFileInfo(panel.folder).isDir() ? QDir::homePath() : panel.folder;
    enter(start);
  }

  // The selected rows, in the order they were selected.
  QStringList chosen() const {
    QStringList paths;
    // Column 0 only, so a selected row gives its path once and not once per column.
    for (const QModelIndex& index : view_->selectionModel()->selectedRows(0)) paths << model_.filePath(index);
    return paths;
  }

 private:
  void enter(const QString& folder) {
    // Changing the root index does not drop the selection: without this, rows of the folder just
    // left would still be returned by chosen(). Clearing it also disables Open.
    view_->selectionModel()->clearSelection();
    view_->setRootIndex(model_.index(folder));
    path_->setText(QDir::toNativeSeparators(folder));
  }

  QFileSystemModel model_;
  // The widgets belong to their Qt parents; these pointers only reach them and must not be
  // deleted.
  QTreeView* view_ = nullptr;
  QLineEdit* path_ = nullptr;
  QPushButton* open_ = nullptr;
};

}  // namespace

QStringList runItemsOpenPanel(const TALVENFilePanel& panel, QWidget* parent) {
  ItemsOpenPanel dialog(panel, parent);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.chosen();
}
