#include "export/convert_tab_host.h"
#include "export/format_bridge_model.h"
#include "export/format_bridge_view.h"
#include "live/ripper_model.h"
#include "live/ripper_view.h"
#include "mainwindow/tab_views.h"
#include "studio/wiring.h"
#include "tools/filetools/convert_info_view.h"

void wireConvertTab() {
  // Linux asks no permission to capture audio: the recorder is always granted it.
  ripCaptureAccessRequest.fill([](const std::function<void(bool)>& answer) { answer(true); });
  studioTabViews.convert = [] {
    return new ConvertTabHost([] { return new FormatBridgeView(std::make_unique<FormatBridgeModel>()); },
                              [] { return new ConvertInfoView; }, [] { return new RipperView; });
  };
}
