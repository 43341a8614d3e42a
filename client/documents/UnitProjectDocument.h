#pragma once
// Project documents and document templates: their content (one XML text in the bp vocabulary),
// the outline the editor shows over it, the numbering of chapters and sections, the stored form
// sent to the service, and the assembly that turns a document into HTML for the preview and for
// publishing. The outline and the content's elements always stand in the same order: every
// operation here moves both.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

inline constexpr const char* ProjectDocumentNamespace = "UnitFormDocumentEditor";
// The document vocabulary (prefix bp).
inline constexpr const char* DocumentNamespaceURI = "urn:quarnel:project-document:1";
inline constexpr const char* DocumentSelectionNamespaces =
    "xmlns:bp=\"urn:quarnel:project-document:1\" xmlns:qn=\"quarnel-node-2.2\" "
    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"";

inline constexpr const char* SErrorDocumentTooNew =
    "_CErrorDocumentTooNew|The specified document or template was edited with an updated version of the Document "
    "Editor.  To open this document or template, please install the most recent version of the software.";
inline constexpr const char* SErrorNullTitle =
    "_CErrorNullTitle|Each chapter and section must have a valid title. Please enter a valid title.";
inline constexpr const char* SErrorChapterAlreadyExists =
    "_CErrorChapterAlreadyExists|A chapter with this title already exists.  Please enter a different title.";
inline constexpr const char* SErrorSectionAlreadyExists =
    "_CErrorSectionAlreadyExists|A section with this title already exists.  Please enter a different title.";
inline constexpr const char* SErrorCannotCheck =
    "_CErrorCannotCheck|The document cannot be edited once it has been published.  To edit the document, please "
    "unpublish it first.";
inline constexpr const char* SCaptionPageBreak = "_CCaptionPageBreak|(page break)";
// A content without the style sheets that show it.
inline constexpr const char* SErrorNoPageStylesheet =
    "_CErrorNoPageStylesheet|This document or template cannot be shown: its content has no page style sheet.";
inline constexpr const char* SErrorNoDocumentStylesheet =
    "_CErrorNoDocumentStylesheet|This document or template cannot be shown: its content has no document style "
    "sheet.";

QUARNEL_DECLARE_ERROR(EDocumentContentError, EQuarnelError)

enum TOutlineKind { okRoot = 0, okChapter = 1, okSection = 2, okPageBreak = 3 };
enum TOutlineState { osNone = 0, osExcluded = 1, osIncluded = 2, osPageBreak = 3 };

struct TOutlineNode {
  TOutlineKind Kind = okRoot;
  TOutlineState State = osNone;
  TXMLNode Element;
  std::string Caption;
  TOutlineNode* Parent = nullptr;
  std::vector<std::unique_ptr<TOutlineNode>> Children;

  int Index() const;
  TOutlineNode* PreviousSibling() const;
  TOutlineNode* NextSibling() const;
  // The chapter of a section or page break, the node itself for a chapter, else nothing.
  TOutlineNode* Chapter();
};

// The translated texts the content needs; the defaults are the English ones.
struct TDocumentTexts {
  std::string PageBreak = "(page break)";
  std::string TooNew;
  std::string NullTitle;
  std::string ChapterExists;
  std::string SectionExists;
  std::string CannotCheck;
  std::string NoPageStylesheet;
  std::string NoDocumentStylesheet;
  static TDocumentTexts Translated();
};

class TProjectDocumentContent {
public:
  explicit TProjectDocumentContent(TDocumentTexts texts = TDocumentTexts::Translated());

  // Parses the content text; a version above 1 raises SErrorDocumentTooNew, a content without
  // its page or document style sheet the refusal for it, and either leaves the content as it
  // was. Builds the outline with the root caption.
  void Load(const std::string& contentXml, const std::string& rootCaption);
  bool Loaded() const { return static_cast<bool>(FRoot); }
  const TXMLNode& Root() const { return FRoot; }
  // bp:document/xsl:stylesheet and bp:xsl/xsl:stylesheet; nothing when absent.
  TXMLNode PageStylesheet() const;
  TXMLNode DocumentStylesheet() const;
  // Raises the refusal when one of them is missing.
  void RequireStylesheets() const;

  TOutlineNode* RootNode() const { return FRootNode.get(); }
  // Every node in depth-first order, the root first.
  std::vector<TOutlineNode*> Nodes() const;
  void SetRootCaption(const std::string& caption);
  void Renumber();
  static std::string NodeCaption(const TOutlineNode& node, const std::string& pageBreakCaption);

