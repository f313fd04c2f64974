#pragma once
// The state of the stem import window: one row per picked stem file with its
// classification and, once measured by the window's own analyzer, its
// features; the user's edits of role, type, zone, motion and exclusion; the
// aliases it teaches the instrument dictionary; and the apply of the rows as
// tracks of the current or a new project, with its question and result. Row i
// always belongs to the i-th file of the last pick; measured features find
// their row by position. Main thread only.
#include "project/stem_class.h"
#include "stems/stem_analyzer.h"
#include "stems/stems_services.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class EditProject;

class StemImportModel : public QObject {
  Q_OBJECT
 public:
  struct Services {
    // Opens an application window by id ("stemInfo", "stemPlayer").
    std::function<void(const QString& id)> openWindow;
    // Loads a file into the shared preview player, which starts playing it.
    std::function<void(const std::string& path)> loadPreview;
  };

  // Classifies with the dictionary of `stems` and shows a row in its information holder.
  StemImportModel(EditProject& edit, const StemsServices& stems, Services services, QObject* parent = nullptr);

  const std::vector<TLVStemClass>& rows() const { return rows_; }
  TALVENStemAnalyzer& analyzer() { return analyzer_; }
  const TALVENStemAnalyzer& analyzer() const { return analyzer_; }

  // The panel of files and folders; a confirmed pick replaces the rows by the
  // stem files chosen and in the folders chosen (not their subfolders),
  // sorted by file name, classified, and starts their analysis.
  void pickStems();
  // The dictionary file read again, then reclassify.
  void reloadDictionary();
  // Classifies the rows' names again: files and features stay by position,
  // every edit goes.
  void reclassify();
  // Hands the rows' files to the analyzer (a newer run abandons the older).
  void startAnalysis();

  // The role picker: a changed role takes its instrument's default zone.
  void setRole(int row, const std::string& role);
  // The zone of the first instrument with exactly the row's role, if any.
  void applyRoleDefaults(int row);
  void setZone(int row, const std::string& zone);
  // "stage" clears the motion.
  void setPlacement(int row, const std::string& placement);
  // On keeps the motion or takes "circle", and makes the row an object.
  void setMotionEnabled(int row, bool on);
  void setExcluded(int row, bool excluded);
  // Teaches the dictionary the row's descriptor for its role; the row turns sure.
  void learnAlias(int row);
  // A copy of the row in the stem information window.
  void showStemInfo(int row);
  // The row's file in the stem player window; nothing without a file.
  void playStem(int row);

  // Rows not excluded, with or without role or file.
  int includedCount() const;
  // Bytes of the files an apply copies: rows not excluded, with a role and a file.
  int64_t assignedBytes() const;

  // ---- Apply ----
  const std::optional<QString>& applyTarget() const { return applyTarget_; }
  bool showApplyDialog() const { return showApplyDialog_; }
  const std::optional<QString>& applyResult() const { return applyResult_; }
  // "current" or "new": the question is up.
  void requestApply(const QString& target);
  QString applyDialogTitle() const;
  QString applyDialogMessage() const;
  // The question's answer: 0 copies (applyStems), 1 references (applyReference),
  // anything else cancels; the question closes either way.
  void answerApplyDialog(int button);
  // The rows not excluded and with a file become tracks, in row order. A new
  // project on a dirty one first asks the quit question; its cancel stops here.
  void applyStems();
  void applyReference();
  // The result alert was closed.
  void dismissApplyResult();

 Q_SIGNALS:
  void rowsReset();            // the rows were replaced
  void rowChanged(int row);    // one row's fields changed
  void analysisChanged();      // the analyzer's running or progress
  void applyStateChanged();    // the question or the result

 private:
  bool valid(int row) const { return row >= 0 && row < static_cast<int>(rows_.size()); }
  TLVStemClass& at(int row) { return rows_[static_cast<size_t>(row)]; }
  void setRows(std::vector<TLVStemClass> rows);
  void setApplyResult(std::optional<QString> result);

  EditProject& edit_;
  const StemsServices stems_;
  Services services_;
  std::vector<TLVStemClass> rows_;
  std::optional<QString> applyTarget_;
  bool showApplyDialog_ = false;
  std::optional<QString> applyResult_;
  TALVENStemAnalyzer analyzer_;  // last: its results stop before the rows go
};
