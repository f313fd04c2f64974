/*
 * Builds the editor's widgets and keeps them in step with the store. An edit copies the store's
 * current preset, changes the copy and hands it to setCurrent; refresh, connected to the store's
 * change signals, then rewrites the widgets from the store. The chosen zone and the test mode live
 * in the view, so changing them updates the display directly. Widgets are built without content
 * first, because refresh and applyTexts use the toolbar, canvas and inspector together. What
 * refresh writes must not come back as an edit, so it relies on signals that only a user triggers,
 * or blocks them.
 */
#include "lift/dist_editor_view.h"

#include "app/iso_slider.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "import/adm_import_style.h"
#include "import/import_widgets.h"
#include "inspector/inspector_rows.h"
#include "lift/dist_canvas.h"
#include "lift/dist_editor_rules.h"
#include "lift/distribution_store.h"
#include "lift/lift_symbols.h"
#include "lift/lift_window_look.h"
#include "stems/stem_import_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// The window's background (sRGB 0.035, 0.03, 0.08) and the zone sliders' tint (0.36, 0.88, 0.88).
const QColor kDistBackground = QColor::fromRgbF(0.035f, 0.03f, 0.08f);
const QColor kSliderTint = QColor::fromRgbF(0.36f, 0.88f, 0.88f);
constexpr int kPresetPickerWidth = 180;
constexpr int kInspectorWidth = 300;

// Describes one slider row of the zone editor: the field it writes, its widget names, its label
// and the slider's limits.
struct ZoneRow {
  DistZoneField field;
  const char* name;   // the widgets' names: "slider.<name>", "value.<name>"
  const char* label;  // shown as it is, or a key when looked up
  bool lookedUp;
  ClosedRange<float> range;
};
// A row's index is also its index in sliders_ and values_, which hold five entries each, so
// another row needs both arrays enlarged in the header.
constexpr std::array<ZoneRow, 5> kZoneRows{{
    {DistZoneField::x, "x", "X", false, {-1, 1}},
    {DistZoneField::y, "y", "Y", false, {-1, 1}},
    {DistZoneField::z, "z", "Z", false, {-1, 1}},
    {DistZoneField::radius, "radius", "dist.radius", true, {0, 1}},
    {DistZoneField::span, "span", "dist.span", true, {0, 360}},
}};

// The tag is the value passed to the rules or stored in a zone; the key only looks up the text
// shown.
struct DistSegment {
  const char* tag;
  const char* key;
};
// The tags are the mode strings distTestItems compares. "ms" has no branch there and gets the
// mid/side set as its default.
constexpr DistSegment kTestModes[] = {{"lr", "dist.test.lr"},
                                  {"ms", "dist.test.ms"},
                                  {"lrms", "dist.test.lrms"},
                                  {"msbass", "dist.test.msbass"},
                                  {"generic", "dist.test.generic"}};
// zoneSlotPosition compares "linear" and "stack" by these exact spellings; "radial" is its
// remaining case.
constexpr DistSegment kFans[] = {{"radial", "dist.fan.radial"}, {"linear", "dist.fan.linear"}, {"stack", "dist.fan.stack"}};

// The reading counterpart of setDistZoneField. It goes through centerAt rather than indexing the
// centre, which may hold fewer than three values.
float zoneValue(const TLVDistZone& zone, DistZoneField field) {
  switch (field) {
    case DistZoneField::x: return zone.centerAt(0);
    case DistZoneField::y: return zone.centerAt(1);
    case DistZoneField::z: return zone.centerAt(2);
    case DistZoneField::radius: return zone.radius;
    case DistZoneField::span: return zone.span;
  }
  return 0;
}

// A section title in the secondary colour of the view's text.
QLabel* title(const QString& key, QWidget* parent, const QWidget& view) {
  // The colour is handed to keepStyled as a step to run, not as a finished value, since it is
  // looked up from the view. The step keeps a reference to the view, which therefore has to
  // outlive the label.
  auto* label = new QLabel(parent);
  label->setFont(pointFont(10, QFont::DemiBold));
  localizeText(*label, key);
  keepStyled(*label, [label, &view] { setTextColour(label, admstyle::secondary(view)); });
  return label;
}

