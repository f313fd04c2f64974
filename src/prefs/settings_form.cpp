/*
 * Builds the frame of a settings pane: a scrolling column, and titled boxes stacked in it. A
 * caller makes the column once, then hands the layout it received to settingsSection for each
 * group and adds rows to the form that comes back.
 */
#include "prefs/settings_form.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QWidget* settingsColumn(QVBoxLayout** column) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("settingsPane"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("settingsBody"));
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->setSpacing(6);
  // The layout is already on the body here; QScrollArea needs that order to show and size its
  // content.
  scroll->setWidget(body);
  *column = layout;
  return scroll;
}

QFormLayout* settingsSection(QVBoxLayout& column, QLabel* header, QFrame** box) {
  // Set before the label is first styled, because a style sheet does not re-evaluate a dynamic
  // property by itself.
  header->setProperty("header", true);
  // Only a later section gets the gap; the first header meets an empty column.
  if (column.count()) column.addSpacing(8);
  column.addWidget(header);
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("sectionBox"));
  auto* form = new QFormLayout(frame);
  form->setContentsMargins(12, 8, 12, 8);
  form->setHorizontalSpacing(12);
  form->setVerticalSpacing(6);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  form->setRowWrapPolicy(QFormLayout::DontWrapRows);
  column.addWidget(frame);
  if (box) *box = frame;
  return form;
}
