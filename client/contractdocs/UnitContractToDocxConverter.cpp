/*
 * Turns a contract template and the variations chosen for its clauses into one HTML string, and
 * that string into a docx file. The base class walks the clause tree, writes a div per included
 * clause and resolves references to clause numbers; TContractToDocxConverter adds the contract's
 * field values and the text styles. Initialize has to come first, as it loads the objects and
 * checks them; SaveToFile then builds the HTML, converts it, adds header, footer and numbering,
 * and saves. A reference that cannot be resolved is recorded in Validation and replaced by
 * MissingValueText, while a missing object or variation choice throws and ends the build.
 */
#include "client/contractdocs/UnitContractToDocxConverter.h"

#include <exception>

#include "GLOBAL/FastXMLReader.h"
#include "client/contractdocs/UnitDocxFile.h"
#include "client/contractdocs/UnitDocxNumbering.h"
#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitHtmlToDocxContract.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitTextStyleConverter.h"
#include "client/contractdocs/UnitTextStyles.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "platform/rtl/SysUtils.h"

namespace {

const std::string ConverterNamespace = "UnitContractToDocxConverter";
std::string ConverterText(const char* literal) { return Translate(ConverterNamespace, literal); }

// The position in this array is the field's index: DisplayNames and the cases of
// GetFixedFieldValue follow the same order, so a new field has to be added at the same place in
// all three.
const char* const FieldNames[] = {"_CArrayFixedFieldFieldNames|ContractName", "_CArrayFixedFieldFieldNames|InternalParties",
                                  "_CArrayFixedFieldFieldNames|ExternalParties",
                                  "_CArrayFixedFieldFieldNames|ContractOwner"};
const char* const DisplayNames[] = {
    "_CArrayFixedFieldDisplayNames|Contract Name", "_CArrayFixedFieldDisplayNames|Internal Parties",
    "_CArrayFixedFieldDisplayNames|External Parties", "_CArrayFixedFieldDisplayNames|Contract Owner"};

// Asks the server for an object only when it is not new and not yet marked as received, so calling
// this repeatedly costs no further requests once the mark is set. The cache is cleared after a
// request so that values read earlier do not outlive the new data.
template <class T>
void RequestWhenNeeded(T& object) {
  if (!object.IsNew() && !object.GetReceived().GetAsBoolean()) {
    RequestDataObject(*GQuarnelServer, object);
    object.ClearCache();
  }
}

// Loads the clause before its entries are read, since the sub-clause list is part of what the
// request brings, and then goes down depth first. The path holds the clauses from the root to this
// one while the guard lives. Deleted entries are not followed, just as WriteClause leaves them
// out.
void LoadTemplateClauses(TQVContractClause& clause, std::vector<std::string>& path) {
  RequestWhenNeeded(clause);
  TClausePathGuard guard(path, clause);
  TQVContractSubClauseList& entries = clause.GetSubClauses().GetList();
  for (int i = 0; i < entries.Count(); ++i)
    if (!entries.GetItem(i).GetIsDeleted().GetAsBoolean()) LoadTemplateClauses(entries.GetItem(i).GetClause(), path);
}

// The class names are the link to the HTML conversion, which gets nothing else to tell the clause
// types apart. Every type not named here falls to the restart-numbering class.
const char* ClassOf(TQVContractClauseType type) {
  switch (type) {
    case cctClause: return "ContractClause";
    case cctDocumentRoot: return "ContractClauseDocumentRoot";
    case cctPageBreak: return "ContractClausePageBreak";
    default: return "ContractClauseRestartNumbering";
  }
}

// The value of the class attribute of a start tag, or empty.
std::string ClassAttribute(const std::string& startTag) {
  // Double quotes are tried first, then single ones, and the value runs to the next quote of the
  // same kind.
  for (const char quote : {'"', '\''}) {
    const std::string key = std::string("class=") + quote;
    size_t at = startTag.find(key);
    // The match must follow white space, so that the end of a longer attribute name such as
    // data-class= is passed over and the search goes on behind it.
    while (at != std::string::npos && at > 0 && startTag[at - 1] != ' ' && startTag[at - 1] != '\t' &&
           startTag[at - 1] != '\n')
      at = startTag.find(key, at + 1);
    if (at == std::string::npos) continue;
    const size_t begin = at + key.size();
    const size_t end = startTag.find(quote, begin);
    if (end != std::string::npos) return startTag.substr(begin, end - begin);
  }
  return {};
}

// The character after "<span" has to end the tag name, so "<span>" and "<span class" count and
// "<spanner>" does not. Text that stops right after "<span" gives '\0' and is refused too.
bool IsSpanStart(const std::string& text, size_t at) {
  if (text.compare(at, 5, "<span") != 0) return false;
  const char next = at + 5 < text.size() ? text[at + 5] : '\0';
  return next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r';
}

}  // namespace

