/*
 * Builds the array editor window as a splitter, with the editing pane on the left and the turnable
 * preview on the right, plus a paste dialog that is created once and reused. Widgets keep no array
 * data of their own: what the user does goes to the model, whose changed signal makes refresh()
 * copy the state back into the widgets, while capsulesChanged makes refreshCapsules() build the
 * capsule rows anew. Because the widgets both send to the model and are written from it, a
 * rebuilding_ flag, signal blockers and text comparisons keep a write from coming back as an edit.
 * The builders must run before either refresh, which uses the widgets they create.
 */
#include "arrays/array_editor_view.h"

#include "app/theme_manager.h"
#include "app/typed_number_field.h"
#include "app/view_styling.h"
#include "arrays/array_editor_model.h"
#include "arrays/array_stage_view.h"
#include "arrays/array_widgets.h"
#include "core/localized_text.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

using namespace arrayui;

namespace {

// Sizes in pixels. The ideal editing width and the smallest preview, 460 + 280 = 740, still fit in
// the window's minimum width of 760.
constexpr int kPaneMin = 400, kPaneIdeal = 460, kPreviewMin = 280, kEditorStageMinHeight = 260;
constexpr int kPickerMax = 210, kNewNameMax = 190, kRadiusWidth = 70, kAngleWidth = 62, kEditorNumberWidth = 30;
constexpr int kPasteMinWidth = 460, kPasteMinHeight = 220;
constexpr int kEditorSliderSteps = 100;  // slider steps per degree: continuous to the eye

// A number in the user's own format (shortest form).
QString localNumber(double value) { return QLocale().toString(value, 'g', QLocale::FloatingPointShortest); }

// A field for a number typed in the user's own format: it commits on Return or
// when it loses focus; text that does not read by the typed-number rule puts
// the value back.
QLineEdit* numberField(int width, std::function<double()> value, std::function<void(double)> commit) {
  // The field has no parent until the caller puts it in a layout. The getter is called here at
  // once and kept for putting the value back later, so whatever it captures must be valid now and
  // outlive the field.
  auto* field = new QLineEdit;
  field->setFixedWidth(width);
  field->setAlignment(Qt::AlignRight);
  commitTypedNumbers(*field, [value] { return localNumber(value()); }, std::move(commit));
  field->setText(localNumber(value()));
  return field;
}

// Sets a field's text from the model unless the user is typing in it.
void showNumber(QLineEdit* field, double value) {
  // A refresh may come from some other change while a number is half typed, and replacing the text
  // then would lose the typing.
  if (!field->hasFocus()) field->setText(localNumber(value));
}

QToolButton* iconButton(const QString& glyph, const char* objectName, const QString& tipKey) {
  auto* b = new QToolButton;
  b->setObjectName(QString::fromLatin1(objectName));
  b->setText(glyph);
  b->setAutoRaise(true);
  followLanguage(*b, [b, tipKey] { b->setToolTip(talvenLocalized(tipKey)); });
  return b;
}

QPushButton* editorKeyButton(const QString& key, const char* objectName) {
  auto* b = new QPushButton;
  b->setObjectName(QString::fromLatin1(objectName));
  // Push buttons inside a dialog are auto-default, so Return could press whichever one has the
  // focus, Cancel included. With this off, the paste sheet's default is the one button it names
  // itself.
  b->setAutoDefault(false);
  followLanguage(*b, [b, key] { b->setText(talvenLocalized(key)); });
  return b;
}

}  // namespace

