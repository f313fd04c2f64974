/*
 * Turns the slicer's jobs into three reports: a JSON tree, a semicolon-separated table and a
 * printable PDF. Each one walks the jobs and their cuts in the order given and takes a cut's times
 * from one shared helper, so the labels agree between the reports. The JSON and CSV builders only
 * return their result. The PDF is painted through a small page wrapper into a temporary file,
 * which takes the requested name after painting, flushing and closing have succeeded.
 */
#include "tools/delivery/slicer_log.h"

#include "analysis/tool_report.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/utf8_text.h"
#include "tools/common/tool_output_file.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// A cut's start, end and duration in seconds and as labels.
struct Times {
  double start, end, duration;
  std::string startLabel, endLabel, durationLabel;
};
// Divides and labels as cutFileName does, so a report's labels match those in the snippet's name.
// Both ends are frame positions and the end is inclusive, so the duration is one frame short of
// the sample count. Frames 48000 to 95999 at 48000 Hz give 1 s to 1.99998 s; the millisecond label
// of the duration is capped at 00-00-00-999, while "%.3f" prints 1.000.
Times timesOf(const TLVCut& cut, const TLVCutSetup& setup) {
  Times t;
  t.start = double(cut.startFrame) / cut.rate;
  t.end = double(cut.endFrame) / cut.rate;
  t.duration = t.end - t.start;
  const auto label = [&setup](double s) { return setup.timeFormat == "tc" ? cutTimecode(s, setup.fps) : cutTimeMs(s); };
  t.startLabel = label(t.start);
  t.endLabel = label(t.end);
  t.durationLabel = label(t.duration);
  return t;
}