// ---- TContractFixedFields ----

bool TContractFixedFields::IsFixedField(const std::string& name) {
  for (int i = 0; i < Count(); ++i)
    if (GetFieldName(i) == name) return true;
  return false;
}

// Throws for an unknown name, so callers ask IsFixedField first. Both compare with the translated
// field names, not with the literals in the array.
int TContractFixedFields::IndexOf(const std::string& name) {
  for (int i = 0; i < Count(); ++i)
    if (GetFieldName(i) == name) return i;
  throw EContractToDocxConverterError(Format(ConverterText(SErrorNotFixedField), {name}));
}

std::string TContractFixedFields::GetFieldName(int index) { return ConverterText(FieldNames[index]); }
std::string TContractFixedFields::GetDisplayName(int index) { return ConverterText(DisplayNames[index]); }

// An index outside 0 to 3 gives an empty text, which ResolveFieldReference treats as a blank
// value.
std::string TContractFixedFields::GetFixedFieldValue(TQVContract& contract, int index) {
  switch (index) {
    case 0: return GetContractName(contract);
    case 1: return GetInternalParties(contract);
    case 2: return GetExternalParties(contract);
    case 3: return GetContractOwner(contract);
    default: return {};
  }
}

std::string TContractFixedFields::GetContractName(TQVContract& contract) { return contract.GetName().GetAsString(); }
std::string TContractFixedFields::GetInternalParties(TQVContract& contract) {
  return GetPartyNames(contract, cputInternal);
}
std::string TContractFixedFields::GetExternalParties(TQVContract& contract) {
  return GetPartyNames(contract, cputExternal);
}

// A contract without an owner gives an empty text rather than a lone space, so that it is reported
// as blank.
std::string TContractFixedFields::GetContractOwner(TQVContract& contract) {
  TQVContractPartyAttendee* owner = contract.GetOwner();
  if (owner == nullptr) return {};
  return owner->GetFirstName().GetAsString() + " " + owner->GetLastName().GetAsString();
}

std::string TContractFixedFields::GetPartyNames(TQVContract& contract, int userType) {
  std::string names;
  TQVContractPartyList& parties = contract.GetParties().GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractParty& party = parties.GetItem(i);
    // A party without a user type belongs to neither side and is left out of both lists.
    if (party.GetIsDeleted().GetAsBoolean() || !party.GetPermissionUserTypeID().HasValue() ||
        party.GetPermissionUserTypeID().GetAsInteger() != userType)
      continue;
    names += party.GetName().GetAsString() + ", ";
  }
  // Each name was added with ", " behind it, so the last two characters go: "A, B, " becomes "A,
  // B". The check for empty keeps the size from wrapping below zero when no party matched.
  if (!names.empty()) names.resize(names.size() - 2);
  return names;
}

// ---- TContractToDocxConverterBase ----

TContractToDocxConverterBase::~TContractToDocxConverterBase() = default;

// Loads the template and its whole clause tree up front, so that the later walk in WriteClause
// finds the clauses in memory. Null is accepted and only clears the template; BuildHtml refuses to
// run without one.
void TContractToDocxConverterBase::SetTemplate(TQVContractDocumentTemplate* documentTemplate) {
  Template = documentTemplate;
  if (Template == nullptr) return;
  RequestWhenNeeded(*Template);
  std::vector<std::string> path;
  LoadTemplateClauses(Template->GetRootClause(), path);
}

// The schema is requested separately after the type, because ResolveSchemaField looks up fields in
// it. A new type exists only locally and is used as it stands.
void TContractToDocxConverterBase::SetContractType(TQVContractType* contractType) {
  ContractType = contractType;
  if (ContractType == nullptr || ContractType->IsNew()) return;
  RequestWhenNeeded(*ContractType);
  RequestWhenNeeded(ContractType->GetSchema());
}

