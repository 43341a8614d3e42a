#pragma once
// The survey response editor without widgets: the survey's tree of sections, questions and
// tables, the page of the selected item rendered with the response's answers, the page's fields
// read back into the eq:response, the rules of saving and submitting, the answers' attached
// files (temporary copies until the response is saved, then uploaded) and the exchange with a
// workbook (a blank form out, a filled form in as the response).

#include <functional>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/browser/IWebBrowser.h"

class TQuarnelServer;

inline constexpr const char* ResponseEditorNamespace = "TFormQuestionnaireResponseEditor";
inline constexpr const char* SResponseWaitCaption = "_CWaitCaption|Please Wait";
inline constexpr const char* SResponseWaitUploadingFile = "_CWaitUploadingFile|Uploading %s";
inline constexpr const char* SResponseWaitLoading = "_CWaitLoadingResponse|Retrieving questions and responses. . .";

// A page field's name is a list of key=value pairs separated by ";": the value of the key.
std::string PageFieldNamePart(const std::string& name, const std::string& key);
// A page field's value with its control characters (but tab, line feed and carriage return)
// blanked, trimmed.
std::string CleanPageValue(const std::string& value);

struct TResponseNode {
  TXMLNode Element;  // eq:sections for the root
  int Parent = -1;
  int Depth = 0;
  std::string Caption;
  int Image = 0;       // 0 root, 1 section (3 private), 2 question (4 private), 5 table (6 private)
  int StateImage = 0;  // 0 none, 1 optional unanswered, 2 required unanswered, 3 answered
  bool IsItem() const { return Element && (Element.NodeName() == "eq:question" || Element.NodeName() == "eq:table"); }
};

class TQuestionnaireResponseEditorModel {
public:
  struct TOptions {
    bool Administrator = false;
    bool Preview = false;
    bool SurveysEnabled = true;
    bool MaySpreadsheet = false;  // permission 1302 on the survey (administrators always)
  };
  // surveyXml: the qn:questionnaire wrapper with its eq:questionnaire; recordXml: the
  // qn:eventquestionnaireattendee with its eq:response, or empty for a new one. The warnings of
  // a submitted, expired or disabled survey are in LoadWarning.
  TQuestionnaireResponseEditorModel(const std::string& surveyXml, const std::string& recordXml, TOptions options);
  ~TQuestionnaireResponseEditorModel();

  const TXMLNode& Survey() const { return FSurvey; }
  const TXMLNode& Questionnaire() const { return FQuestionnaire; }
  const TXMLNode& Record() const { return FRecord; }
  TXMLNode Response() const;
  int State() const { return FState; }
  bool Expired() const { return FExpired; }
  bool Modified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  bool Saved() const { return FSaved; }
  const std::string& RecordText() const { return FRecordText; }
  const std::string& LoadWarning() const { return FLoadWarning; }
  const TOptions& Options() const { return FOptions; }

  // ---- Tree ----
  const std::vector<TResponseNode>& Nodes() const { return FNodes; }
  void RefreshStates();
  bool IsAnswered(const TXMLNode& element) const;
  // The nearest question or table before or after the node, in tree order; -1 when none.
  int PreviousQuestion(int node) const;
  int NextQuestion(int node) const;

  // ---- Pages ----
  // The node's page: Edit (editMode) or Preview.
  std::string RenderPage(int node, bool editMode) const;
  static std::string PageBaseFolder();
  // The page's first form back into the response; a number that fails its checks stops with the
  // message (the answers read before it are kept) and the field's name in failedField.
  std::string ReadBack(int node, const TBrowserSnapshot& page, std::string* failedField = nullptr);

  // ---- Saving ----
  // Modified and MaySave.
  bool CanSave() const;
  // The state, the due date and the mode allow saving.
  bool MaySave() const;
  bool CanSubmit() const;
  // The completeness check of Submit; the message when something required is unanswered.
  std::string SubmitRefusal() const;
  // Uploads the new attachments, sends the response, then deletes the removed attachments.
  void Save(TQuarnelServer& server);
  void Submit(TQuarnelServer& server);

  // ---- Attachments ----
  void InsertAttachments(const std::string& questionId, const std::vector<std::string>& files);
  // The attachment of a temporary or uploaded id; nothing when none.
  TXMLNode TempAttachment(int tempAttachmentId) const;
  TXMLNode UploadedAttachment(const std::string& attachmentId) const;
  void RemoveAttachment(const TXMLNode& attachment);
  void DeleteTemporaryFiles() const;

  // ---- Workbook ----
  bool CanExchangeSpreadsheet() const;
  bool CanImportSpreadsheet() const;
  // False (and nothing done) when an exported section has no name. The name must end in .xls.
  bool ExportQuestionnaire(TQuarnelServer& server, const std::string& fileName);
  // True when a response came in and replaced the one edited.
  bool ImportQuestionnaire(const std::string& fileName, const std::function<bool(const std::string&)>& askYesNo);

private:
  void BuildTree();
  void AddChildren(int parent, const TXMLNode& section, const TXMLNode& item, bool sectionPrivate);
  bool Visible(const TXMLNode& element) const;
  TXMLNode AnswerOf(const std::string& questionId) const;
  TXMLNode FindOrAppendAnswer(const std::string& questionId);
  TXMLNode ElementOfQuestionId(const std::string& questionId) const;
  std::string NumberRefusal(const TXMLNode& element, const std::string& value) const;
  void UploadNewAttachments(TQuarnelServer& server);
  void DeleteRemovedAttachments(TQuarnelServer& server);

  TOptions FOptions;
  TXMLNode FSurvey;
  TXMLNode FQuestionnaire;
  TXMLNode FRecord;
  std::vector<TResponseNode> FNodes;
  int FState = 0;
  bool FExpired = true;
  bool FModified = false;
  bool FSaved = false;
  int FLastTempAttachmentId = 0;
  std::string FRecordText;
  std::string FLoadWarning;
};
