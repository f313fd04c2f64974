/*
 * Decodes IAMF sound into a WAV and encodes an ADM file into IAMF, either through an external tool
 * or, when toolURL finds none, in process. The decoding tool works on a copy of the source in a
 * work folder and has succeeded only when it ends with status 0 and the destination exists. The
 * encoding tool is given just an output folder, so its result is found by listing that folder.
 * After each tool run the job's cancel flag is read before the exit status.
 */
#include "formats/iamf/iamf_tools.h"

#include "core/jobs.h"
#include "core/log.h"
#include "formats/iamf/iamf_bitstream.h"
#include "formats/iamf/iamf_codec.h"
#include "formats/iamf/tool_runner.h"
#include "formats/iamf/work_folder.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <filesystem>
#include <utility>

namespace {

namespace fs = std::filesystem;

void logError(const std::string& line) { talvenLog(TALVENLogLevel::error, line); }
void logInfo(const std::string& line) { talvenLog(TALVENLogLevel::info, line); }

// Characters of a path as a reader counts them (code points, not bytes).
size_t characters(const std::string& path) { return static_cast<size_t>(QString::fromStdString(path).toUcs4().size()); }

std::string toolsFileName(const std::string& path) { return fs::path(path).filename().string(); }

// The names in a folder, sorted; empty when it cannot be listed.
QStringList folderNames(const std::string& folder) {
  // Sorting by name makes the pick in encodeIAMF repeatable; hidden entries are included, so the
  // decoder's log shows them too.
  return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                         QDir::Name);
}

}  // namespace

// The sound system number becomes decimal text that decodeIAMF joins to "-s": "5.1.4" gives "3"
// and so "-s3".
std::optional<std::string> iamfDecoderLayoutCode(std::string_view layoutKey) {
  const std::optional<TALVENIAMFLayout> layout = iamfLayout(layoutKey);
  if (!layout) return std::nullopt;
  return std::to_string(layout->soundSystem);
}

bool decodeIAMF(const std::string& source, std::string_view layoutKey, const std::string& destination) {
  const std::optional<std::string> tool = toolURL("iamfdec");
  const std::optional<std::string> code = iamfDecoderLayoutCode(layoutKey);
  // Tested before the tool, so an unknown layout ends with the same line whether or not a tool is
  // present.
  if (!code) {
    logError("IAMF: Layout " + std::string(layoutKey) + " kennt iamfdec nicht");
    return false;
  }
  if (!tool) {
    if (!decodeIAMFInProcess(source, layoutKey, destination)) return false;
    logInfo("IAMF: dekodiert nach " + std::string(layoutKey));
    return true;
  }
  // Applies to the tool only, as the in-process way has returned above. Code points are counted,
  // so an umlaut of two bytes is one character; 109 pass, 110 are refused.
  if (const size_t n = characters(source); n > kIAMFDecoderMaxPath) {
    logError("IAMF: Quellpfad zu lang fuer iamfdec (" + std::to_string(n) + " Zeichen)");
    return false;
  }
  // Must stay in scope until runTool returns, since the tool reads the copy inside it.
  const TALVENWorkFolder folder("talven_iamfdec_" + freshUUIDText());
  const std::string copy = folder.file("in_" + freshUUIDText() + ".iamf");
  std::error_code ec;
  // A folder that could not be made has an empty path; turning that into an error code lets both
  // failures share the log line below.
  if (folder.path().empty()) ec = std::make_error_code(std::errc::permission_denied);
  else fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    logError("IAMF: Quelle nicht kopierbar: " + ec.message());
    return false;
  }
  logInfo("IAMF: in " + std::to_string(characters(copy)) + " · out " + std::to_string(characters(destination)) +
          " Zeichen");
  const TALVENToolRun run = runTool(*tool, {"-i0", "-o3", destination, "-s" + std::string(*code), "-d", "24",
                                            "-disable_limiter", copy});
  if (run.startError) {
    logError("IAMF: Decoder-Start fehlgeschlagen: " + *run.startError);
    return false;
  }
  // Comes before the status check because a tool ended by a cancel would otherwise be logged as a
  // failure.
  if (jobCancelRequested.load()) return false;
  // A bare file name has no parent path, so the current folder is listed instead.
  const std::string folderOfDestination = fs::path(destination).parent_path().string();
  logInfo("IAMF: erwartet '" + toolsFileName(destination) + "' (" + std::to_string(characters(destination)) + " Zeichen)");
  logInfo("IAMF: gefunden " + folderNames(folderOfDestination.empty() ? "." : folderOfDestination)
                                  .join(QStringLiteral(" · "))
                                  .toStdString());
  if (run.exitStatus == 0 && fs::exists(destination, ec)) {
    logInfo("IAMF: dekodiert nach " + std::string(layoutKey));
    return true;
  }
  logToolFailure("IAMF: Decode Exit " + std::to_string(run.exitStatus), "IAMF: ", run.output);
  return false;
}

std::optional<std::string> encodeIAMF(const std::string& admFile, const std::string& outputFolder,
                                      const std::string& profile) {
  const std::optional<std::string> tool = toolURL("encoder_main");
  std::error_code ec;
  fs::create_directories(outputFolder, ec);
  if (!tool) {
    // For "beds/mix.wav" and the folder "out" this gives "out/mix.iamf".
    const std::string out = outputFolder + "/" + fs::path(admFile).stem().string() + ".iamf";
    return encodeIAMFInProcess(admFile, out) ? std::optional(out) : std::nullopt;
  }
  const TALVENToolRun run = runTool(*tool, {"--adm_filename=" + admFile, "--output_iamf_directory=" + outputFolder,
                                            "--adm_profile_version=" + profile});
  if (run.startError) {
    logError("IAMF: Encoder-Start fehlgeschlagen: " + *run.startError);
    return std::nullopt;
  }
  if (jobCancelRequested.load()) return std::nullopt;
  if (run.exitStatus != 0) {
    // Only the last 8 lines of the tool's output are logged.
    logToolFailure("IAMF: Encoder Exit " + std::to_string(run.exitStatus), "IAMF: ", run.output, 8);
    return std::nullopt;
  }
  // The extension is compared in lower case: of "a.IAMF" and "b.iamf" the first is returned.
  for (const QString& name : folderNames(outputFolder))
    if (name.toLower().endsWith(QStringLiteral(".iamf"))) return outputFolder + "/" + name.toStdString();
  logToolFailure("IAMF: keine .iamf erzeugt", "IAMF: ", run.output, 8);
  return std::nullopt;
}
