#pragma once
// The rows of the master QC pane: a check row (symbol, label, value, want and
// the wrapped hint, for a file's checks and the release's alike), the pending
// row of a file without a result yet, a file's result row (a header that opens
// and closes the row's checks: the verdict's symbol, the name, the loudness,
// true peak and format or the error, the count badge and the chevron) and the
// release section. Colours follow the theme. Main thread only.
#include "tools/checks/qc_result.h"
#include "tools/common/tool_pane_parts.h"

#include <QAbstractButton>

#include <functional>
#include <string>
#include <vector>

class MiddleElidedLabel;

class QCCheckRow : public QWidget {
  Q_OBJECT
 public:
  explicit QCCheckRow(const TLVQCCheck& check, QWidget* parent = nullptr);
};

class QCPendingRow : public ToolCard {
  Q_OBJECT
 public:
  // path: the file; its last path component is shown.
  explicit QCPendingRow(const std::string& path, QWidget* parent = nullptr);
};

// The header of a result row: a plain button whose label is the row's line.
class QCRowHeader : public QAbstractButton {
  Q_OBJECT
 public:
  explicit QCRowHeader(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class QCResultRow : public ToolCard {
  Q_OBJECT
 public:
  // toggle: what a click on the header does (the pane opens or closes the row).
  QCResultRow(const TLVQCResult& result, std::function<void()> toggle, QWidget* parent = nullptr);
  void setExpanded(bool expanded);
  bool expanded() const { return expanded_; }
  QCRowHeader& header() const { return *header_; }

 private:
  std::string verdict_;
  bool expanded_ = false;
  QCRowHeader* header_;
  ToolSymbolLabel* chevron_;
  QWidget* checks_;
};

class QCReleaseSection : public ToolCard {
  Q_OBJECT
 public:
  explicit QCReleaseSection(QWidget* parent = nullptr);
  void showChecks(const std::vector<TLVQCCheck>& checks);

 private:
  QWidget* rows_;
};
