#pragma once
// The Triggers page of company management and of the profile-type wizard: the company's
// triggers in a tree beside the selected trigger rendered by "suppliers\qvcompanytriggers.xsl".
// The page sends nothing: its host saves the company's triggers with its own update.

#include <functional>
#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TAction;
class TActionList;
class TQVDataObjectWebBrowserTransformer;
class TQVSchemas;

inline constexpr const char* SCompanyTriggersStyleSheet = "suppliers/qvcompanytriggers.xsl";

class TFrameQVCompanyPropertiesTriggers : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVCompanyPropertiesTriggers(QWidget* parent = nullptr);
  ~TFrameQVCompanyPropertiesTriggers() override;

  void Initialize(TQVCompany& company, TQVSchemaFieldDefinitions* definitions, bool readOnly);
  void SetActive(bool value);
  bool Modified() const { return FModified; }

  // Raised with the new, empty e-mail trigger before its dialog opens.
  std::function<void(TFrameQVCompanyPropertiesTriggers* frame, TQVCompanyTrigger& trigger)> OnTriggerCreated;
  // The e-mail trigger dialog; by default the program's window.
  std::function<bool(TQVCompanyTrigger* trigger, TQVCompany& company, TQVSchemaFieldDefinitions* definitions,
                     std::string& resultXml)>
      EditEmailTrigger;
  // The trigger wizard for field-change triggers: the trigger XML in, the finished XML out; by
  // default the program's "Company Trigger Wizard" (without one, Edit is off for them).
  std::function<bool(const std::string& triggerXml, std::string& resultXml)> EditFieldChangeTrigger;
  // Tests hand in a headless browser.
  TFrameBrowserFactory BrowserFactory;

  TQVCompanyTrigger* SelectedTrigger();
  void FillTree();
  void RefreshView();
  std::string ViewHtml() const { return FHtml; }

  QTreeWidget* TreeView;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNewTrigger;
  TAction* ActionEditTrigger;
  TAction* ActionDeleteTrigger;
  TAction* ActionEnableTrigger;

private:
  void NewTrigger();
  void EditTrigger();
  void DeleteTrigger();
  void EnableTrigger();
  void UpdateActions();
  // The selected trigger in full, asked for when the list had it shallow.
  void LoadSelected();
  void RestyleItems();
  void Select(const std::string& triggerId);
  void StyleItem(QTreeWidgetItem* item, TQVCompanyTrigger& trigger);

  TQVCompany* FCompany = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TQVSchemas> FSchemas;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::string FHtml;
  bool FReadOnly = false;
  bool FActive = false;
  bool FModified = false;
  bool FFilling = false;
};
