#pragma once
// "Text Styles" of one editor: a working list of style records with new, edit, delete and
// "Set as Default", validated on OK. A plain window: its texts are shown as they are.

#include <string>

#include "client/contractdocs/UnitTextStyles.h"
#include "platform/ui/UnitForms.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TToolBar;

inline constexpr const char* SPromptDeleteFontStyle = "Are you sure you want to delete the text style \"%s\"?";

class TFormFontStyles : public TForm {
  Q_OBJECT

public:
  explicit TFormFontStyles(QWidget* owner = nullptr);

  // The working list becomes a copy of the styles; true on OK.
  bool Execute(const TTextStyles& styles);
  void Load(const TTextStyles& styles);
  const TTextStyles& Styles() const { return FStyles; }

  void ActionNewExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();
  void ActionSetAsDefaultExecute();
  void UpdateActions();
  bool ButtonOKClick();
  // The options text of a style: "Bold, Italic, Underline" for the bits it has.
  static std::string OptionsText(const TTextStyle& style);

  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionSetAsDefault;
  TToolBar* ToolBar;
  QTreeWidget* ListViewStyles;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  void Fill();
  void RefreshItem(QTreeWidgetItem* item);
  TTextStyle* StyleOf(QTreeWidgetItem* item) const;
  QTreeWidgetItem* SelectedItem() const;

  TTextStyles FStyles;
};
