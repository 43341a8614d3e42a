#pragma once
// The search rule editor: criteria rows of class, field, sub-type, operator and value in a
// scrolling grid, all or any of which must hold, with the fields to include, Clear, and Load...
// and Save... through the saved rules dialog. The rows, lists and rule XML are the model's
// (UnitCompanySearchRules.h); the frame binds each row's controls to it.

#include <string>
#include <vector>

#include "client/schemas/UnitCompanySearchRules.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class QDateEdit;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;
class TListView;
class TPanel;
class TToolBar;

// Modes.
inline constexpr int csmSearch = 0;
inline constexpr int csmVisibility = 1;

class TFrameCompanySearch : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameCompanySearch(QWidget* parent = nullptr);
  ~TFrameCompanySearch() override;

  // Catalogue XML (empty: fetched), rule XML or a bare root element name, the mode (1
  // visibility) and the subdomain information (none: cached or fetched).
  void Setup(const std::string& catalogueXml, const std::string& ruleXml, int mode, const TXMLNode& subdomainInfo);
  // BuildRuleXml with the completeness check, then the rule document's text.
  std::string GetRuleXml();
  // False (after the required-fields warning) when checked and a row is incomplete.
  bool BuildRuleXml(bool checkCompleteness);

  // The saved rules the frame holds; its owner may hand them in before Setup.
  const TXMLNode& SavedRules() const { return FSavedRules; }
  void SetSavedRules(const TXMLNode& rules) { FSavedRules = rules; }

  int Mode() const { return FMode; }
  bool Modified() const { return FModified; }
  std::string Caption() const { return FCaption; }
  TSearchRule& Rule() { return FRule; }
  const TSearchCatalogue& Catalogue() const { return FCatalogue; }
  const TSearchClassList& Classes() const { return FClasses; }
  int RowCount() const { return FRule.Rows.Count(); }
  // The rule document as loaded or last built.
  std::string ReturnRuleXml() const { return FReturnRuleXml; }

  // The controls of one row.
  struct TRowControls {
    TPanel* Panel = nullptr;
    TComboBox* Field = nullptr;
    TComboBox* SubType = nullptr;
    TComboBox* Operator = nullptr;
    QLineEdit* Edit = nullptr;
    QDateEdit* Date = nullptr;
    TComboBox* ValueList = nullptr;
    TFloatSpinEdit* Spin = nullptr;
    TButton* Add = nullptr;
    TButton* Delete = nullptr;
  };
  const TRowControls& RowControls(int index) const { return FControls.at(static_cast<size_t>(index)); }
  // The user's choices, as the controls' handlers make them.
  void FieldChanged(int row);
  void SubTypeChanged(int row);
  void OperatorChanged(int row);
  void ValueChanged(int row);
  void MakeRowCurrent(int row);
  void SetRowClass(int rowClass);
  void AddRowAfter(int row);
  // Posts the deletion of the row; it happens when the posted call arrives.
  void DeleteRow(int row);
  // A number box being left: the invalid-value message for a text that is no number.
  void NumberEditExit(int row);
  // Repaints are batched: nested locks of the grid's updates.
  void BeginGridUpdate();
  void EndGridUpdate();
  int GridUpdateLockCount() const { return FGridLock; }

  void ActionClearExecute();
  void ActionLoadExecute();
  void ActionSaveExecute();
  void ActionMatchExecute(bool any);

  TActionList* ActionList;
  TAction* ActionAddSearchFields;
  TAction* ActionDeleteSearchFields;
  TAction* ActionClear;
  TAction* ActionLoad;
  TAction* ActionSave;
  TAction* ActionMatchAll;
  TAction* ActionMatchAny;
  TToolBar* ToolBar;
  QRadioButton* RadioButtonMatchAll;
  QRadioButton* RadioButtonMatchAny;
  TPanel* PanelSearchCategory;
  QRadioButton* RadioByField;
  QRadioButton* RadioByDocument;
  QRadioButton* RadioByProfile;
  QScrollArea* DrawGridSearchCriteria;
  TPanel* PanelFieldsToInclude;
  TListView* ListViewFieldsToInclude;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void LoadRuleText(const std::string& text);
  void CreateRowControls(int index);
  void DestroyRowControls();
  void FillRowControls(int index);
  void ReadRowValues(int index);
  void LayoutRows();
  void LayoutRow(int index);
  void ShowValueControl(int index);
  void SetModified(bool modified);
  void ScheduleRepaint(int row);
  void DoDeleteRow(int row);
  void UpdateIncludePanel();
  void UpdateActions();
  void TakeIncludeFlags();
  int RowOf(QObject* control) const;
  const std::vector<TSearchListEntry>& FieldEntries(int rowClass) const;
  bool ApplyRulesDialog(bool loadUsage);

  TSearchRule FRule;
  TSearchCatalogue FCatalogue;
  TSearchClassList FClasses;
  std::vector<TRowControls> FControls;
  std::vector<std::vector<TSearchListEntry>> FValueLists;
  QWidget* FGridContent = nullptr;
  TXMLNode FSavedRules;
  TXMLNode FUser;
  TXMLNode FSubdomainInfo;
  std::string FReturnRuleXml;
  std::string FCaption;
  int FMode = csmSearch;
  int FRowNumber = 0;
  int FGridLock = 0;
  int FFilling = 0;
  bool FModified = false;
  bool FHasPermission = false;
  bool FRepaintPosted = false;
};
