/*
 * Holds one survey or survey template as an XML tree while its window is open, and carries out the
 * window's commands on it. Open loads the wrapper element, finds the questionnaire inside it,
 * takes the lock and builds the tree; the tree nodes, the panel and the rendered pages then work
 * on those same XML nodes. Panel edits reach the XML only when the panel is written, so commands
 * that change or hand out the document write it first. Modified flags gather from the panel into
 * the model and decide which questions are asked before saving, publishing and closing.
 */
#include "client/questionnaires/UnitQuestionnaireEditor.h"

#include <algorithm>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireEditorDialogs.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "client/questionnaires/UnitQuestionnaireWeights.h"
#include "client/shell/UnitForumCommands.h"
#include "platform/rtl/SysUtils.h"
#include "client/documents/UnitDocumentsPrompt.h"
#include "platform/xml/XmlXslt.h"

namespace {

constexpr int SurveyLockType = 1;
constexpr int SurveysEnabledFlag = 1;

// The literals hold a key and a default text parted by a bar; the key is looked up among this
// editor's own texts.
std::string EditorText(const char* literal) { return Translate(QuestionnaireEditorTextNamespace, literal); }

// Only OK counts as consent; every other way of leaving the dialog gives false.
bool Confirm(const std::string& text, TMsgDlgType type = TMsgDlgType::mtConfirmation) {
  return DocumentsMessageDlg(text, type, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) == mrOk;
}

void ShowError(const std::string& text) {
  DocumentsMessageDlg(text, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// The element takes the attributes of the reply in place of its own (its children stay).
void TakeAttributes(const TXMLNode& element, const TXMLNode& reply) {
  // The names are collected before the first removal, so that no attribute is removed while the
  // attributes are being walked.
  std::vector<std::string> names;
  for (const TXMLNode& attribute : element.Attributes()) names.push_back(attribute.NodeName());
  for (const std::string& name : names) element.RemoveAttribute(name);
  CopyAttributes(reply, element);
  // This attribute is dropped even when the reply carries it, so the wrapper does not keep it
  // among its own.
  element.RemoveAttribute("questionnairexml");
}

}  // namespace

// The server is held by reference and must outlive the model.
TQuestionnaireEditorModel::TQuestionnaireEditorModel(TQuarnelServer& server) : FServer(server) {}

// Defined here rather than in the header, where TQuarnelUserLock is only declared: the unique_ptr
// needs the complete type to delete it.
TQuestionnaireEditorModel::~TQuestionnaireEditorModel() = default;

// ---- Opening ------------------------------------------------------------------------------------------

bool TQuestionnaireEditorModel::Open(bool isTemplate, const std::string& questionnaireXml, bool isNew,
                                     const std::string* eventXml, const std::string* attendeesXml) {
  // The mode must be set before LoadDocument, which chooses by it between requesting a template
  // and requesting a survey.
  FTemplateMode = isTemplate;
  FIsNew = isNew;
  FQuestionIds.Reset();
  // Without an event an empty element stands in, so that later queries on FEvent have a node to
  // run on; FNoProject remembers the difference.
  FNoProject = eventXml == nullptr;
  FEvent = LoadQuestionnaireXML(eventXml ? *eventXml : std::string("<qn:event xmlns:qn=\"quarnel-node-2.2\"/>"));
  LoadDocument(questionnaireXml);
  // Read after LoadDocument, because the wrapper may by then be the server's copy instead of the
  // XML passed in. A given attendee document wins over a request; templates and surveys without an
  // id get an empty one.
  const std::string id = FWrapper.GetAttribute("eventquestionnaireid");
  if (attendeesXml)
    FAttendees = LoadQuestionnaireXML(*attendeesXml);
  else if (!id.empty() && !FTemplateMode)
    FAttendees = RequestQuestionnaireAttendees(FServer, id);
  else
    FAttendees = LoadQuestionnaireXML(
        "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireid=\"" + QuarnelEscapeAttribute(id) +
        "\"/>");
  // Needs both documents loaded: the weights in the questionnaire are matched against the
  // attendees.
  PruneEvaluatorWeights(FQuestionnaire, FAttendees);
  // A template or a survey without an id is locked under -1; an id of "57" gives 57. SaveSurvey
  // moves the lock to the real id once there is one.
  FLock = std::make_unique<TQuarnelUserLock>(SurveyLockType, FTemplateMode ? -1 : StrToIntDef(id, -1));
  const int lock = FLock->Lock();
  // Results 0 and 2 let the window open, 2 as read-only; any other result ends the opening here.
  if (lock != 0 && lock != 2) return false;
  FReadOnly = lock == 2;
  FSurveysEnabled = FServer.HasAccessFlag(SurveysEnabledFlag);
  if (!FSurveysEnabled)
    DocumentsMessageDlg(EditorText(SPromptSurveysDisabled), TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  // LoadDocument has just cleared two of these flags. A new document starts as modified in every
  // respect, so closing asks to save it and evaluator weighting demands a save first.
  FModified = FPropertiesModified = FQuestionsModified = isNew;
  return true;
}

void TQuestionnaireEditorModel::LoadDocument(const std::string& questionnaireXml) {
  FSubdomainVersion = static_cast<double>(FServer.SubdomainVersion());
  TXMLNode wrapper = LoadQuestionnaireXML(questionnaireXml);
  // In template mode the XML passed in serves only for its id: with an id the server's template is
  // loaded, without one an empty template is started. A survey without an id keeps the XML it came
  // with.
  if (FTemplateMode) {
    const std::string templateId = wrapper.GetAttribute("eventquestionnairetemplateid");
    wrapper = templateId.empty() ? LoadQuestionnaireXML(EmptyTemplateXml())
                                 : RequestQuestionnaireTemplate(FServer, templateId);
  } else if (const std::string id = wrapper.GetAttribute("eventquestionnaireid"); !id.empty()) {
    wrapper = RequestQuestionnaire(FServer, id);
    // Indexes the states in SPublishTypeNames, where 2 is published; a missing or non-numeric
    // attribute counts as 0.
    FPublishType = StrToIntDef(wrapper.GetAttribute("publishtypeid"), 0);
  }
  FWrapper = wrapper;
  // FQuestionnaire is a node inside FWrapper, not a copy. Whatever replaces one of them has to set
  // the other again, or edits would go to a tree that is no longer saved.
  FQuestionnaire = QuestionnaireRoot(FWrapper);
  MigrateQuestionWeights(FQuestionnaire);
  // Must precede BuildTree, which shows the root in the panel with this number of digits.
  FSignificantDigits = SurveySignificantDigits(FWrapper);
  FPanel.FillQuestionTypes(FQuestionnaire);
  BuildTree();
  FModified = FQuestionsModified = false;
  FSaved = false;
}

void TQuestionnaireEditorModel::BuildTree() {
  // While the guard is set, Select does not write the panel and RenderTab returns nothing. That is
  // needed here because the panel still belongs to a node of the previous tree.
  FDeletionGuard = true;
  FTree.Build(FQuestionnaire, FWrapper.GetAttribute("name"));
  // The former selection belonged to the tree before the build, so the root is selected instead;
  // callers lose the user's position.
  FSelected = FTree.Root();
  FTree.Renumber();
  FPanel.Show(FSelected->Element, FSelected->Kind, FSignificantDigits);
  // Released before the callbacks, so that a handler which renders a page gets its content.
  FDeletionGuard = false;
  if (OnTreeChanged) OnTreeChanged();
  if (OnPanelChanged) OnPanelChanged();
}

void TQuestionnaireEditorModel::ReplaceQuestionnaire(const std::string& questionnaireXml) {
  const TXMLNode parsed = QuestionnaireRoot(LoadQuestionnaireXML(questionnaireXml));
  // The parsed node belongs to another document and has to be imported before it can take the old
  // questionnaire's place in the wrapper.
  const TXMLNode imported = FWrapper.OwnerDocument().ImportNode(parsed, true);
  FWrapper.ReplaceChild(imported, FQuestionnaire);
  // Points to the new node before migration, question types and tree are run, since the old one is
  // now detached. The modified flags are left to the callers.
  FQuestionnaire = imported;
  EnsureQuestionnaireSelection(FQuestionnaire);
  MigrateQuestionWeights(FQuestionnaire);
  FPanel.FillQuestionTypes(FQuestionnaire);
  BuildTree();
}

std::string TQuestionnaireEditorModel::Caption() const {
  return Format(EditorText(SCaptionSurveyEditor), {FWrapper.GetAttribute("name")});
}

// Only ever raises flags. The questions flag is kept apart because it decides the warning for a
// published survey and is passed on with the save.
void TQuestionnaireEditorModel::SetModified(bool questions) {
  FModified = true;
  if (questions) FQuestionsModified = true;
}

// ---- Selection ------------------------------------------------------------------------------------------

bool TQuestionnaireEditorModel::SaveSelectedNode() {
  // Having no selection counts as success, so commands can run without a node to write.
  if (!FSelected) return true;
  // The window must hand over its text before FPanel.Save, otherwise the panel would store what it
  // held before the last edit.
  if (OnCollectPanel) OnCollectPanel();
  std::string error;
  const bool saved = FPanel.Save(error, FSubdomainVersion);
  // The panel's flags pass to the model before the result is looked at, so a refused save still
  // leaves the survey marked as modified.
  if (FPanel.Modified) SetModified(FPanel.QuestionsModified);
  FPanel.Modified = FPanel.QuestionsModified = false;
  if (!saved) {
    ShowError(error);
    return false;
  }
  // The node takes its display from the element, which the panel may just have changed.
  FTree.RefreshNode(FSelected, false);
  FTree.UpdatePrivateImages();
  return true;
}

bool TQuestionnaireEditorModel::Select(TSurveyNode* node) {
  // Selecting nothing, or the node already selected, succeeds without writing or validating the
  // panel.
  if (!node || node == FSelected) return true;
  if (!FDeletionGuard && !SaveSelectedNode()) return false;
  FSelected = node;
  FPanel.Show(node->Element, node->Kind, FSignificantDigits);
  if (OnPanelChanged) OnPanelChanged();
  return true;
}

// With savePanel the numbering goes ahead even when the panel is refused; the user has then seen
// the error from SaveSelectedNode.
void TQuestionnaireEditorModel::Renumber(bool savePanel) {
  if (savePanel) SaveSelectedNode();
  FTree.Renumber();
}

// ---- Tree commands ----------------------------------------------------------------------------------------

TSurveyNode* TQuestionnaireEditorModel::ImportTargetSection() {
  SaveSelectedNode();
  // The root lies in no section, so with it selected there is no target and bare questions are
  // left out of the import.
  if (!FSelected || FSelected->Kind == snkRoot) return nullptr;
  return FSelected->Section();
}

void TQuestionnaireEditorModel::AddImportedQuestions(const std::string& importedXml, TSurveyNode* target) {
  if (importedXml.empty() || !FTree.Root()) return;
  const TXMLNode imported = LoadXML(importedXml);
  const TXMLDocument document = FQuestionnaire.OwnerDocument();
  const TXMLNode sections = FTree.Root()->Element;
  // Only elements are kept, so whitespace and comments between them are ignored. Both loops below
  // run over this list, once for sections and once for bare questions.
  std::vector<TXMLNode> parts;
  for (TXMLNode child = imported.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT) parts.push_back(child);
  // Numbers either a question itself or the questions directly under a section, overwriting the
  // ids from the imported file, which could clash with those in this questionnaire. A file with a
  // section of three questions and one bare question takes four ids, the section's three first.
  const auto giveIds = [this](const TXMLNode& element) {
    if (element.NodeName() == "eq:question") {
      element.SetAttribute("questionid", IntToStr(FQuestionIds.Next(FQuestionnaire)));
      return;
    }
    for (TXMLNode question = element.FirstChild(); question; question = question.NextSibling())
      if (question.NodeType() == NODE_ELEMENT && question.NodeName() == "eq:question")
        question.SetAttribute("questionid", IntToStr(FQuestionIds.Next(FQuestionnaire)));
  };
  // Sections first, then the questions of the selected section, as the file's order has them.
  for (const TXMLNode& part : parts) {
    if (part.NodeName() != "eq:section") continue;
    // Imported as a deep copy: the node from the file belongs to another document and cannot be
    // appended here directly.
    const TXMLNode section = document.ImportNode(part, true);
    sections.AppendChild(section);
    giveIds(section);
    // The tree node is made last, when the element is in place and its questions carry their final
    // ids.
    FTree.AddNode(section, FTree.Root());
  }
  for (const TXMLNode& part : parts) {
    // Without a target the bare questions are skipped, while the sections above have been added
    // all the same.
    if (part.NodeName() != "eq:question" || !target) continue;
    const TXMLNode question = document.ImportNode(part, true);
    target->Element.AppendChild(question);
    giveIds(question);
    FTree.AddNode(question, target);
  }
  Renumber(true);
  SetModified();
  if (OnTreeChanged) OnTreeChanged();
}

bool TQuestionnaireEditorModel::NewSection(bool insert) {
  // Inserting needs a section or item to insert at, so the root is refused; without insert the
  // root is accepted.
  if (!FSelected || (insert && FSelected->Kind == snkRoot)) return false;
  // The panel has to be written now, because SelectCreated switches to the new node without saving
  // the old one.
  if (!SaveSelectedNode()) return false;
  SelectCreated(FTree.CreateSection(FSelected, insert));
  return true;
}

void TQuestionnaireEditorModel::SelectCreated(TSurveyNode* node) {
  // The guard makes Select skip the panel write, which NewSection and NewQuestion have already
  // done for the node being left.
  FDeletionGuard = true;
  Select(node);
  FDeletionGuard = false;
  SetModified();
  if (OnTreeChanged) OnTreeChanged();
}

bool TQuestionnaireEditorModel::NewQuestion(bool subQuestion, bool insert) {
  if (!FSelected || !FSelected->Section()) return false;
  // A sub-question or an insertion is placed relative to an existing item, so a selected section
  // is not enough.
  if ((subQuestion || insert) && !FSelected->IsItem()) return false;
  if (!SaveSelectedNode()) return false;
  // The id is drawn before CreateQuestion can refuse, so a null result has still called on the
  // allocator.
  TSurveyNode* node = FTree.CreateQuestion(FSelected, subQuestion, insert, FQuestionIds.Next(FQuestionnaire));
  if (!node) return false;
  SelectCreated(node);
  return true;
}

void TQuestionnaireEditorModel::Delete(bool ask) {
  TSurveyNode* node = FSelected;
  if (!node || node->Kind == snkRoot) return;
  if (ask && !Confirm(EditorText(node->Kind == snkSection ? SPromptDeleteSurveySection : SPromptDeleteSurveyQuestion))) return;
  FDeletionGuard = true;
  // Cleared before the node goes, so that FSelected does not point to a deleted node during the
  // deletion. The panel is not written, as its element is being removed.
  FSelected = nullptr;
  TSurveyNode* next = FTree.DeleteNode(node);
  SetModified();
  // Falls back to the root when the tree names no successor, so a selection exists again before
  // the panel is shown.
  FSelected = next ? next : FTree.Root();
  FPanel.Show(FSelected->Element, FSelected->Kind, FSignificantDigits);
  FDeletionGuard = false;
  if (OnTreeChanged) OnTreeChanged();
  if (OnPanelChanged) OnPanelChanged();
}

bool TQuestionnaireEditorModel::MovePrepare() {
  // Goes through the steps of SaveSelectedNode but returns false only without a selection: a
  // refused panel shows its error and does not hold up the move.
  if (!FSelected) return false;
  if (OnCollectPanel) OnCollectPanel();
  std::string error;
  const bool saved = FPanel.Save(error, FSubdomainVersion);
  if (FPanel.Modified) SetModified(FPanel.QuestionsModified);
  FPanel.Modified = FPanel.QuestionsModified = false;
  // The move still happens; the panel shows what the document holds.
  if (!saved) ShowError(error);
  return true;
}

void TQuestionnaireEditorModel::AfterMove(bool questions) {
  // Shown again from the selected node, which discards panel input that MovePrepare could not
  // store. FSelected cannot be null here, since MovePrepare has checked it.
  FPanel.Show(FSelected->Element, FSelected->Kind, FSignificantDigits);
  SetModified(questions);
  if (OnTreeChanged) OnTreeChanged();
  if (OnPanelChanged) OnPanelChanged();
}

void TQuestionnaireEditorModel::MoveUp() {
  // The tree's test comes first in each of these commands, so a move it forbids neither writes the
  // panel nor brings up a validation error.
  if (!TSurveyTree::CanMoveUp(FSelected) || !MovePrepare()) return;
  FTree.MoveUp(FSelected);
  AfterMove(true);
}

void TQuestionnaireEditorModel::MoveDown() {
  if (!TSurveyTree::CanMoveDown(FSelected) || !MovePrepare()) return;
  FTree.MoveDown(FSelected);
  AfterMove(true);
}

void TQuestionnaireEditorModel::MoveRight() {
  if (!TSurveyTree::CanMoveRight(FSelected) || !MovePrepare()) return;
  FTree.MoveRight(FSelected);
  AfterMove(true);
}

void TQuestionnaireEditorModel::MoveLeft() {
  if (!TSurveyTree::CanMoveLeft(FSelected) || !MovePrepare()) return;
  FTree.MoveLeft(FSelected);
  AfterMove(true);
}

bool TQuestionnaireEditorModel::Drop(TSurveyNode* target) {
  if (!TSurveyTree::CanDrop(FSelected, target) || !MovePrepare()) return false;
  FTree.Drop(FSelected, target);
  // With false only FModified is raised; FQuestionsModified keeps the value it had.
  AfterMove(false);
  return true;
}

void TQuestionnaireEditorModel::ToggleCheck(TSurveyNode* node) {
  if (!node) return;
  FTree.ToggleCheck(node);
  Renumber(true);
  // Shown again after the check and the numbering have changed the document, or a visible weights
  // part would go on displaying what it read before.
  if (FSelected && FPanel.Weights.Visible) FPanel.Weights.Show(FQuestionnaire, FSelected->Element);
  SetModified();
  if (OnTreeChanged) OnTreeChanged();
}

void TQuestionnaireEditorModel::RenameSection(TSurveyNode* node, const std::string& text) {
  // The flags are raised only when the tree reports true, so an edit it does not take over leaves
  // them alone.
  if (FTree.RenameSection(node, text)) SetModified();
}

// ---- Saving --------------------------------------------------------------------------------------------------

bool TQuestionnaireEditorModel::SaveSurvey() {
  // All checks that can refuse or raise stand before the first request, so a survey that fails one
  // is not sent.
  FTree.CheckDuplicateSectionNames();
  // Looks at the direct children of each section and needs one that is both a question item and
  // checked. One checked question among several unchecked ones is enough; a survey without
  // sections fails.
  bool anyQuestion = false;
  for (const TXMLNode& section : QuestionnaireSections(FQuestionnaire))
    for (const TXMLNode& item : ChildElementsNamed(section))
      anyQuestion = anyQuestion || (IsQuestionItem(item) && IsIncludedElement(item));
  if (!anyQuestion) throw EQuestionnaireError(EditorText(SWarningNoQuestionsChecked));
  if (!SaveSelectedNode()) return false;
  ValidateSectionWeights(FQuestionnaire);
  // Asked just before sending, so a save whose lock check fails stops here with nothing written to
  // the server.
  if (!FLock->CheckLock()) return false;
  // Prepares the eq: prefix for the query in the next step.
  EnsureQuestionnaireSelection(FQuestionnaire);
  // Removes the marker from table cells, so that it is not sent along with the questionnaire.
  for (const TXMLNode& cell : FQuestionnaire.SelectNodes(".//eq:table//eq:cell[@saved]")) cell.RemoveAttribute("saved");
  const TXMLNode reply = SaveQuestionnaire(FServer, FWrapper, QuestionsModified());
  // Must come before the attendees are saved: a new survey has its id only from this reply, and
  // the attendee records are saved under it.
  TakeReplyAsWrapper(reply);
  const std::string id = FWrapper.GetAttribute("eventquestionnaireid");
  FAttendees = SaveQuestionnaireAttendees(FServer, FAttendees, id);
  // A survey that had no id at opening holds its lock under -1. Once the reply brings an id, say
  // 812, the lock is taken again under 812.
  if (FLock->ApplicationID() == -1) {
    FLock->SetApplicationID(StrToIntDef(id, -1));
    FLock->Lock();
  }
  FSaved = true;
  // Cleared only after both requests have succeeded; an exception before this leaves the changes
  // marked as unsaved.
  FModified = FPropertiesModified = FQuestionsModified = false;
  FPanel.Modified = FPanel.QuestionsModified = false;
  return true;
}

bool TQuestionnaireEditorModel::CanExportSurveyToExcel() const {
  // Returns false after the message, so each check can warn and leave in a single statement.
  const auto warn = [](const char* literal) {
    DocumentsMessageDlg(EditorText(literal), TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  };
  if (FWrapper.GetAttribute("eventquestionnaireid").empty()) return warn(SWarningSaveBeforeExcelExport);
  // Only the sections that the export would write are tested; a blank name in another section does
  // not matter.
  for (const TXMLNode& section : ExportedQuestionnaireSections(FQuestionnaire))
    if (section.GetAttribute("name").empty()) return warn(SWarningBlankSectionNameForExcel);
  return true;
}

void TQuestionnaireEditorModel::ExportSurveyToExcel(const std::string& fileName) {
  // Compared in lower case, so "Report.XLSX" passes and "report.csv" raises before anything has
  // changed.
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext != ".xls" && ext != ".xlsx") throw EQuestionnaireError(EditorText(SErrorInvalidSurveyExcelFile));
  // Has to be asked before the export, which writes the file itself.
  const bool existed = FileExists(fileName);
  // A missing or unreadable revision counts as 0: no attribute gives "1", and "4" gives "5".
  const std::string revision = IntToStr(StrToIntDef(FWrapper.GetAttribute("excelexportrevision"), 0) + 1);
  // Set before SaveSurvey so that the new number is sent with the survey. The exporter gets the
  // local value, as the save replaces the wrapper's attributes with those of the reply.
  FWrapper.SetAttribute("excelexportrevision", revision);
  SetModified(true);
  // A refused save still exports; an error of the save ends the command here.
  SaveSurvey();
  TEventQuestionnaireExporter().Export(FQuestionnaire.Xml(), fileName, FWrapper.GetAttribute("eventquestionnaireid"),
                                       revision, existed);
}

std::string TQuestionnaireEditorModel::GetXMLWithAttendees() const {
  const TXMLNode survey = LoadXML("<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"/>");
  // Only attributes are copied, so the result lists the survey without its questions.
  CopyAttributes(FWrapper, survey);
  if (FAttendees) {
    EnsureQnSelection(FAttendees);
    for (const TXMLNode& record : FAttendees.SelectNodes("qn:questionnaireattendee")) {
      const TXMLNode copy = AppendNodeCopy(record, survey);
      // Removed from the copy alone; the records in FAttendees keep both attributes for the next
      // save.
      copy.RemoveAttribute("responsexml");
      copy.RemoveAttribute("modified");
    }
  }
  return survey.Xml();
}

void TQuestionnaireEditorModel::TakeReplyAsWrapper(const TXMLNode& reply) {
  // The window's nodes stay bound to the questionnaire: only the wrapper's attributes change.
  TakeAttributes(FWrapper, reply);
}

bool TQuestionnaireEditorModel::SaveSurveyCommand() {
  // Type 2 is the published state. QuestionsModified also counts changes still in the panel, so
  // the warning appears before they are written back.
  if (FPublishType == 2 && QuestionsModified() && !Confirm(EditorText(SWarningPublished), TMsgDlgType::mtWarning))
    return false;
  return SaveSurvey();
}

bool TQuestionnaireEditorModel::SaveTemplate(const TXMLNode& givenHead) {
  TXMLNode head = givenHead;
  if (!head) {
    // A survey need not come from a template, and without a head the command turns into saving as
    // a new one. SaveTemplateAs calls back with a head, so this branch is not entered twice.
    head = RequestQuestionnaireTemplateHead(FServer, FWrapper.GetAttribute("eventquestionnairetemplateid"));
    if (!head) return SaveTemplateAs();
  }
  if (!SaveSelectedNode()) return false;
  if (IsFlagSet(head, "readonly")) throw EQuestionnaireError(EditorText(SErrorReadOnlyTemplate));
  // Works on a parsed copy, so the questionnaire is added to the update and the caller's head
  // stays without it.
  const TXMLNode update = LoadQuestionnaireXML(head.Xml());
  update.AppendChild(update.OwnerDocument().ImportNode(FQuestionnaire, true));
  SaveQuestionnaireTemplate(FServer, update);
  // Links the wrapper to the template just written, so the next SaveTemplate without a head finds
  // it.
  FWrapper.SetAttribute("eventquestionnairetemplateid", update.GetAttribute("eventquestionnairetemplateid"));
  // Only a template being edited is now saved. A survey stored as a template still has its own
  // changes pending, so its flags stay.
  if (FTemplateMode) {
    if (!head.GetAttribute("name").empty()) FWrapper.SetAttribute("name", head.GetAttribute("name"));
    FModified = FPropertiesModified = FQuestionsModified = false;
    FPanel.Modified = FPanel.QuestionsModified = false;
  }
  return true;
}

bool TQuestionnaireEditorModel::SaveTemplateCommand() {
  if (!Confirm(EditorText(SPromptOverwriteSurveyTemplate))) return false;
  return SaveTemplate();
}

bool TQuestionnaireEditorModel::SaveTemplateAs() {
  std::string documentXml;
  if (!QuestionnaireEditorDialogs().ChooseTemplateDocument(documentXml)) return false;
  const TXMLNode document = LoadXML(documentXml);
  EnsureQnSelection(document);
  const TXMLNode head = LoadQuestionnaireXML(
      "<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\" includetemplate=\"false\"/>");
  // The template id comes from the document's current revision, the one marked iscurrent.
  const TXMLNode revision =
      document.SelectSingleNode("qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = \"1\"]");
  head.SetAttribute("eventquestionnairetemplateid", GetAttribute(revision, "applicationid"));
  // Only attributes the document has are copied, so an absent one stays absent instead of becoming
  // empty.
  for (const char* name : {"name", "librarydocumentid", "librarydocumentfolderid", "librarydocumentrootid",
                           "librarydocumenttypeid"})
    if (document.HasAttribute(name)) head.SetAttribute(name, document.GetAttribute(name));
  return SaveTemplate(head);
}

bool TQuestionnaireEditorModel::Publish(int publishType, bool interactive) {
  // Publishing names the survey by id only, so pending changes must be saved first to be part of
  // it. A new survey starts as modified and thus gets its id here; without interactive the save is
  // not asked about.
  if (Modified()) {
    if (interactive && !Confirm(EditorText(SPromptSaveSurveyBeforePublish))) return false;
    if (!SaveSurvey()) return false;
  }
  const TXMLNode reply = PublishQuestionnaire(FServer, FWrapper.GetAttribute("eventquestionnaireid"), publishType);
  TakeReplyAsWrapper(reply);
  FPublishType = publishType;
  FSaved = true;
  // The range test keeps the index within the three names; another type is published without a
  // message. For type 1 the default text reads "The survey has been submitted for approval."
  if (interactive && publishType >= 0 && publishType <= 2)
    DocumentsMessageDlg(Format(EditorText(SPromptPublished), {EditorText(SPublishTypeNames[publishType])}), TMsgDlgType::mtInformation,
               TMsgDlgButtons{TMsgDlgBtn::mbOK});
  return true;
}

void TQuestionnaireEditorModel::EditOptionSets() {
  if (!SaveSelectedNode()) return;
  TQuestionnaireOptionSetsResult result;
  if (!QuestionnaireEditorDialogs().EditOptionSets(FQuestionnaire.Xml(), FSignificantDigits, result)) return;
  // When the dialog touched questions, the whole questionnaire is replaced and the selection
  // returns to the root. Otherwise only the option sets are exchanged, and tree and selection stay
  // valid.
  if (result.QuestionsChanged) {
    ReplaceQuestionnaire(result.QuestionnaireXML);
  } else {
    const TXMLNode sets = LoadQuestionnaireXML(result.OptionSetsXML);
    // Checked before the document is touched, so an unexpected root element leaves the old option
    // sets in place.
    if (sets.NodeName() != "eq:optionsets") throw EQuestionnaireError(EditorText(SErrorNoQuestionnaire));
    const TXMLNode imported = FQuestionnaire.OwnerDocument().ImportNode(sets, true);
    EnsureQuestionnaireSelection(FQuestionnaire);
    // A questionnaire that had no option sets gets them as its first child.
    if (const TXMLNode old = FQuestionnaire.SelectSingleNode("eq:optionsets"))
      FQuestionnaire.ReplaceChild(imported, old);
    else
      FQuestionnaire.InsertBefore(imported, FQuestionnaire.FirstChild());
    // The types are filled before the panel is shown, so the selected question is displayed with
    // the new sets.
    FPanel.FillQuestionTypes(FQuestionnaire);
    FPanel.Show(FSelected->Element, FSelected->Kind, FSignificantDigits);
    if (OnPanelChanged) OnPanelChanged();
  }
  SetModified();
}

void TQuestionnaireEditorModel::EditMultipleQuestions() {
  if (!SaveSelectedNode()) return;
  std::string edited;
  if (!QuestionnaireEditorDialogs().EditMultipleQuestions(FQuestionnaire.Xml(), FSignificantDigits, edited)) return;
  // Rebuilds the tree, so the selection is at the root afterwards.
  ReplaceQuestionnaire(edited);
  SetModified();
}

bool TQuestionnaireEditorModel::EditProperties(int mode) {
  if (!SaveSelectedNode()) return false;
  std::string wrapperXml, attendeesXml;
  if (!QuestionnaireEditorDialogs().EditProperties(mode, FWrapper.Xml(), FEvent.Xml(), FAttendees.Xml(), wrapperXml,
                                                   attendeesXml))
    return false;
  const TXMLNode wrapper = LoadQuestionnaireXML(wrapperXml);
  FWrapper = wrapper;
  // The wizard's wrapper brings its own questionnaire node; the old one belongs to the wrapper
  // just given up, so the tree is rebuilt below as well.
  FQuestionnaire = QuestionnaireRoot(FWrapper);
  FSignificantDigits = SurveySignificantDigits(FWrapper);
  // A template applied brings its old question weights.
  if (FWrapper.GetAttribute("newtemplate") == "true") MigrateQuestionWeights(FQuestionnaire);
  FPanel.FillQuestionTypes(FQuestionnaire);
  BuildTree();
  FAttendees = LoadQuestionnaireXML(attendeesXml);
  // Runs again because both the questionnaire and the attendees are new, and weights may remain
  // for evaluators who have been taken out.
  PruneEvaluatorWeights(FQuestionnaire, FAttendees);
  FModified = FPropertiesModified = true;
  return true;
}

bool TQuestionnaireEditorModel::EditEvaluatorWeighting() {
  if (!SaveSelectedNode()) return false;
  // Tests the properties alone: changed questions do not force a save here. The save also renews
  // FAttendees from the server, which the dialog then receives.
  if (FPropertiesModified) {
    if (!Confirm(EditorText(SPromptMustSaveBeforeWeighting))) return false;
    if (!SaveSurvey()) return false;
  }
  std::string weighted;
  if (!QuestionnaireEditorDialogs().EditEvaluatorWeighting(FWrapper.Xml(), FAttendees.Xml(), weighted)) return false;
  // Carries the weights over into the existing questionnaire, so the tree and the selection need
  // no rebuild.
  TakeOverEvaluatorWeights(FQuestionnaire, QuestionnaireRoot(LoadQuestionnaireXML(weighted)));
  FModified = true;
  return true;
}

bool TQuestionnaireEditorModel::CloseQuery() {
  if (OnCollectPanel) OnCollectPanel();
  // Only the flags are taken from the panel, without writing or validating it, so answering No
  // works with invalid input. On Yes the save writes the panel itself.
  if (FPanel.Modified) SetModified(FPanel.QuestionsModified);
  FPanel.Modified = FPanel.QuestionsModified = false;
  // With surveys disabled nothing could be saved, so the window closes without asking.
  if (!FSurveysEnabled || !AnyModified()) return true;
  const TModalResult answer =
      DocumentsMessageDlg(EditorText(FTemplateMode ? SPromptCloseTemplate : SPromptCloseSurvey), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel});
  if (answer == mrNo) return true;
  // Anything other than Yes or No, such as Cancel, keeps the window open.
  if (answer != mrYes) return false;
  // A failed save is shown here and keeps the window open, so that the changes are not lost with
  // it.
  try {
    if (FTemplateMode) return SaveTemplate();
    return SaveSurvey();
  } catch (const EQuarnelError& error) {
    ShowError(error.what());
    return false;
  }
}

// ---- Pages ----------------------------------------------------------------------------------------------------

std::string TQuestionnaireEditorModel::PageBaseFolder() { return GWebRootFolder + "questionnaire/"; }

std::string TQuestionnaireEditorModel::RenderTab(TEditorTab tab) const {
  // While the guard is set, the tree or the selection is being changed and may not match the
  // document, so nothing is rendered.
  if (!FSelected || tab == TEditorTab::Design || FDeletionGuard) return {};
  const char* sheet = tab == TEditorTab::Preview              ? "questionnaire/questionnaire.xsl"
                      : tab == TEditorTab::EvaluatorWeighting ? "questionnaire/EvaluatorWeighting.xsl"
                                                              : "questionnaire/SurveyReport.xsl";
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + sheet).CreateProcessor();
  // The stylesheet runs on the selected element; the whole questionnaire goes in as a parameter
  // for what lies outside that element.
  processor.AddParameter("Questionnaire", TXSLValue(FQuestionnaire));
  if (tab == TEditorTab::EvaluatorWeighting) {
    processor.AddParameter("QuestionnaireAttendees", TXSLValue(FAttendees));
    EnsureQnSelection(FEvent);
    const TXMLNode attendees = FEvent.SelectSingleNode("qn:attendees");
    // The parameter is left out when the event has no attendee list, as with the empty event that
    // stands in for a missing project.
    if (attendees) processor.AddParameter("EventAttendees", TXSLValue(attendees));
  }
  const TXMLNode roles = GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode();
  if (roles) processor.AddParameter("GPermissionsXML", TXSLValue(roles));
  return processor.Transform(FSelected->Element);
}

std::string TQuestionnaireEditorModel::RenderDesignDetails() const {
  if (!FSelected) return {};
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + "questionnaire/SurveyDetails.xsl").CreateProcessor();
  processor.AddParameter("Questionnaire", TXSLValue(FQuestionnaire));
  processor.AddParameter("QuestionnaireTemplateName", TXSLValue(FWrapper.GetAttribute("name")));
  return processor.Transform(FSelected->Element);
}

std::string TQuestionnaireEditorModel::RenderDesignWeightings() const {
  if (!FSelected || FTemplateMode) return {};
  TXSLProcessor processor = GetStylesheet(GXslRootFolder + "questionnaire/EvaluatorWeighting.xsl").CreateProcessor();
  processor.AddParameter("Questionnaire", TXSLValue(FQuestionnaire));
  if (FAttendees) processor.AddParameter("QuestionnaireAttendees", TXSLValue(FAttendees));
  EnsureQnSelection(FEvent);
  if (const TXMLNode attendees = FEvent.SelectSingleNode("qn:attendees"))
    processor.AddParameter("EventAttendees", TXSLValue(attendees));
  // Tells the stylesheet that this is an export; RenderTab uses the same sheet without this
  // parameter.
  processor.AddParameter("QuestionnaireExport", TXSLValue("1"));
  const TXMLNode roles = GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode();
  if (roles) processor.AddParameter("GPermissionsXML", TXSLValue(roles));
  return processor.Transform(FSelected->Element);
}

// ---- Links -----------------------------------------------------------------------------------------------------

std::vector<TSurveyAttachmentItem> TQuestionnaireEditorModel::AttachmentItems() const {
  std::vector<TSurveyAttachmentItem> items;
  EnsureQnSelection(FEvent);
  const std::string id = FWrapper.GetAttribute("eventquestionnaireid");
  // Lists attachments bound to no survey and those bound to this one. For survey 12 that means
  // entries without an id and entries with "12", but not those with "13".
  for (const TXMLNode& attachment :
       FEvent.SelectNodes("qn:eventpackage/qn:attachments/qn:attachment[(not(@eventquestionnaireid)) or "
                          "(@eventquestionnaireid = " + XPathStringLiteral(id) + ")]"))
    items.push_back({attachment.GetAttribute("attachmentid"), attachment.GetAttribute("name")});
  return items;
}

std::string TQuestionnaireEditorModel::AttachmentLink(const std::string& attachmentId, std::string* name,
                                                      std::string* fileName) const {
  EnsureQnSelection(FEvent);
  const TXMLNode attachment = FEvent.SelectSingleNode("qn:eventpackage/qn:attachments/qn:attachment[@attachmentid = " +
                                                      XPathStringLiteral(attachmentId) + "]");
  // When nothing is found the two output strings are left untouched; callers have to go by the
  // empty result.
  if (!attachment) return {};
  if (name) *name = attachment.GetAttribute("name");
  if (fileName) *fileName = attachment.GetAttribute("filename");
  return GetAttachmentLinkUrl(attachment, true);
}

bool TQuestionnaireEditorModel::PrepareAttachment() {
  // Depends on whether Open was given an event, as the attachment list is kept in the event.
  if (FNoProject) throw EQuestionnaireError(EditorText(SErrorCannotAttachToTemplate));
  // An id is needed because a private attachment is bound to its survey by it.
  if (FWrapper.GetAttribute("eventquestionnaireid").empty()) {
    if (!Confirm(EditorText(SPromptSaveBeforeAttaching))) return false;
    if (!SaveSurvey()) return false;
  }
  return true;
}

TXMLNode TQuestionnaireEditorModel::TakeAttachmentList(const TXMLNode& reply, const std::string& fileName) {
  EnsureQnSelection(FEvent);
  // The ids are noted before the list is replaced; they are the only way to tell the new
  // attachment from older ones of the same name.
  std::set<std::string> old;
  for (const TXMLNode& attachment : FEvent.SelectNodes("qn:eventpackage/qn:attachments/qn:attachment"))
    old.insert(attachment.GetAttribute("attachmentid"));
  TXMLNode package = FEvent.SelectSingleNode("qn:eventpackage");
  // An event without a package gets one, so that the list has a parent.
  if (!package) package = FEvent.AppendChild(FEvent.OwnerDocument().CreateElement("qn:eventpackage", QuestionnaireQnNamespaceURI));
  const TXMLNode imported = FEvent.OwnerDocument().ImportNode(reply, true);
  if (const TXMLNode list = package.SelectSingleNode("qn:attachments"))
    package.ReplaceChild(imported, list);
  else
    package.AppendChild(imported);
  // With old ids 5 and 6 and a reply of 5, 6 and 7, where 5 and 7 share the file name, 7 is
  // returned. The node is the one inside FEvent, not the reply's; without a match the result is
  // null.
  for (const TXMLNode& attachment : ChildElementsNamed(imported, "qn:attachment"))
    if (attachment.GetAttribute("filename") == fileName && !old.count(attachment.GetAttribute("attachmentid")))
      return attachment;
  return {};
}

TXMLNode TQuestionnaireEditorModel::UploadSurveyAttachment(const TXMLNode& attachment) {
  // A private attachment is bound to this survey. For any other the id is removed, so
  // AttachmentItems offers it in every survey of the project. The change is made on the caller's
  // node.
  if (attachment.GetAttribute("isprivate") == "1")
    attachment.SetAttribute("eventquestionnaireid", FWrapper.GetAttribute("eventquestionnaireid"));
  else
    attachment.RemoveAttribute("eventquestionnaireid");
  // The caller shows its own hourglass; the session's cursor stays off meanwhile, also on failure.
  struct TBusyCursorOff {
    // Remembers the previous setting and restores it in the destructor, so the cursor comes back
    // on return as well as when the upload raises.
    explicit TBusyCursorOff(TQuarnelServer& server) : Server(server), Was(server.BusyCursor()) {
      Server.SetBusyCursor(false);
    }
    ~TBusyCursorOff() { Server.SetBusyCursor(Was); }
    TQuarnelServer& Server;
    bool Was;
  } cursor(FServer);
  const TXMLNode reply = SaveProjectAttachment(FServer, FEvent, attachment);
  // Checked before TakeAttachmentList, so a wrong answer does not replace the event's list.
  if (!reply || reply.NodeName() != "qn:attachments")
    throw EQuestionnaireError(EditorText(SErrorAttachmentListReply));
  return TakeAttachmentList(reply, attachment.GetAttribute("filename"));
}
