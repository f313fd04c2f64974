/*
 * Maps format codes to names, extensions and pair states, and carries out the conversion. The
 * functions keep no state between calls, apart from the fixed list of codes. bridgePairState and
 * runFormatBridge each spell out the pairs on their own, so a newly built pair has to be added to
 * both, or the pane's indicator and the result disagree.
 */
#include "export/format_bridge_rules.h"

#include "formats/adm/adm_bwf_reader.h"
#include "formats/iamf/iamf_export.h"

#include <QDir>
#include <QFileInfo>

const QStringList& bridgeFormatCodes() {
  // Built on the first call and handed out by reference afterwards.
  static const QStringList codes{QStringLiteral("adm"), QStringLiteral("tlv"), QStringLiteral("iamf"),
                                 QStringLiteral("iab")};
  return codes;
}

QString bridgeFormatDisplayName(const QString& code) {
  if (code == QLatin1String("adm")) return QStringLiteral("ADM-BWF");
  if (code == QLatin1String("tlv")) return QStringLiteral("TLV");
  if (code == QLatin1String("iamf")) return QStringLiteral("IAMF / Eclipsa");
  if (code == QLatin1String("iab")) return QStringLiteral("IAB (Dolby)");
  return code.toUpper();
}

QString bridgeFormatExtension(const QString& code) {
  if (code == QLatin1String("tlv") || code == QLatin1String("iamf") || code == QLatin1String("iab")) return code;
  // "adm" lands here as well, because an ADM BWF file is a WAV file.
  return QStringLiteral("wav");
}

QString bridgeFormatForURL(const QString& path) {
  const QString extension = QFileInfo(path).suffix().toLower();
  if (extension == QLatin1String("tlv") || extension == QLatin1String("iamf") || extension == QLatin1String("iab"))
    return extension;
  return QStringLiteral("adm");
}

BridgePairState bridgePairState(const QString& from, const QString& to) {
  // Tested first, so equal codes count as same whatever the format.
  if (from == to) return BridgePairState::same;
  // The indicator follows what the conversion carries out.
  if (from == QLatin1String("adm") && to == QLatin1String("iamf")) return BridgePairState::ready;
  return BridgePairState::notBuilt;
}

QString bridgeDestination(const QString& source, const QString& outputFolder, const QString& to) {
  // completeBaseName drops only the last extension: "mix.v2.wav" to "iamf" becomes "mix.v2.iamf".
  return QDir(outputFolder).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + bridgeFormatExtension(to));
}

QString runFormatBridge(const QString& source, const QString& destination, const QString& from, const QString& to,
                        const TALVENProgress& progress) {
  const auto is = [](const QString& code, const char* name) { return code == QLatin1String(name); };
  if (is(from, "adm") && is(to, "tlv")) return QStringLiteral("fb_todo_adm_tlv");
  if (is(from, "tlv") && is(to, "adm")) return QStringLiteral("fb_todo_tlv_adm");
  if (is(from, "adm") && is(to, "iamf")) {
    const std::optional<TALVENNeutralScene> scene = readADMBWF(source.toStdString());
    // Leaves before the export is called, so an unreadable source does not touch the destination.
    if (!scene) return QStringLiteral("fb_err_admread");
    return exportIAMF(*scene, destination.toStdString(), "7.1.4", "youtube", progress) ? QStringLiteral("fb_ok")
                                                                                          : QStringLiteral("fb_err_iamf");
  }
  // These broader tests must follow the exact pairs above, or adm to iamf would end here. IAMF is
  // asked before IAB, so iab to iamf gives "fb_todo_iamf".
  if (is(from, "iamf") || is(to, "iamf")) return QStringLiteral("fb_todo_iamf");
  if (is(from, "iab") || is(to, "iab")) return QStringLiteral("fb_todo_iab");
  // Reached when neither side is IAMF or IAB and the exact pairs did not match, such as tlv to
  // tlv.
  return QStringLiteral("fb_todo_generic");
}
