/*
 * Declares a text style whose values are properties looked up by name, and the parent object
 * holding the list of them. Accessors return references to the properties themselves, so callers
 * work on the style's own values. Validate on the parent reaches the styles through GetList, and a
 * broken rule comes back as EQVTextStyleError with one of the messages below.
 */
#pragma once
// The subdomain's text styles as the service keeps them (qn:textstyles, one default style).

#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

QUARNEL_DECLARE_ERROR(EQVTextStyleError, EQuarnelError)

inline constexpr const char* SErrorNoStyleName = "_CErrorNoStyleName|Please specify a name for this style";
// Translate is given the whole constant, including the part before the bar, and Format fills in
// the name afterwards, so a translation has to keep its %s.
inline constexpr const char* SErrorStyleNameInvalidCharacters =
    "_CErrorStyleNameInvalidCharacters|The style name \"%s\" contains one or more invalid characters.  Only letters "
    "and numbers are allowed in the style name.";
inline constexpr const char* SErrorStyleNameMustBeginWithLetter =
    "_CErrorStyleNameMustBeginWithLetter|The style name \"%s\" is invalid because it does not begin with a letter.  "
    "Style names must always begin with a letter.";
inline constexpr const char* SErrorDuplicateStyleNames =
    "_CErrorDuplicateStyleNames|The style name \"%s\" is defined more than once.  Each style name must be unique.  "
    "Please modify the style names and try again.";
inline constexpr const char* SErrorNoDefaultStyle =
    "_CErrorNoDefaultStyle|No default style has been specified.  Please define a default style and try again.";
inline constexpr const char* SErrorMultipleDefaultStyles =
    "_CErrorMultipleDefaultStyles|Only one default style may be defined.  Please select one and only one default "
    "style and try again.";

class TQVTextStyle : public TQVDataObject {
  QV_DATA_OBJECT(TQVTextStyle, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetTextStyleID(); }
  bool Validate() override;
  // Throws on the first broken rule and returns normally for a good name; Validate adds only the
  // true result.
  void ValidateName();

  TQVIDProperty& GetTextStyleID() { return GetPropertyNoDefault<TQVIDProperty>("textstyleid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVStringProperty& GetFontName() { return GetProperty<TQVStringProperty>("fontname", ""); }
  // Has no default: a style may lack a size, so test HasValue before reading it, as the converter
  // does.
  TQVIntegerProperty& GetSize() { return GetPropertyNoDefault<TQVIntegerProperty>("size"); }
  TQVBooleanProperty& GetIsBold() { return Flag("isbold"); }
  TQVBooleanProperty& GetIsItalic() { return Flag("isitalic"); }
  TQVBooleanProperty& GetIsUnderline() { return Flag("isunderline"); }
  TQVBooleanProperty& GetIsDefault() { return Flag("isdefault"); }
  TQVBooleanProperty& GetIsDeleted() { return Flag("isdeleted"); }

private:
  // Supplies false as the default, so a flag that was not set reads as false; a style without an
  // isdeleted value counts as live.
  TQVBooleanProperty& Flag(const char* name) { return GetProperty<TQVBooleanProperty>(name, false); }
};

class TQVTextStyleList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVTextStyleList, TQVDataObjectList)
public:
  // Narrows the return type so that callers need no cast; the items have to be of the class named
  // in the list's ClassInfo.
  TQVTextStyle& GetItem(int index) override { return ItemAs<TQVTextStyle>(index); }
};

class TQVTextStyles : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVTextStyles, TQVDataObjectListParent)
public:
  // Every style's name (deleted ones too), then unique names and one default among the rest.
  bool Validate() override;
  void ValidateStyles();
  void ValidateUniqueNames();
  void ValidateDefault();

  TQVTextStyleList& GetList() { return GetItemsAs<TQVTextStyleList>(); }
  // The list keeps the new style; the caller gets a reference for filling it in.
  TQVTextStyle& AddTextStyle();
};

void RegisterTextStyleDataObjects();
