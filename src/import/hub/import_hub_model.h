#pragma once
// The import hub's state and actions: which card has the keyboard focus, and
// the bitstream import the hub runs itself as a job (busy flag and progress
// for its job bar). A card opens its importer's window, the import-wish mail,
// or starts that job. The job holds the editing project, never the hub: a hub
// closed while it runs drops its updates, and the import still finishes.
// Main thread.
#include "import/import_job.h"

#include <QObject>
#include <QString>

#include <functional>

class EditProject;

class ImportHubModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busyIAB READ busyIAB NOTIFY changed)
  Q_PROPERTY(double iabProg READ iabProg NOTIFY changed)
  Q_PROPERTY(QString focusedCard READ focusedCard WRITE setFocusedCard NOTIFY changed)

 public:
  // openWindow opens an auxiliary window by id.
  ImportHubModel(EditProject& edit, std::function<void(const QString& id)> openWindow, QObject* parent = nullptr);

  bool busyIAB() const { return busyIAB_; }
  double iabProg() const { return iabProg_; }
  // The title key of the focused card; empty for none.
  const QString& focusedCard() const { return focusedCard_; }
  void setFocusedCard(const QString& titleKey);

  // A card's action by its target: nothing for none, the bitstream import for
  // "IAB", the mail program for "MAIL", else the window of that id.
  void openCard(const QString& target);
  // The bitstream import: nothing while one runs; the file, then the project
  // folder (either refused: no change), the project reset to it, and the
  // extraction into its "tracks" folder as a job.
  void startIABImport();

  // The import-wish link of the "MAIL" card.
  static QString wishMailLink();

 Q_SIGNALS:
  void changed();

 private:
  void setBusy(bool busy, double progress);

  EditProject& edit_;
  std::function<void(const QString& id)> openWindow_;
  bool busyIAB_ = false;
  double iabProg_ = 0;
  QString focusedCard_;
  TALVENImportJob job_;
};
