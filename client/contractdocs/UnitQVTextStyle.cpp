/*
 * Checks text styles against the naming and default-style rules and adds new ones to their list.
 * TQVTextStyles::Validate goes through its list three times: names first, then clashes between
 * names, then the number of defaults. The first broken rule ends it with an EQVTextStyleError
 * carrying translated text. Styles flagged as deleted remain in the list, so the last two passes
 * have to skip them.
 */
#include "client/contractdocs/UnitQVTextStyle.h"

#include "client/contractdocs/UnitTextStyles.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVTextStyle::ClassInfo =
    TQVDataObjectClass::Of<TQVTextStyle>("TQVTextStyle").WithElementName("qn:textstyle");
// Initialised from top to bottom within this source, and each description here takes the one above
// it, so the order style, list, parent has to stay.
const TQVDataObjectListClass TQVTextStyleList::ClassInfo =
    TQVDataObjectListClass::Of<TQVTextStyleList>("TQVTextStyleList").WithItemClass(TQVTextStyle::ClassInfo);
const TQVDataObjectClass TQVTextStyles::ClassInfo = TQVDataObjectClass::Of<TQVTextStyles>("TQVTextStyles")
                                                        .WithElementName("qn:textstyles")
                                                        .WithList(TQVTextStyleList::ClassInfo, "qn:textstyle");

bool TQVTextStyle::Validate() {
  ValidateName();
  return true;
}

void TQVTextStyle::ValidateName() {
  const std::string name = GetName().GetAsString();
  switch (CheckStyleName(name)) {
    case TStyleNameFault::None: return;
    case TStyleNameFault::Empty: throw EQVTextStyleError(Translate(SErrorNoStyleName));
    case TStyleNameFault::InvalidCharacters:
      throw EQVTextStyleError(Format(Translate(SErrorStyleNameInvalidCharacters), {name}));
    case TStyleNameFault::NotBeginningWithLetter:
      throw EQVTextStyleError(Format(Translate(SErrorStyleNameMustBeginWithLetter), {name}));
  }
}

bool TQVTextStyles::Validate() {
  ValidateStyles();
  ValidateUniqueNames();
  ValidateDefault();
  return true;
}

void TQVTextStyles::ValidateStyles() {
  TQVTextStyleList& list = GetList();
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).Validate();
}

// Compares each live style with those after it, so a pair is looked at once. SameText ignores
// case: Body and BODY clash, while a live Body beside a deleted Body passes.
void TQVTextStyles::ValidateUniqueNames() {
  TQVTextStyleList& list = GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVTextStyle& first = list.GetItem(i);
    if (first.GetIsDeleted().GetAsBoolean()) continue;
    for (int j = i + 1; j < list.Count(); ++j) {
      TQVTextStyle& second = list.GetItem(j);
      if (!second.GetIsDeleted().GetAsBoolean() && SameText(first.GetName().GetAsString(), second.GetName().GetAsString()))
        throw EQVTextStyleError(Format(Translate(SErrorDuplicateStyleNames), {first.GetName().GetAsString()}));
    }
  }
}

void TQVTextStyles::ValidateDefault() {
  TQVTextStyleList& list = GetList();
  int defaults = 0;
  for (int i = 0; i < list.Count(); ++i) {
    TQVTextStyle& style = list.GetItem(i);
    if (!style.GetIsDeleted().GetAsBoolean() && style.GetIsDefault().GetAsBoolean()) ++defaults;
  }
  // An empty list, or one whose styles are all deleted, also ends here with a count of 0.
  if (defaults == 0) throw EQVTextStyleError(Translate(SErrorNoDefaultStyle));
  if (defaults > 1) throw EQVTextStyleError(Translate(SErrorMultipleDefaultStyles));
}

TQVTextStyle& TQVTextStyles::AddTextStyle() {
  auto item = TQVTextStyle::CreateNewChild(*this);
  // Taken before the move, since item no longer gives access to the style once AddItem has it.
  TQVTextStyle& style = *item;
  AddItem(std::move(item));
  return style;
}

void RegisterTextStyleDataObjects() {
  RegisterDataObjectClass(TQVTextStyle::ClassInfo);
  RegisterDataObjectClass(TQVTextStyles::ClassInfo);
}
