// The "world" tab: scale and length unit, room shape and measures, listener;
// floor image, its rotation and opacity, and the room's material.
#include "app/iso_slider.h"
#include "app/lang.h"
#include "core/dialogs.h"
#include "core/prefs.h"
#include "mixer/world_nodes.h"
#include "profile/edit_profile_view.h"
#include "profile/profile_columns.h"
#include "profile/profile_rows.h"
#include "project/edit_project.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A picker over (label, value) pairs with a fixed width and no label of its own.
template <typename T>
QComboBox* picker(const char* name, int width, const std::vector<std::pair<QString, T>>& choices) {
  // The value travels as item data beside the visible label. Handlers read it back with itemData,
  // and the bound functions find the item with findData, so the stored type T should match the
  // type looked up later. Labels can be translated without changing what the project stores.
  auto* box = new QComboBox;
  box->setObjectName(QLatin1String(name));
  box->setFixedWidth(width);
  for (const auto& [label, value] : choices) box->addItem(label, QVariant::fromValue(value));
  return box;
}

// Length units: id and the label shown (the same text).
const char* const lengthUnits[] = {"mm", "cm", "m", "km", "in", "ft", "yd", "mi"};

}  // namespace

QWidget* EditProfileView::worldTab() { return twoColumns(geometrySection(), floorSection()); }

// Builds the controls from top to bottom, with the measure rows of every shape present at once.
// The bound function at the end shows the row that fits the current shape, so changing the shape
// neither creates nor destroys fields.
QWidget* EditProfileView::geometrySection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_geometry"))));

  auto* scaleRow = new QHBoxLayout;
  scaleRow->setSpacing(8);
  scaleRow->addWidget(secondaryLabel(localized(QStringLiteral("scale_m_label"))));
  QWidget* scale = numberField({}, [this] { return edit_.scaleM(); }, [this](double v) { edit_.setScaleM(v); }, 80,
                               QStringLiteral("5"));
  scale->setObjectName(QStringLiteral("scale"));
  scaleRow->addWidget(scale);
  // Label and data are the same string, so the units are not looked up as translations.
  std::vector<std::pair<QString, QString>> units;
  for (const char* unit : lengthUnits) units.emplace_back(QLatin1String(unit), QLatin1String(unit));
  QComboBox* unit = picker("length_unit", 72, units);
  // An application setting, saved with the settings file, not a project value.
  connect(unit, &QComboBox::activated, this,
          [this, unit](int index) { prefs_.setLengthUnit(unit->itemData(index).toString()); });
  // findData gives -1 for a unit that is not in the list, and the box then shows no selection.
  bind([this, unit] { unit->setCurrentIndex(unit->findData(prefs_.lengthUnit())); });
  scaleRow->addWidget(unit);
  scaleRow->addStretch(1);
  layout->addLayout(scaleRow);

  // The shape names are looked up by their English words, so a bundle can translate them.
  QComboBox* shape = picker<QString>("world_shape", 160,
                                     {{localized(QStringLiteral("world_none")), QString()},
                                      {localized(QStringLiteral("Sphere")), QStringLiteral("sphere")},
                                      {localized(QStringLiteral("Box")), QStringLiteral("box")},
                                      {localized(QStringLiteral("Cylinder")), QStringLiteral("cylinder")},
                                      {localized(QStringLiteral("Hexagon")), QStringLiteral("hexagon")},
                                      {localized(QStringLiteral("Octagon")), QStringLiteral("octagon")}});
  // The activated signal reports a choice by the user and is not sent by setCurrentIndex, so the
  // bound function below can select the project's shape without writing it back. The first entry
  // carries an empty string, which stands for no world.
  connect(shape, &QComboBox::activated, this, [this, shape](int index) {
    edit_.setWorldShape(shape->itemData(index).toString().toStdString());
  });
  bind([this, shape] { shape->setCurrentIndex(shape->findData(QString::fromStdString(edit_.worldShape()))); });
  layout->addWidget(labeledRow(localized(QStringLiteral("world_shape")), shape));

  // Packs fields to the left of a holder widget, so that a whole row can be shown or hidden with
  // one call. Adding the fields to the layout makes the holder their parent. The zero margins keep
  // the row flush with the other controls.
  const auto row = [](std::initializer_list<QWidget*> fields) {
    auto* holder = new QWidget;
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    for (QWidget* field : fields) h->addWidget(field);
    h->addStretch(1);
    return holder;
  };
  // Hidden measures keep their values; a cylinder shares H with the box.
  const auto width = [this] {
    // These are factories and not finished widgets because a widget can sit in only one parent,
    // while height and radius are each needed in two rows. Every call makes a separate field over
    // the same project value. The inner functions capture only this, so they stay usable after the
    // factories go out of scope.
    return numberField(QStringLiteral("W"), [this] { return edit_.worldSizeW(); },
                       [this](double v) { edit_.setWorldSizeW(v); });
  };
  const auto depth = [this] {
    return numberField(QStringLiteral("D"), [this] { return edit_.worldSizeD(); },
                       [this](double v) { edit_.setWorldSizeD(v); });
  };
  const auto height = [this] {
    return numberField(QStringLiteral("H"), [this] { return edit_.worldSizeH(); },
                       [this](double v) { edit_.setWorldSizeH(v); });
  };
  const auto radius = [this] {
    return numberField(localized(QStringLiteral("world_radius")), [this] { return edit_.worldRadiusM(); },
                       [this](double v) { edit_.setWorldRadiusM(v); });
  };
  QWidget* box = row({width(), depth(), height()});
  box->setObjectName(QStringLiteral("measures_box"));
  QWidget* sphere = row({radius()});
  sphere->setObjectName(QStringLiteral("measures_sphere"));
  // Serves the cylinder, hexagon and octagon alike. Its H field edits the same worldSizeH as the
  // one in the box row, so a height entered for a box carries over to a cylinder.
  QWidget* round = row({radius(), height()});
  round->setObjectName(QStringLiteral("measures_round"));
  for (QWidget* measures : {box, sphere, round}) layout->addWidget(measures);

  // Wrapped in a widget of its own so that the fields and their hint disappear together when there
  // is no world.
  auto* listener = new QWidget;
  listener->setObjectName(QStringLiteral("listener"));
  auto* listenerLayout = new QVBoxLayout(listener);
  listenerLayout->setContentsMargins(0, 0, 0, 0);
  auto* listenerRow = new QHBoxLayout;
  listenerRow->addWidget(secondaryLabel(localized(QStringLiteral("listener"))));
  listenerRow->addWidget(numberField(QStringLiteral("X"), [this] { return edit_.listenerX(); },
                                     [this](double v) { edit_.setListenerX(v); }));
  listenerRow->addWidget(numberField(QStringLiteral("Y"), [this] { return edit_.listenerY(); },
                                     [this](double v) { edit_.setListenerY(v); }));
  listenerRow->addWidget(numberField(QStringLiteral("Z"), [this] { return edit_.listenerZ(); },
                                     [this](double v) { edit_.setListenerZ(v); }));
  listenerRow->addStretch(1);
  listenerLayout->addLayout(listenerRow);
  listenerLayout->addWidget(hintText(localized(QStringLiteral("listener_hint"))));
  layout->addWidget(listener);

  // Example: "box" shows W, D and H; "sphere" shows the radius alone; "hexagon" matches neither
  // name and shows radius and H. A newly added shape name also lands in the round row unless it
  // gets a case here. With an empty shape the three rows and the listener are all hidden.
  bind([this, box, sphere, round, listener] {
    const std::string& s = edit_.worldShape();
    box->setVisible(s == "box");
    sphere->setVisible(s == "sphere");
    round->setVisible(!s.empty() && s != "box" && s != "sphere");
    listener->setVisible(!s.empty());
  });
  return section;
}

