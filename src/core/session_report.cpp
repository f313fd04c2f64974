/*
 * Gathers playback counters and log lines into a plain struct, formats them as text and writes
 * that to a file. currentSessionReportInput takes the snapshot, and composeSessionReport works
 * from that struct alone, so the same input gives the same text. writeSessionReport composes the
 * text, stores it and logs the outcome.
 */
#include "core/session_report.h"

#include "core/log.h"
#include "core/log_stats.h"
#include "core/number_text.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>

namespace {

constexpr size_t kReportLogLines = 300;
constexpr int kLabelWidth = 12;

// Pads short labels to 12 columns so the values line up; a longer label is kept whole, since the
// resize never shrinks it.
std::string labelled(std::string label, const std::string& value) {
  label.resize(std::max<size_t>(label.size(), kLabelWidth), ' ');
  return label + value + "\n";
}

// State 0 is left out of the worker count, 1 counts as joined, and a negative state is listed as a
// positive error number. States 1, 1, −22 and otherwise 0 give "2/3 joined errors: [22]".
std::string workgroupText(const std::array<int64_t, 16>& states) {
  int64_t joined = 0, workers = 0;
  std::string errors;
  for (const int64_t state : states) {
    if (state != 0) ++workers;
    if (state == 1) ++joined;
    if (state < 0) errors += (errors.empty() ? "" : ", ") + std::to_string(-state);
  }
  std::string text = std::to_string(joined) + "/" + std::to_string(workers) + " joined";
  if (!errors.empty()) text += " errors: [" + errors + "]";
  return text;
}

}  // namespace

TALVENSessionReportInput currentSessionReportInput(const std::string& label) {
  TALVENSessionReportInput in;
  in.label = label;
  in.timestamp = talvenLogTimestamp();
  const double start = streamSessionStart.load(std::memory_order_relaxed);
  // Without a recorded start the duration is 0 instead of the raw clock reading.
  in.duration_s = start > 0 ? talvenMediaClock() - start : 0.0;
  in.mixer = sessionReportMixerFacts().value_or(TALVENMixerReportFacts{});
  in.poolRTStatus = voicePoolRTStatus();
  for (size_t w = 0; w < in.workgroupStates.size(); ++w)
    in.workgroupStates[w] = workerWorkgroupStates[w].load(std::memory_order_relaxed);
  // Each counter is loaded on its own with relaxed order, so values still changing during the
  // snapshot may belong to slightly different moments.
  in.slowBlocks = slowBlockCount.load(std::memory_order_relaxed);
  in.slowBlockMax_ms = slowBlockMaxMs.load(std::memory_order_relaxed);
  in.overBlocks = overBlockCount.load(std::memory_order_relaxed);
  in.renderGaps = renderGapCount.load(std::memory_order_relaxed);
  in.renderGapMax_ms = renderGapMaxMs.load(std::memory_order_relaxed);
  in.ringSeams = ringSeamCount.load(std::memory_order_relaxed);
  in.feedRuns = feedRunCount.load(std::memory_order_relaxed);
  in.feedMax_ms = feedMaxMs.load(std::memory_order_relaxed);
  in.feedTotal_ms = feedTotalMs.load(std::memory_order_relaxed);
  in.logLines = talvenLogLines();
  return in;
}

std::string composeSessionReport(const TALVENSessionReportInput& in) {
  std::string text = "talven session report  " + in.timestamp + "  [" + in.label + "]\n";
  text += formatC("duration    %.0f s\n", in.duration_s);
  text += labelled("buffer", std::to_string(in.mixer.lastBlockFrames) + " frames");
  text += labelled("voices", std::to_string(in.mixer.activeVoices) + " active / 65536 slots");
  text += labelled("pool RT", in.poolRTStatus);
  text += labelled("workgroup", workgroupText(in.workgroupStates));
  text += labelled("SLOW", std::to_string(in.slowBlocks) + " blocks, max " + std::to_string(in.slowBlockMax_ms) + " ms");
  text += labelled("OVER", std::to_string(in.overBlocks) + " blocks");
  text += labelled("GAP", std::to_string(in.renderGaps) + ", max " + std::to_string(in.renderGapMax_ms) + " ms");
  text += labelled("NAHT", std::to_string(in.ringSeams) + " Ring-Naehte mit Luecke/Ueberlappung");
  // Guards the division when no feed has run; 10 runs totalling 120 ms average 12 ms.
  const double average_ms = in.feedRuns > 0 ? in.feedTotal_ms / static_cast<double>(in.feedRuns) : 0.0;
  text += formatC("feed        %lld runs, max %.0f ms, avg %.0f ms\n", static_cast<long long>(in.feedRuns),
                  in.feedMax_ms, average_ms);

  // The minimum keeps the unsigned start index below from wrapping: 450 lines start at index 150,
  // while 20 lines start at 0.
  const size_t n = std::min(in.logLines.size(), kReportLogLines);
  text += "\n--- last " + std::to_string(n) + " log lines ---\n";
  for (size_t i = in.logLines.size() - n; i < in.logLines.size(); ++i) {
    text += in.logLines[i];
    // Newlines go only between log lines; the one after the loop ends the text, even when the log
    // is empty.
    if (i + 1 < in.logLines.size()) text += "\n";
  }
  text += "\n";
  return text;
}

std::optional<QString> writeSessionReport(const TALVENSessionReportInput& input) {
  const QStringList support = platformfolders::applicationSupportFolders();
  // With no support folder there is nowhere to write, so the result is empty and nothing is
  // logged.
  if (support.isEmpty()) return std::nullopt;
  const QString folder = support.first() + QStringLiteral("/talven/logs");
  // Creates missing parent folders as well, and has to come before the write.
  QDir().mkpath(folder);
  // Year-first, zero-padded times make the files sort by name in time order, and hyphens avoid
  // colons, which some file systems reject.
  const QString path = folder + QStringLiteral("/talven_session_") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
                       QStringLiteral(".txt");

  const std::string text = composeSessionReport(input);
  QString error;
  if (!writeFileAtomically(path, QByteArray::fromStdString(text), &error)) {
    talvenLog(TALVENLogLevel::error, "Sitzungsbericht: schreiben fehlgeschlagen — " + error.toStdString());
    return std::nullopt;
  }
  talvenLog(TALVENLogLevel::info, "Sitzungsbericht: " + path.toStdString());
  return path;
}
