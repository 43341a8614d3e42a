/*
 * Keeps the custom fields of an optimization project as an XML tree and edits the properties of
 * one field on a separately parsed copy. In the list, FFields holds the whole tree, deleted fields
 * included, while FRows holds the fields still shown, sorted by name. Edits are recorded as
 * modified and deleted attributes on the elements, and GetUpdateXml cuts a copy of the tree down
 * to what they mark. An edited field travels between the two classes as XML text, so Store reaches
 * the list only when that text goes through Append or Replace.
 */
#include "client/optimization/UnitBidOptimizationCustomFields.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

const char* const CustomFieldDimensionCaptions[5] = {"(none)", "Item Group", "Item Type", "Individual Item", "Bidder"};

namespace {

std::string FieldText(const char* literal) { return Translate(BidOptimizationCustomFieldPropertiesNamespace, literal); }

TXMLNode ParseFieldXml(const std::string& xml) {
  const TXMLNode element = LoadXML(xml);
  EnsureSelectionNamespace(element, "op", "xmlns:op='quarnel-optimization-1.0'");
  return element;
}

int FieldDimension(const TXMLNode& field, const char* name) {
  const int value = StrToIntDef(field.GetAttribute(name), 0);
  // Missing, unreadable or out-of-range values count as 0: a stored 7 reads the same as no
  // dimension at all.
  return value >= 0 && value <= 4 ? value : 0;
}

}  // namespace

// ---- The list --------------------------------------------------------------------------------------

void TBidOptimizationCustomFields::Load(const std::string& customFieldsXml) {
  FFields = ParseFieldXml(customFieldsXml.empty() ? std::string("<op:customfields xmlns:op=\"quarnel-optimization-1.0\" />")
                                            : customFieldsXml);
  FRows = FFields.SelectNodes("op:customfield[not(@deleted)]").Nodes();
  Sort();
  Modified = false;
}

void TBidOptimizationCustomFields::Sort() {
  // A stable sort lets fields with equal names keep their relative order when an edit sorts the
  // list again.
  std::stable_sort(FRows.begin(), FRows.end(), [](const TXMLNode& a, const TXMLNode& b) {
    return AnsiCompareText(a.GetAttribute("name"), b.GetAttribute("name")) < 0;
  });
}

std::string TBidOptimizationCustomFields::ShownDescription(const TXMLNode& field) {
  return ReplaceBr(field.GetAttribute("description"), "  ");
}

void TBidOptimizationCustomFields::Append(const std::string& fieldXml) {
  const TXMLNode element = AppendNodeCopy(ParseFieldXml(fieldXml), FFields, true);
  element.SetAttribute("modified", "true");
  FRows.push_back(element);
  Sort();
  Modified = true;
}

void TBidOptimizationCustomFields::Replace(int row, const std::string& fieldXml) {
  // This refers to the slot in FRows, so the assignment below rebinds the row to the new element.
  // The modified flag must be set before Sort, after which the slot may hold another field.
  TXMLNode& bound = FRows.at(static_cast<size_t>(row));
  bound = ReplaceNode(bound, ParseFieldXml(fieldXml));
  bound.SetAttribute("modified", "true");
  Sort();
  Modified = true;
}

void TBidOptimizationCustomFields::Delete(const std::vector<int>& rows) {
  // The elements are gathered before anything is erased, because each erase shifts the row numbers
  // after it. Numbers outside the list are ignored.
  std::vector<TXMLNode> gone;
  for (const int row : rows)
    if (row >= 0 && row < static_cast<int>(FRows.size())) gone.push_back(FRows[static_cast<size_t>(row)]);
  for (const TXMLNode& field : gone) {
    field.SetAttribute("deleted", "true");
    std::erase(FRows, field);
  }
  Modified = true;
}

std::string TBidOptimizationCustomFields::GetUpdateXml() const {
  const TXMLNode copy = ParseFieldXml(FFields.Xml());
  // With field A untouched and field B modified in one of its three data rows, A goes here and the
  // next line leaves B with that single row.
  RemoveNodes(copy, "op:customfield[(not(@modified)) and (not(@deleted))]");
  RemoveNodes(copy, "op:customfield/op:data[(not(@modified)) and (not(@deleted))]");
  return copy.Xml();
}

