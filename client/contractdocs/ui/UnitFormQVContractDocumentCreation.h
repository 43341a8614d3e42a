#pragma once
// "Document Generation Checklist": the four steps from a contract to a new Word document, shown
// together: choose clause variations, review the validation, preview the document read-only in
// the desktop's program, and save it as a revision. Cancel deletes the preview; Save Revision
// leaves it for the caller, which stores it and deletes it when its dialog closes.

#include <memory>
#include <string>

#include "client/contractdocs/UnitContractDocumentChecklist.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

class TFormQVContractDocumentCreation : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractDocumentCreation(QWidget* owner = nullptr);
  ~TFormQVContractDocumentCreation() override;

  bool Execute(TQVContract& contract, TQVContractType& type, TContractDocumentVariationSelection& selection,
               TQVSchemaFieldDefinitions* definitions);
  // What Execute does before the window shows.
  void Open(TQVContract& contract, TQVContractType& type, TContractDocumentVariationSelection& selection,
            TQVSchemaFieldDefinitions* definitions);
  std::string GetPreviewFile() const { return FChecklist ? FChecklist->PreviewFile() : std::string(); }
  // The dialog from the Document tab: true with the generated file when saved as a revision.
  static bool Run(TQVContract& contract, TQVContractType& type, TContractDocumentVariationSelection& selection,
                  TQVSchemaFieldDefinitions* definitions, std::string& previewFile, QWidget* owner);

  void RefreshSteps();
  void ButtonSelectVariationsClick();
  void ButtonPreviewClick();
  void ButtonSaveRevisionClick();
  void ButtonCancelClick();
  TContractDocumentChecklist* Checklist() const { return FChecklist.get(); }

  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  QPushButton* ButtonSelectVariations;
  QWidget* PanelNoVariations;
  QLabel* ImageValidationSuccess;
  QLabel* ImageValidationError;
  QTableWidget* GridValidation;
  QPushButton* ButtonPreview;
  QPushButton* ButtonSaveRevision;
  QPushButton* ButtonCancel;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  std::unique_ptr<TContractDocumentChecklist> FChecklist;
  TQVContract* FContract = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  bool FSaved = false;
};
