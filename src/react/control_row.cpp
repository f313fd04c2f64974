/*
 * Builds and refreshes a control's row: a painted header that is clicked to open or close it, and
 * a form that exists only while it is open. Data comes in through showControl, which hands the
 * values down from the row to the header and the form. Edits go the other way: a field's signal
 * calls the editor, which changes the project's list, and the widgets take on the result with the
 * next showControl. The form keeps the last values it was given, so applyTexts can fill it again
 * when the theme or language changes.
 */
#include "react/control_row.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "motion/path_number_field.h"
#include "react/control_checks.h"
#include "react/controls_editor.h"
#include "react/react_symbols.h"
#include "react/trigger_keys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Shared by sizeHint and paintEvent, which must agree on the layout or the text is cut although
// the hint was granted.
constexpr qreal headerX = 8, headerY = 6, headerGap = 6;
constexpr int captionWidth = 62;

// Passes the length along, since a string_view need not end in a null character.
QString qtext(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// An unknown kind falls back to the button's text, just as kindIcon falls back to the button's
// symbol.
QString kindText(std::string_view kind) {
  if (kind == "toggle") return talvenLocalized(QStringLiteral("controls_kind_toggle"));
  if (kind == "pad") return talvenLocalized(QStringLiteral("controls_kind_pad"));
  if (kind == "slider") return talvenLocalized(QStringLiteral("controls_kind_slider"));
  return talvenLocalized(QStringLiteral("controls_kind_button"));
}

// A text field shows the value without disturbing a text the user is typing into it.
void showText(QLineEdit* field, const QString& value) {
  // setText moves the cursor to the end even for an equal text, so it is called only on a
  // difference.
  if (field->text() != value) field->setText(value);
}

// A fixed caption has the common width, which lines up the fields of successive lines; the others
// take the width of their text.
QLabel* caption(QWidget* parent, bool fixed) {
  auto* label = new QLabel(parent);
  label->setFont(pointFont(11));
  if (fixed) label->setFixedWidth(captionWidth);
  return label;
}

// The row is created without a parent; addLayout hands it to the column, which then owns it.
QHBoxLayout* line(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  column->addLayout(row);
  return row;
}

}  // namespace

// ---- ControlRowHeader ----

ControlRowHeader::ControlRowHeader(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("controlRowHeader"));
  // A click on the header leaves the keyboard focus where it is, for example in a text field of
  // another row.
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ControlRowHeader::showControl(const TlvControl& control, bool open) {
  icon_ = qtext(kindIcon(control.kind));
  // Set before the title, which falls back to it when the label is empty.
  shortID_ = qtext(shortTriggerKey(control.id));
  title_ = control.label.empty() ? shortID_ : QString::fromStdString(control.label);
  open_ = open;
  // The size hint depends on the two texts, so the layout has to ask for it again; update alone
  // would only repaint.
  updateGeometry();
  update();
}

QSize ControlRowHeader::sizeHint() const {
  const QFontMetricsF title(pointFont(12, QFont::Medium));
  const QFontMetricsF id(monospacedFont(9));
  // Margin, symbol, gap, the wider text, gap, chevron, margin: 8 + 11 + 6 + text + 6 + 9 + 8, so
  // 48 more than the text. Rounded up, so a fraction of a pixel does not elide the text.
  const qreal width = headerX + 11 + headerGap +
                      std::max(title.horizontalAdvance(title_), id.horizontalAdvance(shortID_)) + headerGap + 9 + headerX;
  return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(headerY + title.height() + 1 + id.height() + headerY))};
}