// The unique_ptr gives up the model and Qt's parent link owns it from the next line on, so model_
// must not be deleted by hand. The builders below already read the model through it, for instance
// for the radius field's first text.
ArrayEditorView::ArrayEditorView(std::unique_ptr<ArrayEditorModel> model, QWidget* parent)
    : QWidget(parent), model_(model.release()) {
  model_->setParent(this);
  setObjectName(QStringLiteral("arrayEditor"));
  setMinimumSize(760, 560);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* split = new QSplitter(Qt::Horizontal);
  // Without this a pane could be dragged shut, past its minimum width.
  split->setChildrenCollapsible(false);
  split->addWidget(buildEditingPane());
  split->addWidget(buildPreviewPane());
  // Width gained by enlarging the window goes to the preview. The oversized second entry below
  // simply asks for all the space that the 460 pixels of the editing pane leave.
  split->setStretchFactor(1, 1);
  split->setSizes({kPaneIdeal, 10000});
  layout->addWidget(split);
  buildPasteSheet();

  // Connected after every builder has run, so a model signal can't reach a refresh while widget
  // pointers are still null.
  connect(model_, &ArrayEditorModel::changed, this, &ArrayEditorView::refresh);
  connect(model_, &ArrayEditorModel::capsulesChanged, this, &ArrayEditorView::refreshCapsules);
  keepStyled(*this, [this] {
    paintWindow(*this, *list_);
    // Rows first: rebuilding them loses the list's current row, and refresh() then restores it
    // from the model's selection. The same order matters for the model's signals, as a
    // capsulesChanged with no changed after it leaves no row selected.
    refreshCapsules();
    refresh();
  });
}

ArrayEditorView::~ArrayEditorView() = default;

void ArrayEditorView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The constructor shows the model just as it was handed over; the library is read here.
  model_->loadOnAppear();
}

QWidget* ArrayEditorView::buildEditingPane() {
  auto* pane = new QWidget;
  pane->setMinimumWidth(kPaneMin);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(14, 14, 14, 14);
  layout->setSpacing(10);
  layout->addWidget(buildHeader());
  layout->addWidget(divider(QFrame::HLine));
  layout->addWidget(buildProperties());
  layout->addWidget(divider(QFrame::HLine));

  auto* capsHeader = new QHBoxLayout;
  caps_ = label(QString(), kCaptionPixels, QStringLiteral("textPrimary"), true);
  caps_->setObjectName(QStringLiteral("caps"));
  capsHeader->addWidget(caps_);
  capsHeader->addStretch(1);
  paste_ = linkButton(kCaptionPixels);
  paste_->setObjectName(QStringLiteral("paste"));
  followLanguage(*paste_, [this] { paste_->setText(talvenLocalized(QStringLiteral("arre_paste"))); });
  connect(paste_, &QPushButton::clicked, model_, &ArrayEditorModel::openPaste);
  capsHeader->addWidget(paste_);
  add_ = iconButton(QStringLiteral("⊕"), "add", QStringLiteral("arre_add_cap"));
  connect(add_, &QToolButton::clicked, model_, &ArrayEditorModel::addCapsule);
  capsHeader->addWidget(add_);
  layout->addLayout(capsHeader);

  list_ = new QListWidget;
  list_->setObjectName(QStringLiteral("capsules"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setFrameShape(QFrame::NoFrame);
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 means no current row and becomes an empty selection. Clearing the list for a rebuild
    // also reports -1, and without the flag that would wipe the model's selection.
    if (!rebuilding_) model_->setSel(row < 0 ? std::nullopt : std::optional<int>(row));
  });
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int end, const QModelIndex&, int destination) {
            // Qt gives the moved rows as an inclusive range and the destination as the row they go
            // before, counted before the move, which is what moveCapsules() expects. Dragging the
            // first of four rows to just below the third gives sources {0} and destination 3.
            if (rebuilding_) return;
            QList<int> sources;
            for (int i = start; i <= end; ++i) sources << i;
            // The list has moved its own rows; the array's order is rebuilt after the drop.
            QTimer::singleShot(0, this, [this, sources, destination] { model_->moveCapsules(sources, destination); });
          });
  layout->addWidget(list_, 1);
  return pane;
}

