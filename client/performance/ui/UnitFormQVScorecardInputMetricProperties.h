#pragma once
// "Input Metric Properties" and "Statement Editor": the modal dialogs that edit a copy of an
// input-metric or statement definition; the caller takes the copy's XML after OK.

#include <memory>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class TButton;
class TFrameHTMLEditor;
class TFrameQVScorecardInspector;
class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;
class TQVScorecardMetricDefinitions;

inline constexpr const char* SErrorInvalidPrompt =
    "_CErrorInvalidPrompt|The Prompt field is required.  Please enter the text to display to the evaluator during an "
    "evaluation.";

class TFormQVScorecardInputMetricProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardInputMetricProperties(QWidget* owner = nullptr);
  ~TFormQVScorecardInputMetricProperties() override;

  // Edits a copy (a new stand-alone definition without one); true after OK.
  bool Execute(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions* fieldDefinitions,
               TQVScorecardMetricDefinitions* metricDefinitions);
  // What Execute does before the dialog shows.
  void Load(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions* fieldDefinitions,
            TQVScorecardMetricDefinitions* metricDefinitions);
  TQVSchemaFieldDefinition& GetDefinition() { return *FDefinition; }
  // The rows into the copy, then its checks; false with the message shown.
  bool StoreAndValidate();

  TFrameQVScorecardInspector* FrameInspector = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  std::unique_ptr<TQVSchemaFieldDefinition> FDefinition;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
};
