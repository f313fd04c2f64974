#pragma once
// The look the settings window's panes share, for its own tabs and for panes
// other folders bring (the DJ mode's): a scrolling column of grouped sections,
// named so that the window's style sheet colours them. Main thread only.
#include <QWidget>

class QFormLayout;
class QFrame;
class QLabel;
class QVBoxLayout;

// A scrolling pane; *column receives the column its sections go into.
QWidget* settingsColumn(QVBoxLayout** column);
// A section of the column: the header, then the grouped box its rows go into.
QFormLayout* settingsSection(QVBoxLayout& column, QLabel* header, QFrame** box = nullptr);