// A width of 0 lets a narrow panel squeeze the header; paintEvent then shortens the texts. The
// height does not give way.
QSize ControlRowHeader::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ControlRowHeader::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 5, 5);
  p.fillPath(shape, themeColor(QStringLiteral("surface2")));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const QColor dim = themeColor(QStringLiteral("textDim"));
  // The symbols are rendered for the screen's pixel ratio, so they stay sharp on high-resolution
  // displays.
  const qreal ratio = devicePixelRatioF();
  qreal x = headerX;
  p.drawPixmap(QPointF(x, (height() - 11) / 2.0), reactSymbol(icon_, 11, primary, ratio));
  x += 11 + headerGap;
  const qreal chevronX = width() - headerX - 9;
  p.drawPixmap(QPointF(chevronX, (height() - 9) / 2.0),
               reactSymbol(open_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 9, dim, ratio));
  // What is left between symbol and chevron: at a width of 200 the text starts at 25 and the
  // chevron at 183, which leaves 183 - 6 - 25 = 152. Held at 0 when the header is narrower than
  // its fixed parts.
  const qreal room = std::max<qreal>(0, chevronX - headerGap - x);
  const QFont titleFont = pointFont(12, QFont::Medium);
  const QFontMetricsF title(titleFont);
  const QFont idFont = monospacedFont(9);
  const QFontMetricsF id(idFont);
  // Centres the block of both text lines and the 1 pixel between them, so it stays in the middle
  // if the header gets taller than its hint.
  qreal y = (height() - (title.height() + 1 + id.height())) / 2.0;
  p.setFont(titleFont);
  p.setPen(primary);
  p.drawText(QRectF(x, y, room, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
             title.elidedText(title_, Qt::ElideRight, room));
  y += title.height() + 1;
  p.setFont(idFont);
  p.setPen(dim);
  p.drawText(QRectF(x, y, room, id.height()), Qt::AlignLeft | Qt::AlignVCenter, id.elidedText(shortID_, Qt::ElideRight, room));
}

// ---- ControlInlineEditor ----

