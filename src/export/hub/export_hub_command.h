#pragma once
// A command of the export hub's one entry, read once from the text a card or a
// sheet's confirmation hands it: a format's settings sheet ("ADM"), a format's
// export ("ADM_GO"), the package ("TLV") or the mail to the maker ("MAIL").
// Plain value; any thread.
#include <QString>

#include <optional>

enum class ExportHubFormat { tlvd, adm, iab, iamf, bin, video, ambi, mch };

struct ExportHubCommand {
  enum class Action { sheet, run, package, mail };
  Action action = Action::mail;
  ExportHubFormat format = ExportHubFormat::tlvd;  // of a sheet or a run
};

// None for a text that is no command; the texts are exact and case-sensitive.
std::optional<ExportHubCommand> exportHubCommandOf(const QString& text);
