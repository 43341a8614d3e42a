#pragma once
// "Reminders and Notifications": a scorecard's reminders and notifications, each page a tree of
// its templates beside the selected one's page. Every edit works on the scorecard's in-memory
// lists; the caller sends both lists when Execute answers true.

#include <memory>
#include <string>
#include <vector>

#include "client/performance/UnitScorecardTriggerEditing.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QLabel;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TQVPermissionRoles;

// One page: toolbar, the "Reminders" or "Notifications" tree, and the browser.
class TFrameQVScorecardTriggerPage : public QWidget {
  Q_OBJECT
public:
  ~TFrameQVScorecardTriggerPage() override;

  // Loads the tree from the scorecard's list, shows the page and clears Modified.
  void SetScorecard(TQVScorecard* scorecard);
  bool Modified() const { return FModified; }
  void CreateTemplate();
  void EditSelected();
  void DeleteSelected();
  TQVTriggerTemplate* SelectedTemplate() const;
  void SelectRow(int row);
  const std::string& PageHTML() const { return FPageHTML; }

  QToolBar* Toolbar = nullptr;
  QTreeWidget* TreeView = nullptr;
  IWebBrowser* WebBrowser = nullptr;
  QAction* ActionCreate = nullptr;
  QAction* ActionEdit = nullptr;
  QAction* ActionDelete = nullptr;
  QAction* ActionHelp = nullptr;
  // Replaces the help start page when set.
  std::function<void()> OnHelp;

protected:
  TFrameQVScorecardTriggerPage(QWidget* parent, TQVPermissionRoles* roles, const char* name, const char* header,
                               const char* description, const char* panelCaption, const char* createCaption,
                               const char* editCaption, const char* deleteCaption);

  virtual std::vector<TQVTriggerTemplate*> LiveTemplates() = 0;
  virtual std::string CaptionOf(TQVTriggerTemplate& item) = 0;
  virtual TQVDataObject& ListObject() = 0;
  // The dialog on a new template: the added one, or nullptr when cancelled.
  virtual TQVTriggerTemplate* RunCreate() = 0;
  virtual bool RunEdit(TQVTriggerTemplate& item) = 0;
  virtual const char* DeletePrompt() const = 0;

  std::string Text(const char* literal) const;
  QWidget* DialogOwner();

  TQVScorecard* FScorecard = nullptr;
  TQVPermissionRoles* FRoles;

private:
  void Run(void (TFrameQVScorecardTriggerPage::*command)());
  QTreeWidgetItem* AddNode(TQVTriggerTemplate& item);
  void SelectionChange();
  void ShowSelected();

  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::string FPageHTML;
  bool FModified = false;
  bool FLoading = false;
};

class TFrameQVScorecardTriggerReminders : public TFrameQVScorecardTriggerPage {
  Q_OBJECT
public:
  explicit TFrameQVScorecardTriggerReminders(QWidget* parent, TQVPermissionRoles* roles = nullptr);

protected:
  std::vector<TQVTriggerTemplate*> LiveTemplates() override;
  std::string CaptionOf(TQVTriggerTemplate& item) override;
  TQVDataObject& ListObject() override;
  TQVTriggerTemplate* RunCreate() override;
  bool RunEdit(TQVTriggerTemplate& item) override;
  const char* DeletePrompt() const override { return SPromptDeleteReminder; }
};

class TFrameQVScorecardTriggerNotifications : public TFrameQVScorecardTriggerPage {
  Q_OBJECT
public:
  explicit TFrameQVScorecardTriggerNotifications(QWidget* parent, TQVPermissionRoles* roles = nullptr);

protected:
  std::vector<TQVTriggerTemplate*> LiveTemplates() override;
  std::string CaptionOf(TQVTriggerTemplate& item) override;
  TQVDataObject& ListObject() override;
  TQVTriggerTemplate* RunCreate() override;
  bool RunEdit(TQVTriggerTemplate& item) override;
  const char* DeletePrompt() const override { return SPromptDeleteNotification; }
};

class TFormQVScorecardTriggerManagement : public TQuarnelForm {
  Q_OBJECT
public:
  // roles: the scorecard module's roles of the viewed subdomain (nullptr: none known).
  explicit TFormQVScorecardTriggerManagement(QWidget* owner = nullptr, TQVPermissionRoles* roles = nullptr);
  ~TFormQVScorecardTriggerManagement() override;

  // True when a page reports a change. The window closes with OK (its edits are made as they
  // come), so the caller's OnSave sends the lists before it closes.
  bool Execute(TQVScorecard& scorecard);
  // What Execute does before the window shows.
  void Load(TQVScorecard& scorecard);
  bool Changed() const;
  void PageControlChange();

  // Tests put a headless browser in place; the program shows the WebEngine one.
  static void SetBrowserFactory(TFrameBrowserFactory factory);
  static const TFrameBrowserFactory& BrowserFactory();

  QTabWidget* PageControl = nullptr;
  TFrameQVScorecardTriggerReminders* FrameQVScorecardTriggerReminders = nullptr;
  TFrameQVScorecardTriggerNotifications* FrameQVScorecardTriggerNotifications = nullptr;

private:
  TQVScorecard* FScorecard = nullptr;
  // Changes of pages reloaded since; a reload clears a page's own flag.
  bool FChanged = false;
};
