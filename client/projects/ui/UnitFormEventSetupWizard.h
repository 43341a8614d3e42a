#pragma once
// "Project Wizard": the modal dialog in which a buyer creates a project or edits one aspect of
// it. The pages sit on a page control with hidden tabs; the frame's logic (modes, sequence,
// finish) is TEventSetupWizard's and the document TEventSetupDocument's; the window binds the
// controls of the general pages to the document. Pages of other windows plug in through
// SetPageHandler.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlXslt.h"

class ICompanyPicker;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TAction;
class TActionList;
class TButton;
class TFrameClassificationSelect;
class TFrameQVSchemaInstanceInspector;
class TPageControl;
class TQVSchema;
class TQVSchemaFieldDefinitions;
class TQVSchemaInstance;
class TEventSetupLotsPage;
class TTabSheet;

inline constexpr int EventSetupWizardHelpContext = 0;
inline constexpr const char* SCaptionEventSetupWizard = "Project Wizard";
inline constexpr const char* SCaptionSavingsOriginalValue = "_CCaptionSavingsOriginalValue|Original Project Value (%s):";
inline constexpr const char* SCaptionSavingsProjectedSavings = "_CCaptionSavingsProjectedSavings|Projected Savings (%s):";
inline constexpr const char* STextRankLowest = "_CTextRankLowest|Only show \"lowest\" vs. \"not lowest\"";
inline constexpr const char* STextRankHighest = "_CTextRankHighest|Only show \"highest\" vs. \"not highest\"";
inline constexpr const char* SDutchLotsLater =
    "The editor of Dutch lots and items comes with the live-auction windows; until then Dutch lots cannot be "
    "edited here.";
inline constexpr const char* SDutchLotsRefused = "Dutch lots and items cannot be edited in this version yet.";
inline constexpr const char* SSponsorPickerMissing =
    "The companies-and-users picker is not part of this program, so no sponsor company can be chosen.";

// A page of another window installed into the wizard: its entry hook and its check on leaving
// (true lets the user go on; a hook not set does nothing).
struct TEventSetupPageHandler {
  std::function<void()> Enter;
  std::function<bool(bool forward)> Validate;
};

