/*
 * Fills the hooks from which the convert tab gets its capture answer and its views. The lambdas
 * run only when called, so no model or view is made during wiring.
 */
#include "export/format_bridge_model.h"
#include "export/format_bridge_view.h"
#include "export/transform_hub_model.h"
#include "export/transform_view.h"
#include "live/ripper_model.h"
#include "live/ripper_view.h"
#include "mainwindow/tab_views.h"
#include "studio/view_over.h"
#include "studio/wiring.h"
#include "syscheck/convert_hub_model.h"
#include "syscheck/convert_tab_view.h"

void wireConvertTab() {
  // Linux asks no permission to capture audio: the recorder is always granted it.
  ripCaptureAccessRequest.fill([](const std::function<void(bool)>& answer) { answer(true); });
  // Each call makes a new model for its view; liveServices() is first asked here when the rip view
  // is built.
  convertTabBuilders = {.transform = [] { return viewOver<TransformView>(new TransformHubModel); },
                        .rip = [] { return new RipperView(std::make_unique<RipperModel>(liveServices())); },
                        .formats = [] { return new FormatBridgeView(std::make_unique<FormatBridgeModel>()); }};
  studioTabViews.convert = [] { return viewOver<ConvertTabView>(new ConvertHubModel); };
}
