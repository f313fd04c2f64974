#pragma once
// The state of the IAMF import window: the picked IAMF file and the speaker
// layout it is decoded to, and the import that decodes it into a temporary
// WAV, cuts that into one track per speaker and fills a new project with the
// bed. Main thread.
#include "import/bed_import_model.h"

#include <array>
#include <string>
#include <string_view>

// The layouts an IAMF file is decoded to, in the order the window offers them.
inline constexpr std::array<std::string_view, 6> iamfRenderLayouts{"7.1.4", "5.1.4", "5.1.2", "7.1", "5.1", "2.0"};

class IAMFImportModel : public BedImportModel {
  Q_OBJECT
  Q_PROPERTY(QString renderTo READ renderTo WRITE setRenderTo NOTIFY changed)

 public:
  struct Services : TALVENBedImportServices {
    // decodeIAMF: the source into a WAV of the layout; runs on the job's queue.
    std::function<bool(const std::string& source, std::string_view layoutKey, const std::string& destination)> decode;
  };

  IAMFImportModel(EditProject& edit, Services services, QObject* parent = nullptr);

  const QString& renderTo() const { return renderTo_; }
  void setRenderTo(const QString& key);
  bool canImport() const { return !source().isEmpty() && !busy(); }

  // The open panel: a file whose extension is "iamf" in any case becomes the
  // source; any other keeps the earlier choice and says so in the status.
  void pickFile();
  // The project folder, then the job; nothing without a file or while busy.
  void startImport();

 private:
  decltype(Services::decode) decode_;
  QString renderTo_ = QStringLiteral("7.1.4");
};