// Draws the icon in the button's text colour and pixel ratio of this moment. A later colour change
// does not reach it, so the text colour has to be set before this call, as zoneButton does.
void setSymbol(QAbstractButton& button, const char* symbol, int size) {
  button.setIconSize({size, size});
  button.setIcon(QIcon(liftSymbol(QString::fromLatin1(symbol), size, button.palette().color(QPalette::ButtonText),
                                  button.devicePixelRatioF())));
}

}  // namespace

// The order matters: the three parts are built first, then the signals are connected, then the
// texts and values are filled in. refresh dereferences widgets from the toolbar, the canvas and
// the inspector, so it cannot run earlier.
DistributionEditorView::DistributionEditorView(TALVENDistributionStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
  setObjectName(QStringLiteral("distEditor"));
  setMinimumSize(760, 520);
  setLiftWindowColours(*this, kDistBackground);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildToolbar());
  column->addWidget(importDivider(this));
  auto* main = new QHBoxLayout;
  main->setContentsMargins(0, 0, 0, 0);
  main->setSpacing(0);
  canvas_ = new DistCanvas(store_, this);
  // The canvas starts without a mode of its own, so the view's default is passed on here to match
  // the segment selected in the toolbar.
  canvas_->setTestMode(testMode_);
  main->addWidget(canvas_, 1);
  main->addWidget(importDivider(this, Qt::Vertical));
  main->addWidget(buildInspector());
  column->addLayout(main, 1);

  connect(&store_, &TALVENDistributionStore::currentChanged, this, &DistributionEditorView::refresh);
  connect(&store_, &TALVENDistributionStore::availableChanged, this, &DistributionEditorView::refresh);
  // The segments were created with empty texts; applyTexts needs both testModes_ and fan_ to
  // exist.
  keepStyled(*this, [this] { applyTexts(); });
  refresh();
}

QWidget* DistributionEditorView::buildToolbar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(10, 10, 10, 10);
  row->setSpacing(10);

  presetPicker_ = new QComboBox(bar);
  presetPicker_->setObjectName(QStringLiteral("presetPicker"));
  presetPicker_->setFixedWidth(kPresetPickerWidth);
  // A name the store cannot load leaves the picker on the current one.
  connect(presetPicker_, &QComboBox::activated, this, [this](int index) {
    // activated is emitted for a user's choice only, so the index that refresh sets does not load
    // a preset.
    store_.loadPreset(presetPicker_->itemText(index));
    // Called directly so that the picker returns to the current name even when the load changes
    // nothing.
    refresh();
  });
  row->addWidget(presetPicker_);

  // Creates one icon button of the toolbar and returns it. Only the delete button's pointer is
  // kept, because refresh switches it on and off.
  const auto tool = [this, bar, row](const char* name, const char* symbol, const char* hint, auto action) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    setSymbol(*button, symbol, 14);
    localizeToolTip(*button, QLatin1String(hint));
    connect(button, &QToolButton::clicked, this, action);
    row->addWidget(button);
    return button;
  };
  tool("new", "plus", "dist.new", [this] { store_.newPreset(); });
  tool("duplicate", "plus.square.on.square", "dist.dup", [this] { store_.duplicatePreset(); });
  tool("save", "square.and.arrow.down", "dist.save", [this] { store_.savePreset(); });
  // The name is read when the button is clicked, so it is that of the preset current then, not of
  // the one current while the toolbar was built.
  delete_ = tool("delete", "trash", "dist.delete",
                 [this] { store_.deletePreset(QString::fromStdString(store_.current().name)); });
  row->addStretch(1);

  auto* testLabel = new QLabel(bar);
  testLabel->setFont(pointFont(admstyle::kCaption));
  localizeText(*testLabel, QStringLiteral("dist.test"));
  keepStyled(*testLabel, [this, testLabel] { setTextColour(testLabel, admstyle::secondary(*this)); });
  row->addWidget(testLabel);
  std::vector<InspectorChoice> modes;
  // The texts stay empty here; applyTexts finds each segment again by its tag and fills it in.
  for (const DistSegment& mode : kTestModes) modes.push_back({QString(), QLatin1String(mode.tag)});
  testModes_ = new InspectorSegments(std::move(modes), QString::fromStdString(testMode_),
                                     [this](const QString& mode) { setTestMode(mode); }, bar);
  testModes_->setObjectName(QStringLiteral("testMode"));
  row->addWidget(testModes_);
  return bar;
}

