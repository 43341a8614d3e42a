#pragma once
// Controls of the layer that add what the forms rely on to Qt's widgets: colours as the original
// platform names them, panels, buttons with modal results, combo boxes whose lines a translation
// page can reach, the progress bar and the animation of the wait form.

#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>

#include "platform/ui/UiTypes.h"

class QBoxLayout;
class QLabel;
class QHBoxLayout;
class QTimer;

// ---- Colours ----------------------------------------------------------------------------------

// The colour, with system colours taken from the application's palette.
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);

// The colour a control was given; the default of its kind (clWindow for edits, lists and trees,
// clBtnFace for everything else) when none was set.
TColor ControlColor(const QWidget* control);
// Gives a control its colour: the background of containers, the field of edits and lists.
void SetControlColor(QWidget* control, TColor color);

// The light panel colour of the program's tool-bar theme.
TColor ThemePanelColor();

// ---- Panel ------------------------------------------------------------------------------------

class TPanel : public QFrame {
  Q_OBJECT

public:
  explicit TPanel(QWidget* parent = nullptr, const std::string& name = {});
  TColor Color() const { return ControlColor(this); }
  void SetColor(TColor color) { SetControlColor(this, color); }
};

// ---- Button -----------------------------------------------------------------------------------

class TButton : public QPushButton {
  Q_OBJECT

public:
  explicit TButton(QWidget* parent = nullptr, const std::string& name = {},
                   const std::string& caption = {});

  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  // A click gives the button's form this modal result before OnClick runs; OnClick may set the
  // form's result back to mrNone to keep it open, and an OnClick that raises does so.
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult value) { FModalResult = value; }
  // Enter on the form clicks the default button, Escape the cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }

  std::function<void(TButton* sender)> OnClick;

  // What a mouse click does.
  void Click();

private:
  TModalResult FModalResult = mrNone;
  bool FDefault = false;
  bool FCancel = false;
};

// A dialog's closing row, right-aligned: "OK" (the default) and "Cancel", named ButtonOK and
// ButtonCancel, added at the foot of layout; returns the row for further buttons.
QHBoxLayout* AddOkCancelRow(QWidget* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

// ---- Wizard head ------------------------------------------------------------------------------

// The bold, larger title and the wrapped description at the head of a wizard-like window, named
// LabelTitle and LabelDescription, added to layout.
void AddTitleAndDescription(QWidget* window, QBoxLayout* layout, QLabel*& title, QLabel*& description);

// ---- Lists ------------------------------------------------------------------------------------

// Each column of a tree or list view at least as wide as its texts; a set width stays the least.
void GrowColumnsToContents(QTreeView* view);

// ---- Combo box --------------------------------------------------------------------------------

enum class TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public QComboBox {
  Q_OBJECT
  // The lines, for translation pages.
  Q_PROPERTY(QStringList items READ QtItems WRITE SetQtItems)

public:
  explicit TComboBox(QWidget* parent = nullptr, const std::string& name = {});

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  std::vector<std::string> Items() const;
  void SetItems(const std::vector<std::string>& items);
  void AddItem(const std::string& item);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);
  std::string Text() const;
  void SetText(const std::string& text);

  // The user chose a line or typed; not raised by the setters.
  std::function<void(TComboBox* sender)> OnChange;

  QStringList QtItems() const;
  void SetQtItems(const QStringList& items);

private:
  TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
};

// ---- Progress bar -----------------------------------------------------------------------------

class TProgressBar : public QProgressBar {
  Q_OBJECT

public:
  explicit TProgressBar(QWidget* parent = nullptr, const std::string& name = {});
  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  int Position() const { return value(); }
  void SetMin(int value) { setMinimum(value); }
  void SetMax(int value) { setMaximum(value); }
  void SetPosition(int position) { setValue(position); }
};

// ---- Animation ------------------------------------------------------------------------------------

// The standard shell animations by number: 0 none, 1 find folder, 2 find file, 3 find computer,
// 4 copy files, 5 copy file, 6 recycle file, 7 empty recycle bin, 8 delete file.
enum class TCommonAVI {
  aviNone, aviFindFolder, aviFindFile, aviFindComputer, aviCopyFiles, aviCopyFile,
  aviRecycleFile, aviEmptyRecycle, aviDeleteFile
};

class TAnimate : public QWidget {
  Q_OBJECT

public:
  explicit TAnimate(QWidget* parent = nullptr, const std::string& name = {});

  TCommonAVI CommonAVI() const { return FCommonAVI; }
  // Also sets the size of the animation; aviNone hides it.
  void SetCommonAVI(TCommonAVI value);
  bool Active() const { return FActive; }
  void SetActive(bool value);
  int Frame() const { return FFrame; }

  static constexpr int AnimationWidth = 272;
  static constexpr int AnimationHeight = 60;
  static constexpr int FrameCount = 16;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void NextFrame();

  QTimer* FTimer;
  TCommonAVI FCommonAVI = TCommonAVI::aviNone;
  bool FActive = false;
  int FFrame = 0;
};
