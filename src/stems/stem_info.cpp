#include "stems/stem_info.h"

#include "platform/thread_checks.h"

TALVENStemInfo& TALVENStemInfo::shared() {
  static TALVENStemInfo* info = new TALVENStemInfo;  // kept for the process: windows may outlive statics
  return *info;
}

void TALVENStemInfo::setStem(std::optional<TLVStemClass> stem) {
  TALVEN_ASSERT_MAIN_THREAD();
  stem_ = std::move(stem);
  Q_EMIT stemChanged();
}