QWidget* ArrayEditorView::buildHeader() {
  auto* header = new QWidget;
  auto* block = new QVBoxLayout(header);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(8);

  auto* arrayRow = new QHBoxLayout;
  arrayRow->setSpacing(8);
  picker_ = new QComboBox;
  picker_->setObjectName(QStringLiteral("picker"));
  picker_->setMaximumWidth(kPickerMax);
  picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // activated is sent for a choice by the user, not for setCurrentIndex(), so refilling the picker
  // loads nothing. It is also sent when the entry already shown is chosen again, and that too
  // reaches pick() and drops the edits.
  connect(picker_, &QComboBox::activated, model_, &ArrayEditorModel::pick);
  arrayRow->addWidget(picker_, 1);
  QToolButton* add = iconButton(QStringLiteral("＋"), "new", QStringLiteral("arre_new"));
  connect(add, &QToolButton::clicked, model_, &ArrayEditorModel::newArray);
  arrayRow->addWidget(add);
  QToolButton* duplicate = iconButton(QStringLiteral("❐"), "duplicate", QStringLiteral("arre_dup"));
  connect(duplicate, &QToolButton::clicked, model_, &ArrayEditorModel::duplicateArray);
  arrayRow->addWidget(duplicate);
  delete_ = iconButton(QStringLiteral("⌫"), "delete", QStringLiteral("arre_del"));
  keepStyled(*delete_, [this] { setTextColour(delete_, themeColor(QStringLiteral("warn"))); });
  connect(delete_, &QToolButton::clicked, model_, &ArrayEditorModel::deleteArray);
  arrayRow->addWidget(delete_);
  arrayRow->addStretch(1);
  kind_ = label(QString(), kCaption2Pixels, QString(), false, true);
  kind_->setObjectName(QStringLiteral("kind"));
  arrayRow->addWidget(kind_);
  block->addLayout(arrayRow);

  auto* saveRow = new QHBoxLayout;
  saveRow->setSpacing(8);
  newName_ = new QLineEdit;
  newName_->setObjectName(QStringLiteral("newName"));
  newName_->setMaximumWidth(kNewNameMax);
  followLanguage(*newName_,
                 [this] { newName_->setPlaceholderText(talvenLocalized(QStringLiteral("arre_new_name"))); });
  // textEdited reports typing but not setText(), so refresh() can write the field without calling
  // the setter. The name and vendor fields rely on the same difference.
  connect(newName_, &QLineEdit::textEdited, model_, &ArrayEditorModel::setNewName);
  saveRow->addWidget(newName_, 1);
  saveAs_ = editorKeyButton(QStringLiteral("arre_save_as"), "saveAs");
  connect(saveAs_, &QPushButton::clicked, model_, &ArrayEditorModel::saveAsNew);
  saveRow->addWidget(saveAs_);
  save_ = editorKeyButton(QStringLiteral("arre_save"), "save");
  connect(save_, &QPushButton::clicked, model_, &ArrayEditorModel::saveInPlace);
  saveRow->addWidget(save_);
  saveRow->addStretch(1);
  block->addLayout(saveRow);

  hint_ = keyLabel(QStringLiteral("arre_locked_hint"), kCaption2Pixels, QStringLiteral("textDim"));
  hint_->setObjectName(QStringLiteral("lockedHint"));
  hint_->setWordWrap(true);
  block->addWidget(hint_);
  status_ = label(QString(), kCaption2Pixels, QStringLiteral("textDim"));
  status_->setObjectName(QStringLiteral("status"));
  status_->setWordWrap(true);
  block->addWidget(status_);
  return header;
}