ControlInlineEditor::ControlInlineEditor(TALVENControlsEditor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("controlInlineEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 0, 0, 6);
  column->setSpacing(7);
  // Reads copy_.id when an edit happens, not when the form is built, so it follows the control
  // last given to showControl. The connections below hold their own copies of this lambda, as it
  // ends with the constructor.
  const auto update = [this](auto change) { editor_.updateControl(copy_.id, change); };

  QHBoxLayout* labelLine = line(column);
  labelLine->addWidget(labelCaption_ = caption(this, true));
  label_ = new QLineEdit(this);
  label_->setObjectName(QStringLiteral("controlLabel"));
  labelLine->addWidget(label_, 1);
  // textEdited reports only what the user types, not setText. With textChanged, filling the field
  // in showControl would write back to the project.
  connect(label_, &QLineEdit::textEdited, this,
          [update](const QString& t) { update([&t](TlvControl& c) { c.label = t.toStdString(); }); });

  QHBoxLayout* hintLine = line(column);
  hintLine->addWidget(hintCaption_ = caption(this, true));
  hint_ = new QLineEdit(this);
  hint_->setObjectName(QStringLiteral("controlHint"));
  hintLine->addWidget(hint_, 1);
  connect(hint_, &QLineEdit::textEdited, this,
          [update](const QString& t) { update([&t](TlvControl& c) { c.hint = t.toStdString(); }); });

  QHBoxLayout* kindLine = line(column);
  kindLine->addWidget(kindCaption_ = caption(this, true));
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("controlKind"));
  // Only the number and order of the items are fixed here, since the handler and showControl use
  // the index into kinds; applyTexts gives them their titles.
  for (size_t i = 0; i < TlvControl::kinds.size(); ++i) kind_->addItem(QString());
  kindLine->addWidget(kind_);
  kindLine->addStretch(1);
  // Like textEdited, activated comes only from the user, so setCurrentIndex in showControl stores
  // nothing.
  connect(kind_, &QComboBox::activated, this, [update](int index) {
    // Guards the array access below against -1, the index of a picker without a selection.
    if (index < 0 || static_cast<size_t>(index) >= TlvControl::kinds.size()) return;
    update([index](TlvControl& c) { c.kind = std::string(TlvControl::kinds[static_cast<size_t>(index)]); });
  });

  // Symbol and text share one widget, so showControl can hide the whole line with a single call
  // when the kind suits the key.
  kindHint_ = new QWidget(this);
  auto* kindHint = new QHBoxLayout(kindHint_);
  kindHint->setContentsMargins(0, 0, 0, 0);
  kindHint->setSpacing(5);
  kindHintSymbol_ = new QLabel(kindHint_);
  kindHintText_ = new QLabel(kindHint_);
  kindHintText_->setFont(pointFont(10));
  kindHintText_->setWordWrap(true);
  kindHint->addWidget(kindHintSymbol_, 0, Qt::AlignTop);
  kindHint->addWidget(kindHintText_, 1);
  column->addWidget(kindHint_);

  // A widget of its own rather than a bare layout, because the line is hidden for sliders and a
  // layout cannot be hidden.
  valueLine_ = new QWidget(this);
  auto* valueLine = new QHBoxLayout(valueLine_);
  valueLine->setContentsMargins(0, 0, 0, 0);
  valueLine->setSpacing(6);
  valueLine->addWidget(valueCaption_ = caption(valueLine_, true));
  value_ = new PathNumberField(QString(), 70,
                               [update](double v) { update([v](TlvControl& c) { c.value = v; }); }, valueLine_);
  value_->setObjectName(QStringLiteral("controlValue"));
  valueLine->addWidget(value_);
  valueLine->addStretch(1);
  column->addWidget(valueLine_);

  QHBoxLayout* window = line(column);
  window->addWidget(fromCaption_ = caption(this, false));
  from_ = new PathNumberField(QString(), 56, [update](double v) { update([v](TlvControl& c) { c.from = v; }); }, this);
  from_->setObjectName(QStringLiteral("controlFrom"));
  from_->field()->setPlaceholderText(QStringLiteral("0"));
  window->addWidget(from_);
  window->addWidget(toCaption_ = caption(this, false));
  to_ = new PathNumberField(QString(), 56, [update](double v) { update([v](TlvControl& c) { c.to = v; }); }, this);
  to_->setObjectName(QStringLiteral("controlTo"));
  // The sign for an open end: controlWarnings likewise treats an end of 0 or less as no limit.
  to_->field()->setPlaceholderText(QStringLiteral("∞"));
  window->addWidget(to_);
  seconds_ = caption(this, false);
  seconds_->setText(QStringLiteral("s"));
  window->addWidget(seconds_);
  window->addStretch(1);

  once_ = new QCheckBox(this);
  once_->setObjectName(QStringLiteral("controlOnce"));
  once_->setFont(pointFont(11));
  column->addWidget(once_, 0, Qt::AlignLeft);
  // clicked is not sent by setChecked, so showing a control does not store it again.
  connect(once_, &QCheckBox::clicked, this, [update](bool on) { update([on](TlvControl& c) { c.once = on; }); });

  // The translations' disclosure: its lines 4 points below the title and 4 apart.
  auto* translations = new QWidget(this);
  auto* disclosure = new QVBoxLayout(translations);
  disclosure->setContentsMargins(0, 0, 0, 0);
  disclosure->setSpacing(4);
  i18nToggle_ = new QToolButton(translations);
  i18nToggle_->setObjectName(QStringLiteral("controlTranslations"));
  i18nToggle_->setAutoRaise(true);
  i18nToggle_->setCheckable(true);
  i18nToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  i18nToggle_->setArrowType(Qt::RightArrow);
  i18nToggle_->setFont(pointFont(11));
  i18nToggle_->setFocusPolicy(Qt::NoFocus);
  disclosure->addWidget(i18nToggle_, 0, Qt::AlignLeft);
  i18nBox_ = new QWidget(translations);
  auto* languages = new QVBoxLayout(i18nBox_);
  languages->setContentsMargins(0, 0, 0, 0);
  languages->setSpacing(4);
  for (size_t i = 0; i < TlvControl::languages.size(); ++i) {
    // A copy as a string, which the handler below captures by value because it outlives this loop.
    const std::string code(TlvControl::languages[i]);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* codeLabel = new QLabel(QString::fromStdString(code), i18nBox_);
    codeLabel->setObjectName(QStringLiteral("languageCode"));
    codeLabel->setFont(monospacedFont(10));
    codeLabel->setFixedWidth(26);
    auto* field = new QLineEdit(i18nBox_);
    field->setObjectName(QStringLiteral("translation_") + QString::fromStdString(code));
    row->addWidget(codeLabel);
    row->addWidget(field, 1);
    languages->addLayout(row);
    // Same index as in languages; showControl relies on it to find the field of a language.
    i18nFields_[i] = field;
    // Goes through setTranslation rather than update, because an emptied field has to remove its
    // entry and not store an empty text.
    connect(field, &QLineEdit::textEdited, this,
            [this, code](const QString& t) { editor_.setTranslation(copy_, code, t.toStdString()); });
  }
  // Closed at first, matching the unchecked toggle and its right arrow. The open state lives only
  // in these widgets, so a form built anew starts closed again.
  i18nBox_->setVisible(false);
  disclosure->addWidget(i18nBox_);
  column->addWidget(translations);
  connect(i18nToggle_, &QToolButton::toggled, this, [this](bool open) {
    i18nToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    i18nBox_->setVisible(open);
  });

  remove_ = new QToolButton(this);
  remove_->setObjectName(QStringLiteral("controlRemove"));
  remove_->setAutoRaise(true);
  remove_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  remove_->setFont(pointFont(11));
  remove_->setFocusPolicy(Qt::NoFocus);
  column->addWidget(remove_, 0, Qt::AlignLeft);
  // Passes a reference to this form's own member; removeControl takes the id out of it before it
  // changes the list.
  connect(remove_, &QToolButton::clicked, this, [this] { editor_.removeControl(copy_); });

  // Comes last because applyTexts uses the captions, fields and buttons created above.
  keepStyled(*this, [this] { applyTexts(); });
}