// Runs the build for its side effect: the HTML is dropped, and the warnings and errors found on
// the way stay in Validation.
void TContractToDocxConverterBase::Validate() {
  std::string html;
  BuildHtml(html);
}

void TContractToDocxConverterBase::BuildHtml(std::string& html) {
  // Cleared before anything else, so that the messages belong to this build alone.
  Validation.Clear();
  if (Template == nullptr || VariationSelection == nullptr)
    throw EContractToDocxConverterError(ConverterText(SErrorConverterNotInitialized));
  FPath.clear();
  html.clear();
  WriteClause(Template->GetRootClause(), html);
}

// Writes the clause and, inside its div, the sub-clauses in list order. A clause that is not
// included returns before the recursion, so its whole subtree disappears with it.
void TContractToDocxConverterBase::WriteClause(TQVContractClause& clause, std::string& out) {
  if (!IncludeClause(clause)) return;
  TClausePathGuard guard(FPath, clause);
  const TQVContractClauseType type = clause.GetContractClauseTypeID().GetValue();
  out += std::string("<div class=\"") + ClassOf(type) + "\"";
  if (type == cctClause) {
    // No line breaks around the text: text typed without a paragraph of its own is a text node
    // of the div, and line breaks there would become part of its runs.
    out += std::string(" indented=\"") + (clause.GetIndented().GetAsBoolean() ? "1" : "0") + "\" numbered=\"" +
           (clause.GetNumbered().GetAsBoolean() ? "1" : "0") + "\">";
    std::string text;
    GetClauseText(clause, text);
    out += text;
  } else {
    // The other types have no text of their own. Page breaks and numbering restarts stay empty
    // divs, while the document root goes on to its sub-clauses below.
    out += ">\r\n";
  }
  if (type == cctClause || type == cctDocumentRoot) {
    TQVContractSubClauseList& entries = clause.GetSubClauses().GetList();
    for (int i = 0; i < entries.Count(); ++i)
      if (!entries.GetItem(i).GetIsDeleted().GetAsBoolean()) WriteClause(entries.GetItem(i).GetClause(), out);
  }
  out += "</div>\r\n";
}

// Structural entries are always kept; a text clause is kept only when a variation can be
// determined for it.
bool TContractToDocxConverterBase::IncludeClause(TQVContractClause& clause) {
  if (clause.GetContractClauseTypeID().GetValue() != cctClause) return true;
  return GetClauseVariation(clause) != nullptr;
}

// Null means that the selection does not know the clause, which leaves it out. A choice still open
// throws instead, and since nothing in the walk catches it, the build stops rather than produce a
// document with a silently missing clause.
TContractClauseVariationSelection* TContractToDocxConverterBase::GetClauseSelection(TQVContractClause& clause) {
  TContractClauseVariationSelection* selection =
      VariationSelection->GetClauseSelections().FindByClauseID(clause.GetContractClauseID().GetAsString());
  if (selection != nullptr && selection->NeedsChoice() && !selection->HasChoice())
    throw EContractToDocxConverterError(ConverterText(SErrorVariationSelectionNotSpecified));
  return selection;
}

// A selected variation wins. Without one, a single available variation is taken when no choice is
// needed; in all other cases, such as none available, the result is null and the clause is
// dropped.
TQVContractClauseVariation* TContractToDocxConverterBase::GetClauseVariation(TQVContractClause& clause) {
  TContractClauseVariationSelection* selection = GetClauseSelection(clause);
  if (selection == nullptr) return nullptr;
  if (selection->SelectedVariation() != nullptr) return selection->SelectedVariation();
  if (!selection->NeedsChoice() && selection->GetAvailableVariations().Count() == 1)
    return selection->GetAvailableVariations().GetItem(0);
  return nullptr;
}

void TContractToDocxConverterBase::GetClauseText(TQVContractClause& clause, std::string& text) {
  TQVContractClauseVariation* variation = GetClauseVariation(clause);
  const std::string raw = variation ? variation->GetClauseText().GetAsString() : std::string();
  ResolveClauseReferences(raw, text);
}

