#pragma once
// "Import Pages or Fields": picks another schema of the subdomain, one of its pages and fields of
// it, and whether they go to a new page or the editor's current one. The dialog does not touch
// the edited schema; the editor merges Result().

#include <string>
#include <vector>

#include "client/schemas/UnitSchemaImportTemplate.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QComboBox;
class QLabel;
class QRadioButton;
class TAction;
class TActionList;
class TButton;
class TImageList;
class TListView;
class TToolBar;

inline constexpr const char* SImportTemplateCaption = "Import Pages or Fields";
inline constexpr const char* SImportLabelTitle = "_CLabelTitle|Import Pages or Fields from Existing %s Types";
inline constexpr const char* SImportLabelDescription =
    "_CLabelDescription|Select a %s type and page, then select the fields to add. Choose Current Page to add fields to "
    "the selected page.  Choose New Page to add a new page with the same page name and selected fields.";
inline constexpr const char* SImportLabelName = "_CLabelName|%s Type";
inline constexpr const char* SImportUsageUCContract = "_CArraySchemaUsageUC|Contract";
inline constexpr const char* SImportUsageUCProfile = "_CArraySchemaUsageUC|Profile";
inline constexpr const char* SImportUsageLCContract = "_CArraySchemaUsageLC|contract";
inline constexpr const char* SImportUsageLCProfile = "_CArraySchemaUsageLC|profile";
inline constexpr const char* SNoValidTemplates =
    "_CNoValidTemplates|Cannot use template import because there are no defined templates";
inline constexpr const char* SImportWaitRetrievingInfo = "_CWaitRetrievingInfo|Retrieving Information from Server ...";
inline constexpr const char* SImportWaitCaption = "_CWaitCaption|Please Wait";
inline constexpr int ImportTemplateHelpContext = 3019;

class TFormSchemaImportTemplate : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormSchemaImportTemplate(QWidget* owner = nullptr);
  ~TFormSchemaImportTemplate() override;

  // Prepares and shows the dialog; true on OK. Raises the no-templates error before showing
  // when no schema can be a source.
  bool Execute(const TXMLNode& target, bool currentPageAllowed);
  // Execute's steps before showing and after closing (tests drive the dialog in between).
  void Prepare(const TXMLNode& target, bool currentPageAllowed);
  void BuildResult(bool ok);
  const TXMLNode& Result() const { return FResult; }

  void ChooseSchema(int index);
  void ChoosePage(int index);
  void FillFieldList();
  // Selected rows to a state; every row to a state; a click on a row's state image.
  void SetSelectedRows(int state);
  void SetAllRows(int state);
  void ToggleRow(int row);
  const std::vector<TSchemaImportRow>& Rows() const { return FRows; }
  void UpdateOK();
  // The subdomain written on chosen definitions; by default the supplier manager's.
  std::string SubdomainId;

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QRadioButton* RadioButtonCustom;
  QLabel* LabelName;
  QComboBox* ComboBoxSchema;
  QComboBox* ComboBoxPage;
  QRadioButton* RadioButtonNewPage;
  QRadioButton* RadioButtonCurrentPage;
  TListView* ListViewFields;
  TToolBar* ToolBar;
  TImageList* StateImages;
  TActionList* ActionList;
  TAction* ActionSelect;
  TAction* ActionUnselect;
  TAction* ActionSelectAll;
  TAction* ActionUnselectAll;
  TAction* ActionSourceXML;
  TAction* ActionTargetXML;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void ShowRow(int row);

  TXMLNode FTarget;
  TXMLNode FSchemas;
  std::vector<TXMLNode> FCandidates;
  TXMLNode FSource;
  TXMLNode FSourcePage;
  std::vector<TSchemaImportRow> FRows;
  TXMLNode FResult;
  int FCacheTag = 0;
  bool FPlacementRestored = false;
};