// Visibility is nested: the hint and withWorld exclude each other, and withFloor sits inside
// withWorld. The controls for rotation and opacity therefore need both a room shape and a floor
// image, while the material needs only the shape.
QWidget* EditProfileView::floorSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_floor"))));
  QLabel* needed = hintText(localized(QStringLiteral("world_needed")), 11);
  needed->setObjectName(QStringLiteral("world_needed"));
  layout->addWidget(needed);

  auto* withWorld = new QWidget;
  QVBoxLayout* world = sectionColumn(withWorld);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  // Created without a text, since its caption depends on the project; the last bound function of
  // this section sets it.
  auto* pick = new QPushButton;
  pick->setObjectName(QStringLiteral("world_floor_pick"));
  auto* clear = new QPushButton(localized(QStringLiteral("world_floor_clear")));
  clear->setObjectName(QStringLiteral("world_floor_clear"));
  buttons->addWidget(pick);
  buttons->addWidget(clear);
  buttons->addStretch(1);
  world->addLayout(buttons);
  connect(pick, &QPushButton::clicked, this, [this] {
    TALVENFilePanel panel;
    // The patterns are spelled in both cases because matching may be case-sensitive.
    panel.nameFilters = {QStringLiteral("*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG")};
    const auto chosen = talvenDialogs().chooseFileToOpen(panel);
    // Cancelling the dialog returns here, before anything in the project is touched.
    if (!chosen) return;
    // A failed copy keeps the project's floor as it was (the old file is still whole).
    const auto name = copyFloorImage(chosen->toStdString(), edit_.projectDir().toStdString());
    if (!name) return;
    // The project records the name that the copy returned, not the path the user chose.
    edit_.setWorldFloorFile(*name);
    edit_.markDirtyAndPush();
  });
  connect(clear, &QPushButton::clicked, this, [this] {
    // An empty name means no floor image. This handler leaves rotation and opacity alone, so it
    // does not reset them for the next image.
    edit_.setWorldFloorFile({});
    edit_.markDirtyAndPush();
  });

  auto* withFloor = new QWidget;
  QVBoxLayout* floor = sectionColumn(withFloor);
  QComboBox* rotation = picker<double>("world_floor_rot", 100,
                                       {{localized(QStringLiteral("0°")), 0.0},
                                        {localized(QStringLiteral("90°")), 90.0},
                                        {localized(QStringLiteral("180°")), 180.0},
                                        {localized(QStringLiteral("270°")), 270.0}});
  connect(rotation, &QComboBox::activated, this, [this, rotation](int index) {
    edit_.setWorldFloorRotation(rotation->itemData(index).toDouble());
    edit_.markDirty();
  });
  // Only quarter turns are offered. A stored rotation of 45 would match no item, giving -1 and an
  // empty selection, while the project keeps its value.
  bind([this, rotation] { rotation->setCurrentIndex(rotation->findData(edit_.worldFloorRotation())); });
  floor->addWidget(labeledRow(localized(QStringLiteral("world_floor_rot")), rotation));

  auto* opacityBlock = new QWidget;
  auto* opacityLayout = new QVBoxLayout(opacityBlock);
  opacityLayout->setContentsMargins(0, 0, 0, 0);
  opacityLayout->setSpacing(3);
  // Starts blank because the text includes the current percentage, which the bound function below
  // writes.
  QLabel* opacityText = secondaryLabel({});
  opacityText->setObjectName(QStringLiteral("world_floor_op"));
  // The slider works directly in the project's range of 0 to 1. Its callback only writes the
  // project; it does not touch the label, whose percentage comes from the bound function.
  auto* opacity = new IsoSlider(static_cast<float>(edit_.worldFloorOpacity()), {0.0f, 1.0f}, profileI2,
                                [this](float v) {
                                  edit_.setWorldFloorOpacity(v);
                                  edit_.markDirty();
                                });
  opacity->setObjectName(QStringLiteral("floor_opacity"));
  opacity->setMinimumWidth(220);
  // An opacity of 0.35 reads "35 %". The translated caption is joined on outside the format
  // string, so a percent sign in a translation is not taken for a format specifier; the doubled
  // sign inside it prints a single one.
  bind([this, opacityText, opacity] {
    opacityText->setText(localized(QStringLiteral("world_floor_op")) +
                         QString::asprintf("  %.0f %%", edit_.worldFloorOpacity() * 100));
    opacity->setValue(static_cast<float>(edit_.worldFloorOpacity()));
  });
  opacityLayout->addWidget(opacityText);
  opacityLayout->addWidget(opacity);
  floor->addWidget(opacityBlock);
  floor->addWidget(hintText(localized(QStringLiteral("floor_hint"))));
  world->addWidget(withFloor);

  QComboBox* material = picker<QString>("world_material", 160,
                                        {{localized(QStringLiteral("mat_hall")), QStringLiteral("hall")},
                                         {localized(QStringLiteral("mat_room")), QStringLiteral("room")},
                                         {localized(QStringLiteral("mat_studio")), QStringLiteral("studio")},
                                         {localized(QStringLiteral("mat_outdoor")), QStringLiteral("outdoor")}});
  connect(material, &QComboBox::activated, this, [this, material](int index) {
    edit_.setWorldMaterial(material->itemData(index).toString().toStdString());
  });
  // A stored material that is not among the four leaves the box without a selection and is not
  // replaced.
  bind([this, material] {
    material->setCurrentIndex(material->findData(QString::fromStdString(edit_.worldMaterial())));
  });
  // Added to the world column and not to withFloor, so the material can be chosen without a floor
  // image.
  world->addWidget(labeledRow(localized(QStringLiteral("world_material")), material));
  layout->addWidget(withWorld);

  // Example: with the shape "box" and no floor file, the hint is hidden, the pick button shows its
  // prompt, and the clear button and floor controls are hidden. With a file set, the button shows
  // the file's name instead. If the shape is then emptied, withWorld hides all of these even
  // though the file name is still set.
  bind([this, needed, withWorld, withFloor, pick, clear] {
    const bool hasWorld = !edit_.worldShape().empty();
    const bool hasFloor = !edit_.worldFloorFile().empty();
    needed->setVisible(!hasWorld);
    withWorld->setVisible(hasWorld);
    pick->setText(hasFloor ? QString::fromStdString(edit_.worldFloorFile())
                           : localized(QStringLiteral("world_floor_pick")));
    clear->setVisible(hasFloor);
    withFloor->setVisible(hasFloor);
  });
  return section;
}