void TContractToDocxConverterBase::ResolveClauseReferences(const std::string& text, std::string& result) {
  ResolveReferences(text, ClauseReferencePrefix, &TContractToDocxConverterBase::ResolveClauseReference, result);
}

// Without a contract and a selection the number is formed from the template alone.
// TContractToDocxConverter passes both.
void TContractToDocxConverterBase::FormatClauseNumber(const std::string& clauseId, std::string& text) {
  TContractDocumentNumberingLevelFormatter::GetClauseNumberText(clauseId, Template, true, nullptr, nullptr, text);
}

// Copies the text and replaces each span whose class contains the prefix, content included, by
// what the replace method returns. Spans are found by plain text search, not by an XML parser, so
// incomplete markup is passed through instead of failing. The rest of the class value up to the
// next space is handed over as the name.
void TContractToDocxConverterBase::ResolveReferences(
    const std::string& text, const std::string& prefix,
    std::string (TContractToDocxConverterBase::*replace)(const std::string&, const std::string&), std::string& result) {
  result.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t start = text.find("<span", at);
    if (start == std::string::npos) break;
    const size_t tagEnd = text.find('>', start);
    if (!IsSpanStart(text, start) || tagEnd == std::string::npos) {
      // Not a span, or a tag that never closes: only the five characters of "<span" are copied,
      // and the search goes on right behind them.
      result.append(text, at, start + 5 - at);
      at = start + 5;
      continue;
    }
    const std::string startTag = text.substr(start, tagEnd + 1 - start);
    const std::string cls = ClassAttribute(startTag);
    const size_t p = cls.find(prefix);
    if (p == std::string::npos) {
      // Only the start tag of a foreign span is copied, so spans nested in its content are still
      // examined.
      result.append(text, at, tagEnd + 1 - at);
      at = tagEnd + 1;
      continue;
    }
    const size_t nameBegin = p + prefix.size();
    // When no space follows, find returns npos; the length is then very large and substr cuts it
    // to the end of the value.
    const std::string name = cls.substr(nameBegin, cls.find(' ', nameBegin) - nameBegin);
    // The span's content goes with it, up to its own end tag.
    size_t end = tagEnd + 1;
    // A self-closing tag has "/" just before ">" and no content to skip. Otherwise nested spans
    // are counted: in "<span>a<span>b</span>c</span>" the depth goes 1, 2, 1, 0, and the end lies
    // behind the second end tag. Without an end tag the rest of the text is taken.
    if (startTag[startTag.size() - 2] != '/') {
      int depth = 1;
      while (depth > 0) {
        const size_t open = text.find("<span", end);
        const size_t close = text.find("</span>", end);
        if (close == std::string::npos) {
          end = text.size();
          break;
        }
        if (open != std::string::npos && open < close && IsSpanStart(text, open)) {
          ++depth;
          end = open + 5;
        } else {
          --depth;
          end = close + 7;
        }
      }
    }
    result.append(text, at, start - at);
    result += (this->*replace)(startTag, name);
    at = end;
  }
  if (at < text.size()) result.append(text, at, std::string::npos);
  // Line break pairs are removed because they would become part of the document's runs: "a\r\nb"
  // becomes "ab". A single "\r" or "\n" stays.
  std::string cleaned;
  cleaned.reserve(result.size());
  for (size_t i = 0; i < result.size(); ++i) {
    if (result[i] == '\r' && i + 1 < result.size() && result[i + 1] == '\n') {
      ++i;
      continue;
    }
    cleaned += result[i];
  }
  result.swap(cleaned);
}

// Rethrows the error to sort it by its type. The warning handler has to stand first, as the
// general one would otherwise take warnings deriving from std::exception and list them as errors.
// Has to be given a real exception; callers pass the one they are handling.
void TContractToDocxConverterBase::Record(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EContractToDocxConverterValidationWarning& warning) {
    Validation.Warnings.push_back(warning.what());
  } catch (const std::exception& other) {
    Validation.Errors.push_back(other.what());
  }
}

