/*
 * Connects the import windows to the stem tools, the decoders and the edited project.
 * wireStemServices fills a shared table with an analyzer, a table cell and two window openers, and
 * the ADM import takes that table when its window is built. The import windows for ADM, IAMF and
 * multichannel files hand their rows to the project through one guarded function, importRowsOf.
 * The import hub only gets a way to open windows by id.
 */
#include "app/window_registry.h"
#include "import/adm_import.h"
#include "import/adm_import_view.h"
#include "formats/iamf/iamf_tools.h"
#include "formats/render/ambisonics_render.h"
#include "import/hub/import_hub_model.h"
#include "import/iamf_import_view.h"
#include "import/mch_import_view.h"
#include "import/hub/import_hub_view.h"
#include "import/stem_services.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "stems/stem_analyzer.h"
#include "stems/stems_services.h"
#include "stems/stem_info.h"
#include "stems/stem_mini_bars.h"
#include "stems/stem_player.h"
#include "studio/wiring.h"

#include <QPointer>

#include <memory>

namespace {

// The stem analyzer as the import windows see it.
class StemAnalyzerSeam final : public TALVENImportAnalyzer {
 public:
  // Signals are passed on signal to signal, so a listener needs to know only the import interface.
  // The analyzer is a member and the connections end with this object.
  StemAnalyzerSeam() {
    connect(&analyzer_, &TALVENStemAnalyzer::runningChanged, this, &TALVENImportAnalyzer::runningChanged);
    connect(&analyzer_, &TALVENStemAnalyzer::progressChanged, this, &TALVENImportAnalyzer::progressChanged);
  }

  // The caller's index travels with its path into the item, so a result can be matched to its row
  // whatever the position in the list: {7, path} stays item 7 even when it comes first.
  void analyze(std::vector<std::pair<int, std::string>> files, Result onResult) override {
    std::vector<TALVENAnalysisItem> items;
    items.reserve(files.size());
    // The pair is bound by non-const reference so that the path is really moved. The list was
    // passed by value, so the caller's own strings are not touched.
    for (auto& [index, path] : files) items.push_back({index, std::move(path)});
    analyzer_.analyze(std::move(items), std::move(onResult));
  }
  bool running() const override { return analyzer_.running(); }
  double progress() const override { return analyzer_.progress(); }

 private:
  TALVENStemAnalyzer analyzer_;
};

}  // namespace

// Must run before an ADM import window is opened, as that window takes the services as they stand
// then. The registry is held weakly because the table is global and may outlive it.
void wireStemServices(TALVENWindowRegistry& windows) {
  const QPointer<TALVENWindowRegistry> registry(&windows);
  stemServices.makeAnalyzer = [] { return std::make_unique<StemAnalyzerSeam>(); };
  stemServices.makeCell = [](QWidget* parent) -> TALVENStemCell* { return new StemMiniBars(parent); };
  stemServices.showStemInfo = [registry](const TLVStemClass& stem) {
    // The stem is set before the window opens, so the window is built with the right one. It is
    // set even when the registry is gone.
    stemsServices().info.setStem(stem);
    if (registry) registry->open(QStringLiteral("stemInfo"));
  };
  // The window first: it shows the file as the player loads it.
  stemServices.previewStem = [registry](const std::string& path) {
    if (registry) registry->open(QStringLiteral("stemPlayer"));
    stemsServices().player.load(path);
  };
}

namespace {

// EditProject::importRows while the project lives; a failure once it is gone,
// so that the job waiting for the answer still ends.
decltype(TALVENBedImportServices::importRows) importRowsOf(EditProject& edit) {
  // QPointer turns null when the project is destroyed, which makes the late check below possible.
  // The rows are moved on, as they belong to this call.
  return [project = QPointer<EditProject>(&edit)](std::vector<TLVADMClass> rows,
                                                   std::function<void(bool)> completion) {
    if (project)
      project->importRows(std::move(rows), std::move(completion));
    else
      completion(false);
  };
}

}  // namespace

void registerADMImportWindow(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("admImport"), [](const TALVENWindowContext& context) -> QWidget* {
    EditProject& edit = *context.edit;
    ADMImportModel::Services services;
    services.prepareRows = prepareADMImportRows;
    services.importRows = importRowsOf(edit);
    services.clock = edit.context().clock;
    // Taken when the window is built: a service filled later does not reach a window already open.
    services.stems = stemServices;
    return new ADMImportView(std::make_unique<ADMImportModel>(edit, std::move(services)));
  });
}

void registerBedImportWindows(TALVENWindowRegistry& windows) {
  windows.registerContent(QStringLiteral("iamfImport"), [](const TALVENWindowContext& context) -> QWidget* {
    IAMFImportModel::Services services;
    services.importRows = importRowsOf(*context.edit);
    services.decode = decodeIAMF;
    return new IAMFImportView(std::make_unique<IAMFImportModel>(*context.edit, std::move(services)));
  });
  windows.registerContent(QStringLiteral("mchImport"), [](const TALVENWindowContext& context) -> QWidget* {
    MCHImportModel::Services services;
    services.importRows = importRowsOf(*context.edit);
    services.decode = decodeAmbisonics;
    return new MCHImportView(std::make_unique<MCHImportModel>(*context.edit, std::move(services)));
  });
}

void registerImportHubWindow(TALVENWindowRegistry& windows) {
  // The registry is captured by reference here, so it must outlive the hub that opens windows
  // through it.
  windows.registerContent(QStringLiteral("importHub"), [&windows](const TALVENWindowContext& context) -> QWidget* {
    return new ImportHubView(std::make_unique<ImportHubModel>(
        *context.edit, [&windows](const QString& id) { windows.open(id); }));
  });
}
