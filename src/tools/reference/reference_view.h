#pragma once
// The reference comparison pane of the Tools tab ("ref"): the header (with
// "master vs reference" once both are measured), the drop zone while there is
// no own master, else the file row (own chip, reference chips, the add chip;
// references dropped there are added), the settings row (codec preset,
// normalisation, hint), the results (spectrum, band differences and labels,
// metric cards, advice, A/B listening) once measured, the status while a job
// runs, and the action bar (Ctrl+S saves the report, Ctrl+R runs, while the
// focus is in the pane). A drop anywhere else on the pane chooses the own
// master while there is none. What it shows follows the model and the
// model's A/B player. When the pane goes the player stops. Main thread only.
#include "tools/common/tool_pane.h"
#include "tools/reference/reference_model.h"

#include <QUrl>
#include <QUuid>

#include <vector>

class ABListenPanel;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class RefDifferenceChart;
class RefSpectrumChart;
class ToolDropZone;
class ToolStatusLine;

class ReferenceView : public ToolPane {
  Q_OBJECT
 public:
  explicit ReferenceView(ReferenceModel& model, QWidget* parent = nullptr);
  ~ReferenceView() override;

  ReferenceModel& model() const { return *model_; }

  // The open panels: one own master, several references.
  void pickMine();
  void addReferences();
  void exportReferenceReport();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* fileRow();
  QWidget* settingsRow();
  QWidget* results();
  QWidget* actionBar();
  void rebuildChips();
  void rebuildCards();
  void rebuildAdvice();
  // Shows the model's state; restyle: the theme or the language changed too.
  void refresh(bool restyle);

  ReferenceModel* model_;
  QLabel* versus_ = nullptr;
  ToolDropZone* dropZone_ = nullptr;
  QWidget* files_ = nullptr;
  QHBoxLayout* chips_ = nullptr;
  QWidget* settings_ = nullptr;
  QComboBox* codec_ = nullptr;
  QCheckBox* normalise_ = nullptr;
  QLabel* hint_ = nullptr;
  QWidget* results_ = nullptr;
  RefSpectrumChart* spectrum_ = nullptr;
  RefDifferenceChart* differences_ = nullptr;
  QWidget* metrics_ = nullptr;
  QHBoxLayout* cards_ = nullptr;
  QWidget* adviceList_ = nullptr;
  QVBoxLayout* advice_ = nullptr;
  ABListenPanel* listen_ = nullptr;
  ToolStatusLine* status_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* json_ = nullptr;
  QLabel* warning_ = nullptr;
  QPushButton* run_ = nullptr;

  // What the chips and the result rows were last made for.
  struct ChipsShown {
    QUrl mine;
    std::vector<QUrl> references;
    int against = -1;
    bool operator==(const ChipsShown&) const = default;
  };
  struct ResultsShown {
    QUuid mine, against;
    bool operator==(const ResultsShown&) const = default;
  };
  ChipsShown chipsShown_;
  ResultsShown resultsShown_;
};
