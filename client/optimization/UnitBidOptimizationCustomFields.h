#pragma once
// The optimisation custom fields without widgets: the list of a project's fields with its
// update (only new, changed and deleted fields, each with only its changed rows), and one
// field's properties with the checks made when its first page is left.

#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationCustomFieldsNamespace = "TFormBidOptimizationCustomFields";
inline constexpr const char* BidOptimizationCustomFieldPropertiesNamespace = "TFormBidOptimizationCustomFieldProperties";
inline constexpr const char* SPromptDeleteCustomFields =
    "_CPromptDeleteCustomFields|Are you sure you want to delete the selected field(s)?";
inline constexpr const char* SErrorNoNumericDefaultValue =
    "_CErrorNoNumericDefaultValue|Numeric fields must have a default value.  Please try again.";
inline constexpr const char* SErrorInvalidNumericDefaultValue =
    "_CErrorInvalidNumericDefaultValue|For numeric fields, the default value must be numeric.  Please try again.";
inline constexpr const char* SErrorNoDimensions = "_CErrorNoDimensions|You must specify at least one dimension.";
inline constexpr const char* SErrorSameDimensions = "_CErrorSameDimensions|You must specify two different dimensions.";
inline constexpr const char* SWarningChangingDimensions =
    "_CWarningChangingDimensions|WARNING: You have changed the dimensions.  By doing so, all existing field data will "
    "be deleted.  Are you sure you want to continue?";
// The dimension captions, by value.
extern const char* const CustomFieldDimensionCaptions[5];

class TBidOptimizationCustomFields {
public:
  // An empty text starts from an empty op:customfields.
  void Load(const std::string& customFieldsXml);
  TXMLNode Fields() const { return FFields; }
  // Rows sorted by name.
  const std::vector<TXMLNode>& Rows() const { return FRows; }
  // The description on one line: each "<br />" as two blanks.
  static std::string ShownDescription(const TXMLNode& field);
  bool Modified = false;

  // The dialog's result appended (new) or in place of the row's element; flagged modified.
  void Append(const std::string& fieldXml);
  void Replace(int row, const std::string& fieldXml);
  void Delete(const std::vector<int>& rows);
  std::string GetUpdateXml() const;

private:
  void Sort();
  TXMLNode FFields;
  std::vector<TXMLNode> FRows;
};

struct TCustomFieldValues {
  std::string Name;
  bool Numeric = true;
  std::string DefaultValue;
  int FirstDimension = 0;
  int SecondDimension = 0;
  std::string Description;  // line breaks as typed
};

class TBidOptimizationCustomFieldProperties {
public:
  // Empty text: a new field with a new identifier.
  void Load(const std::string& fieldXml);
  TXMLNode Field() const { return FField; }
  TCustomFieldValues Values() const;
  // The checks of page 1 in order (raising their messages); the dimension warning goes through
  // confirm (false keeps page 1). Then the values are stored; false when nothing was stored.
  bool Store(const TCustomFieldValues& values, const std::function<bool(const std::string&)>& confirm);
  // The grid's copy in place of the element (page 2 left).
  void SetFieldXml(const std::string& fieldXml);
  std::string GetXml() const { return FField.Xml(); }

private:
  void DeleteData();
  TXMLNode FField;
};
