// The shortcuts card: the key texts as the keys work here, and the search as
// a user types it.
#include "app/lang.h"
#include "app/shortcut_table.h"
#include "app/shortcuts_view.h"
#include "core/localized_text.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace shortcuts_view_test {

TEST(ShortcutKeys, TheSignsReadAsTheKeysOfThisDesktop) {
  // The Command sign reads as Ctrl and the Option sign as Alt, with Ctrl moved to the front
  // whatever the order of the signs. Spaces around a plus stay, and texts without such signs come
  // through unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"⌥⇧M", "Alt+Shift+M"}, {"⌘←", "Ctrl+←"},         {"⇧⌘A", "Ctrl+Shift+A"}, {"⌥⌘G", "Ctrl+Alt+G"},
      {"⌘0", "Ctrl+0"},       {"⌥ + Scroll", "Alt + Scroll"}, {"Space", "Space"},     {"Tab / ↑↓←→", "Tab / ↑↓←→"},
  };
  for (const auto& [signs, keys] : cases) EXPECT_EQ(desktopKeyText(QString::fromUtf8(signs)), QString::fromUtf8(keys));
}

namespace {

class ShortcutCard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language belongs to an object shared by the whole process, so it is set before the view
    // is built and does not depend on the tests run earlier.
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    view = std::make_unique<ShortcutsView>();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    search = view->findChild<QLineEdit*>();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use search
    // without checking it.
    ASSERT_NE(search, nullptr);
  }

  // Types the text into the search field as a user would.
  void type(const QString& text) {
    // keyClicks adds to what is already in the field, so the text of the previous case has to go
    // first.
    search->clear();
    QTest::keyClicks(search, text);
  }
  // Compares the whole text of each label. isVisibleTo asks whether the label would show if the
  // card did, so a label inside a hidden section counts as hidden.
  bool shown(const QString& text) const {
    for (QLabel* label : view->findChildren<QLabel*>())
      if (label->text() == text && label->isVisibleTo(view.get())) return true;
    return false;
  }
  // Goes by the description texts: if two rows shared one text, both would count as soon as either
  // was shown.
  int rowsShown() const {
    int rows = 0;
    for (const TALVENShortcutSection& section : shortcutSections())
      for (const TALVENShortcutRow& row : section.rows) rows += shown(localized(row.descriptionKey)) ? 1 : 0;
    return rows;
  }
  QStringList sectionsShown() const {
    QStringList titles;
    for (const TALVENShortcutSection& section : shortcutSections())
      if (shown(localized(section.titleKey))) titles << section.titleKey;
    return titles;
  }

  // Owns the search field as well, so search is valid only as long as the view lives.
  std::unique_ptr<ShortcutsView> view;
  QLineEdit* search = nullptr;
};

}  // namespace

TEST_F(ShortcutCard, SevenSectionsOf37RowsAtItsSmallestSize) {
  EXPECT_EQ(shortcutSections().size(), 7u);
  EXPECT_EQ(rowsShown(), 37);
  EXPECT_EQ(view->minimumSize(), QSize(480, 520));
  EXPECT_TRUE(shown(localized("shortcuts_title").toUpper()));
  EXPECT_EQ(search->placeholderText(), localized("sc_search"));
  EXPECT_TRUE(shown(QStringLiteral("Ctrl+Shift+A")));
}

TEST_F(ShortcutCard, SearchFiltersRowsAndHidesEmptySections) {
  const QStringList all = {"sc_sec_file",  "sc_sec_edit",  "sc_sec_view",   "sc_sec_transport",
                           "sc_sec_tools", "sc_sec_mouse", "sc_sec_dialogs"};
  struct Case {
    const char* query;
    int rows;
    QStringList sections;
  };
  const Case cases[] = {
      {"", 37, all},
      {"   ", 37, all},
      // Every row with a Ctrl key: all of File, Edit, View and Tools, four of Transport.
      {"ctrl", 27, {"sc_sec_file", "sc_sec_edit", "sc_sec_view", "sc_sec_transport", "sc_sec_tools"}},
      {"DRAG", 2, {"sc_sec_mouse"}},
      {"  drag  ", 2, {"sc_sec_mouse"}},
      // A word only a section title holds.
      {"dialogs", 0, {}},
      // A description, in any case.
      {"MIXER", 2, {"sc_sec_view"}},
  };
  // One card takes all the queries in turn, so each must also bring back the rows hidden by the
  // one before: "MIXER" finds its two rows right after "dialogs" has hidden everything.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    type(QString::fromUtf8(c.query));
    // The query keeps its blanks and capitals as typed; they are ignored only when rows are
    // matched.
    EXPECT_EQ(view->query(), QString::fromUtf8(c.query));
    EXPECT_EQ(rowsShown(), c.rows);
    EXPECT_EQ(sectionsShown(), c.sections);
  }
}

}  // namespace shortcuts_view_test
