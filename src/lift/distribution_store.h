#pragma once
// The stored distribution presets: one JSON file per preset, named after the
// preset, in <studio folder>/distributions. The store seeds the missing
// built-ins there, lists the stored names and holds the preset being edited or
// applied, which need not match any file until it is saved. One store serves
// the whole program; main thread only. File errors are not reported: a failed
// read leaves the state as it was, a failed write leaves no file.
#include "lift/distribution_preset.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TALVENDistributionStore : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList available READ available NOTIFY availableChanged)

 public:
  // The program's store over <studio folder>/distributions, made on first use.
  static TALVENDistributionStore& shared();

  // A store over this folder: creates it with its parents, writes the missing
  // built-ins, lists the folder and loads the first listed preset (the
  // in-memory Stage 1 stays current when that one does not decode).
  explicit TALVENDistributionStore(QString folder, QObject* parent = nullptr);

  const QString& folder() const { return folder_; }
  // The stored names (file names without ".json") in code-point order.
  const QStringList& available() const { return available_; }
  const TLVDistributionPreset& current() const { return current_; }
  void setCurrent(TLVDistributionPreset preset);

  // Makes the named stored preset current; nothing changes when its file is
  // missing, lies outside the folder or does not decode.
  void loadPreset(const QString& name);
  // Writes the current preset to the file of its name and lists the folder
  // again. A name that cannot be a file name of its own here (empty, a "/",
  // "\" or NUL, a leading ".", 255 bytes or more with ".json") writes
  // nothing: false, as for a failed write.
  bool savePreset();
  // A fresh unsaved preset "Untitled" (or the next free "Untitled N").
  void newPreset();
  // Renames the current preset to a free "<name> Copy" and saves it.
  bool duplicatePreset();
  // Removes the listed preset's file (a regular file in the folder, never a
  // link), lists again, and loads the first listed preset when the current one
  // was removed (none left: the current preset stays in memory).
  void deletePreset(const QString& name);
  void refreshList();
  // Writes every built-in whose name is not stored yet; never overwrites.
  void seedBuiltIns();
  // base, or "base 2", "base 3", … : the first not in the list.
  QString uniqueName(const QString& base) const;

  // Whether name + ".json" can be written as a file of its own in the folder.
  static bool isStorableName(const QString& name);

 Q_SIGNALS:
  void availableChanged();
  void currentChanged();

 private:
  QString fileOf(const QString& name) const;
  QStringList storedNames() const;

  QString folder_;
  QStringList available_;
  TLVDistributionPreset current_;
};
