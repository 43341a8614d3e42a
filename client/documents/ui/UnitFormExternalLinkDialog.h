#pragma once
// The name and address of a link attachment: a document that is a web address, not a file.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class TButton;

class TFormExternalLink : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormExternalLink(QWidget* owner = nullptr);

  // Shows the dialog with the boxes filled; true on Finish.
  bool Execute(const std::string& name, const std::string& url);
  // The name box's text as typed.
  std::string GetLinkName() const;
  // The address box's text, with "http://" in front when it has no "://".
  std::string GetLinkURL() const;
  // Finish follows the two boxes.
  void EditChange();
  // Takes only an address a link may lead to; else says so and keeps the dialog open.
  void ButtonFinishClick();

  QLabel* LabelHeader;
  QLabel* LabelDescription;
  QLabel* LabelLinkName;
  QLineEdit* EditLinkName;
  QLabel* LabelLinkURL;
  QLineEdit* EditLinkURL;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
};

// Makes the long-lived windows create this dialog in place of the shell's stand-in.
void InstallExternalLinkForm();
