/*
 * Declares a modal editor that keeps its own definition in FDefinition and hands it out by
 * reference. Execute is Load followed by the modal run, and GetDefinition must not be called
 * before one of them.
 */
#pragma once
// "Statement Editor": a statement's name and its HTML text, edited on a copy.

#include <memory>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class TButton;
class TFrameHTMLEditor;
class TQVSchemaFieldDefinition;
class TQVSchemaFieldDefinitions;
class TQVScorecardMetricDefinitions;

class TFormQVScorecardStatementMetricProperties : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQVScorecardStatementMetricProperties(QWidget* owner = nullptr);
  ~TFormQVScorecardStatementMetricProperties() override;

  // Edits a copy (a new statement without one); true after OK.
  bool Execute(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions* fieldDefinitions,
               TQVScorecardMetricDefinitions* metricDefinitions);
  void Load(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions* fieldDefinitions,
            TQVScorecardMetricDefinitions* metricDefinitions);
  TQVSchemaFieldDefinition& GetDefinition() { return *FDefinition; }
  // True only when the stored input has passed the checks; after false the copy still holds it.
  bool StoreAndValidate();

  QLineEdit* EditName = nullptr;
  TFrameHTMLEditor* FrameHTMLEditor = nullptr;
  TButton* ButtonOK = nullptr;
  TButton* ButtonCancel = nullptr;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  std::unique_ptr<TQVSchemaFieldDefinition> FDefinition;
  // Neither list is owned; both must outlive the last StoreAndValidate.
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVScorecardMetricDefinitions* FMetricDefinitions = nullptr;
};
