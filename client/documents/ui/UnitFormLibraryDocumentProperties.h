/*
 * A modal editor that keeps its own parsed copy of the element: Open or Execute loads it, the
 * fields hold the edits, and GetDocumentXML puts them back into the element and returns it as
 * text.
 */
#pragma once
// "Attachment Properties" (or "Template Properties"): a library document's name and
// description. Works on the document element's XML.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TButton;

class TFormLibraryDocumentProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLibraryDocumentProperties(QWidget* owner = nullptr);

  bool Execute(const std::string& documentXml, bool editable);
  void Open(const std::string& documentXml, bool editable);
  std::string GetDocumentXML();

  void UpdateFinish();
  bool Editable() const { return FEditable; }

  QLabel* LabelTitle;
  QLabel* LabelDescriptionHeader;
  QLabel* LabelDocumentName;
  QLabel* LabelInformation;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  std::string Tr(const char* literal) const { return TranslatedText(literal); }

  TXMLNode FElement;
  bool FEditable = false;
  bool FNameModified = false;
  bool FDescriptionModified = false;
  // True only while Open fills the fields, so that their change handlers do not take the fill for
  // an edit.
  bool FLoading = false;
};