void ControlInlineEditor::showControl(const TlvControl& shown, const TlvControl& copy) {
  // Both are kept: copy_ gives the handlers their id, and applyTexts needs the pair to show the
  // control again.
  shown_ = shown;
  copy_ = copy;
  showText(label_, QString::fromStdString(shown.label));
  showText(hint_, QString::fromStdString(shown.hint));
  const auto kind = std::ranges::find(TlvControl::kinds, shown.kind);
  // A kind that is not in the list selects nothing (-1) instead of pretending to be the first one.
  kind_->setCurrentIndex(kind == TlvControl::kinds.end() ? -1 : static_cast<int>(kind - TlvControl::kinds.begin()));
  kindHint_->setVisible(!controlKindFits(shown.kind, shown.id));
  // Depends on the key alone, so it tells which kinds would suit it: an impulse key gets the
  // impulse text, any other key the value text.
  kindHintText_->setText(isImpulseTrigger(shown.id) ? talvenLocalized(QStringLiteral("controls_kind_hint_impulse"))
                                                    : talvenLocalized(QStringLiteral("controls_kind_hint_value")));
  // A slider has no line for the value; every other kind, unknown ones included, shows it.
  valueLine_->setVisible(shown.kind != "slider");
  value_->setValue(shown.value);
  from_->setValue(shown.from);
  to_->setValue(shown.to);
  once_->setChecked(shown.once);
  // The title carries the number of stored translations. Emptied ones are erased by setTranslation
  // and so do not count.
  i18nToggle_->setText(talvenLocalizedFormat(QStringLiteral("controls_i18n"),
                                             {static_cast<qlonglong>(shown.i18n.size())}));
  for (size_t i = 0; i < TlvControl::languages.size(); ++i) {
    const auto it = copy.i18n.find(std::string(TlvControl::languages[i]));
    showText(i18nFields_[i], it == copy.i18n.end() ? QString() : QString::fromStdString(it->second));
    // An empty translation field shows the label as a grey placeholder.
    i18nFields_[i]->setPlaceholderText(QString::fromStdString(shown.label));
  }
}

