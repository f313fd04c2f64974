#pragma once
// The stem doctor pane's drawn pieces: the verdict badge of the header, a row
// of the file table (name cell with its severity and reference marks, six
// value cells, the offset cell) and a row of the findings list (severity
// symbol and label, file or "set", text). Rows are built for the theme and
// language of the moment; the pane builds them anew when either changes.
// Main thread only.
#include <QString>
#include <QWidget>

#include <vector>

#include "analysis/doc_file.h"

class QLabel;
class ToolSymbolLabel;

// The verdict: its symbol at 12 and text at 11 semibold monospaced in the
// verdict's colour, on a plate (radius 6) of that colour at 0.14 outlined at 0.45.
class StemDocBadge : public QWidget {
  Q_OBJECT
 public:
  explicit StemDocBadge(QWidget* parent = nullptr);
  // "ok", "warn" or "fail", and the text shown.
  void showVerdict(const QString& verdict, const QString& text);
  QString verdict() const { return verdict_; }
  QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString verdict_ = QStringLiteral("ok");
  ToolSymbolLabel* symbol_;
  QLabel* text_;
};

// The file table's columns, header keys and widths (0: the free width).
struct StemDocColumn {
  const char* key;  // the header's key, or the header itself where verbatim
  int width;
  bool trailing;
  bool verbatim;
};
inline constexpr StemDocColumn stemDocColumns[] = {
    {"sd_col_file", 250, false, false}, {"sd_col_rate", 70, true, false}, {"sd_col_bits", 54, true, false},
    {"sd_col_ch", 40, true, false},     {"sd_col_len", 70, true, false},  {"LUFS", 64, true, true},
    {"dBTP", 64, true, true},           {"sd_col_offset", 0, false, false}};

// One file's row; its severity comes from the findings about it.
QWidget* stemDocFileRow(const TLVDocFile& file, const std::vector<TLVDocFinding>& findings, QWidget* parent = nullptr);
// One finding's row; its accessible name is "label · file · text".
QWidget* findingRow(const TLVDocFinding& finding, QWidget* parent = nullptr);
// The localised label of a severity ("sd_sev_fail", "sd_sev_warn", else "sd_sev_ok").
QString severityLabel(const QString& severity);
