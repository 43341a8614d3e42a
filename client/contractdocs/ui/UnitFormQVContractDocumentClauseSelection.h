#pragma once
// "Clause Selection": walks the clauses of a document that need the author's choice, one page
// per clause with its available variations, on a copy of the document's variation selection
// that the caller takes back after "Finish".

#include <memory>
#include <string>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQVContract;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SClauseVariationSelectStyleSheet = "contracts/qvcontractclausevariationselect.xsl";
inline constexpr const char* SCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr int ClauseSelectionHelpContext = 3037;

class TFormQVContractDocumentClauseSelection : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractDocumentClauseSelection(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVContractDocumentClauseSelection() override;

  // The clauses of a copy of the selection that need a choice; true when finished.
  bool Execute(TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
               TContractDocumentVariationSelection& selection, TQVSchemaFieldDefinitions* fieldDefinitions);
  // Fills the window without showing it.
  void Open(TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
            TContractDocumentVariationSelection& selection, TQVSchemaFieldDefinitions* fieldDefinitions);
  TContractDocumentVariationSelection& GetSelection() { return *FSelection; }

  void ShowPage();
  // The page's answer into the selected clause's choice; refusals raise and keep the old choice.
  void ReadChoice();
  void UpdateButtons();
  void ButtonNextClick();
  void ButtonBackClick();
  int NodeCount() const;
  TContractClauseVariationSelection* NodeSelection(int index) const;
  int StateImage(int index) const;
  const std::string& PageHtml() const { return FPageHtml; }

  QTreeWidget* TreeView;
  IWebBrowser* WebBrowser = nullptr;
  QPushButton* ButtonBack;
  QPushButton* ButtonNext;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

private:
  void FillTree();
  void RefreshState(QTreeWidgetItem* node);
  void SelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TContractDocumentVariationSelection> FSelection;
  std::string FTextStylesCSS;
  std::string FPageHtml;
  bool FFilling = false;
};

// The wizard behind ChooseClauseVariations (the start-up hub calls it).
void InstallContractDocumentClauseSelection();