std::string TContractToDocxConverterBase::ResolveClauseReference(const std::string& startTag, const std::string& id) {
  try {
    std::string number;
    FormatClauseNumber(id, number);
    std::string undefined;
    // The number text for the id "-1" serves as the sample of an undefined clause: a reference
    // that gives the same text is taken as pointing to nothing and becomes a warning.
    TContractDocumentNumberingLevelFormatter::GetClauseNumberText("-1", Template, true, nullptr, nullptr, undefined);
    if (number == undefined)
      throw EContractToDocxConverterValidationWarning(Format(ConverterText(SErrorUndefinedClauseReference), {id}));
    // Escaped: the conversion reads the text as XML.
    return startTag + XMLEncode(number) + "</span>";
  } catch (...) {
    Record(std::current_exception());
    return MissingValueText;
  }
}

// All three cells are written even when a part is empty, so a centre text on its own still stands
// in the middle column.
void TContractToDocxConverterBase::BuildHeaderFooterHtml(const std::string& left, const std::string& center,
                                                         const std::string& right, std::string& html) {
  html = "<table class=\"ContractHeaderFooter\">\r\n<tr>\r\n";
  const std::pair<const char*, const std::string*> cells[] = {{"left", &left}, {"center", &center}, {"right", &right}};
  for (const auto& [align, part] : cells)
    html += std::string("<td class=\"ContractHeaderFooter\" style=\"text-align: ") + align + "\">\r\n" + *part +
            "\r\n</td>\r\n";
  html += "</tr>\r\n</table>\r\n";
}

// Needs the converted document, since the header is attached to the section properties of its
// body. With all three parts empty no header is added. The template says whether to suppress the
// first page, and the call expects the opposite, hence the negation.
void TContractToDocxConverterBase::WriteHeader(THtmlToDocxConverter& converter) {
  TQVContractDocumentTemplateProperties& properties = Template->GetProperties();
  const std::string left = properties.GetHeaderLeft().GetAsString();
  const std::string center = properties.GetHeaderCenter().GetAsString();
  const std::string right = properties.GetHeaderRight().GetAsString();
  if (left.empty() && center.empty() && right.empty()) return;
  std::string html;
  BuildHeaderFooterHtml(left, center, right, html);
  AddDocxHeaders(converter, *converter.GetDocxFile().DocumentFile.Document().Body()->SectionProperties(), html,
                 !properties.GetHeaderSuppressFirstPage().GetAsBoolean());
}

// The footer has its own texts and its own first-page setting, so it can be present without a
// header and the reverse.
void TContractToDocxConverterBase::WriteFooter(THtmlToDocxConverter& converter) {
  TQVContractDocumentTemplateProperties& properties = Template->GetProperties();
  const std::string left = properties.GetFooterLeft().GetAsString();
  const std::string center = properties.GetFooterCenter().GetAsString();
  const std::string right = properties.GetFooterRight().GetAsString();
  if (left.empty() && center.empty() && right.empty()) return;
  std::string html;
  BuildHeaderFooterHtml(left, center, right, html);
  AddDocxFooters(converter, *converter.GetDocxFile().DocumentFile.Document().Body()->SectionProperties(), html,
                 !properties.GetFooterSuppressFirstPage().GetAsBoolean());
}

void TContractToDocxConverterBase::WriteDocx(const std::string& html, const std::string& fileName) {
  // Set before the conversion, because FillDocumentField reads it while ConvertHtml is running.
  FileName = fileName;
  // Declared before the converter, which gets only a raw pointer to the styles; in this order they
  // are destroyed after it.
  std::unique_ptr<TTextStyles> styles;
  if (TextStyles) styles = TTextStyleConverter::Convert(*TextStyles);
  THtmlToDocxConverter converter;
  if (styles) converter.SetTextStyles(styles.get());
  converter.OnNodeConverted = [this](THtmlToDocxReader& sender, THtmlNodeToDocxObject& node) {
    FillDocumentField(sender, node);
  };
  converter.ConvertHtml(html);
  WriteHeader(converter);
  WriteFooter(converter);
  // Comes after the conversion and before saving, as it changes numbering definitions already
  // present in the docx file.
  ApplyNumbering(converter.GetDocxFile());
  converter.SaveToFile(fileName);
}