// Sets what depends on the theme or the language. The symbols are rendered again as well, since
// their colour is part of the pixmap.
void ControlInlineEditor::applyTexts() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor warn = themeColor(QStringLiteral("warn"));
  const qreal ratio = devicePixelRatioF();
  labelCaption_->setText(talvenLocalized(QStringLiteral("controls_label")));
  hintCaption_->setText(talvenLocalized(QStringLiteral("controls_hint")));
  kindCaption_->setText(talvenLocalized(QStringLiteral("controls_kind")));
  valueCaption_->setText(talvenLocalized(QStringLiteral("controls_value")));
  fromCaption_->setText(talvenLocalized(QStringLiteral("controls_from")));
  toCaption_->setText(talvenLocalized(QStringLiteral("controls_to")));
  for (QLabel* dimmed : {labelCaption_, hintCaption_, kindCaption_, valueCaption_, fromCaption_, toCaption_, seconds_,
                         kindHintText_})
    setTextColour(dimmed, dim);
  hint_->setPlaceholderText(talvenLocalized(QStringLiteral("controls_hint_ph")));
  // The constructor added one item per kind, so each index is valid in kinds; renaming items in
  // place keeps the selection.
  for (int i = 0; i < kind_->count(); ++i) kind_->setItemText(i, kindText(TlvControl::kinds[static_cast<size_t>(i)]));
  kindHintSymbol_->setPixmap(reactSymbol(QStringLiteral("info.circle"), 10, dim, ratio));
  once_->setText(talvenLocalized(QStringLiteral("controls_once")));
  setTextColour(i18nToggle_, dim);
  // The language codes have no members of their own, so they are found by the object name the
  // constructor gave them.
  for (QLabel* code : i18nBox_->findChildren<QLabel*>(QStringLiteral("languageCode"))) setTextColour(code, dim);
  remove_->setText(talvenLocalized(QStringLiteral("controls_remove")));
  remove_->setIcon(QIcon(reactSymbol(QStringLiteral("trash"), 10, warn, ratio)));
  setTextColour(remove_, warn);
  // The texts that depend on the control.
  if (!copy_.id.empty()) showControl(shown_, copy_);
}

// ---- ControlRow ----

ControlRow::ControlRow(TALVENControlsEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
  setObjectName(QStringLiteral("controlRow"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  header_ = new ControlRowHeader(this);
  column->addWidget(header_);
  // The row does not open itself: the editor keeps the open id and calls showControl back with the
  // new state.
  connect(header_, &QAbstractButton::clicked, this, [this] { editor_.toggleOpen(copy_.id); });
}

void ControlRow::showControl(const TlvControl& copy, bool open) {
  copy_ = copy;
  // May refer into the project's list or to the copy passed in, so it is used only within this
  // call.
  const TlvControl& shown = editor_.readControl(copy.id, copy);
  // Each row's header shows its own control, also among controls that share an id.
  header_->showControl(copy, open);
  // Built when the row first opens and then kept while it stays open, so later calls only refresh
  // the fields and leave focus and cursor alone.
  if (open && !inline_) {
    inline_ = new ControlInlineEditor(editor_, this);
    // The constructor installed a QVBoxLayout, which makes the cast valid; the form goes below the
    // header.
    static_cast<QVBoxLayout*>(layout())->addWidget(inline_);
    inline_->setVisible(true);
  } else if (!open && inline_) {
    // Hidden at once because deleteLater acts only when control returns to the event loop. The
    // pointer is cleared right away, so reopening before then builds a new form.
    inline_->hide();
    inline_->deleteLater();
    inline_ = nullptr;
  }
  if (inline_) inline_->showControl(shown, copy);
}
