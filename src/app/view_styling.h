#pragma once
// How a view keeps its looked-up texts and theme colours current. A view
// hands over the function that applies them; it runs once at once, again on
// every change of the shared theme or of the language (then the view
// repaints), and each time the view is shown. The function lives as long as
// the view. A change of language reaches the views as Qt's LanguageChange
// event, which every window passes down to all its widgets.
// Main thread only.
#include <QColor>
#include <QString>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

void keepStyled(QWidget& view, std::function<void()> apply);

// Tells every window, shown or hidden, that the language lookup now answers
// in another language: each of its widgets gets a LanguageChange event (after
// the current event), and every keepStyled and followLanguage function runs again.
void announceLanguageChange();

// For texts alone: runs apply at once and again after every change of language.
void followLanguage(QWidget& widget, std::function<void()> apply);
// The key's text, set now and again after every change of language.
void localizeText(QLabel& label, const QString& key);
void localizeText(QAbstractButton& button, const QString& key);
void localizeToolTip(QWidget& widget, const QString& key);
void localizePlaceholder(QLineEdit& field, const QString& key);

// Colours a label's or a flat button's text.
void setTextColour(QWidget* widget, const QColor& colour);
// The colour with its opacity scaled by opacity (0 … 1).
QColor withOpacity(QColor colour, qreal opacity);
