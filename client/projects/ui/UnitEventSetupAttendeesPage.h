#pragma once
// The project wizard's attendees page: the list of the project's attendees (ListViewAttendees),
// its tool bar and pop-up menu with the Properties and Access submenus and the role items. The
// rules are TEventSetupAttendees'; the page lends it the picker, the attendee and user editors,
// the questions and the service look-ups.

#include <functional>
#include <string>
#include <vector>

#include <QWidget>

#include "client/projects/UnitEventSetupAttendees.h"

class QLabel;
class TAction;
class TActionList;
class TFormEventSetupWizard;
class TImageList;
class TListView;
class TMenuItem;
class TPopupMenu;
class TToolBar;

inline constexpr const char* SImportAttendeesLater =
    "Importing attendees from a file comes with supplier management's company import.";
inline constexpr const char* SCompanyPropertiesLater =
    "Editing a company's properties comes with supplier management's company editor.";

class TEventSetupAttendeesPage : public QWidget, private IAttendeesPageHost {
  Q_OBJECT

public:
  TEventSetupAttendeesPage(TFormEventSetupWizard& wizard, QWidget* parent);

  TEventSetupAttendees& Model() { return FModel; }

  // The page was entered: the rights and the role items again, then the list.
  void EnterAttendeesPage();
  // The list from the model's rows, the selection kept.
  void ShowRows();
  void UpdateActions();

  TActionList* ActionListAttendees;
  TAction* ActionAddAttendees;
  TAction* ActionAddAttendee;
  TAction* ActionImportAttendees;
  TAction* ActionRemoveAttendee;
  TAction* ActionAttendeeProperties;
  TAction* ActionUserProperties;
  TAction* ActionCompanyProperties;
  TAction* ActionAttendeeOwner;
  TAction* ActionSetMessageManager;
  TAction* ActionAttendeeDisabled;
  TAction* ActionEmailAttendees;
  TAction* ActionEmailUserName;
  TAction* ActionExportAttendeesToCSV;
  QLabel* LabelHeader;
  QLabel* LabelText;
  TToolBar* ToolbarAttendees;
  TListView* ListViewAttendees;
  TPopupMenu* PopupMenuAttendees;
  TImageList* ImageListAttendees;
  // The tool bar's group and the pop-up menu's (the same items and the two extra actions).
  TMenuItem* MenuItemAttendees;
  TMenuItem* MenuItemAttendeesPopup;
  // The Access submenu of each group, and the role items they hold.
  std::vector<TMenuItem*> AccessMenus;
  std::vector<TMenuItem*> RoleItems;

private:
  void CreateActions();
  TMenuItem* BuildGroup(const char* name, bool popup);
  void RebuildRoleItems();
  void FillAccessMenu(TMenuItem* access, const std::vector<TAttendeeRoleMenuItem>& roles);
  void ListSelectionChanged();
  void RunAndShow(const std::function<void()>& work);

  // IAttendeesPageHost
  TModalResult Ask(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool PickUsers(std::string& text) override;
  TXMLNode RequestEventPackage(const std::string& requestXml) override;
  bool AttendeeHasAward(const std::string& internalEventId, int eventAttendeeId) override;
  TXMLNode GetUserNode(const TXMLNode& attendee) override;
  bool EditAttendee(const std::string& attendeeXml, const std::string& projectXml,
                    TAttendeeDialogAnswer& answer) override;
  TXMLNode EditUser(const TXMLNode& attendee) override;
  bool InstantMessengerChecked() const override;
  void SetChanged() override;

  TFormEventSetupWizard& FWizard;
  TEventSetupAttendees FModel;
  bool FShowing = false;
};

// Makes the page in the wizard's attendees tab.
TEventSetupAttendeesPage* InstallEventSetupAttendeesPage(TFormEventSetupWizard& wizard);