QWidget* ArrayEditorView::buildProperties() {
  auto* grid = new QWidget;
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(8);
  layout->setVerticalSpacing(6);
  const auto caption = [](const char* key) {
    return keyLabel(QString::fromLatin1(key), kCaptionPixels, QStringLiteral("textPrimary"));
  };
  layout->addWidget(caption("arre_name"), 0, 0);
  name_ = new QLineEdit;
  name_->setObjectName(QStringLiteral("name"));
  connect(name_, &QLineEdit::textEdited, model_, &ArrayEditorModel::setName);
  layout->addWidget(name_, 0, 1);
  layout->addWidget(caption("arre_vendor"), 1, 0);
  vendor_ = new QLineEdit;
  vendor_->setObjectName(QStringLiteral("vendor"));
  connect(vendor_, &QLineEdit::textEdited, model_, &ArrayEditorModel::setVendor);
  layout->addWidget(vendor_, 1, 1);
  layout->addWidget(caption("arre_radius"), 2, 0);
  auto* radiusRow = new QHBoxLayout;
  // The getter asks the model each time instead of keeping a number, so text that can't be read is
  // replaced by the radius valid at that moment, even after another array was picked.
  radius_ = numberField(kRadiusWidth, [this] { return model_->a().radiusMM; },
                        [this](double v) { model_->setRadiusMM(v); });
  radius_->setObjectName(QStringLiteral("radius"));
  radiusRow->addWidget(radius_);
  radiusRow->addWidget(label(QStringLiteral("mm"), kCaption2Pixels, QStringLiteral("textDim")));
  QLabel* orderCaption = caption("arre_order");
  orderCaption->setContentsMargins(8, 0, 0, 0);
  radiusRow->addWidget(orderCaption);
  order_ = new QSpinBox;
  order_->setObjectName(QStringLiteral("order"));
  // The same limits as the model's setOrder(). valueChanged, unlike textEdited, is also sent when
  // the program sets the value, which is why refresh() blocks this box's signals.
  order_->setRange(0, 7);
  connect(order_, &QSpinBox::valueChanged, model_, &ArrayEditorModel::setOrder);
  radiusRow->addWidget(order_);
  radiusRow->addStretch(1);
  layout->addLayout(radiusRow, 2, 1);
  return grid;
}

QWidget* ArrayEditorView::buildPreviewPane() {
  auto* pane = new QWidget;
  pane->setMinimumWidth(kPreviewMin);
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  stage_ = new ArrayStageView;
  stage_->setObjectName(QStringLiteral("stage"));
  stage_->setMinimumHeight(kEditorStageMinHeight);
  layout->addWidget(stage_, 1);
  auto* controls = new QVBoxLayout;
  controls->setContentsMargins(12, 0, 12, 10);
  controls->setSpacing(4);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(keyLabel(QStringLiteral("arre_preview"), kCaption2Pixels, QStringLiteral("textDim")));
  titleRow->addStretch(1);
  QPushButton* zero = linkButton(kCaption2Pixels);
  zero->setObjectName(QStringLiteral("zero"));
  followLanguage(*zero, [zero] { zero->setText(talvenLocalized(QStringLiteral("arr_zero"))); });
  connect(zero, &QPushButton::clicked, model_, &ArrayEditorModel::resetOrientation);
  titleRow->addWidget(zero);
  controls->addLayout(titleRow);
  const auto slider = [this, controls](const char* name, void (ArrayEditorModel::*set)(double)) {
    auto* s = new QSlider(Qt::Horizontal);
    s->setObjectName(QString::fromLatin1(name));
    // QSlider holds whole numbers, so the angle is kept in hundredths of a degree, from -18000 to
    // 18000. Position 4550 is passed on as 45.5 degrees; the conversion to double keeps the
    // fraction that an integer division would cut off.
    s->setRange(-180 * kEditorSliderSteps, 180 * kEditorSliderSteps);
    connect(s, &QSlider::valueChanged, this, [this, set](int v) { (model_->*set)(double(v) / kEditorSliderSteps); });
    controls->addWidget(s);
    return s;
  };
  yaw_ = slider("yaw", &ArrayEditorModel::setYaw);
  pitch_ = slider("pitch", &ArrayEditorModel::setPitch);
  roll_ = slider("roll", &ArrayEditorModel::setRoll);
  layout->addLayout(controls);
  return pane;
}

