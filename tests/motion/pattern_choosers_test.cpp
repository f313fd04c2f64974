// The pattern grid and the compact picker driven by mouse and keys, through a
// host that stores every change and gives it back as the inspector does: the
// shown group and its dot, the header, the pick rule, the parameter rows and
// the direction segments; and their pictures in both languages.
#include "app/dark_appearance.h"
#include "app/editable_slider_row.h"
#include "app/iso_slider.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/value_field.h"
#include "app/view_styling.h"
#include "motion/pattern_cell.h"
#include "motion/pattern_chip.h"
#include "motion/pattern_grid_view.h"
#include "motion/pattern_params_rows.h"
#include "motion/pattern_picker_view.h"
#include "motion/pattern_texts.h"
#include "motion/pattern_thumb.h"
#include "project/pattern_catalogue.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace pattern_choosers_test {
namespace {

// Ctrl+A selects the text already in the field, so the typed digits replace it; without it they
// would be mixed into the old number. Return then commits the entry.
void typeAndCommit(ValueField* field, const QString& text) {
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

// A failed ASSERT leaves only this helper, not the calling test, so a missing or hidden widget is
// reported here and the caller's later checks still run without the click.
void click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(widget->isVisible());
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Copies the views into owned strings, so that an id can be compared with a plain literal and
// printed when a check fails.
std::vector<std::string> idsOf(std::span<const std::string_view> ids) { return {ids.begin(), ids.end()}; }

// Stores what a chooser sends and gives it back, as the inspector does.
template <typename View>
struct Host {
  // The value the view was last given back. `sent` holds only changes that came from the view,
  // oldest first, so its size also proves that an action reported nothing extra.
  PatternChoice stored;
  std::vector<PatternChoice> sent;
  std::unique_ptr<View> view;

  // The callback captures `this` and uses `view`, which is null until make_unique has returned.
  // The view must therefore report nothing while it is being constructed, and a Host must stay
  // where it was built, as a moved one would leave the callback pointing at the old object.
  explicit Host(PatternChoice start) : stored(std::move(start)) {
    auto onChange = [this](const std::string& id, const PatternParams& params, double beats) {
      sent.push_back({id, params, beats});
      stored = sent.back();
      // Runs inside the view's own notification, so the view has to accept new values while it is
      // still reporting a change.
      view->setValues(id, params, beats);
    };
    view = std::make_unique<View>(stored.id, stored.params, stored.beats, onChange);
    view->resize(300, 900);
    view->show();
    // Delivers the queued layout events, so that the child widgets have their final geometry
    // before a test clicks at their centres.
    QCoreApplication::sendPostedEvents();
  }
  // A change of the track from another view.
  void changeElsewhere(const std::string& id) {
    // Bypasses the callback, so `sent` does not grow and the tests can tell an outside change from
    // one made in the view.
    stored.id = id;
    view->setValues(stored.id, stored.params, stored.beats);
  }
};

using GridHost = Host<PatternGridView>;

// The numbers differ from one another, so a lost, reset or swapped parameter shows up when a whole
// PatternChoice is compared.
PatternChoice track(std::string id) {
  PatternChoice c;
  c.id = std::move(id);
  c.params.radius = 3.2f;
  c.params.stretchX = 2;
  c.params.stretchY = 2.5f;
  c.beats = 6;
  return c;
}

// Searches only the cells the grid holds at the moment, so a pattern of a group that is not shown
// gives null. Callers that dereference the result need the right group open first.
PatternCell* cell(const PatternGridView& grid, const std::string& id) {
  for (PatternCell* c : grid.cells())
    if (c->id() == id) return c;
  return nullptr;
}

// Returns the whole list and not a flag, so one comparison proves both which cell is active and
// that no second one is.
std::vector<std::string> activeCells(const PatternGridView& grid) {
  std::vector<std::string> active;
  for (PatternCell* c : grid.cells())
    if (c->active()) active.push_back(c->id());
  return active;
}

// Walks the catalogue, not the grid's own chips, so the grid must have a chip for each catalogue
// group. The result is in catalogue order.
std::vector<std::string> dottedChips(const PatternGridView& grid) {
  std::vector<std::string> dotted;
  for (const TALVENPatternCategory& group : patternCatalogue())
    if (grid.chip(group.name)->hasDot()) dotted.emplace_back(group.name);
  return dotted;
}

// The accent outline marks the group being shown, while the dot marks the group of the current
// pattern. The two part as soon as another group is opened.
bool chipSelected(const PatternGridView& grid, std::string_view group) {
  return grid.chip(group)->look().stroke == themeColor(QStringLiteral("accent"));
}

EditableSliderRow* gridRow(const PatternGridView& grid, const char* name) {
  return grid.parameterRows()->row(QLatin1String(name));
}

// `start` replaces only the id of the common start value; radius, stretch and beats stay those of
// track("circle"). `act` drives the view and `check` looks at the outcome, though either may click
// and assert.
struct GridCase {
  const char* name;
  const char* start;
  std::function<void(GridHost&)> act;
  std::function<void(GridHost&)> check;
};

TEST(PatternGridView, EdgeCases) {
  const PatternChoice circle = track("circle");
  const GridCase cases[] = {
      {"the current pattern's group, chip, dot and cell", "circle", [](GridHost&) {},
       [](GridHost& h) {
         const PatternGridView& g = *h.view;
         EXPECT_EQ(g.shownGroup(), "Orbital");
         EXPECT_TRUE(chipSelected(g, "Orbital"));
         EXPECT_FALSE(chipSelected(g, "Basics"));
         EXPECT_EQ(dottedChips(g), std::vector<std::string>{"Orbital"});
         EXPECT_EQ(idsOf(g.shownPatterns())[0], "circle");
         EXPECT_EQ(activeCells(g), std::vector<std::string>{"circle"});
         EXPECT_EQ(g.headerName()->text(), patternName("circle"));
         EXPECT_TRUE(g.groupLink()->isVisible());
         EXPECT_EQ(g.groupLink()->text(), patternGroupLabel("Orbital"));
         EXPECT_EQ(cell(g, "ellipse")->toolTip(), patternName("ellipse"));
       }},
      {"another group opened, and the link back", "circle",
       [](GridHost& h) { click(h.view->chip("Rose")); },
       [](GridHost& h) {
         PatternGridView& g = *h.view;
         EXPECT_EQ(g.shownGroup(), "Rose");
         EXPECT_TRUE(chipSelected(g, "Rose"));
         EXPECT_EQ(dottedChips(g), std::vector<std::string>{"Orbital"});
         EXPECT_EQ(cell(g, "rose2")->name(), patternName("rose2"));
         EXPECT_TRUE(activeCells(g).empty());
         // The link leads from the opened group back to the one that lists the current pattern,
         // whose cell is then active again.
         click(g.groupLink());
         EXPECT_EQ(g.shownGroup(), "Orbital");
         EXPECT_EQ(activeCells(g), std::vector<std::string>{"circle"});
       }},
      {"an opened group stays after a change from elsewhere", "circle",
       [](GridHost& h) {
         // The order matters: the group is opened by hand first, then the pattern changes to one
         // in Basics. The dot moves to Basics while the shown group stays Chaos.
         click(h.view->chip("Chaos"));
         h.changeElsewhere("line");
       },
       [](GridHost& h) {
         EXPECT_EQ(h.view->shownGroup(), "Chaos");
         EXPECT_EQ(dottedChips(*h.view), std::vector<std::string>{"Basics"});
         EXPECT_TRUE(activeCells(*h.view).empty());
       }},
      {"an id no group lists", "no_such_pattern", [](GridHost&) {},
       [](GridHost& h) {
         EXPECT_EQ(h.view->headerName()->text(), patternName("no_such_pattern"));
         EXPECT_FALSE(h.view->groupLink()->isVisible());
         EXPECT_TRUE(dottedChips(*h.view).empty());
         EXPECT_TRUE(activeCells(*h.view).empty());
         // With no group to follow, the grid falls back to Basics, and the chips can still open
         // any other group, as the next click shows.
         EXPECT_EQ(h.view->shownGroup(), "Basics");
         click(h.view->chip("Hypo"));
         EXPECT_EQ(idsOf(h.view->shownPatterns())[0], "deltoid");
       }},
      {"no pattern", "", [](GridHost&) {},
       [](GridHost& h) {
         EXPECT_FALSE(h.view->headerName()->isVisible());
         EXPECT_FALSE(h.view->groupLink()->isVisible());
         EXPECT_EQ(h.view->shownGroup(), "Basics");
         EXPECT_TRUE(dottedChips(*h.view).empty());
         // The hint is found by its text, and it must be visible, since a hidden label with the
         // same text would prove nothing.
         const QList<QLabel*> labels = h.view->findChildren<QLabel*>();
         EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
           return l->isVisible() && l->text() == localized(QStringLiteral("pattern_none"));
         }));
       }},
      {"the active cell clears the pattern and keeps the parameters", "circle",
       [](GridHost& h) { click(cell(*h.view, "circle")); },
       [circle](GridHost& h) {
         ASSERT_EQ(h.sent.size(), 1u);
         EXPECT_EQ(h.sent[0], (PatternChoice{"", circle.params, 6}));
         EXPECT_FALSE(h.view->headerName()->isVisible());
         EXPECT_TRUE(activeCells(*h.view).empty());
         // No chip was clicked in this case, so the shown group does not stay at Orbital but falls
         // back to Basics once the pattern is cleared.
         EXPECT_EQ(h.view->shownGroup(), "Basics");
       }},
      {"another cell changes only the id", "circle",
       [](GridHost& h) { click(cell(*h.view, "ellipse")); },
       [circle](GridHost& h) {
         ASSERT_EQ(h.sent.size(), 1u);
         EXPECT_EQ(h.sent[0], (PatternChoice{"ellipse", circle.params, 6}));
         EXPECT_EQ(activeCells(*h.view), std::vector<std::string>{"ellipse"});
       }},
      {"reset of stretch y", "circle",
       [](GridHost& h) {
         EXPECT_FALSE(gridRow(*h.view, "stretchY")->isVisible());  // the group starts collapsed
         EXPECT_FALSE(gridRow(*h.view, "tiltX")->isVisible());
         // The stretch rows have to be unfolded first, because click() refuses a hidden button. A
         // single entry in `sent` later proves that unfolding reports no change.
         click(h.view->parameterRows()->stretchHeader());
         click(gridRow(*h.view, "stretchY")->resetButton());
       },
       [circle](GridHost& h) {
         PatternParams expected = circle.params;
         expected.stretchY = 1;
         ASSERT_EQ(h.sent.size(), 1u);
         EXPECT_EQ(h.sent[0], (PatternChoice{"circle", expected, 6}));
         EXPECT_EQ(gridRow(*h.view, "stretchY")->field()->text(), "1.00");
       }},
      {"the speed row writes the beats", "circle",
       [](GridHost& h) { typeAndCommit(gridRow(*h.view, "speed")->field(), QStringLiteral("8")); },
       [circle](GridHost& h) {
         ASSERT_EQ(h.sent.size(), 1u);
         EXPECT_EQ(h.sent[0], (PatternChoice{"circle", circle.params, 8}));
       }},
      {"the speed slider dragged to 8", "circle",
       [](GridHost& h) {
         IsoSlider* slider = gridRow(*h.view, "speed")->slider();
         // The press lands on the thumb at 6, the stored beats, so the drag starts from the
         // current value.
         QTest::mousePress(slider, Qt::LeftButton, {}, slider->thumbCentre(6).toPoint());
         // Built by hand so that the move carries the left button as held, which is what makes it
         // a drag.
         QMouseEvent move(QEvent::MouseMove, slider->thumbCentre(8), slider->mapToGlobal(slider->thumbCentre(8)),
                          Qt::NoButton, Qt::LeftButton, {});
         QCoreApplication::sendEvent(slider, &move);
         QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->thumbCentre(8).toPoint());
       },
       [circle](GridHost& h) {
         // A drag may report several values on its way, so the count is left open: the last one
         // must be 8, and none may touch the id or the parameters.
         ASSERT_FALSE(h.sent.empty());
         EXPECT_NEAR(h.sent.back().beats, 8, 1e-3);
         for (const PatternChoice& sent : h.sent) {
           EXPECT_EQ(sent.id, "circle");
           EXPECT_EQ(sent.params, circle.params);
         }
       }},
      {"the rows work without a pattern", "",
       [](GridHost& h) { typeAndCommit(gridRow(*h.view, "radius")->field(), QStringLiteral("12")); },
       [circle](GridHost& h) {
         PatternParams expected = circle.params;
         expected.radius = 10;  // typed values are clamped into the range
         ASSERT_EQ(h.sent.size(), 1u);
         EXPECT_EQ(h.sent[0], (PatternChoice{"", expected, 6}));
       }},
      {"bounce redraws the thumbnails there and back", "circle",
       [](GridHost& h) { click(h.view->directionRow()->segment(QStringLiteral("bounce"))); },
       [](GridHost& h) {
         ASSERT_EQ(h.sent.size(), 1u);
         EXPECT_EQ(h.sent[0].params.dir, 0.0f);
         EXPECT_EQ(h.view->directionRow()->shownSegment(), "bounce");
         // The direction reaches the thumbnails as well as the stored value, so each cell in the
         // shown group must have taken the 0.
         for (PatternCell* c : h.view->cells()) EXPECT_EQ(c->thumb()->dir(), 0.0f);
         EXPECT_EQ(activeCells(*h.view), std::vector<std::string>{"circle"});
       }},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    PatternChoice start = circle;
    start.id = c.start;
    // A new host for each case, so an opened group, unfolded rows or recorded changes cannot leak
    // into the next one.
    GridHost host(start);
    c.act(host);
    c.check(host);
  }
}

