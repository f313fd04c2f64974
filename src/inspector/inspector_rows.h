#pragma once
// The building blocks the inspector's rows share: the row label, a menu
// picker over tagged choices and a segmented picker. Each picker shows a tag
// given from outside and reports the user's choice; showing a tag never
// reports. Main thread only.
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;

struct InspectorChoice {
  QString text;
  QString tag;
};

// The text of the key in 12 pt, "textDim", left-aligned in a frame 84 wide.
QWidget* inspectorRowLabel(const QString& key, QWidget* parent = nullptr);
// A text field with a rounded border in the theme's field colours.
void styleInspectorTextField(QLineEdit& field);
// A bordered button drawn in the theme's text colour, or in the given role.
void styleInspectorButton(QAbstractButton& button, const QString& colourRole = QStringLiteral("textPrimary"));
// A row of widgets centred vertically with the spacing between them; a null
// entry stands for a flexible spacer.
QWidget* inspectorRow(int spacing, std::initializer_list<QWidget*> items, QWidget* parent = nullptr);
// A column of rows, left-aligned, with the spacing between them.
QWidget* inspectorColumn(int spacing, std::initializer_list<QWidget*> rows, QWidget* parent = nullptr);

// A pop-up choice whose own label is hidden. A tag among no choice shows no selection.
class InspectorMenuPicker : public QComboBox {
  Q_OBJECT
 public:
  InspectorMenuPicker(std::vector<InspectorChoice> choices, const QString& tag,
                      std::function<void(const QString&)> onChoose, QWidget* parent = nullptr);
  void showTag(const QString& tag);
  QString shownTag() const;
};

// Exclusive segments side by side.
class InspectorSegments : public QWidget {
  Q_OBJECT
 public:
  InspectorSegments(std::vector<InspectorChoice> choices, const QString& tag,
                    std::function<void(const QString&)> onChoose, QWidget* parent = nullptr);
  void showTag(const QString& tag);
  QString shownTag() const;
  QAbstractButton* segment(const QString& tag) const;

 private:
  void applyTheme();

  QButtonGroup* group_;
};
