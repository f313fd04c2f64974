#pragma once
// The row of main-tab buttons at the top of the main window and, while the
// create tab shows, the switch between its modes "edit" and "react" beside the
// create button. The bar keeps no state: it shows and changes the main
// window's view state. Labels are looked up and colours taken from the theme
// each time the bar restyles (tab, mode, theme or language). Main thread.
#include "mainwindow/studio_content_state.h"

#include <QWidget>
#include <array>
#include <utility>

class QPushButton;

// Changes the main tab: the same tab does nothing; otherwise the hand-over
// from the tab shown to the new one runs to its end first, then the tab changes.
void selectTab(StudioContentState& state, TALVENMainTab tab);

class StudioTabBar : public QWidget {
  Q_OBJECT
 public:
  // The tab buttons from the leading edge, with their label keys.
  static constexpr std::array<std::pair<TALVENMainTab, const char*>, 6> kTabs{{
      {TALVENMainTab::create, "tab_create"},
      {TALVENMainTab::convert, "tab_convert"},
      {TALVENMainTab::play, "tab_play"},
      {TALVENMainTab::dj, "tab_dj"},
      {TALVENMainTab::perform, "tab_perform"},
      {TALVENMainTab::tools, "tab_tools"},
  }};
  static constexpr std::array<std::pair<StudioContentState::Mode, const char*>, 2> kModes{{
      {StudioContentState::Mode::edit, "mode_edit"},
      {StudioContentState::Mode::react, "mode_react"},
  }};

  explicit StudioTabBar(StudioContentState& state, QWidget* parent = nullptr);

  QPushButton* tabButton(TALVENMainTab tab) const;
  QPushButton* modeButton(StudioContentState::Mode mode) const;
  // The group of mode buttons; shown only in the create tab.
  QWidget* modeSwitch() const { return modeSwitch_; }

 private:
  void restyle();

  StudioContentState& state_;
  std::array<QPushButton*, kTabs.size()> tabButtons_{};
  std::array<QPushButton*, kModes.size()> modeButtons_{};
  QWidget* modeSwitch_;
};