// ---- One field ------------------------------------------------------------------------------------

void TBidOptimizationCustomFieldProperties::Load(const std::string& fieldXml) {
  FField = ParseFieldXml(fieldXml.empty() ? NewCustomFieldXml(NewGuidString()) : fieldXml);
}

TCustomFieldValues TBidOptimizationCustomFieldProperties::Values() const {
  TCustomFieldValues values;
  values.Name = FField.GetAttribute("name");
  values.Numeric = FField.GetAttribute("isnumeric") != "0";
  values.DefaultValue = FField.GetAttribute("defaultvalue");
  values.FirstDimension = FieldDimension(FField, "firstdimension");
  values.SecondDimension = FieldDimension(FField, "seconddimension");
  values.Description = ReplaceBr(FField.GetAttribute("description"), "\n");
  return values;
}

void TBidOptimizationCustomFieldProperties::DeleteData() {
  for (TXMLNode data = FField.FirstChild(); data;) {
    // The sibling is read first because RemoveChild may detach the current node.
    const TXMLNode next = data.NextSibling();
    if (data.NodeType() == NODE_ELEMENT && data.BaseName() == "data") {
      // A row without a bocustomfieldid is dropped outright; one that has it stays, marked
      // deleted, so that GetUpdateXml still reports it.
      if (data.GetAttribute("bocustomfieldid").empty()) FField.RemoveChild(data);
      else if (data.GetAttribute("deleted").empty()) data.SetAttribute("deleted", "true");
    }
    data = next;
  }
}

bool TBidOptimizationCustomFieldProperties::Store(const TCustomFieldValues& values,
                                                  const std::function<bool(const std::string&)>& confirm) {
  if (values.Numeric) {
    if (Trim(values.DefaultValue).empty()) throw EQuarnelError(FieldText(SErrorNoNumericDefaultValue));
    Extended number = 0;
    if (!TryStrToFloatDot(Trim(values.DefaultValue), number) && !TryStrToFloat(Trim(values.DefaultValue), number))
      throw EQuarnelError(FieldText(SErrorInvalidNumericDefaultValue));
  }
  if (values.FirstDimension == 0 && values.SecondDimension == 0) throw EQuarnelError(FieldText(SErrorNoDimensions));
  if (values.FirstDimension == values.SecondDimension) throw EQuarnelError(FieldText(SErrorSameDimensions));
  // A field with neither attribute has no earlier dimensions to lose, so the user is not asked.
  // All checks and this question come before the first SetAttribute, so an error or a refusal
  // leaves the element as it was.
  const bool hadDimensions = FField.HasAttribute("firstdimension") || FField.HasAttribute("seconddimension");
  if (hadDimensions && (FieldDimension(FField, "firstdimension") != values.FirstDimension ||
                        FieldDimension(FField, "seconddimension") != values.SecondDimension) &&
      !confirm(FieldText(SWarningChangingDimensions)))
    return false;
  FField.SetAttribute("name", values.Name);
  FField.SetAttribute("defaultvalue", values.DefaultValue);
  FField.SetAttribute("isnumeric", values.Numeric ? "1" : "0");
  for (const auto& [name, value] : {std::pair{"firstdimension", values.FirstDimension},
                                    std::pair{"seconddimension", values.SecondDimension}}) {
    // The old dimension must be compared before it is overwritten. Going from 1 and 4 to 1 and 2
    // clears the data in the second pass only.
    if (FField.HasAttribute(name) && FieldDimension(FField, name) != value) DeleteData();
    FField.SetAttribute(name, std::to_string(value));
  }
  FField.SetAttribute("description", ReplaceWithBr(values.Description, "\n"));
  return true;
}

void TBidOptimizationCustomFieldProperties::SetFieldXml(const std::string& fieldXml) { FField = ParseFieldXml(fieldXml); }
