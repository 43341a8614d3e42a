#pragma once
// The survey tree of the editor without widgets: the survey at the root, its sections, each
// section's questions and tables, and sub-items below their parent item. Every structural change
// is written into the document at once, keeping a section's children in the document in the
// pre-order of the section's subtree. The window mirrors the nodes into its tree control.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/questionnaires/UnitQuestionnaireDocument.h"

inline constexpr const char* SPromptDeleteSurveySection =
    "_CPromptSection|Are you sure you want to delete the selected section?\r\nWARNING: deleting the section will "
    "delete all questions contained within it.";
inline constexpr const char* SPromptDeleteSurveyQuestion = "_CPromptQuestion|Are you sure you want to delete the selected question?";
inline constexpr const char* SErrorSectionNameExists =
    "_CSectionNameExistsError|The section name \"%s\" already exists. Please choose a new name.";
inline constexpr const char* SErrorDuplicateSectionNames =
    "_CDuplicateSectionNamesError|There are duplicate section names in this survey. Please choose new names for the "
    "following sections:%s%s ";

QUARNEL_DECLARE_ERROR(ESectionNameError, EQuestionnaireError)

enum TSurveyNodeKind { snkRoot = 0, snkSection = 1, snkQuestion = 2, snkTable = 5 };

struct TSurveyNode {
  TXMLNode Element;
  TSurveyNodeKind Kind = snkRoot;
  TSurveyNode* Parent = nullptr;
  std::vector<std::unique_ptr<TSurveyNode>> Children;
  std::string Caption;
  bool Checked = true;
  bool PrivateImage = false;
  bool Expanded = true;
  // The item's text as one plain line, kept with the HTML it came from: renumbering refreshes
  // every caption, and only a changed text is converted again.
  mutable std::string TextHtml;
  mutable std::string TextLine;
  mutable bool TextKnown = false;

  int Index() const;
  TSurveyNode* PreviousSibling() const;
  TSurveyNode* NextSibling() const;
  bool IsItem() const { return Kind == snkQuestion || Kind == snkTable; }
  bool IsAncestorOf(const TSurveyNode* node) const;
  // The nearest section at or above the node.
  TSurveyNode* Section();
};

class TSurveyTree {
public:
  // Builds the nodes of the questionnaire; caption of the root is the survey's name.
  void Build(const TXMLNode& questionnaire, const std::string& surveyName);
  TSurveyNode* Root() const { return FRoot.get(); }
  // The nodes in tree order (root first).
  std::vector<TSurveyNode*> Nodes() const;
  TSurveyNode* NodeOf(const TXMLNode& element) const;

  // The node for the element (no node for deleted elements or other names), before `before`
  // or as the parent's last child, with its children.
  TSurveyNode* AddNode(const TXMLNode& element, TSurveyNode* parent, TSurveyNode* before = nullptr);
  void RefreshNode(TSurveyNode* node, bool rebuild);
  void RefreshCaptions();
  void UpdatePrivateImages();
  // Restores the document order after the node was created or moved.
  void InsertTreeNodeData(TSurveyNode* node);

  // Structure. The questionnaire element must have been given to Build.
  TSurveyNode* CreateSection(TSurveyNode* selected, bool insert);
  // nextId: the editor's question identifier.
  TSurveyNode* CreateQuestion(TSurveyNode* selected, bool subQuestion, bool insert, int nextId);
  // The element (a new table or pasted item, already in the section) placed like a new question.
  TSurveyNode* PlaceNewItem(const TXMLNode& element, TSurveyNode* selected, bool subQuestion, bool insert);
  // An element added by this window: deleting it removes it from the document.
  void MarkCreated(const TXMLNode& element) { FCreated.push_back(element); }
  // Flags the node's element and everything below it deleted (what was created since Build
  // leaves the document at once, never having been saved) and removes the node; the node to
  // select afterwards.
  TSurveyNode* DeleteNode(TSurveyNode* node);

  static bool CanMoveUp(const TSurveyNode* node);
  static bool CanMoveDown(const TSurveyNode* node);
  static bool CanMoveRight(const TSurveyNode* node);
  static bool CanMoveLeft(const TSurveyNode* node);
  void MoveUp(TSurveyNode* node);
  void MoveDown(TSurveyNode* node);
  void MoveRight(TSurveyNode* node);
  void MoveLeft(TSurveyNode* node);
  static bool CanDrop(const TSurveyNode* dragged, const TSurveyNode* target);
  void Drop(TSurveyNode* dragged, TSurveyNode* target);

  // The check box of the node.
  void ToggleCheck(TSurveyNode* node);
  // In-place rename of a section; false when nothing changed. A clash raises ESectionNameError.
  bool RenameSection(TSurveyNode* node, const std::string& text);
  // Raises ESectionNameError when non-deleted sections share names (case-insensitive).
  void CheckDuplicateSectionNames() const;

  // Recomputes the numbers and refreshes the captions.
  void Renumber();

private:
  void Attach(std::unique_ptr<TSurveyNode> node, TSurveyNode* parent, TSurveyNode* before);
  struct TSectionItems {
    std::vector<TXMLNode> Elements;
    std::map<std::string, std::vector<size_t>> ByParent;
    std::vector<bool> Used;
  };
  void AddItems(TSurveyNode* parent, TSectionItems& items, const std::string& parentId);
  std::unique_ptr<TSurveyNode> Detach(TSurveyNode* node);
  void SetParentQuestionId(TSurveyNode* node, const TSurveyNode* parent);
  std::string Caption(const TSurveyNode* node) const;
  bool WasCreatedHere(const TXMLNode& element) const;

  TXMLNode FQuestionnaire;
  std::string FSurveyName;
  std::vector<TXMLNode> FCreated;
  std::unique_ptr<TSurveyNode> FRoot;
};

// A caption's one line of plain text of HTML, cut to 255 characters.
std::string SurveyItemCaption(const std::string& html);
