#pragma once
// Several messages shown one at a time, with texts above and below, arrows to page through them,
// "Copy All", and a chosen set of the buttons OK, Yes, No and Cancel centred at the bottom.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPlainTextEdit;
class TButton;
class TPanel;

inline constexpr const char* SUndefinedButton = "Undefined button";

// The messages, in order; the caller owns the list.
class TMultipleMessages {
public:
  // The new message's index.
  int Add(const std::string& text);
  int Count() const { return static_cast<int>(FMessages.size()); }
  // Raises the list-index error outside 0 to Count - 1.
  const std::string& Get(int index) const;
  void Clear() { FMessages.clear(); }

private:
  std::vector<std::string> FMessages;
};

// Bits of the button set: 0 OK, 1 Yes, 2 No, 3 Cancel.
inline constexpr uint8_t MultipleMessagesButtonOK = 1;
inline constexpr uint8_t MultipleMessagesButtonYes = 2;
inline constexpr uint8_t MultipleMessagesButtonNo = 4;
inline constexpr uint8_t MultipleMessagesButtonCancel = 8;

class TFormMultipleMessagesDialog : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormMultipleMessagesDialog(QWidget* owner = nullptr);

  // Shows the messages (one empty message is added to an empty list) with the buttons of the
  // set; the caption is "Message" when empty. Returns the modal result.
  TModalResult Execute(TMultipleMessages& messages, const std::string& preText, uint8_t buttons,
                       const std::string& caption, const std::string& postText);

  int MessageIndex() const { return FIndex; }
  // The button of number 0 to 3 (OK, Yes, No, Cancel); raises SUndefinedButton for any other.
  TButton* ButtonOfNumber(int number) const;
  // Spaces the visible buttons 18 pixels apart, centred in PanelButtons; a form narrower than
  // the buttons is widened.
  void LayoutButtons();
  void ShowMessageAt(int index);

  QLabel* LabelPreMessage;
  QPlainTextEdit* MemoMessages;
  TButton* ButtonPreviousMessage;
  TButton* ButtonNextMessage;
  TButton* ButtonCopyAll;
  QLabel* LabelPostMessage;
  TPanel* PanelButtons;
  TButton* ButtonOK;
  TButton* ButtonYes;
  TButton* ButtonNo;
  TButton* ButtonCancel;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  TMultipleMessages* FMessages = nullptr;
  int FIndex = 0;
  uint8_t FButtons = 0;
  bool FInLayout = false;
};
