#pragma once
// A DJ deck panel's drop target: a frame over the panel's header block while a
// drag with files hovers (red over a playing deck), and the drop of a .tlv
// package: a question before a playing deck is replaced, the copy into the
// crate, an entry in the active setlist and the load into the deck. Its result
// reaches the panel as an error key ("" for success or a declined question).
// Main thread, except the crate copy, which runs on the pool.
#include "core/slots.h"
#include "dj/dj_slot.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QMimeData;
class QVariantAnimation;
class TALVENDJEngine;
class TALVENSetlistStore;

using DJDropDone = std::function<void(const std::string& errorKey)>;

// The error key of a crate copy that failed.
inline const std::string djErrCopy = "dj_err_copy";

// The system's alert sound after a drop whose load failed. Filled by the composition root.
inline TALVENCommandSlot djDropBeep;

// What a drop acts on: the program's deck engine and setlist store.
struct DJDropServices {
  TALVENDJEngine& engine;
  TALVENSetlistStore& setlists;
};

// The dropped files whose extension is "tlv" in any case, in order, handed to
// completion on the main thread once the drop has returned. False, and nothing
// handed on, when no dropped item is a local file.
bool collectDroppedPackages(const QMimeData& data, std::function<void(const QStringList& packages)> completion);

// Loads the first package into the slot: none → "dj_err_not_tlv"; a playing
// deck with the load guard on is replaced only after the user agrees (else "");
// the crate copy (on the pool) failing → "dj_err_copy"; the copy joins the
// active setlist, when there is one, and is loaded. Only the engine's errors
// sound the alert. `current` is asked when the copy returns: a drop that is no
// longer current stops there.
void handleDeckDrop(const QStringList& packages, DJDropDone onDone, DJSlot slot, DJDropServices services,
                    std::function<bool()> current = {});

class DJDropTarget final : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool over READ over NOTIFY overChanged)

 public:
  // Lies over content (and follows its size) and makes content take drops.
  DJDropTarget(QWidget* content, DJSlot slot, QColor tint, DJDropDone onDone, DJDropServices services);

  bool over() const { return over_; }
  // Red while the slot's deck plays, else the tint.
  QColor frameTint() const;
  // The frame as drawn now: 0 without a hover, 1 with one, between while it changes.
  double shown() const { return shown_; }

 Q_SIGNALS:
  void overChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setOver(bool over);
  void drop(const QStringList& packages);

  QWidget* content_;
  DJSlot slot_;
  QColor tint_;
  DJDropDone onDone_;
  DJDropServices services_;
  bool over_ = false;
  double shown_ = 0;
  QVariantAnimation* fade_;
  // Each drop takes a new token; a copy that returns under an older one goes no further.
  uint64_t runToken_ = 0;
};
