#pragma once
// The stem the "stemInfo" window shows: whoever wants to show one sets it here
// and then opens the window, which redraws when it changes. One shared holder
// for the life of the process, empty at first. Main thread only.
#include "project/stem_class.h"

#include <QObject>

#include <optional>

class TALVENStemInfo : public QObject {
  Q_OBJECT
 public:
  static TALVENStemInfo& shared();

  const std::optional<TLVStemClass>& stem() const { return stem_; }
  void setStem(std::optional<TLVStemClass> stem);

 Q_SIGNALS:
  void stemChanged();

 private:
  TALVENStemInfo() = default;
  std::optional<TLVStemClass> stem_;
};