QWidget* DistributionEditorView::buildInspector() {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("inspector"));
  scroll->setFixedWidth(kInspectorWidth);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the page take the viewport's width, so its rows fit the fixed inspector width without
  // horizontal scrolling.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* page = new QWidget(scroll);
  page->setAutoFillBackground(true);
  QPalette shade = page->palette();
  shade.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.02f));
  page->setPalette(shade);
  // With the viewport's own fill off, the page's faint white lies over the window's background.
  scroll->viewport()->setAutoFillBackground(false);

  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(14);
  column->addWidget(title(QStringLiteral("dist.preset"), page, *this));

  name_ = new QLineEdit(page);
  name_->setObjectName(QStringLiteral("name"));
  // textEdited reports typing but not setText, so the name written by refresh does not come back
  // as an edit.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    TLVDistributionPreset preset = store_.current();
    preset.name = text.toStdString();
    store_.setCurrent(std::move(preset));
  });
  column->addWidget(name_);

  bassLock_ = new QCheckBox(page);
  bassLock_->setObjectName(QStringLiteral("bassLock"));
  bassLock_->setFont(pointFont(admstyle::kCaption));
  localizeText(*bassLock_, QStringLiteral("dist.basslock"));
  // Unlike textEdited, toggled also fires for changes made in code, which is why refresh blocks
  // the box's signals while setting it.
  connect(bassLock_, &QCheckBox::toggled, this, [this](bool on) {
    TLVDistributionPreset preset = store_.current();
    preset.bassLock = on;
    store_.setCurrent(std::move(preset));
  });
  column->addWidget(bassLock_);
  column->addWidget(importDivider(page));
  column->addWidget(title(QStringLiteral("dist.zone"), page, *this));

  zonePicker_ = new QComboBox(page);
  zonePicker_->setObjectName(QStringLiteral("zonePicker"));
  // The plain zone name is kept as item data. The visible text is left to refresh, which may put a
  // mark before the name, so lookups must use the data.
  for (const std::string& zone : stemZoneOptions()) zonePicker_->addItem(QString(), QString::fromStdString(zone));
  connect(zonePicker_, &QComboBox::activated, this, &DistributionEditorView::chooseZone);
  column->addWidget(zonePicker_);

  // The zone editor is created as a child of the view; adding it to this column makes the page its
  // parent.
  column->addWidget(buildZoneEditor());
  // Shared by the remove and add buttons. The text colour comes before the symbol because
  // setSymbol reads it from the palette.
  const auto zoneButton = [page, column](const char* name, const char* symbol, const char* key, const QColor& colour) {
    auto* button = new QPushButton(page);
    button->setObjectName(QLatin1String(name));
    button->setFont(pointFont(admstyle::kCaption));
    button->setAutoDefault(false);
    button->setFlat(true);
    localizeText(*button, QLatin1String(key));
    setTextColour(button, colour);
    setSymbol(*button, symbol, 12);
    column->addWidget(button, 0, Qt::AlignLeft);
    return button;
  };
  // Removing is destructive: red.
  removeZone_ = zoneButton("removeZone", "minus.circle", "dist.zone.remove", admstyle::colour(ADMColour::red, *this));
  connect(removeZone_, &QPushButton::clicked, this, [this] {
    TLVDistributionPreset preset = store_.current();
    // Erasing a name that is not there does nothing. selectedZone_ keeps the name, so the add
    // button can bring the same zone back with default values.
    preset.zones.erase(selectedZone_);
    store_.setCurrent(std::move(preset));
  });
  addZone_ = zoneButton("addZone", "plus.circle", "dist.zone.add", kLiftWindowText);
  connect(addZone_, &QPushButton::clicked, this, [this] {
    TLVDistributionPreset preset = store_.current();
    // The subscript would overwrite an existing zone, but refresh shows this button only while the
    // preset has no zone of that name.
    preset.zones[selectedZone_] = newDistZone();
    store_.setCurrent(std::move(preset));
  });
  column->addStretch(1);
  // The page's layout must be set before setWidget; a layout added afterwards would leave the page
  // invisible.
  scroll->setWidget(page);
  return scroll;
}

