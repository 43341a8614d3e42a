#pragma once
// The node classes of the contract HTML: numbered clause blocks with continuation indentation,
// page breaks, numbering restarts, borderless header and footer tables and document fields.

#include <memory>
#include <string>

#include "client/contractdocs/UnitHtmlToDocx.h"

inline constexpr const char* SContractClauseNotNumbered =
    "This object cannot be accessed as a list paragraph because the clause is not numbered.  To "
    "access this docx object, call GetDocxParagraph() instead.";

// A clause block: its paragraph, numbered or not, then its text and its sub-clauses.
class THtmlNodeToDocxObjectDivContractClauseContent : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  void ConvertChildren() override;
  // A "p" child becomes a clause paragraph, converted and freed at once.
  void ConvertChild() override;
  // The clause blocks around this one.
  virtual int GetDepth() const;
  TDocxDocumentParagraph* GetDocxParagraph() const;
  // EHtmlToDocxError SContractClauseNotNumbered for a clause that is not numbered.
  TDocxDocumentListParagraph* GetDocxListParagraph() const;
  static std::string GetTagName() { return "div"; }
  static std::string GetStyleClass() { return "ContractClause"; }

  bool Indented = false;
  bool Numbered = false;
  bool FirstChildDone = false;
  // The numbering instance of a numbered clause.
  TDocxNumber* Number = nullptr;

private:
  // The number of the nearest restart before this clause in its block or the blocks around
  // it; the document's numbered instance when there is none.
  TDocxNumber* FindNumber() const;
};

// A "p" of clause text: the first shares the clause's number, later ones line up with its text.
class THtmlNodeToDocxObjectDivContractClauseContentParagraph : public THtmlNodeToDocxObjectParagraph {
public:
  using THtmlNodeToDocxObjectParagraph::THtmlNodeToDocxObjectParagraph;
  void CreateDocxObject() override;
};

class THtmlNodeToDocxObjectDivContractClausePageBreak : public THtmlNodeToDocxObjectPageBreak {
public:
  using THtmlNodeToDocxObjectPageBreak::THtmlNodeToDocxObjectPageBreak;
  static std::string GetTagName() { return "div"; }
  static std::string GetStyleClass() { return "ContractClausePageBreak"; }
};

class THtmlNodeToDocxObjectDivContractClauseDocumentRoot : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  static std::string GetTagName() { return "div"; }
  static std::string GetStyleClass() { return "ContractClauseDocumentRoot"; }
};

// Clauses after it in its block, and theirs, count from 1 again.
class THtmlNodeToDocxObjectDivContractClauseRestartNumbering : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void CreateDocxObject() override;
  // Later clauses number from it.
  bool NeededBySiblings() const override { return true; }
  static std::string GetTagName() { return "div"; }
  static std::string GetStyleClass() { return "ContractClauseRestartNumbering"; }
  TDocxNumber* Number = nullptr;
};

class THtmlNodeToDocxObjectTableHeaderFooter : public THtmlNodeToDocxObjectTable {
public:
  using THtmlNodeToDocxObjectTable::THtmlNodeToDocxObjectTable;
  TDocxDocumentTable* CreateTable() override;
  static std::string GetTagName() { return "table"; }
  static std::string GetStyleClass() { return "ContractHeaderFooter"; }
};

class THtmlNodeToDocxObjectTableCellHeaderFooter : public THtmlNodeToDocxObjectTableCell {
public:
  using THtmlNodeToDocxObjectTableCell::THtmlNodeToDocxObjectTableCell;
  void CreateDocxObject() override;
  static std::string GetTagName() { return "td"; }
  static std::string GetStyleClass() { return "ContractHeaderFooter"; }
};

// A field in place of the editor's placeholder span, formatted like the text before it.
class THtmlNodeToDocxObjectDocumentField : public THtmlNodeToDocxObject {
public:
  using THtmlNodeToDocxObject::THtmlNodeToDocxObject;
  void ReadFontStyles() override;
  void ReadTextStyle() override;
  void CreateDocxObject() override;
  // The placeholder's content never reaches the document.
  void ConvertChildren() override;
  // A new field of the subclass's kind at the end of the paragraph.
  virtual TDocxDocumentField* AddDocxField(TDocxDocumentParagraph& paragraph) const = 0;

private:
  THtmlNodeToDocxObject* PreviousSibling() const;
};

template <class TField>
class THtmlNodeToDocxObjectDocumentFieldOf : public THtmlNodeToDocxObjectDocumentField {
public:
  using THtmlNodeToDocxObjectDocumentField::THtmlNodeToDocxObjectDocumentField;
  TDocxDocumentField* AddDocxField(TDocxDocumentParagraph& paragraph) const override {
    return paragraph.AddChild<TField>();
  }
  static std::string GetTagName() { return "span"; }
};

class THtmlNodeToDocxObjectDocumentFieldFileName
    : public THtmlNodeToDocxObjectDocumentFieldOf<TDocxDocumentFieldFileName> {
public:
  using THtmlNodeToDocxObjectDocumentFieldOf::THtmlNodeToDocxObjectDocumentFieldOf;
  static std::string GetStyleClass() { return "mce_DocumentField_FileName"; }
};
class THtmlNodeToDocxObjectDocumentFieldPageNumber
    : public THtmlNodeToDocxObjectDocumentFieldOf<TDocxDocumentFieldPageNumber> {
public:
  using THtmlNodeToDocxObjectDocumentFieldOf::THtmlNodeToDocxObjectDocumentFieldOf;
  static std::string GetStyleClass() { return "mce_DocumentField_PageNumber"; }
};
class THtmlNodeToDocxObjectDocumentFieldDate
    : public THtmlNodeToDocxObjectDocumentFieldOf<TDocxDocumentFieldDate> {
public:
  using THtmlNodeToDocxObjectDocumentFieldOf::THtmlNodeToDocxObjectDocumentFieldOf;
  static std::string GetStyleClass() { return "mce_DocumentField_Date"; }
};

// The contract classes, in their fixed order, after RegisterHtmlToDocxNodeClasses.
void RegisterContractHtmlNodeClasses();
