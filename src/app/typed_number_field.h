#pragma once
// The number fields that are plain line edits: what the user typed is taken
// when the edit ends (Return, or the focus leaving), read by readTypedDouble
// in the field's locale; a text that does not read puts the value's text back
// and stores nothing. Every number field carries one mark, so that a window's
// number fields can be told from its text fields. Main thread only.
#include <QLocale>
#include <QString>
#include <functional>

class QLineEdit;

// Marks the field as one that reads typed numbers.
void markTypedNumberField(QLineEdit& field);
bool isTypedNumberField(const QLineEdit& field);

// Marks the field and connects its end of editing: an edited text that reads
// goes to commit (which stores it; the owner shows the stored value), every
// other end shows valueText again. A field left as it was shown commits
// nothing, so passing through never rounds a value to the digits it shows.
void commitTypedNumbers(QLineEdit& field, std::function<QString()> valueText, std::function<void(double)> commit,
                        const QLocale& locale = QLocale());
