/*
 * Translates a text into a typed command by comparing whole strings, first with the two commands
 * that have no sheet, then with a table of sheet kinds.
 */
#include "export/hub/export_hub_command.h"

#include <array>
#include <utility>

namespace {

// The sheet kinds as the cards name them; a kind with "_GO" runs its export.
constexpr std::array<std::pair<const char*, ExportHubFormat>, 8> kKinds = {{
    {"TLVD", ExportHubFormat::tlvd},
    {"ADM", ExportHubFormat::adm},
    {"IAB", ExportHubFormat::iab},
    {"IAMF", ExportHubFormat::iamf},
    {"BIN", ExportHubFormat::bin},
    {"VIDEO", ExportHubFormat::video},
    {"AMBI", ExportHubFormat::ambi},
    {"MCH", ExportHubFormat::mch},
}};

}  // namespace

std::optional<ExportHubCommand> exportHubCommandOf(const QString& text) {
  using Action = ExportHubCommand::Action;
  if (text == QLatin1String("TLV")) return ExportHubCommand{Action::package};
  if (text == QLatin1String("MAIL")) return ExportHubCommand{Action::mail};
  // "ADM" opens a sheet and "ADM_GO" runs the export. "TLV_GO" matches nothing, because the
  // package is not in the table.
  for (const auto& [kind, format] : kKinds) {
    if (text == QLatin1String(kind)) return ExportHubCommand{Action::sheet, format};
    if (text == QLatin1String(kind) + QLatin1String("_GO")) return ExportHubCommand{Action::run, format};
  }
  return std::nullopt;
}