void ArrayEditorView::buildPasteSheet() {
  // A child of the window, so it is destroyed with it. Window modality blocks the editor behind
  // the sheet but not unrelated windows of the program.
  sheet_ = new QDialog(this);
  sheet_->setObjectName(QStringLiteral("pasteSheet"));
  sheet_->setWindowModality(Qt::WindowModal);
  sheet_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(sheet_);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(10);
  layout->addWidget(keyLabel(QStringLiteral("arre_paste_title"), kHeadlinePixels, QStringLiteral("textPrimary")));
  QLabel* help = keyLabel(QStringLiteral("arre_paste_help"), kCaptionPixels, QStringLiteral("textDim"));
  help->setWordWrap(true);
  layout->addWidget(help);
  pasteText_ = new QPlainTextEdit;
  pasteText_->setObjectName(QStringLiteral("pasteText"));
  pasteText_->setMinimumSize(kPasteMinWidth, kPasteMinHeight);
  QFont mono(QStringLiteral("monospace"));
  // If no font family has this name, the hint makes Qt choose another fixed-width one, so pasted
  // columns still line up.
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(kCaptionPixels);
  pasteText_->setFont(mono);
  connect(pasteText_, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged is sent for setPlainText() as well, so the flag is what separates typing from
    // refreshPasteSheet() writing the model's text.
    if (!rebuilding_) model_->setPasteText(pasteText_->toPlainText());
  });
  layout->addWidget(pasteText_, 1);
  auto* row = new QHBoxLayout;
  found_ = label(QString(), kCaptionPixels, QStringLiteral("textDim"));
  found_->setObjectName(QStringLiteral("found"));
  row->addWidget(found_);
  row->addStretch(1);
  QPushButton* cancel = editorKeyButton(QStringLiteral("btn_cancel"), "cancel");
  // Escape thus clicks Cancel and closes the sheet through the model, the same way as the mouse
  // does.
  cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  connect(cancel, &QPushButton::clicked, model_, &ArrayEditorModel::cancelPaste);
  row->addWidget(cancel);
  take_ = editorKeyButton(QStringLiteral("arre_paste_take"), "take");
  // The default button takes Return wherever the editor does not need it for a
  // new line; in the editor Ctrl+Return takes.
  take_->setDefault(true);
  connect(take_, &QPushButton::clicked, model_, &ArrayEditorModel::takePasted);
  // Installed after take_ exists, because the filter uses that button without checking for null.
  pasteText_->installEventFilter(this);
  row->addWidget(take_);
  layout->addLayout(row);
  // Dismissed some other way (the window manager): the sheet is closed in the model too.
  connect(sheet_, &QDialog::rejected, model_, [this] {
    // The test leaves the model alone if its paste state has already ended. Otherwise
    // cancelPaste() brings the model in line with a sheet that has gone from the screen.
    if (model_->pasting()) model_->cancelPaste();
  });
  keepStyled(*sheet_, [this] {
    QPalette p = sheet_->palette();
    p.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    p.setColor(QPalette::Highlight, themeColor(QStringLiteral("accent")));
    sheet_->setPalette(p);
    QPalette editor = pasteText_->palette();
    editor.setColor(QPalette::Base, themeColor(QStringLiteral("surface")));
    editor.setColor(QPalette::Text, themeColor(QStringLiteral("textPrimary")));
    pasteText_->setPalette(editor);
    // HexArgb writes the alpha value too, so a translucent line colour stays translucent in the
    // style sheet.
    pasteText_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; }").arg(themeColor(QStringLiteral("line")).name(QColor::HexArgb)));
  });
}

bool ArrayEditorView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pasteText_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Key_Enter is the one on the number pad. & binds tighter than &&, so the last part tests the
    // Control bit and accepts further modifiers beside it.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() & Qt::ControlModifier) {
      if (take_->isEnabled()) take_->click();
      // The key is consumed even if there is nothing to take, so neither the editor nor the dialog
      // acts on it. Other keys, plain Return among them, go on to the editor.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// A row's field may still report after its capsule went: it reads none then.
TALVENCapsule ArrayEditorView::capsuleAt(int index) const {
  const std::vector<TALVENCapsule>& capsules = model_->a().capsules;
  // The capsule is returned by value, so the caller holds nothing that a later change of the
  // model's vector could invalidate.
  return index >= 0 && size_t(index) < capsules.size() ? capsules[size_t(index)] : TALVENCapsule{};
}