QWidget* DistributionEditorView::buildZoneEditor() {
  zoneEditor_ = new QWidget(this);
  zoneEditor_->setObjectName(QStringLiteral("zoneEditor"));
  auto* column = new QVBoxLayout(zoneEditor_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  for (size_t i = 0; i < kZoneRows.size(); ++i) {
    // The row refers into the constant table, so its strings outlive the widgets built from it.
    const ZoneRow& zone = kZoneRows[i];
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* label = new QLabel(zoneEditor_);
    label->setFont(monospacedFont(10));
    label->setFixedWidth(42);
    if (zone.lookedUp)
      localizeText(*label, QLatin1String(zone.label));
    else
      label->setText(QLatin1String(zone.label));
    setTextColour(label, QColor::fromRgbF(1, 1, 1, 0.5f));
    const DistZoneField field = zone.field;
    // Each value goes into the zone chosen at that moment.
    sliders_[i] = new IsoSlider(0, zone.range, kSliderTint, [this, field](float value) {
      TLVDistributionPreset preset = store_.current();
      // When the preset has no zone of the chosen name, the setter returns false and the unchanged
      // copy is not stored.
      if (setDistZoneField(preset, selectedZone_, field, value)) store_.setCurrent(std::move(preset));
    }, Qt::Horizontal, zoneEditor_);
    sliders_[i]->setObjectName(QStringLiteral("slider.") + QLatin1String(zone.name));
    values_[i] = new QLabel(zoneEditor_);
    values_[i]->setObjectName(QStringLiteral("value.") + QLatin1String(zone.name));
    values_[i]->setFont(monospacedFont(9));
    values_[i]->setFixedWidth(40);
    values_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Captures this row's label by value; reading values_[i] later would need the loop's index,
    // which is gone by then.
    keepStyled(*values_[i], [this, value = values_[i]] { setTextColour(value, admstyle::secondary(*this)); });
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addWidget(sliders_[i], 1, Qt::AlignVCenter);
    row->addWidget(values_[i], 0, Qt::AlignVCenter);
    column->addLayout(row);
  }
  column->addWidget(title(QStringLiteral("dist.fan"), zoneEditor_, *this));
  std::vector<InspectorChoice> fans;
  for (const DistSegment& fan : kFans) fans.push_back({QString(), QLatin1String(fan.tag)});
  // Starts with no tag; refresh shows the fan of the chosen zone once there is one.
  fan_ = new InspectorSegments(std::move(fans), QString(), [this](const QString& fan) {
    TLVDistributionPreset preset = store_.current();
    if (setDistZoneFan(preset, selectedZone_, fan.toStdString())) store_.setCurrent(std::move(preset));
  }, zoneEditor_);
  fan_->setObjectName(QStringLiteral("fan"));
  column->addWidget(fan_, 0, Qt::AlignLeft);
  return zoneEditor_;
}

// Looks segments up by the tags they were built from. The result is dereferenced unchecked, so the
// controls and this function must keep using the same tables.
void DistributionEditorView::applyTexts() {
  for (const DistSegment& mode : kTestModes)
    testModes_->segment(QLatin1String(mode.tag))->setText(talvenLocalized(QLatin1String(mode.key)));
  for (const DistSegment& fan : kFans) fan_->segment(QLatin1String(fan.tag))->setText(talvenLocalized(QLatin1String(fan.key)));
}

// The mode is not part of the preset, so the store is left alone and only the canvas is told.
void DistributionEditorView::setTestMode(const QString& mode) {
  testMode_ = mode.toStdString();
  canvas_->setTestMode(testMode_);
}

// Choosing a zone does not change the store and raises no signal from it, so refresh is called
// here.
void DistributionEditorView::chooseZone(int index) {
  selectedZone_ = zonePicker_->itemData(index).toString().toStdString();
  refresh();
}

// Writes the store's state into the widgets and changes nothing in the store. It runs during the
// user's own edits too, so it leaves the name and the preset list untouched when they already
// match.
void DistributionEditorView::refresh() {
  const TLVDistributionPreset& preset = store_.current();
  const QString name = QString::fromStdString(preset.name);
  const QStringList& available = store_.available();
  {
    // Refilling the list moves its index several times; the block keeps those steps from being
    // signalled until the scope ends.
    const QSignalBlocker quiet(presetPicker_);
    QStringList shown;
    for (int i = 0; i < presetPicker_->count(); ++i) shown << presetPicker_->itemText(i);
    if (shown != available) {
      presetPicker_->clear();
      presetPicker_->addItems(available);
    }
    // An unsaved name shows in the picker without being one of its entries.
    presetPicker_->setCurrentIndex(presetPicker_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // findText gives −1 for a name outside the list, which clears the selection and lets this
    // placeholder show instead.
    presetPicker_->setPlaceholderText(name);
  }
  // With a single preset listed the button is off, so the last one cannot be deleted from here.
  delete_->setEnabled(available.size() >= 2);

  // setText moves the cursor to the end. Skipping it for an equal text keeps the cursor in place
  // while the user types in the middle of the name.
  if (name_->text() != name) name_->setText(name);
  // A name the store would refuse to save under shows orange.
  QPalette field = name_->palette();
  field.setColor(QPalette::Text, TALVENDistributionStore::isStorableName(name_->text())
                                     ? kLiftWindowText
                                     : admstyle::colour(ADMColour::orange, *this));
  name_->setPalette(field);
  {
    // Without the block, setChecked would fire toggled and store a preset again in the middle of
    // this refresh.
    const QSignalBlocker quiet(bassLock_);
    bassLock_->setChecked(preset.bassLock);
  }

  for (int i = 0; i < zonePicker_->count(); ++i) {
    const std::string zone = zonePicker_->itemData(i).toString().toStdString();
    const QString text = QString::fromStdString(zone);
    // Marks the zones the preset contains: "sides" reads "● sides" when present. The name comes
    // from the item data, so marks do not pile up over repeated calls.
    zonePicker_->setItemText(i, preset.zones.contains(zone) ? QStringLiteral("\u25CF ") + text : text);
  }
  // Searches the data, not the marked text. A zone name missing from the options gives −1 and an
  // empty picker.
  zonePicker_->setCurrentIndex(zonePicker_->findData(QString::fromStdString(selectedZone_)));

  const auto zone = preset.zones.find(selectedZone_);
  // Decides what the inspector offers: the sliders, the fan and the remove button for an existing
  // zone, or just the add button.
  const bool present = zone != preset.zones.end();
  zoneEditor_->setVisible(present);
  removeZone_->setVisible(present);
  addZone_->setVisible(!present);
  if (present) {
    for (size_t i = 0; i < kZoneRows.size(); ++i) {
      const float value = zoneValue(zone->second, kZoneRows[i].field);
      sliders_[i]->setValue(value);
      // Two decimals for each field, so a radius of 0.6 reads 0.60 and a span of 120 reads 120.00.
      values_[i]->setText(QString::fromStdString(formatC("%.2f", static_cast<double>(value))));
    }
    fan_->showTag(QString::fromStdString(zone->second.fan));
  }
  // update only schedules a paint, so several refreshes before the next event loop pass cost one
  // redraw.
  canvas_->update();
}
