#pragma once
// One document header or footer as three small editors stacked up: the left-justified, centred
// and right-justified part. Each editor is a clause editor frame with a reduced toolbar, a
// forced alignment and an "Insert" menu of the document fields (file name, page number, date).

#include <array>
#include <memory>
#include <string>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QToolButton;
class TAction;
class TActionList;
class TFrameLeftCenterRightHTML;
class TFrameTinyMCE;
class TMenuItem;
class TQVTextStyles;

inline constexpr const char* SErrorEditorNotFoundFromButton = "TFrameTinyMCE not found from button";

// Adapts one editor of the thirds frame.
class TFrameTinyMCEAlignmentHelper {
public:
  // alignment: 0 left, 1 right, 2 centre.
  TFrameTinyMCEAlignmentHelper(TFrameLeftCenterRightHTML& owner, TFrameTinyMCE& editor, int alignment);

  // Document fields shown by their display names; kept until the editor is loaded.
  void SetText(const std::string& text);
  // The editor's HTML once loaded, else the text last given.
  std::string GetText();
  TFrameTinyMCE& Editor() { return FEditor; }
  bool Loaded() const { return FLoaded; }
  int Alignment() const { return FAlignment; }
  QToolButton* InsertButton() const { return FInsertButton; }
  // The CSS value and style-sheet file of an alignment.
  static const char* AlignmentValue(int alignment);
  static const char* AlignmentFile(int alignment);

  void EditorLoaded();
  void EditorUpdateActions(bool ready, bool editable);

private:
  TFrameLeftCenterRightHTML& FOwner;
  TFrameTinyMCE& FEditor;
  int FAlignment;
  bool FLoaded = false;
  std::string FText;
  QToolButton* FInsertButton = nullptr;
};

class TFrameLeftCenterRightHTML : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameLeftCenterRightHTML(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameLeftCenterRightHTML() override;

  void SetTexts(const std::string& left, const std::string& center, const std::string& right);
  std::string GetLeftText();
  std::string GetCenterText();
  std::string GetRightText();
  // The subdomain's styles into all three editors.
  void LoadTextStyles();
  // An insert item's click: the field of its index into the editor the item belongs to.
  void InsertField(QObject* item, int fieldIndex);

  TFrameTinyMCE* FrameLeftJustified;
  TFrameTinyMCE* FrameCentered;
  TFrameTinyMCE* FrameRightJustified;
  TActionList* ActionList;
  TAction* ActionInsert;
  TAction* ActionInsertFileName;
  TAction* ActionInsertPageNumber;
  TAction* ActionInsertDate;
  TFrameTinyMCEAlignmentHelper& Helper(int index) { return *FHelpers[static_cast<size_t>(index)]; }

private:
  std::array<std::unique_ptr<TFrameTinyMCEAlignmentHelper>, 3> FHelpers;  // left, centre, right
  std::unique_ptr<TQVTextStyles> FTextStyles;
};