// The position and the lock are fixed when the row is built, and the row's closures address the
// capsule by that index. After an insertion, removal, move or lock change the old rows would edit
// the wrong capsule or have the wrong enabled state, so they must be rebuilt through
// refreshCapsules().
QWidget* ArrayEditorView::capsuleRow(int index) {
  const bool locked = model_->locked();
  auto* row = new QWidget;
  // Names and visible numbers count from 1 while the model counts from 0: index 0 is "row1" and
  // shows "#1".
  row->setObjectName(QStringLiteral("row%1").arg(index + 1));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(8);
  QLabel* number = label(QStringLiteral("#%1").arg(index + 1), kCaptionPixels, QStringLiteral("textPrimary"), true,
                         true);
  number->setObjectName(QStringLiteral("number"));
  number->setFixedWidth(kEditorNumberWidth);
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->addWidget(number);
  layout->addWidget(keyLabel(QStringLiteral("arre_az"), kCaption2Pixels, QStringLiteral("textDim")));
  QLineEdit* az = numberField(
      kAngleWidth, [this, index] { return capsuleAt(index).az; }, [this, index](double v) { model_->setCapsuleAz(index, v); });
  az->setObjectName(QStringLiteral("az"));
  az->setEnabled(!locked);
  layout->addWidget(az);
  layout->addWidget(keyLabel(QStringLiteral("arre_el"), kCaption2Pixels, QStringLiteral("textDim")));
  QLineEdit* el = numberField(
      kAngleWidth, [this, index] { return capsuleAt(index).el; }, [this, index](double v) { model_->setCapsuleEl(index, v); });
  el->setObjectName(QStringLiteral("el"));
  el->setEnabled(!locked);
  layout->addWidget(el);
  layout->addStretch(1);
  auto* remove = new QToolButton;
  remove->setObjectName(QStringLiteral("remove"));
  remove->setText(QStringLiteral("✕"));
  remove->setAutoRaise(true);
  setTextColour(remove, themeColor(QStringLiteral("textDim")));
  remove->setEnabled(!locked);
  connect(remove, &QToolButton::clicked, model_, [this, index] { model_->removeCapsule(index); });
  layout->addWidget(remove);
  return row;
}

