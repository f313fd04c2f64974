#pragma once
// The format bridge's formats and pairs: the four format codes in the order
// the pickers offer them, their names and result extensions, the code a
// source file's extension selects, how ready a pair is, and the conversion
// itself. Of the pairs only ADM BWF to IAMF is carried out; every other one
// answers with its to-do text and writes nothing.
#include "formats/render/downfold.h"

#include <QString>
#include <QStringList>

#include <functional>

enum class BridgePairState { ready, notBuilt, same };

// "adm", "tlv", "iamf", "iab".
const QStringList& bridgeFormatCodes();
// "ADM-BWF", "TLV", "IAMF / Eclipsa", "IAB (Dolby)"; any other code upper-cased.
QString bridgeFormatDisplayName(const QString& code);
// The result file's extension: "wav", "tlv", "iamf", "iab"; "wav" for any other code.
QString bridgeFormatExtension(const QString& code);
// The code a source file selects by its extension (lower-cased): "tlv",
// "iamf" and "iab" their own, every other extension "adm".
QString bridgeFormatForURL(const QString& path);
// same for equal codes; ready for the one pair the conversion carries out
// (adm → iamf), every other pair notBuilt.
BridgePairState bridgePairState(const QString& from, const QString& to);
// The result file: the source's name without its extension, with the
// to-format's extension, in the output folder.
QString bridgeDestination(const QString& source, const QString& outputFolder, const QString& to);

// Runs one conversion on the calling job's thread and gives the key of its
// status text: adm → iamf reads the ADM BWF file ("fb_err_admread" when it has
// no scene) and exports it as IAMF with the 7.1.4 bed and the "youtube"
// loudness target ("fb_ok", or "fb_err_iamf" when the export fails); every
// other pair its to-do key at once. A cancel stops the export between its
// steps and leaves the destination as it was; the key is then "fb_err_iamf".
QString runFormatBridge(const QString& source, const QString& destination, const QString& from, const QString& to,
                        const TALVENProgress& progress = {});