// Called for the nodes converted; acts only on file name fields and puts in the name without its
// folder.
void TContractToDocxConverterBase::FillDocumentField(THtmlToDocxReader&, THtmlNodeToDocxObject& node) {
  if (dynamic_cast<THtmlNodeToDocxObjectDocumentFieldFileName*>(&node) == nullptr) return;
  if (auto* field = dynamic_cast<TDocxDocumentField*>(node.DocxObject)) field->GetRun()->SetText(ExtractFileName(FileName));
}

void TContractToDocxConverterBase::ApplyNumbering(TDocxFile& docxFile) {
  static const char* const Formats[] = {"decimal", "upperLetter", "lowerLetter", "upperRoman", "lowerRoman"};
  TQVContractDocumentTemplateNumberingLevels& levels = Template->GetProperties().GetNumberingLevels();
  TDocxObjectList& definitions = docxFile.NumberingFile.Numbering().Children();
  for (int d = 0; d < definitions.Count(); ++d) {
    auto* definition = dynamic_cast<TDocxAbstractNumber*>(definitions.Items(d));
    // Only the clause numbering follows the template; a list of a clause's text keeps its own.
    if (definition == nullptr || dynamic_cast<TDocxAbstractNumberList*>(definition) != nullptr) continue;
    for (int l = 1; l <= TQVContractDocumentTemplateNumberingLevel::GetMaxLevel(); ++l) {
      TQVContractDocumentTemplateNumberingLevel* level = levels.FindByLevel(l);
      // A level the template does not define keeps the format it has.
      if (level == nullptr) continue;
      // Template levels count from 1 and docx levels from 0, so template level 3 is docx level 2.
      // A missing docx level is added.
      TDocxNumberLevel* docxLevel = definition->FindLevel(l - 1);
      if (docxLevel == nullptr) docxLevel = definition->AddNumberLevel(l - 1);
      const int style = level->GetNumberingLevelStyleID().GetAsInteger();
      // The range check protects the array access; with any other style the number format stays as
      // it is.
      if (style >= 0 && style <= 4) docxLevel->GetNumberFormat()->SetVal(Formats[style]);
      std::string text;
      const int preceding = level->GetIncludePrecedingLevelCount().GetAsInteger();
      // Puts the numbers of the preceding levels in front. Level 3 with one preceding level,
      // prefix "(" and suffix ")" gives "%2.(%3)". A count beyond the top is cut by the check for
      // 1: level 2 with five preceding levels gets just "%1." in front.
      for (int i = l - preceding; i < l; ++i)
        if (i >= 1) text += "%" + std::to_string(i) + ".";
      docxLevel->GetLevelText()->SetVal(text + level->GetPrefix().GetAsString() + "%" + std::to_string(l) +
                                        level->GetSuffix().GetAsString());
    }
  }
}

// ---- TContractToDocxConverter ----

TContractToDocxConverter::~TContractToDocxConverter() = default;

void TContractToDocxConverter::Initialize(TQVContract* contract, TQVContractType* contractType,
                                          TQVContractDocumentTemplate* documentTemplate,
                                          TQVSchemaFieldDefinitions* fieldDefinitions,
                                          TContractDocumentVariationSelection* variationSelection) {
  SetContract(contract);
  SetContractType(contractType);
  // Without a template of its own the call falls back to that of the contract type, which is why
  // the type has to be loaded first.
  if (documentTemplate == nullptr && contractType != nullptr)
    documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&contractType->GetDocumentTemplate());
  SetTemplate(documentTemplate);
  FieldDefinitions = fieldDefinitions;
  VariationSelection = variationSelection;
  // Drops the HTML kept from an earlier contract or selection, so that the next BuildHtml really
  // builds.
  Html.clear();
  // Checked last, when the fallback template is known. The contract type may be null;
  // ResolveSchemaField then skips its check against the type.
  if (Contract == nullptr || FieldDefinitions == nullptr || VariationSelection == nullptr || Template == nullptr)
    throw EContractToDocxConverterError(ConverterText(SErrorConverterNotInitialized));
}

// The schema instance is requested as well, since the values of custom fields are read from it.
void TContractToDocxConverter::SetContract(TQVContract* contract) {
  Contract = contract;
  if (Contract == nullptr || Contract->IsNew()) return;
  RequestWhenNeeded(*Contract);
  RequestWhenNeeded(Contract->GetSchemaInstance());
}