// Replaces all rows, including a field being typed in, so it isn't part of refresh(), which runs
// on every change. The guard is a plain flag, not a counter: calling this from inside refresh()
// would clear it too early and let the remaining writes through as edits.
void ArrayEditorView::refreshCapsules() {
  rebuilding_ = true;
  list_->clear();
  const int count = int(model_->a().capsules.size());
  for (int i = 0; i < count; ++i) {
    // Constructing the item with the list appends it at the end, so row i shows capsule i.
    auto* item = new QListWidgetItem(list_);
    QWidget* row = capsuleRow(i);
    // The list doesn't measure a widget set on an item, so without this hint the row would get the
    // height of an empty text line. The list owns the row widget once it is set and removes it
    // with the item.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  // Dragging follows the lock just as the fields do, and is set again here because the lock may
  // have changed along with the rows.
  list_->setDragDropMode(model_->locked() ? QAbstractItemView::NoDragDrop : QAbstractItemView::InternalMove);
  rebuilding_ = false;
}

// Copies the whole model state into the widgets, except for the capsule rows. It also runs in
// answer to the user's own typing or dragging, so each write must leave alone a widget that
// already shows the right value or is in use.
void ArrayEditorView::refresh() {
  const TALVENMicArray& a = model_->a();
  const bool locked = model_->locked();
  rebuilding_ = true;
  {
    const QSignalBlocker block(picker_);
    picker_->clear();
    for (const TALVENMicArray& entry : model_->all()) picker_->addItem(ArrayEditorModel::pickerText(entry));
    // A working copy that is no entry of the library, so has no index, leaves the picker with
    // nothing chosen.
    picker_->setCurrentIndex(model_->pickerIndex().value_or(-1));
  }
  delete_->setEnabled(!locked);
  kind_->setText(talvenLocalized(locked ? QStringLiteral("arre_builtin") : QStringLiteral("arre_custom")));
  setTextColour(kind_, themeColor(locked ? QStringLiteral("warn") : QStringLiteral("textDim")));
  // Setting a line edit's text moves the cursor to the end. Since each typed letter can lead back
  // here, the comparison keeps the cursor in place when editing in the middle of a word; name and
  // vendor below do the same.
  if (newName_->text() != model_->newName()) newName_->setText(model_->newName());
  saveAs_->setEnabled(model_->canSaveAsNew());
  save_->setVisible(!locked);
  save_->setEnabled(model_->canSaveInPlace());
  hint_->setVisible(locked);
  status_->setText(model_->status());
  status_->setVisible(!model_->status().isEmpty());

  const QString name = QString::fromStdString(a.name);
  if (name_->text() != name) name_->setText(name);
  const QString vendor = QString::fromStdString(a.vendor);
  if (vendor_->text() != vendor) vendor_->setText(vendor);
  showNumber(radius_, a.radiusMM);
  {
    // Without the blocker, showing another array's order would call setOrder() as if the user had
    // changed it.
    const QSignalBlocker block(order_);
    order_->setValue(a.order);
  }
  for (QWidget* field : std::initializer_list<QWidget*>{name_, vendor_, radius_, order_, paste_, add_})
    field->setEnabled(!locked);
  colourLink(paste_);
  caps_->setText(talvenLocalizedFormat(QStringLiteral("arre_caps"), {int(a.capsules.size())}));
  // An empty selection and row -1 count as equal, so the row is set only on a real difference, and
  // rebuilding_ stops that from being sent back. The rows must already match the capsules: the
  // index of a capsule whose row isn't built yet would select nothing.
  if (model_->sel() != (list_->currentRow() < 0 ? std::nullopt : std::optional<int>(list_->currentRow())))
    list_->setCurrentRow(model_->sel().value_or(-1));

  stage_->setArray(a);
  stage_->setTurn(model_->yaw(), model_->pitch(), model_->roll());
  stage_->setHighlight(model_->sel());
  for (const auto& [slider, angle] : {std::pair{yaw_, model_->yaw()}, {pitch_, model_->pitch()}, {roll_, model_->roll()}}) {
    // The handle under the user's mouse is left alone; it is the source of the angle and would
    // otherwise be moved during the drag.
    if (slider->isSliderDown()) continue;
    // The slider holds a rounded angle, and sending it back could alter the model: 10.004 degrees
    // becomes position 1000, which would return as 10.0.
    const QSignalBlocker block(slider);
    // Rounding rather than cutting off, since 0.29 * 100 is slightly below 29 in floating point
    // and would slip to position 28.
    slider->setValue(int(std::lround(angle * kEditorSliderSteps)));
  }
  // Has to come before the flag is cleared, because it may write the paste editor, whose handler
  // relies on the flag.
  refreshPasteSheet();
  rebuilding_ = false;
}

void ArrayEditorView::refreshPasteSheet() {
  // Replacing the text resets the cursor and the undo history, so it is left alone when it already
  // matches, as it does after the user's own typing.
  if (pasteText_->toPlainText() != model_->pasteText()) pasteText_->setPlainText(model_->pasteText());
  const int found = model_->pastedCount();
  found_->setText(talvenLocalizedFormat(QStringLiteral("arre_paste_found"), {found}));
  take_->setEnabled(found > 0);
  // The sheet follows the model's paste state and is touched only when the two differ, as this
  // runs on every change. open() returns at once instead of waiting for the sheet to close, so the
  // refresh can finish.
  if (model_->pasting() && !sheet_->isVisible()) {
    sheet_->open();
    pasteText_->setFocus();
  } else if (!model_->pasting() && sheet_->isVisible()) {
    // hide() doesn't send rejected, so closing from the model's side doesn't come back as a
    // cancel.
    sheet_->hide();
  }
}