class TFormEventSetupWizard : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormEventSetupWizard(QWidget* owner = nullptr);
  ~TFormEventSetupWizard() override;

  // The session the requests go through (the global session when not set); before loading.
  void SetServer(TQuarnelServer* server);
  void LoadEventXML(const std::string& text) { FDocument->LoadEventXML(text); }
  std::string GetEventXML() { return FDocument->GetEventXML(); }
  // Prepares the mode and shows the form modally; true when the user finished with OK.
  bool Execute(unsigned char mode);
  // Execute without showing the form: false when it would not show.
  bool Prepare(unsigned char mode);
  bool PublishEmailRequested() const { return FDocument->PublishEmailRequested(); }
  // Sends the project-fields instance (when the page was used) and records its id.
  void SaveProjectFields();
  // The invitation e-mail to the project's invited bidders; true when it was sent.
  bool EmailProjectInvitation();

  // Installs the page object of another window for a page index (for instance the lots page).
  void SetPageHandler(int page, TEventSetupPageHandler handler);
  // The empty layout of a page that another window fills.
  QVBoxLayout* PageLayout(int page) const;

  // The lots preview's style sheet (compiled from the catalogue entry "eventsetuplots"; empty
  // when the catalogue has none) and the page base of its HTML below the web folder.
  const TXSLTemplate& LotsStyleSheet() const { return FLotsStyleSheet; }
  const std::string& LotsBaseHref() const { return FLotsBaseHref; }

  TEventSetupDocument& Document() { return *FDocument; }
  // The wizard's one companies-and-users picker, made on first use; the setup page's sponsor
  // choice and the attendees page share it. Raises without the supplier-management module.
  ICompanyPicker& GetCompaniesAndUsersForm();
  TEventSetupWizard& Wizard() { return *FWizard; }

  // Handlers.
  void ActionNextExecute();
  void ActionNextUpdate();
  void ActionBackExecute();
  void ActionBackUpdate();
  void ActionHelpExecute();
  // The help topic Help opens: the active page's own, the wizard's for a page without one.
  int ActiveHelpContext() const;
  void PageControlChange();
  void EditEventNameChange();
  void RadioGroupCompanyDisplayTypeClick();
  void ButtonSelectBuyerClick();
  void ButtonEventSettingsAdvancedClick();
  void ComboBoxEventStatusChange();

  // Project fields.
  bool HasProjectFields();
  TQVSchema* GetProjectSchema();
  TQVSchemaFieldDefinitions* GetProjectFieldDefinitions();
  TQVSchemaInstance* GetProjectFieldsInstance();

  TPageControl* PageControl;
  TTabSheet* TabSheetStart;
  TTabSheet* TabSheetEventSetup;
  TTabSheet* TabSheetProjectFields;
  TTabSheet* TabSheetEventClassification;
  TTabSheet* TabSheetEventSettings;
  TTabSheet* TabSheetLotsAndItems;
  TEventSetupLotsPage* LotsPage = nullptr;
  TTabSheet* TabSheetDutchLotsAndItems;
  TTabSheet* TabSheetAttendees;
  TTabSheet* TabSheetTimeline;
  QLabel* ImageWizard;
  // Setup.
  QLineEdit* EditEventName;
  QComboBox* ComboBoxEventType;
  QLineEdit* EditShortCompanyName;
  QLineEdit* EditLongCompanyName;
  QPushButton* ButtonSelectBuyer;
  QPlainTextEdit* MemoEventDescription;
  QCheckBox* CheckBoxDemo;
  // Classification.
  TFrameClassificationSelect* FrameClassificationSelect;
  QComboBox* ComboBoxEventStatus;
  QLabel* LabelEventStatusDescription;
  QLabel* LabelOriginalValue;
  QLineEdit* EditOriginalValue;
  QLabel* LabelProjectedSavings;
  QLineEdit* EditProjectedSavings;
  // Settings.
  QGroupBox* RadioGroupCompanyDisplayTypeBox;
  QButtonGroup* RadioGroupCompanyDisplayType;
  QComboBox* ComboBoxBidDisplayType;
  QComboBox* ComboBoxBidRankType;
  QCheckBox* CheckBoxOrdella;
  QCheckBox* CheckBoxForum;
  QCheckBox* CheckBoxInstantMessenger;
  QCheckBox* CheckBoxHasWorkflow;
  QCheckBox* CheckBoxWexelFormulasEnabled;
  QPushButton* ButtonEventSettingsAdvanced;
  // Project fields.
  TFrameQVSchemaInstanceInspector* FrameProjectFields;
  // Dutch lots.
  QLabel* LabelDutchLotsLater;

  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormClose(TCloseAction& action) override;

private:
  void BuildPages();
  void EnterPage(int page);
  bool ValidatePage(int page, bool forward);
  void EnterSetupPage();
  void StoreSetupPage();
  void EnterClassificationPage();
  void StoreClassificationPage(bool forward);
  void EnterSettingsPage();
  void StoreSettingsPage();
  void EnterProjectFieldsPage();
  void StoreProjectFieldsPage();
  void UpdateStatusDescription();
  void ShowActivePage();
  std::string ChosenStatusID() const;
  void SelectCompanyDisplay(int index);

  std::unique_ptr<TEventSetupDocument> FDocument;
  std::unique_ptr<TEventSetupWizard> FWizard;
  std::map<int, TEventSetupPageHandler> FPageHandlers;
  TXSLTemplate FLotsStyleSheet;
  std::string FLotsBaseHref;
  std::vector<QVBoxLayout*> FPageLayouts;
  std::vector<std::string> FStatusIds;
  std::unique_ptr<ICompanyPicker> FCompaniesAndUsersForm;
  std::unique_ptr<TQVSchema> FProjectSchema;
  std::unique_ptr<TQVSchemaFieldDefinitions> FProjectFieldDefinitions;
  std::unique_ptr<TQVSchemaInstance> FProjectFieldsInstance;
  bool FProjectSchemaRequested = false;
  bool FProjectFieldsBound = false;
  bool FClassificationLoaded = false;
  bool FFilling = false;
};
