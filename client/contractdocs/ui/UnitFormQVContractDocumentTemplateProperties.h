#pragma once
// "Document Properties" of a document template, on a copy: the numbering style of the nine
// outline levels (prefix, style, suffix, how many enclosing levels' numbers go before), and the
// three-part header and footer with their "suppress on first page" switches.

#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TFrameLeftCenterRightHTML;

inline constexpr const char* SErrorUndefinedNumberingStyle = "Undefined style";
inline constexpr const char* SLevelEntry = "_CLevel|Level %d";
inline constexpr int DocumentPropertiesHelpContext = 3037;

class TFrameQVContractDocumentTemplatePropertiesNumbering : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractDocumentTemplatePropertiesNumbering(QWidget* parent = nullptr);

  // One row per level in both trees, sorted by level; the first is selected and shown.
  void Bind(TQVContractDocumentTemplateNumberingLevels* levels);
  // The edits into the level selected in the number tree.
  void SaveLevel();
  void ShowLevel(TQVContractDocumentTemplateNumberingLevel* level);
  TQVContractDocumentTemplateNumberingLevel* SelectedLevel() const;
  // The style list's index of a style id, and back; "Undefined style" for an id not listed.
  static int StyleIndex(int styleId);
  static int StyleId(int index);
  // The sample a level's row shows.
  std::string LevelSample(TQVContractDocumentTemplateNumberingLevel& level) const;
  void CheckBoxIncludeParentNumberingClick();
  void EditChanged();

  QTreeWidget* TreeViewLevelNumber;
  QTreeWidget* TreeViewLevelDisplay;
  QLineEdit* EditPrefix;
  QComboBox* ComboBoxStyle;
  QLineEdit* EditSuffix;
  QCheckBox* CheckBoxIncludeParentNumbering;
  QComboBox* ComboBoxParentLevel;

private:
  void SelectionChanged(QTreeWidget* tree);
  TQVContractDocumentTemplateNumberingLevel* LevelOf(QTreeWidgetItem* item) const;

  TQVContractDocumentTemplateNumberingLevels* FLevels = nullptr;
  bool FUpdating = false;
};

// The header or the footer tab.
class TFrameQVContractDocumentTemplatePropertiesHeaderFooter : public TQuarnelFrame {
  Q_OBJECT

public:
  TFrameQVContractDocumentTemplatePropertiesHeaderFooter(QWidget* parent, bool header, TFrameBrowserFactory factory);

  void Bind(TQVContractDocumentTemplateProperties* properties);
  void Save();

  QLabel* LabelHeader;
  QLabel* LabelHeaderText;
  TFrameLeftCenterRightHTML* FrameLeftCenterRightHTML;
  QCheckBox* CheckboxSuppress;

private:
  bool FHeader;
  TQVContractDocumentTemplateProperties* FProperties = nullptr;
};

class TFrameQVContractDocumentTemplatePropertiesHeader : public TFrameQVContractDocumentTemplatePropertiesHeaderFooter {
  Q_OBJECT

public:
  explicit TFrameQVContractDocumentTemplatePropertiesHeader(QWidget* parent = nullptr, TFrameBrowserFactory factory = {})
      : TFrameQVContractDocumentTemplatePropertiesHeaderFooter(parent, true, std::move(factory)) {}
};

class TFrameQVContractDocumentTemplatePropertiesFooter : public TFrameQVContractDocumentTemplatePropertiesHeaderFooter {
  Q_OBJECT

public:
  explicit TFrameQVContractDocumentTemplatePropertiesFooter(QWidget* parent = nullptr, TFrameBrowserFactory factory = {})
      : TFrameQVContractDocumentTemplatePropertiesHeaderFooter(parent, false, std::move(factory)) {}
};

class TFormQVContractDocumentTemplateProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractDocumentTemplateProperties(QWidget* owner = nullptr, TFrameBrowserFactory factory = {});
  ~TFormQVContractDocumentTemplateProperties() override;

  // The dialog's properties become a copy of the given ones (default levels when they have none);
  // true when closed with OK.
  bool Execute(TQVContractDocumentTemplateProperties* properties);
  void Load(TQVContractDocumentTemplateProperties* properties);
  TQVContractDocumentTemplateProperties& Properties() { return *FProperties; }
  // Saves the tabs and validates; false (message shown) keeps the dialog open.
  bool ButtonOKClick();

  QTabWidget* PageControl;
  QWidget* TabSheetNumbering;
  QWidget* TabSheetHeader;
  QWidget* TabSheetFooter;
  TFrameQVContractDocumentTemplatePropertiesNumbering* FrameNumbering;
  TFrameQVContractDocumentTemplatePropertiesHeader* FrameHeader;
  TFrameQVContractDocumentTemplatePropertiesFooter* FrameFooter;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;

private:
  std::unique_ptr<TQVContractDocumentTemplateProperties> FProperties;
};
