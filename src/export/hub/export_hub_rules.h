#pragma once
// The export hub window's rules: the object-limit alert's message, buttons and
// the bed layout it names. Plain functions; texts through the language lookup.
#include "core/dialogs.h"
#include "export/hub/export_hub_model.h"

#include <QString>

#include <optional>

// The bed a format's job folds the surplus objects into: "7.1.2" for "adm",
// "7.1.4" for "iab"; empty for any other format.
QString reductionBedLayout(const QString& fmt);

// "red_body" with the count, the format upper-cased, the budget and the bed
// layout, two newlines, "red_note"; empty without a question.
QString reduceMessage(const std::optional<TALVENReduceInfo>& info);

// The alert's buttons, in order: Escape presses the first.
inline constexpr int kReduceCancelButton = 0;
inline constexpr int kReduceGoButton = 1;

// The object-limit alert: "red_title" over the message, "red_cancel" then "red_go".
TALVENAlert reduceAlert(const TALVENReduceInfo& info);
