#pragma once
// A lazily built node tree over the text a TFastXMLReader scans. Each node remembers only
// where it stands in the text (a bookmark); its children are parsed when first asked for; a
// node can be rewritten in place through a TFastXMLWriter without building a DOM.
//
// All nodes of a document share their parser's reading position. Operations that promise to
// keep it (LoadChildNodes, GetXMLKeepPosition, GetEmptyElementXML, EndUpdate) put it back
// through a bookmark. Loading another text frees the tree; a node kept beyond that (one taken
// out of its list with Remove) raises the reader's changed-XML message when used. A node taken
// out with Remove is read through the parser it came from (the document's, or the private
// parser of a replaced ancestor) and must not outlive it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/FastXMLWriter.h"

inline constexpr const char* SFastXMLAlreadyInEditMode =
    "This node is already in edit mode.  Please call EndUpdate() first.";
inline constexpr const char* SFastXMLNotInEditMode =
    "BeginUpdate() must be called prior to calling EndUpdate().";

class TFastXMLParserNode;

// A document reader that inserts its default attributes (for example the qn namespace
// declaration) into every element it reads and keeps the root node of the loaded text.
class TFastXMLParser : public TFastXMLReader {
public:
  TFastXMLParser();
  ~TFastXMLParser() override;

  // The reader's SetStream, then a new tree whose root is the first empty or start element of
  // the text (none when the text has no element); the reader is reset afterwards.
  void SetStream(TStream* stream) override;
  // False when the node is nothing or is read by another parser; otherwise the parser stands
  // on the node afterwards.
  bool SeekNode(TFastXMLParserNode* node);

  TFastXMLParserNode* Root() const { return FRoot.get(); }

private:
  friend class TFastXMLParserNode;
  std::unique_ptr<TFastXMLParserNode> FRoot;
  // The node last sought; not owned, only recorded (positions are always checked through the
  // bookmark).
  TFastXMLParserNode* FCurrentNode = nullptr;
};

// A plain list of nodes; it owns nothing.
class TFastXMLParserNodeList {
public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TFastXMLParserNode* Items(int index) const;  // EListError out of bounds
  TFastXMLParserNode* operator[](int index) const { return Items(index); }
  int Add(TFastXMLParserNode* node);
  void Insert(int index, TFastXMLParserNode* node);
  void Delete(int index);
  int Remove(TFastXMLParserNode* node);  // the index it had, or -1
  int IndexOf(const TFastXMLParserNode* node) const;

private:
  std::vector<TFastXMLParserNode*> FItems;
};

// The children of one node. The list owns its nodes: adding or inserting makes the owner
// their parent; deleting frees; removing hands the node back to the caller. Every change sets
// the changed flag, which parsing the children from the text clears.
class TFastXMLParserChildNodes {
public:
  explicit TFastXMLParserChildNodes(TFastXMLParserNode* owner) : FOwner(owner) {}
  ~TFastXMLParserChildNodes();
  TFastXMLParserChildNodes(const TFastXMLParserChildNodes&) = delete;
  TFastXMLParserChildNodes& operator=(const TFastXMLParserChildNodes&) = delete;

  int Count() const { return static_cast<int>(FItems.size()); }
  TFastXMLParserNode* Items(int index) const;  // EListError out of bounds
  TFastXMLParserNode* operator[](int index) const { return Items(index); }
  int Add(std::unique_ptr<TFastXMLParserNode> node);
  void Insert(int index, std::unique_ptr<TFastXMLParserNode> node);
  void Delete(int index);
  std::unique_ptr<TFastXMLParserNode> Remove(TFastXMLParserNode* node);  // nothing when absent
  int IndexOf(const TFastXMLParserNode* node) const;
  void Clear();

  TFastXMLParserNode* Owner() const { return FOwner; }
  bool Changed() const { return FChanged; }
  void SetChanged(bool value) { FChanged = value; }

private:
  void Release(std::unique_ptr<TFastXMLParserNode>& node);
  TFastXMLParserNode* FOwner;
  std::vector<std::unique_ptr<TFastXMLParserNode>> FItems;
  bool FChanged = false;
};

class TFastXMLParserNode {
public:
  // A node of the document that documentParser reads, not yet placed in the text; give it its
  // XML with SetXML.
  explicit TFastXMLParserNode(TFastXMLParser* documentParser);
  // A node at a bookmark of reader (the document parser or a private one).
  TFastXMLParserNode(TFastXMLParser* documentParser, TFastXMLParser* reader,
                     const TFastXMLBookmark& bookmark);
  virtual ~TFastXMLParserNode();
  TFastXMLParserNode(const TFastXMLParserNode&) = delete;
  TFastXMLParserNode& operator=(const TFastXMLParserNode&) = delete;

  // The first child, or nothing.
  virtual TFastXMLParserNode* GetFirstChild();
  // Parses the direct children from the text, keeping the parser's position.
  virtual void LoadChildNodes();
  virtual std::string GetXMLKeepPosition();
  // Replaces the node's XML: the children are dropped, the next GetParser reads the new text,
  // and every ancestor rebuilds its XML from its children.
  virtual void SetXML(std::string text);
  // With changed children: the start tag, each child's XML and the end tag, a line each. Else
  // the replacement text when SetXML ran, else the element as ReadElementXML gives it (a text
  // node as it stands in the text, entities and all).
  virtual std::string GetXML(bool keepPosition = false);
  // Parsed on first use.
  virtual TFastXMLParserChildNodes& GetChildNodes();
  // The parser that reads this node: the document's, or after SetXML a private one over the
  // new text, made on first use. Nothing for a node that has neither.
  virtual TFastXMLParser* GetParser();
  // A start element's start tag directly followed by its end tag; other nodes' markup.
  virtual std::string GetEmptyElementXML();
  // Makes (or empties) the child list and, when the reader stands on a start element, adds a
  // node for each direct child up to the end tag; recursive parses each child's children too.
  virtual void ParseChildNodes(TFastXMLParser& reader, bool recursive);

  // Starts an edit: the node's writer holds a start element of the node's name with the
  // document's declarations and, with copyAttributes, the node's attributes; the caller
  // writes attribute values into Writer(). EFastXMLError SFastXMLAlreadyInEditMode when an
  // edit is open.
  void BeginUpdate(bool copyAttributes, bool keepContent);
  // Completes the element (with the old content when keepContent was given) and makes it the
  // node's XML. EFastXMLError SFastXMLNotInEditMode without BeginUpdate.
  void EndUpdate();

  TFastXMLWriter* Writer() const { return FWriter.get(); }
  TFastXMLParserNode* Parent() const { return FParent; }
  TFastXMLParser* DocumentParser() const { return FDocumentParser; }
  const TFastXMLBookmark& Bookmark() const { return FBookmark; }
  bool Editing() const { return FEditing; }
  bool HasChildList() const { return FChildNodes != nullptr; }

private:
  friend class TFastXMLParser;
  friend class TFastXMLParserChildNodes;

  TFastXMLParser* FDocumentParser;
  TFastXMLBookmark FBookmark;
  TFastXMLParser* FReader = nullptr;  // the bookmark's reader, typed
  TFastXMLParserNode* FParent = nullptr;
  std::unique_ptr<TFastXMLParserChildNodes> FChildNodes;
  std::unique_ptr<TFastXMLWriter> FWriter;
  bool FEditing = false;
  bool FKeepContent = false;
  std::string FEditName;
  bool FReplaced = false;
  std::string FXML;
  std::unique_ptr<TFastXMLParser> FPrivateParser;
};