  // ---- Outline operations (each keeps element order equal to node order) ----
  // A new chapter, last or before the chapter of the selection. An empty title sets none.
  TOutlineNode* CreateChapter(TOutlineNode* selected, const std::string& title);
  // A new section (bp:text with one empty p) in the selected chapter, or before the selected
  // section. Nothing when neither a chapter nor a section is selected.
  TOutlineNode* CreateSection(TOutlineNode* selected, const std::string& title);
  // A page break before the selected section or page break; nothing for other nodes (a break at
  // root level would be saved and never shown).
  TOutlineNode* InsertPageBreak(TOutlineNode* selected);
  static bool CanInsertPageBreak(const TOutlineNode* selected);
  void Delete(TOutlineNode* node);
  static bool CanMoveUp(const TOutlineNode* node);
  static bool CanMoveDown(const TOutlineNode* node);
  void MoveUp(TOutlineNode* node);
  void MoveDown(TOutlineNode* node);
  static bool CanDrop(const TOutlineNode* dragged, const TOutlineNode* target);
  void Drop(TOutlineNode* dragged, TOutlineNode* target);
  // A click on the check box of a chapter or section.
  void ToggleCheck(TOutlineNode* node);
  // Raises the empty-title or duplicate-title refusal; false when the title is unchanged.
  bool CheckNewTitle(const TOutlineNode* node, const std::string& title) const;
  void SetTitle(TOutlineNode* node, const std::string& title);
  // Puts a new element in the node's place (a section saved from the editor).
  void ReplaceElement(TOutlineNode* node, const TXMLNode& element);

  // ---- Stored form and assembly ----
  // The content's XML text with no-break spaces as "&#160;".
  std::string StoredText() const;
  // Appends the stored text to the element as its packed CDATA child.
  void StoreTemplateXML(const TXMLNode& element) const;
  // The assembled document (bp:document) before its database fields run. selected: the outline
  // node the preview marks; nothing when publishing.
  TXMLNode AssembleDocument(const TOutlineNode* selected, bool forPublishing) const;
  // The HTML of the document: the assembly, each database field replaced by its output over the
  // project copy (post-processed with the locale definitions), and the document style sheet.
  std::string BuildDocumentHTML(const TXMLNode& projectCopy, const std::string& title, const TXMLNode& locale,
                                const TOutlineNode* selected, bool forPublishing) const;
  // The document style sheet over an assembled document (or what the outline view makes of a part).
  std::string ApplyDocumentStylesheet(const TXMLNode& assembled) const;
  // The page style sheet over the project copy.
  std::string BuildPageHTML(const TXMLNode& projectCopy) const;

private:
  std::unique_ptr<TOutlineNode> BuildNode(const TXMLNode& element, TOutlineKind kind, TOutlineNode* parent);
  // Moves node (with its element) under newParent before `before` (nothing: last).
  void MoveNode(TOutlineNode* node, TOutlineNode* newParent, TOutlineNode* before);
  std::unique_ptr<TOutlineNode> Detach(TOutlineNode* node);
  void Attach(std::unique_ptr<TOutlineNode> node, TOutlineNode* newParent, TOutlineNode* before);
  TOutlineNode* AddNode(TOutlineNode* parent, const TXMLNode& element, TOutlineKind kind);
  void RefreshCaptions();

  TDocumentTexts FTexts;
  mutable TXSLTemplate FDocumentTemplate;
  TXMLDocument FDocument;
  TXMLNode FRoot;
  std::unique_ptr<TOutlineNode> FRootNode;
};

// ---- Texts of the content ----

// The content text of the first qn:document or qn:documenttemplate of an answer (its
// templatexml attribute); empty when there is none.
std::string ContentTextOfAnswer(const std::string& answerText);
// The format version of a content root: absent is 1.
int ContentVersion(const TXMLNode& root);
// The element copy of the project for the database fields: every attribute but namespace
// declarations, every child deep; an empty qn:event without a project.
TXMLNode MakeProjectCopy(const TXMLNode& projectNode);
// "yyyy-mm-ddThh:nn:ss" of the current UTC time.
std::string CurrentUTCTimeText();

// Repairs the nesting HTML allows and XML does not: an end tag for an element left open before
// its parent's end is inserted; a stray end tag is dropped. Line breaks stay only between tags.
std::string TidyXHTML(std::string_view text);
// The section text from the HTML editor made into well-formed XML: paste markers become
// bp:cdata sections, then HTML to XHTML and TidyXHTML.
std::string SectionEditorTextToXHTML(const std::string& html);
// The published file's text from the page's outer HTML: every meta tag removed (either case),
// every character beyond ASCII a numeric character reference.
std::string PublishedFileText(std::string_view html);
// Removes each "<META " ... ">" (and "<meta "), stopping when no ">" follows.
std::string RemoveMetaTags(std::string_view html);
// Characters beyond ASCII as "&#N;" (UTF-8 decoded; a broken sequence byte as itself).
std::string AsciiWithCharacterReferences(std::string_view text);

// ---- Requests (built through the DOM, so ids from answers are escaped) ----
std::string GetDocumentRequest(const std::string& eventDocumentId);
std::string DocumentTemplateRequest(const std::string& templateId, const char* includeTemplate);
std::string PublishDocumentRequest(const std::string& eventId, int publishType, const std::string& documentId,
                                   const std::string& filePath);
std::string UnpublishDocumentRequest(const std::string& eventId, const std::string& documentId);
// "<qn:document xmlns:qn=... internaleventid=... />".
std::string NewDocumentXml(const std::string& eventId);
// A new qn:document or qn:documenttemplate element (its own document) carrying every attribute
// of source except namespace declarations.
TXMLNode CopyForSending(const std::string& elementName, const TXMLNode& source);