// A text field quoted when it holds a separator, a quote or a line feed; inner
// quotes doubled; bytes that are no UTF-8 (a file name's) escaped.
std::string csvText(const std::string& bytes) {
  const std::string value = escapedUTF8(bytes);
  // Tested after the escaping, on the text that is really put out. For example a;"b becomes
  // "a;""b", while a plain name passes unchanged.
  if (value.find_first_of(";\"\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The page: A4 portrait in points, y measured upwards from the bottom edge.
constexpr double kPageHeight = 842;
constexpr double kTop = 802;
constexpr double kBottom = 40;

class PdfPage {
 public:
  explicit PdfPage(QPdfWriter& pdf) : pdf_(pdf) {}
  bool begin() { return painter_.begin(&pdf_); }
  void end() { painter_.end(); }
  void newPage() { pdf_.newPage(); }
  // One line with its baseline starting at (x, y).
  void line(double x, double y, const std::string& text, double size, bool semibold, double grey) {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // Lets Qt choose another fixed-width face where the named family is not installed.
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(size);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    painter_.setFont(font);
    painter_.setPen(QColor::fromRgbF(float(grey), float(grey), float(grey)));
    // Qt's y runs downwards from the top, so the height is flipped here: kTop, 802, lands 40
    // points below the upper edge.
    painter_.drawText(QPointF(x, kPageHeight - y), QString::fromStdString(text));
  }

 private:
  QPdfWriter& pdf_;
  QPainter painter_;
};

// Left edges of the five cells of a row, in points. The heads and the cells below each need
// exactly five entries, as both loops index this array up to 4.
constexpr double kColumns[] = {40, 62, 140, 218, 296};

}  // namespace

nlohmann::json slicerLogJSON(const std::vector<TLVCutJob>& jobs, const TLVCutSetup& setup) {
  nlohmann::json files = nlohmann::json::array();
  size_t cutCount = 0;
  for (const TLVCutJob& job : jobs) {
    nlohmann::json cuts = nlohmann::json::array();
    for (const TLVCut& cut : job.cuts) {
      const Times t = timesOf(cut, setup);
      // Braced pairs that each begin with a string become a JSON object, here one per cut.
      cuts.push_back({{"duration", t.durationLabel},
                      {"duration_sec", numberAsShown(t.duration, "%.3f")},
                      {"end", t.endLabel},
                      {"end_sec", numberAsShown(t.end, "%.3f")},
                      {"file", cut.file},
                      {"index", cut.index},
                      {"peak_db", numberAsShown(cut.peakDB, "%.2f")},
                      {"start", t.startLabel},
                      {"start_sec", numberAsShown(t.start, "%.3f")},
                      {"written", cut.written}});
    }
    // Counts the cuts found, including those whose snippet was not written; "written" tells them
    // apart.
    cutCount += job.cuts.size();
    files.push_back({{"channels", job.channels},
                     {"count", job.cuts.size()},
                     {"cuts", std::move(cuts)},
                     {"error", job.err},
                     {"rate", int64_t(job.rate)},
                     {"seconds", numberAsShown(job.seconds, "%.3f")},
                     {"source", job.name}});
  }
  return {{"created", toolReportCreated()},
          {"cut_count", cutCount},
          {"file_count", jobs.size()},
          {"files", std::move(files)},
          {"settings",
           {{"bits", setup.bits},
            {"fade_in_ms", setup.fadeInMs},
            {"fade_out_ms", setup.fadeOutMs},
            {"fps", setup.fps},
            {"min_length_ms", setup.minLengthMs},
            {"min_silence_ms", setup.minSilenceMs},
            {"post_roll_ms", setup.postRollMs},
            {"pre_roll_ms", setup.preRollMs},
            {"threshold_db", double(setup.thresholdDB)},
            {"time_format", setup.timeFormat}}},
          {"tool", toolReportTitle("Slicer")}};
}

// One row per cut, its fields in the order of the header. A job without cuts adds no row, and job
// errors do not appear here.
std::string slicerLogCSV(const std::vector<TLVCutJob>& jobs, const TLVCutSetup& setup) {
  std::string csv = "source;file;index;start;end;duration;start_sec;end_sec;duration_sec;peak_db\n";
  for (const TLVCutJob& job : jobs)
    for (const TLVCut& cut : job.cuts) {
      const Times t = timesOf(cut, setup);
      // Only the two names can hold a separator or a quote; the labels consist of digits and
      // hyphens and go in unquoted.
      csv += csvText(job.name) + ";" + csvText(cut.file) + ";" + std::to_string(cut.index) + ";" + t.startLabel + ";" +
             t.endLabel + ";" + t.durationLabel + ";" + formatC("%.3f;%.3f;%.3f;%.2f\n", t.start, t.end, t.duration,
                                                                double(cut.peakDB));
    }
  return csv;
}

namespace {

// The pages of the log, painted into the writer; false when no page could begin.
bool paintSlicerPDF(const std::vector<TLVCutJob>& jobs, const TLVCutSetup& setup, QPdfWriter& pdf) {
  pdf.setResolution(72);  // one unit, one point
  // Without margins the painter's origin is the corner of the sheet, which the flip in
  // PdfPage::line relies on.
  pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
  PdfPage page(pdf);
  if (!page.begin()) {
    talvenLog(TALVENLogLevel::error, "Slicer: PDF-Kontext fehlgeschlagen");
    return false;
  }
  page.line(40, kTop, "TALVEN Studio — Slicer", 14, true, 0);
  page.line(40, 784, toolReportCreated(), 8, false, 0.45);
  page.line(40, 768,
            formatC("%.0f dB · silence >%.0f ms · min %.0f ms · pre %.0f / post %.0f ms · fade %.0f / %.0f ms",
                    double(setup.thresholdDB), setup.minSilenceMs, setup.minLengthMs, setup.preRollMs,
                    setup.postRollMs, setup.fadeInMs, setup.fadeOutMs),
            8, false, 0.45);
  // Baseline of the next line; it falls as lines are placed.
  double y = 748;
  // A new page when the next piece would reach below the bottom margin.
  const auto room = [&](double needed) {
    // With 26 points needed, y = 66 still fits, as it ends exactly on the margin at 40; y = 65
    // starts a new page at kTop.
    if (y - needed >= kBottom) return;
    page.newPage();
    y = kTop;
  };
  for (const TLVCutJob& job : jobs) {
    // Keeps the job's name, figures and column heads on one page; they use 12 + 14 + 10 = 36 of
    // these points.
    room(52);
    page.line(40, y, job.name, 10, true, 0);
    y -= 12;
    page.line(40, y,
              formatC("%.1f s · %lld Hz · %d ch · %zu cuts", job.seconds, static_cast<long long>(job.rate),
                      job.channels, job.cuts.size()),
              8, false, 0.45);
    y -= 14;
    const char* heads[] = {"#", "start", "end", "duration", "peak"};
    for (size_t k = 0; k < 5; ++k) page.line(kColumns[k], y, heads[k], 7, true, 0.3);
    y -= 10;
    for (const TLVCut& cut : job.cuts) {
      // A row and the file name under it take 9 + 11 = 20 points, so the two are never split by a
      // page break.
      room(26);
      const Times t = timesOf(cut, setup);
      const std::string cells[] = {std::to_string(cut.index), t.startLabel, t.endLabel, t.durationLabel,
                                   formatC("%.1f", double(cut.peakDB))};
      for (size_t k = 0; k < 5; ++k) page.line(kColumns[k], y, cells[k], 7.5, false, 0);
      y -= 9;
      // runSlicer sets the name only once the snippet is written, so an unwritten cut gets just a
      // small gap.
      if (!cut.file.empty()) {
        page.line(62, y, cut.file, 6.5, false, 0.5);
        y -= 11;
      } else {
        y -= 2;
      }
    }
    // A job can have both cuts and an error, for instance when one snippet failed, so the text
    // follows the rows.
    if (!job.err.empty()) {
      room(13);
      page.line(40, y, "! " + job.err, 8, true, 0.2);
      y -= 12;
    }
    y -= 8;
  }
  page.end();
  return true;
}

}  // namespace

bool writeSlicerPDF(const std::vector<TLVCutJob>& jobs, const TLVCutSetup& setup, const QString& path) {
  // The document takes its name only once it is whole on disk: a write that
  // fails or a program killed meanwhile leaves no broken PDF under it.
  ToolOutputFile output(QFile::encodeName(path).toStdString());
  QFile file(QFile::decodeName(QByteArray::fromStdString(output.temporaryPath())));
  if (output.temporaryPath().empty() || !file.open(QIODevice::WriteOnly)) {
    talvenLog(TALVENLogLevel::error, "Slicer: PDF-Kontext fehlgeschlagen");
    return false;
  }
  {
    // The writer lives in its own block so that it is gone before the file it writes to is flushed
    // and closed.
    QPdfWriter pdf(&file);
    if (!paintSlicerPDF(jobs, setup, pdf)) return false;
  }
  // Asked before close(), which does not report a failed flush.
  const bool written = file.flush() && file.error() == QFileDevice::NoError;
  file.close();
  QString failure;
  // The commit is tried only when every byte went out, so a failed write never takes the final
  // name.
  if (!written || !output.commit(&failure)) {
    talvenLog(TALVENLogLevel::error,
              "Slicer: PDF nicht geschrieben — " + (written ? failure : file.errorString()).toStdString());
    return false;
  }
  talvenLog(TALVENLogLevel::info, "Slicer: Protokoll nach " + QFileInfo(path).fileName().toStdString());
  return true;
}
