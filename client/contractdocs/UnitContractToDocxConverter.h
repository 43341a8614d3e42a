/*
 * Declares a converter in two layers that turns a document template into HTML and a Word file. The
 * base layer works from a template, a contract type and a variation selection, and splits the job
 * into virtual steps: clause choice, clause text, numbering, reference replacement, header and
 * footer. The derived layer adds a contract and overrides the steps that build the HTML, fetch
 * clause text and format clause numbers, with contract fields resolved to their values. Both
 * layers share one Validation object, where errors make the result invalid and warnings do not.
 */
#pragma once
// The Word document of one contract: the template's clause tree with the chosen variations, the
// clause references resolved to numbers and the contract fields to their values, as one HTML
// text that the HTML-to-DOCX conversion writes. Problems are collected, not raised, so that all
// of them can be shown at once.

#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "platform/rtl/Exceptions.h"

// Forward declarations are enough because this header uses these types only through pointers and
// references. A source file that reaches into one of them has to include its header itself.
class TQVContract;
class TQVContractType;
class TQVSchemaFieldDefinitions;
class TQVTextStyles;
class THtmlToDocxConverter;
class THtmlToDocxReader;
class THtmlNodeToDocxObject;
class TDocxFile;

// The three errors are siblings under EQuarnelError rather than derived from one another, so a
// handler for the validation error does not also take the warning. Record depends on that
// difference to choose the list.
QUARNEL_DECLARE_ERROR(EContractToDocxConverterError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EContractToDocxConverterValidationError, EQuarnelError)
QUARNEL_DECLARE_ERROR(EContractToDocxConverterValidationWarning, EQuarnelError)

inline constexpr const char* SErrorVariationSelectionNotSpecified =
    "_CErrorVariationSelectionNotSpecified|One or more of the clauses require a variation to be selected.  Please "
    "specify the variations to use and try again.";
// Messages consist of a key, a bar and the English text. Those with a %s take exactly one name, so
// a changed text has to keep its single placeholder.
inline constexpr const char* SErrorUndefinedClauseReference =
    "_CErrorUndefinedClauseReference|The clause reference \"%s\" is undefined.";
inline constexpr const char* SErrorNoFieldDefinition = "_CErrorNoFieldDefinition|The contract field \"%s\" does not exist.";
inline constexpr const char* SErrorFieldNotInContractType =
    "_CErrorFieldNotInContractType|The field \"%s\" is not specified within this contract type.";
inline constexpr const char* SErrorNoFieldValue =
    "_CErrorNoFieldValue|The value for field \"%s\" has not been defined for this contract.";
inline constexpr const char* SErrorBlankFieldValue = "_CErrorBlankFieldValue|The value for field \"%s\" is blank.";
inline constexpr const char* SErrorNotFixedField = "_CErrorNotFixedField|The field \"%s\" is not a fixed field.";
inline constexpr const char* SErrorConverterNotInitialized =
    "_CErrorConverterNotInitialized|The contract, its field definitions, the variation choices and a template are "
    "needed to build the document.";
inline constexpr const char* SMessageValidationSuccessful =
    "_CMessageValidationSuccessful|No errors or warnings occurred during validation.";
inline constexpr const char* SErrorCannotGeneratePreview =
    "_CErrorCannotGeneratePreview|One or more validation errors are preventing the document from being created.  "
    "Please correct the errors and try again.";

// Neither of the two prefixes is contained in the other, so a search for clause reference spans
// never matches a contract field span. The markup in the clause texts has to carry exactly these
// spellings.
inline constexpr const char* ClauseReferencePrefix = "mce_ClauseReference_";
inline constexpr const char* ContractFieldPrefix = "mce_ContractField_";
inline constexpr const char* MissingValueText = "__________";

class TContractToDocxConverterValidation {
public:
  std::vector<std::string> Errors;
  std::vector<std::string> Warnings;
  // Both lists only grow until they are cleared, so messages of an earlier run would otherwise be
  // reported again with the new ones.
  void Clear() {
    Errors.clear();
    Warnings.clear();
  }
  // Warnings do not count here: no errors and three warnings still make a valid result.
  bool IsValid() const { return Errors.empty(); }
};

