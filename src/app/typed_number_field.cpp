/*
 * Hooks one handler to a line edit's editingFinished signal. The handler reads the edited text,
 * hands a readable number to commit, then asks valueText what to show, so the field ends up with
 * the stored value's text and not with what was typed.
 */
#include "app/typed_number_field.h"

#include "app/value_text.h"

#include <QLineEdit>
#include <optional>
#include <utility>

namespace {
constexpr char kMark[] = "talvenTypedNumber";
}  // namespace

void markTypedNumberField(QLineEdit& field) { field.setProperty(kMark, true); }

bool isTypedNumberField(const QLineEdit& field) { return field.property(kMark).toBool(); }

void commitTypedNumbers(QLineEdit& field, std::function<QString()> valueText, std::function<void(double)> commit,
                        const QLocale& locale) {
  markTypedNumberField(field);
  // The field is also the connection's context, so the handler goes with it and the captured
  // reference cannot outlive it.
  QObject::connect(&field, &QLineEdit::editingFinished, &field,
                   [&field, valueText = std::move(valueText), commit = std::move(commit), locale] {
                     const std::optional<double> typed =
                         field.isModified() ? readTypedDouble(field.text(), locale) : std::nullopt;
                     if (typed) commit(*typed);
                     // The stored value's text, also after a commit the owner held back.
                     const QString shown = valueText();
                     if (field.text() != shown) field.setText(shown);
                     // setText clears the modified flag by itself, but it is skipped when the
                     // texts already agree; without this line a second end of editing would commit
                     // the same text again.
                     field.setModified(false);
                   });
}
