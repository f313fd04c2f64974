// What a row of the ADM import window shows and hands the stem information
// window, for every kind of row: static and moving objects, beds with and
// without keys, and the category chips by their exact text.
#include "import/adm_import_rules.h"
#include "import/adm_import_style.h"
#include "import/adm_window_fixture.h"

namespace adm_import_rows_test {

namespace {

// Puts made-up rows through the free functions for symbols, colours and counts, then through one
// ADMImportRowView and ADMImportModel::stemClass, and compares what each gives. The view is reused
// from row to row, so bind has to replace what the previous row left behind. The keys from key
// differ only in time, since the tests look at how many a row has and not at where they lie.
TALVENNeutralKey key(double time) { return {time, 0, 0, 0, 0}; }

}  // namespace

TEST(ADMImportRows, CellsAndStemClassOfEachKindOfRow) {
  ADMWindow w({.stems = false});
  struct Case {
    TLVADMClass row;
    const char* kind;
    ADMColour kindColour;
    int motionCount;  // shown only for a moving row
    const char* placement;
    // Doubles as the test for movement: a row counts as moving exactly when this holds a value.
    std::optional<std::string> motion;
    const char* reason;
  };
  const char* curve = "point.topleft.down.to.point.bottomright.curvepath";
  // Movement starts at the second key: a row with none or one is fixed, even though its motion
  // count may be 1. A bed keeps its bed symbol when it moves. Kind "Bed" with a capital is not a
  // bed, so that row gets the walking figure and the placement "object".
  const std::vector<Case> cases{
      {{.name = "Snare", .x = 0.5f, .y = -1, .z = 0.126f, .trajectory = {key(0)}, .kind = "object",
        .category = "Drums"},
       "circle.fill", ADMColour::secondary, 1, "object", std::nullopt, "Fixed position in the ADM file"},
      {{.name = "Pad", .kind = "object", .category = "Object"},
       "circle.fill", ADMColour::secondary, 0, "object", std::nullopt, "Fixed position in the ADM file"},
      {{.name = "L", .trajectory = {key(0), key(1)}, .kind = "bed", .category = "Bed"},
       "bed.double.fill", ADMColour::purple, 2, "stage", "path", "Moves through 2 positions in the ADM file"},
      {{.name = "R", .kind = "bed", .category = "Bed"},
       "bed.double.fill", ADMColour::purple, 0, "stage", std::nullopt, "Fixed position in the ADM file"},
      {{.name = "Vox", .trajectory = {key(0), key(1), key(2)}, .kind = "Bed", .category = "drums",
        .features = features(0.4f)},
       "figure.walk", ADMColour::orange, 3, "object", "path", "Moves through 3 positions in the ADM file"},
  };
  // Declared after w, whose model it is given, so it is destroyed first.
  ADMImportRowView view(w.model());
  view.resize(860, ADMImportList::kRowHeight);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.name);
    const bool moving = c.motion.has_value();
    EXPECT_EQ(admKindSymbol(c.row).symbol, std::string(c.kind));
    EXPECT_EQ(admKindSymbol(c.row).colour, c.kindColour);
    EXPECT_EQ(admMotionCount(c.row), c.motionCount);
    EXPECT_EQ(admMotionSymbol(c.row), std::string(moving ? curve : "pin.fill"));

    view.bind(0, c.row);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("kind"))->property("symbol").toString(), c.kind);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("motion"))->property("symbol").toString(),
              moving ? curve : "pin.fill");
    auto* count = view.findChild<QLabel*>(QStringLiteral("motionCount"));
    // The view is never shown, so isVisible would be false for the label; isVisibleTo asks whether
    // it would appear along with the view. R, bound right after the moving L, checks that the
    // count is hidden again.
    EXPECT_EQ(count->isVisibleTo(&view), moving);
    if (moving) {
      EXPECT_EQ(count->text(), QString::number(c.motionCount));
    }
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("name"))->toolTip(), QString::fromStdString(c.row.name));
    EXPECT_EQ(view.findChild<ADMCategoryChip*>()->text(), QString::fromStdString(c.row.category));

    const TLVStemClass stem = ADMImportModel::stemClass(c.row);
    EXPECT_EQ(stem.name, c.row.name);
    EXPECT_EQ(stem.url, c.row.url);
    EXPECT_EQ(stem.features, c.row.features);
    EXPECT_EQ(stem.placement, c.placement);
    EXPECT_EQ(stem.descriptor, c.row.category);
    EXPECT_EQ(stem.role, c.row.category);
    EXPECT_EQ(stem.zone, "");
    EXPECT_EQ(stem.motion, c.motion);
    EXPECT_EQ(stem.confidence, 0.0f);
    EXPECT_EQ(stem.reason, c.reason);
    EXPECT_FALSE(stem.excluded);
    EXPECT_EQ(stem.foldHint, "auto");
    EXPECT_FALSE(stem.lrBase);
    EXPECT_FALSE(stem.lrSide);
  }
  // Two decimals, two blanks apart, with a point in every locale.
  view.bind(0, cases[0].row);
  // 0.126 is rounded to 0.13, not cut to 0.12.
  EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("position"))->text(), "0.50  -1.00  0.13");
}

TEST(ADMImportRows, CategoryColoursByExactText) {
  // Case and blanks count: "drums" and "Drums " with its trailing blank are grey, like "Object"
  // and the empty name.
  const std::vector<std::pair<std::string, ADMColour>> cases{
      {"Bed", ADMColour::purple},     {"Drums", ADMColour::red},   {"Vocals", ADMColour::pink},
      {"Bass", ADMColour::blue},      {"Guitar", ADMColour::green}, {"Brass", ADMColour::yellow},
      {"Strings", ADMColour::mint},   {"Keys", ADMColour::teal},   {"FX", ADMColour::orange},
      {"drums", ADMColour::gray},     {"Object", ADMColour::gray}, {"", ADMColour::gray},
      {"Drums ", ADMColour::gray},
  };
  ADMWindow w({.stems = false});
  ADMImportRowView view(w.model());
  for (const auto& [category, colour] : cases) {
    SCOPED_TRACE(category);
    EXPECT_EQ(admCategoryColour(category), colour);
    view.bind(0, {.kind = "object", .category = category});
    // The chip holds a colour already resolved for a widget, so the expected one is resolved
    // against the same view.
    EXPECT_EQ(view.findChild<ADMCategoryChip*>()->colour(), admstyle::colour(colour, view));
  }
}

}  // namespace adm_import_rows_test
