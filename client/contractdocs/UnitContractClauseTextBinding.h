#pragma once
// What the clause text editors do with clause HTML, without the editor: the stored text turned
// into what the editor shows (clause references carry the referenced clause's current number),
// the editor's HTML turned back into the stored text (contract fields read "%name%"), the
// document fields of header and footer thirds shown by their display names, and the entries of
// the "Insert Field" and "Insert Reference" menus.
//
// The HTML is edited as text: only the content of the placeholder spans changes, every other
// byte stays as it was (blanks between elements included). Carriage-return/line-feed pairs are
// removed both ways. The stored form is UTF-8, which is also the editor's text on this platform.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitHtmlClassList.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"

class TQVContractType;
class TQVSchemaFieldDefinitions;
class TQVUser;

inline constexpr const char* ContractFieldClassPrefix = "mce_ContractField_";
inline constexpr const char* ClauseReferenceClassPrefix = "mce_ClauseReference_";

// Longest menu caption; longer ones keep their first 57 characters and "...".
inline constexpr int MaxClauseMenuCaption = 60;

class TContractClauseTextBinding {
public:
  // The rest of the first class of the class text that begins with the prefix; empty when none
  // does.
  static std::string PlaceholderName(const std::string& classText, const std::string& prefix);
  // Every span with a class that begins with the prefix keeps its start tag and gets content(name) as its
  // only content (escaped as text); its old content, nested elements too, goes.
  static std::string ReplacePlaceholderContents(const std::string& html, const std::string& prefix,
                                                const std::function<std::string(const std::string& name)>& content);
  static std::string RemoveLineBreakPairs(const std::string& text);

  // Stored text -> editor: references show referenceText(clause id).
  static std::string TextForEditor(const std::string& stored,
                                   const std::function<std::string(const std::string& clauseId)>& referenceText);
  // Editor -> stored text: every contract field reads "%name%".
  static std::string TextForStorage(const std::string& editorHtml);
  // A header or footer third for its editor: every document field shows "[display name]"
  // ("[]" for a name that is not one of the three).
  static std::string DocumentFieldsForDisplay(const std::string& html);
  // The translated display name of a document field; empty for an unknown name.
  static std::string DocumentFieldDisplayName(const std::string& fieldName);
  static int DocumentFieldCount() { return 3; }
  static std::string DocumentFieldName(int index);
  static std::string DocumentFieldDisplayName(int index);

  // The number of the clause in the template; a clause the template does not number but the
  // library holds (at its top level, not deleted) reads "[name]"; else the undefined text.
  static std::string ReferenceText(const std::string& clauseId, TQVContractDocumentTemplate* documentTemplate,
                                   TQVContractClauseLibrary* library);

  // A reference menu caption: at most MaxClauseMenuCaption characters (UTF-8 aware).
  static std::string ShortenCaption(const std::string& caption);

  // The variation whose text a clause editor shows: the clause's default variation (made when
  // the clause has none).
  static TQVContractClauseVariation& CurrentVariation(TQVContractClause& clause);
  // Whether a clause's text can be edited on its own: an ordinary clause with fewer than two
  // variations left.
  static bool CanEditClauseText(TQVContractClause* clause);
  // Stores the text in the variation and stamps user and time, unless the text is unchanged and
  // the variation was stamped before. True when something changed.
  static bool SaveVariationText(TQVContractClauseVariation& variation, const std::string& text, TQVUser* user,
                                double now);
};

// One entry of the "Insert Field" menu.
struct TInsertFieldEntry {
  bool Separator = false;
  std::string Caption;
  std::string FieldName;
};

// The fixed contract fields, then (after a separator) the contract type's placed fields, or
// every field definition left when there is no type; each group sorted by caption without
// regard to case, keeping the order of equal captions. A placed field whose definition is not
// among the definitions is left out.
std::vector<TInsertFieldEntry> InsertFieldEntries(TQVContractType* contractType,
                                                  TQVSchemaFieldDefinitions* fieldDefinitions);

// One entry of the "Insert Reference" menu; Children makes it a sub-menu whose own click
// inserts a reference too.
struct TInsertReferenceEntry {
  bool Separator = false;
  std::string Caption;
  TQVContractClause* Clause = nullptr;
  // A clause with sub-clause entries is a sub-menu, even when none of them is listed.
  bool SubMenu = false;
  std::vector<TInsertReferenceEntry> Children;
};

// How the menu asks for a clause that the service has not sent completely yet.
using TClauseReceiver = std::function<void(TQVContractClause& clause)>;

// Template mode (the root is a document root): the root's sub-clauses; clause mode: the root
// clause with its sub-clauses, a separator, then every other top-level library clause. The
// receiver is called for each clause that is not new and not received before it is used.
std::vector<TInsertReferenceEntry> InsertReferenceEntries(TQVContractDocumentTemplate* documentTemplate,
                                                          TQVContractClauseLibrary* library,
                                                          const TClauseReceiver& receive);