// The sign of `dir` chooses the segment: above zero is cw, below is ccw, zero is bounce, and NaN
// shows as cw. A press writes exactly 1, -1 or 0, so a start of 0.5 becomes 1 even when the cw
// segment already shown is pressed.
TEST(PatternGridView, DirectionSegmentsFollowAndWrite) {
  struct Case {
    float dir;
    const char* shown;
    const char* pressed;
    float written;
  };
  const Case cases[] = {
      {0.5f, "cw", "cw", 1}, {-0.2f, "ccw", "cw", 1}, {0, "bounce", "ccw", -1},
      {std::numeric_limits<float>::quiet_NaN(), "cw", "bounce", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    PatternChoice start = track("circle");
    start.params.dir = c.dir;
    GridHost host(start);
    EXPECT_EQ(host.view->directionRow()->shownSegment(), c.shown);
    click(host.view->directionRow()->segment(QLatin1String(c.pressed)));
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].params.dir, c.written);
    EXPECT_EQ(host.sent[0].params.radius, start.params.radius);
    EXPECT_EQ(host.view->directionRow()->shownSegment(), c.pressed);
  }
}

// Three cells of at least 84 with two gaps of 6 need 264 and fit into 280; a fourth would need 354
// and has to wrap.
TEST(PatternGridView, NarrowColumnsHoldThreeCellsARow) {
  GridHost host(track("circle"));
  host.view->resize(280, 900);
  QCoreApplication::sendPostedEvents();
  QTest::qWait(1);
  const auto& cells = host.view->cells();
  ASSERT_EQ(cells.size(), 12u);
  EXPECT_EQ(cells[0]->y(), cells[2]->y());
  EXPECT_GT(cells[3]->y(), cells[0]->y());
  EXPECT_GE(cells[0]->width(), 84);
  // QRect::right() is the last column inside the rectangle, hence the extra 1: a cell at 0 with
  // width 84 ends at 83, and a neighbour at 90 gives 90 - 83 - 1 = 6.
  EXPECT_EQ(cells[1]->x() - cells[0]->geometry().right() - 1, 6);
}