class TContractFixedFields {
public:
  // The number is written by hand and not derived from the getters below, so a new fixed field
  // needs this count, the name lookups and a getter changed together.
  static int Count() { return 4; }
  static bool IsFixedField(const std::string& name);
  static int IndexOf(const std::string& name);
  static std::string GetFixedFieldValue(TQVContract& contract, int index);
  static std::string GetFieldName(int index);
  static std::string GetDisplayName(int index);
  static std::string GetContractName(TQVContract& contract);
  static std::string GetInternalParties(TQVContract& contract);
  static std::string GetExternalParties(TQVContract& contract);
  static std::string GetContractOwner(TQVContract& contract);
  static std::string GetPartyNames(TQVContract& contract, int userType);
};

class TContractToDocxConverterBase {
public:
  TContractToDocxConverterBase() = default;
  // Defined out of line because TextStyles is a unique_ptr to a type that is only declared here;
  // deleting it needs the full type.
  virtual ~TContractToDocxConverterBase();

  virtual void WriteDocx(const std::string& html, const std::string& fileName);
  virtual void BuildHtml(std::string& html);
  virtual void SetTemplate(TQVContractDocumentTemplate* documentTemplate);
  virtual void SetContractType(TQVContractType* contractType);
  virtual void WriteClause(TQVContractClause& clause, std::string& out);
  virtual void GetClauseText(TQVContractClause& clause, std::string& text);
  virtual bool IncludeClause(TQVContractClause& clause);
  virtual TContractClauseVariationSelection* GetClauseSelection(TQVContractClause& clause);
  virtual TQVContractClauseVariation* GetClauseVariation(TQVContractClause& clause);
  // The template's levels into every numbered definition of the package; bullets stay.
  virtual void ApplyNumbering(TDocxFile& docxFile);
  virtual void ResolveClauseReferences(const std::string& text, std::string& result);
  virtual void FormatClauseNumber(const std::string& clauseId, std::string& text);
  virtual void BuildHeaderFooterHtml(const std::string& left, const std::string& center, const std::string& right,
                                     std::string& html);
  virtual void WriteHeader(THtmlToDocxConverter& converter);
  virtual void WriteFooter(THtmlToDocxConverter& converter);
  // Called for every converted node: a file-name field shows the written file's name.
  virtual void FillDocumentField(THtmlToDocxReader& sender, THtmlNodeToDocxObject& node);
  void Validate();

  // The plain pointers start as null and say nothing about lifetime: the objects behind them have
  // to exist for as long as the converter uses them. TextStyles is the exception, held and freed
  // by this object.
  TQVContractDocumentTemplate* Template = nullptr;
  TQVContractType* ContractType = nullptr;
  TQVSchemaFieldDefinitions* FieldDefinitions = nullptr;
  std::unique_ptr<TQVTextStyles> TextStyles;
  TContractToDocxConverterValidation Validation;
  TContractDocumentVariationSelection* VariationSelection = nullptr;
  std::string FileName;

protected:
  // Replaces every span whose class holds the prefix; replace answers the span's new text.
  void ResolveReferences(const std::string& text, const std::string& prefix,
                         std::string (TContractToDocxConverterBase::*replace)(const std::string& startTag,
                                                                               const std::string& name),
                         std::string& result);
  std::string ResolveClauseReference(const std::string& startTag, const std::string& id);
  // The exception's message goes to Warnings for a warning and to Errors otherwise.
  void Record(const std::exception_ptr& error);

private:
  std::vector<std::string> FPath;
};

class TContractToDocxConverter : public TContractToDocxConverterBase {
public:
  TContractToDocxConverter() = default;
  ~TContractToDocxConverter() override;

  // Takes every input in one call. They arrive as plain pointers, so the caller keeps them alive
  // until the document has been written.
  void Initialize(TQVContract* contract, TQVContractType* contractType, TQVContractDocumentTemplate* documentTemplate,
                  TQVSchemaFieldDefinitions* fieldDefinitions, TContractDocumentVariationSelection* variationSelection);
  void SetContract(TQVContract* contract);
  void LoadTextStyles();
  void SaveToFile(const std::string& fileName);
  void BuildHtml(std::string& html) override;
  void GetClauseText(TQVContractClause& clause, std::string& text) override;
  void FormatClauseNumber(const std::string& clauseId, std::string& text) override;
  void ResolveFieldReferences(const std::string& text, std::string& result);

  TQVContract* Contract = nullptr;
  std::string Html;

protected:
  // Has the signature ResolveReferences expects of its replace argument, but belongs to the
  // derived class. A pointer to it needs a static_cast to the base member type, which is valid
  // only because the object really is a TContractToDocxConverter.
  std::string ResolveFieldReference(const std::string& startTag, const std::string& name);
  std::string ResolveSchemaField(const std::string& name);
};
