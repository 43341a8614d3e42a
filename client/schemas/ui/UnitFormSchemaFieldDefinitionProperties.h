#pragma once
// "Custom Field Properties": creates or edits one custom field definition. Contract types get a
// one-line display name and a generated field name; company profiles a rich-text display prompt
// in a design-mode browser with formatting, links and spell checking, and a typed field name.
// Choice fields edit their options, Numeric fields their display format, Sequence fields their
// numbering rule.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/schemas/UnitSchemaFieldDefinitionProperties.h"
#include "client/shell/UnitGlobalSpellChecker.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;
class TAction;
class TActionList;
class TButton;
class TFormSpelling;
class TFrameAutoSequenceGenerator;
class THTMLEditorActions;
class TListView;
class TMenuItem;
class TPopupMenu;
class TToolBar;

inline constexpr int FieldDefinitionHelpContext = 3011;
inline constexpr int FieldDefinitionProfileHelpContext = 4651;

class TFormSchemaFieldDefinitionProperties : public TQuarnelForm {
  Q_OBJECT

public:
  // Tests hand in a factory that makes a headless browser.
  explicit TFormSchemaFieldDefinitionProperties(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormSchemaFieldDefinitionProperties() override;

  // Opens the definition (empty: a new one) for the schema type of the schema aid and shows the
  // dialog; true when it closed with Finish. Raises before showing for an invalid schema type
  // and for the service's errors.
  bool Execute(const std::string& xml, const TXMLNode& schemaInfo, bool globalFieldMode, bool instanceOfGlobalField,
               bool preselectSequence);
  // What Execute does before showing.
  void Open(const std::string& xml, const TXMLNode& schemaInfo, bool globalFieldMode, bool instanceOfGlobalField,
            bool preselectSequence);
  std::string GetDefinitionXml();

  TSchemaFieldDefinitionProperties& Properties() { return FProperties; }
  // The controls as values.
  TFieldDefinitionValues Values();
  int CurrentTypeId() const { return FTypeId; }
  // Selects the type list's entry of the type (-1: none) as a user does.
  void SelectType(int typeId);
  // A control of the dialog got the focus (the formatting commands follow the browser's).
  void ControlFocused(QWidget* now);
  bool BrowserActive() const { return FBrowserActive; }
  void FocusPrompt();
  std::string PromptHtml();
  // The library document a link leads to; by default chosen in the library window. Empty when
  // none was chosen.
  std::function<std::string()> PickLibraryDocument;

  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionNumericFormatExecute();
  void ActionNewOptionExecute();
  void OptionEdited(int row, const std::string& text);
  void ActionDeleteOptionExecute();
  void ActionMoveOptionExecute(bool up);
  void UpdateOptionActions();
  void ActionExternalUrlExecute();
  void ActionLibraryLinkExecute();
  void ActionSpellCheckExecute();
  void DisplayNameEdited();

  QWidget* PanelPrompt;
  QWidget* PanelField;
  QWidget* PanelOptions;
  QLabel* LabelDisplayName;
  QLineEdit* EditDisplayName;
  QLabel* LabelFieldName;
  QLineEdit* EditFieldName;
  QLabel* LabelFieldType;
  QComboBox* ComboBoxFieldType;
  QLabel* LabelMinimum;
  QLineEdit* EditMinimum;
  QLabel* LabelMaximum;
  QLineEdit* EditMaximum;
  QLabel* LabelFieldWidth;
  QSpinBox* EditFieldWidth;
  QLabel* LabelDefaultValue;
  QLineEdit* EditDefaultValue;
  QComboBox* ComboBoxDefaultValue;
  QRadioButton* RadioButtonTrue;
  QRadioButton* RadioButtonFalse;
  QCheckBox* CheckBoxDate;
  QDateEdit* DateTimePickerDefault;
  QLabel* LabelNoDefault;
  QWidget* PanelNumericFormat;
  TButton* ButtonNumericFormat;
  QCheckBox* CheckBoxNumericFormat;
  QLabel* LabelNumericFormat;
  QLabel* LabelMaxAttachment;
  QDoubleSpinBox* EditMaxAttachment;
  TFrameAutoSequenceGenerator* FrameAutoSequence;
  QCheckBox* CheckBoxRequired;
  QCheckBox* CheckBoxPrivate;
  QLabel* LabelContractNote;
  TListView* ListViewOptions;
  TActionList* ActionList;
  TAction *ActionBack, *ActionFinish, *ActionHelp, *ActionNumericFormat, *ActionNew, *ActionEdit, *ActionDelete,
      *ActionMoveUp, *ActionMoveDown, *ActionExternalURL, *ActionLibraryLink, *ActionSpellCheck, *ActionXML,
      *ActionAllXML, *ActionWholeXML, *ActionOneXML;
  TButton *ButtonBack, *ButtonFinish, *ButtonCancel, *ButtonHelp;
  TMenuItem* MenuItemHyperlink;
  TToolBar* ToolBarStyle;
  TToolBar* ToolBarFormat;
  TPopupMenu* PopupMenu;
  TWebBrowserEditor& Editor() { return *FEditor; }
  IWebBrowser* Browser() const { return FBrowser; }
  THTMLEditorActions& EditActions() { return *FActions; }
  TGlobalSpellCheckerMSHTML& SpellChecker() { return *FSpellChecker; }

protected:
  void DoCreate() override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildPrompt();
  void ApplyModeLayout();
  void ShowLoaded();
  void TypeChanged();
  void ApplyLayout();
  void FillOptions(int select);
  void RefillDefaultChoices();
  void SetModified();
  void FocusControl(TFieldDefinitionControl control);
  void InsertLink(const std::string& address, const std::string& proposedText);
  bool IsBrowserWidget(QObject* object) const;
  void RangeChanged(QLineEdit* box);

  TSchemaFieldDefinitionProperties FProperties;
  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  IWebBrowser* FBrowser = nullptr;
  QWidget* FBrowserHost = nullptr;
  std::unique_ptr<TWebBrowserEditor> FEditor;
  std::unique_ptr<TGlobalSpellCheckerMSHTML> FSpellChecker;
  TFormSpelling* FSpellingDialog = nullptr;
  THTMLEditorActions* FActions = nullptr;
  int FTypeId = -1;
  std::string FHiddenDefault;
  std::optional<TFieldDefinitionValues> FFinished;
  bool FLoading = false;
  bool FBrowserActive = false;
  bool FFiltering = false;
};