using PickerHost = Host<PatternPickerView>;

// The expected colour comes from the view's palette, so the same view that holds the chip has to
// be passed.
bool lit(const PatternChip* chip, const QWidget& view) {
  return chip->look().fill == withOpacity(view.palette().color(QPalette::Highlight), 0.3);
}

// Unlike the grid, the picker opens on Basics even though circle belongs to Orbital, so no chip is
// lit until that group is opened. Its group then stays open through picking, clearing and typing.
TEST(PatternPickerView, ChoosesOnTheOpenGroup) {
  PatternChoice start = track("circle");
  start.params.radius = 7;  // set earlier in the grid, beyond the picker's range
  PickerHost host(start);
  PatternPickerView& p = *host.view;
  EXPECT_EQ(p.activeGroup(), "Basics");
  EXPECT_EQ(p.patternChips().front()->text(), patternName("line"));
  for (PatternChip* chip : p.patternChips()) EXPECT_FALSE(lit(chip, p));
  // A stored radius beyond the range is shown and passed on unchanged; only a typed value is
  // clamped, so the 9 entered below becomes 5.
  EXPECT_EQ(p.parameterRows()->row(QStringLiteral("radius"))->field()->text(), "7.00");
  EXPECT_EQ(p.parameterRows()->row(QStringLiteral("tiltX")), nullptr);

  click(p.groupChip("Orbital"));
  EXPECT_EQ(p.activeGroup(), "Orbital");
  EXPECT_TRUE(lit(p.patternChips()[0], p));
  EXPECT_FALSE(lit(p.patternChips()[1], p));

  click(p.patternChips()[1]);  // another pattern: only the id changes
  click(p.patternChips()[1]);  // the current one again: cleared
  typeAndCommit(p.parameterRows()->row(QStringLiteral("radius"))->field(), QStringLiteral("9"));
  PatternParams clamped = start.params;
  clamped.radius = 5;
  const std::vector<PatternChoice> expected = {
      {"ellipse", start.params, 6}, {"", start.params, 6}, {"", clamped, 6}};
  EXPECT_EQ(host.sent, expected);
  EXPECT_EQ(p.activeGroup(), "Orbital");

  click(p.groupChip("Chaos"));
  // A name the catalogue lacks empties the list and does not keep the chips of Chaos.
  p.openGroup("Nothing");
  EXPECT_TRUE(p.shownPatterns().empty());
  EXPECT_TRUE(p.patternChips().empty());
}

TEST(PatternChoosers, ScreenInBothLanguages) {
  for (const char* language : {"en", "de"}) {
    // Set before the views are built, so that they are created with the texts of this language.
    TALVENLang::shared().setLanguage(QLatin1String(language));
    const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    PatternChoice start = track("lissphase");
    GridHost grid(start);
    applyDarkAppearance(grid.view.get());  // the look of the inspector's pane
    click(grid.view->parameterRows()->tiltHeader());
    // Lets the unfolded tilt rows enter the layout, so that the sizeHint below is tall enough to
    // have them in the picture.
    QCoreApplication::sendPostedEvents();
    grid.view->resize(300, grid.view->sizeHint().height());
    testenv::saveScreen(*grid.view, QStringLiteral("pattern-grid") + suffix);
    PickerHost picker(start);
    applyDarkAppearance(picker.view.get());
    picker.view->resize(340, 440);
    click(picker.view->groupChip("Harmonic"));
    QCoreApplication::sendPostedEvents();
    testenv::saveScreen(*picker.view, QStringLiteral("pattern-picker") + suffix);
  }
  // The language object is shared by the whole process, so English is restored for the tests that
  // run afterwards.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
}

}  // namespace

}  // namespace pattern_choosers_test
