#pragma once
// The column layouts the profile sheet's tabs share. Main thread only.
class QVBoxLayout;
class QWidget;

// A row of two columns, tops aligned and 28 pt apart, splitting the row's width.
QWidget* twoColumns(QWidget* left, QWidget* right);
// A column layout on holder: rows full width from the top, the spacing between them.
QVBoxLayout* sectionColumn(QWidget* holder, int spacing = 12);
