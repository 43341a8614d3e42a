#pragma once
// "Upload New Revision": the file of a revision (chosen once, for a revision that has none yet)
// and its notes (from the second revision on). Works on the revision element's XML.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLineEdit;
class QPlainTextEdit;
class TButton;

// The file chooser's default extension and filter of a report template by its file-type set
// (0 spreadsheet, 1 FastReport, 2 not known); literals.
struct TRevisionFileFilter {
  const char* DefaultExt;
  const char* Filter;
};
TRevisionFileFilter ReportFileFilter(int fileTypeSet);
inline constexpr const char* SAllFilesFilter = "All Files (*.*)|*.*";

class TFormLibraryDocumentAddRevision : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLibraryDocumentAddRevision(QWidget* owner = nullptr);

  bool Execute(const std::string& revisionXml, int fileTypeSet, bool reportMode);
  // What Execute does before the dialog shows.
  void Open(const std::string& revisionXml, int fileTypeSet, bool reportMode);
  std::string GetRevisionXML();

  void ButtonBrowseClick();
  void UpdateFinish();
  bool Changed() const { return FChanged; }
  const TXMLNode& Element() const { return FElement; }

  QLineEdit* EditFileName;
  TButton* ButtonBrowse;
  QPlainTextEdit* MemoNotes;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  std::string Tr(const char* literal) const { return TranslatedText(literal); }

  TXMLNode FElement;
  int FFileTypeSet = 2;
  bool FReportMode = false;
  bool FChanged = false;
  bool FLoading = false;
};