// Requested once per converter. The member is set only after the request has succeeded, so a
// failed one is tried again on the next call.
void TContractToDocxConverter::LoadTextStyles() {
  if (TextStyles) return;
  auto styles = TQVTextStyles::Create();
  RequestDataObject(*GQuarnelServer, *styles);
  TextStyles = std::move(styles);
}

void TContractToDocxConverter::SaveToFile(const std::string& fileName) {
  LoadTextStyles();
  std::string html;
  BuildHtml(html);
  WriteDocx(html, fileName);
}

// Builds once and then returns the kept HTML, so validating before saving does not repeat the
// work, and Validation keeps the messages of that one build. Changes to the selection after the
// first build show only after Initialize has emptied Html.
void TContractToDocxConverter::BuildHtml(std::string& html) {
  if (Html.empty()) TContractToDocxConverterBase::BuildHtml(Html);
  html = Html;
}

// Clause numbers are resolved first and the field references in that result second, so both kinds
// can stand in one clause text.
void TContractToDocxConverter::GetClauseText(TQVContractClause& clause, std::string& text) {
  std::string withNumbers;
  TContractToDocxConverterBase::GetClauseText(clause, withNumbers);
  ResolveFieldReferences(withNumbers, text);
}

void TContractToDocxConverter::FormatClauseNumber(const std::string& clauseId, std::string& text) {
  TContractDocumentNumberingLevelFormatter::GetClauseNumberText(clauseId, Template, true, Contract, VariationSelection,
                                                                text);
}

// The cast makes a method of this class fit the base class's pointer type. This is valid because
// ResolveReferences calls it on this same object, which is a TContractToDocxConverter.
void TContractToDocxConverter::ResolveFieldReferences(const std::string& text, std::string& result) {
  ResolveReferences(text, ContractFieldPrefix,
                    static_cast<std::string (TContractToDocxConverterBase::*)(const std::string&, const std::string&)>(
                        &TContractToDocxConverter::ResolveFieldReference),
                    result);
}

// Fixed fields come before custom ones, so a custom field with the same name is not reached.
// Whatever goes wrong, a blank value included, is recorded and the placeholder returned, so one
// bad field does not stop the document.
std::string TContractToDocxConverter::ResolveFieldReference(const std::string& startTag, const std::string& name) {
  try {
    std::string value = TContractFixedFields::IsFixedField(name)
                            ? TContractFixedFields::GetFixedFieldValue(*Contract, TContractFixedFields::IndexOf(name))
                            : ResolveSchemaField(name);
    if (value.empty()) throw EContractToDocxConverterValidationWarning(Format(ConverterText(SErrorBlankFieldValue), {name}));
    // Escaped: a value holding "<" or "&" would otherwise break the conversion or become markup.
    return startTag + XMLEncode(value) + "</span>";
  } catch (...) {
    Record(std::current_exception());
    return MissingValueText;
  }
}

// Finds the value in three steps, each with its own message: the definition by name, the field in
// the contract type's schema, and the value in the contract. An unknown name is raised as a
// validation error, the other two as warnings.
std::string TContractToDocxConverter::ResolveSchemaField(const std::string& name) {
  TQVSchemaFieldDefinition* definition = FieldDefinitions->FindByFieldName(name);
  if (definition == nullptr)
    throw EContractToDocxConverterValidationError(Format(ConverterText(SErrorNoFieldDefinition), {name}));
  if (ContractType != nullptr && ContractType->GetSchema().FindFieldByDefinition(*definition) == nullptr)
    throw EContractToDocxConverterValidationWarning(Format(ConverterText(SErrorFieldNotInContractType), {name}));
  TQVSchemaInstanceValue* value = Contract->GetSchemaInstance().FindValueByDefinition(*definition);
  if (value == nullptr) throw EContractToDocxConverterValidationWarning(Format(ConverterText(SErrorNoFieldValue), {name}));
  // Dates are written out from their UTC value, so 5 March 2024 reads "March 5, 2024". A date
  // field without a date goes on to the general display text.
  if (auto* date = dynamic_cast<TQVSchemaInstanceValueDate*>(value); date != nullptr && date->GetDateValue().HasValue())
    return FormatDateTime("mmmm d, yyyy", date->GetDateValue().GetAsUTCDateTime());
  return value->GetDisplayText(*definition);
}
