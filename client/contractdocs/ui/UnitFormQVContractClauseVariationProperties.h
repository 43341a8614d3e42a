#pragma once
// "Clause Variation": name, description and text of one clause variation, on a private copy
// that the caller takes back on OK.

#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TContractClauseVariationTextEditor;
class TFrameTinyMCE;
class TMenuItem;
class TQVContractType;
class TQVSchemaFieldDefinitions;

inline constexpr int ClauseVariationPropertiesHelpContext = 3035;

class TFormQVContractClauseVariationProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractClauseVariationProperties(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVContractClauseVariationProperties() override;

  // The variation (or none) on a copy; true when closed with OK.
  bool Execute(TQVContractClauseVariation* variation, TQVContractDocumentTemplate* documentTemplate,
               TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractType* contractType);
  // Fills the dialog without showing it.
  void Load(TQVContractClauseVariation* variation, TQVContractDocumentTemplate* documentTemplate,
            TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractType* contractType);
  TQVContractClauseVariation& GetVariation() { return *FVariation; }
  // The edits into the copy, stamped and validated; false (message shown) keeps the dialog open.
  bool ButtonOKClick();

  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QToolButton* ButtonInsertField;
  QToolButton* ButtonInsertReference;
  TMenuItem* MenuInsertField;
  TMenuItem* MenuInsertReference;
  TFrameTinyMCE* FrameTextEditor;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

private:
  std::unique_ptr<TQVContractClauseVariation> FVariation;
  std::unique_ptr<TContractClauseVariationTextEditor> FTextEditor;
};
