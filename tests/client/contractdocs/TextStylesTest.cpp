// Text styles: the name rules of both style classes, the list rules, the CSS text and the
// conversion from the service's styles.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitTextStyleConverter.h"
#include "client/contractdocs/UnitTextStyles.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

// The qn namespace and predictable temporary ids for every case.
using TextStyleConverter = dataobject_test::TDataObjectTest;
using TextStyleCss = dataobject_test::TDataObjectTest;
using TextStyleLists = dataobject_test::TDataObjectTest;
using TextStyleNames = dataobject_test::TDataObjectTest;

// Wraps the given elements in a qn:textstyles root and parses them through the object factory, so
// a case spells out just the attributes it is about. The text goes in as it stands, without
// escaping, so a name in a case must not contain quotes, ampersands or angle brackets. The caller
// owns the result.
std::unique_ptr<TQVTextStyles> ServiceStyles(const std::string& styles) {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVTextStyles>(
      permission_test::WithQn("<qn:textstyles>" + styles + "</qn:textstyles>"), true);
}

TEST_F(TextStyleNames, BothClassesApplyTheSameRules) {
  const std::string invalid = "\" contains one or more invalid characters.  Only letters and numbers are allowed in the style name.";
  const std::string noLetter =
      "\" is invalid because it does not begin with a letter.  Style names must always begin with a letter.";
  // The rows also fix the order of the checks. "1a-b" breaks both rules and must report the
  // invalid character, so characters are checked before the first letter. "1Heading" has valid
  // characters and so reaches the letter rule. The accented e, two bytes in UTF-8, does not count
  // as a letter. An empty name has a message of its own that quotes no name.
  const struct {
    std::string Name;
    std::string Error;
  } cases[] = {{"Heading1", ""},
               {"1Heading", "The style name \"1Heading" + noLetter},
               {"Heading 1", "The style name \"Heading 1" + invalid},
               {"Caf\xC3\xA9", "The style name \"Caf\xC3\xA9" + invalid},
               {"1a-b", "The style name \"1a-b" + invalid},
               {"", "Please specify a name for this style"}};
  for (const auto& row : cases) {
    TTextStyle plain;
    plain.Name = row.Name;
    EXPECT_EQ(ErrorOf([&] { plain.Validate(); }), row.Error) << row.Name;
    auto styles = ServiceStyles("<qn:textstyle name=\"" + row.Name + "\"/>");
    // Validate is called on the item, not on the list: the one style here is not a default, and
    // the list's own check would refuse it for that.
    EXPECT_EQ(ErrorOf([&] { styles->GetList().GetItem(0).Validate(); }), row.Error) << row.Name;
  }
}

TEST_F(TextStyleLists, TheServiceStylesCheckNamesUniquenessAndTheDefault) {
  const std::string duplicate =
      "The style name \"Body\" is defined more than once.  Each style name must be unique.  Please modify the style "
      "names and try again.";
  // Names are compared without regard to case, and the message quotes the first spelling, "Body".
  // A deleted style is left out of the uniqueness check and cannot serve as the default, yet its
  // own name must still be valid. No default and two defaults give different messages here, unlike
  // in the plain list.
  const struct {
    const char* Styles;
    std::string Error;
  } cases[] = {
      {"<qn:textstyle name=\"Body\" isdefault=\"1\"/><qn:textstyle name=\"body\"/>", duplicate},
      {"<qn:textstyle name=\"Body\" isdefault=\"1\"/><qn:textstyle name=\"body\" isdeleted=\"1\"/>", ""},
      {"<qn:textstyle name=\"Body\" isdefault=\"1\"/><qn:textstyle name=\"bad name\" isdeleted=\"1\"/>",
       "The style name \"bad name\" contains one or more invalid characters.  Only letters and numbers are allowed in "
       "the style name."},
      {"<qn:textstyle name=\"Body\"/><qn:textstyle name=\"Old\" isdefault=\"1\" isdeleted=\"1\"/>",
       "No default style has been specified.  Please define a default style and try again."},
      {"<qn:textstyle name=\"Body\" isdefault=\"1\"/><qn:textstyle name=\"Other\" isdefault=\"1\"/>",
       "Only one default style may be defined.  Please select one and only one default style and try again."},
  };
  for (const auto& row : cases) {
    auto styles = ServiceStyles(row.Styles);
    EXPECT_EQ(ErrorOf([&] { styles->Validate(); }), row.Error) << row.Styles;
  }
}

// Add creates the entry inside the list and Assign copies the values into it, so the list does not
// depend on the temporary styles it was built from.
TTextStyles Plain(std::initializer_list<TTextStyle> styles) {
  TTextStyles list;
  for (const TTextStyle& style : styles) list.Add().Assign(style);
  return list;
}

// An empty font or a size of -1 means that the style leaves that value open. The bits are ts flags
// joined with |, and 0 stands for plain text.
TTextStyle Style(const char* name, const char* font, int size, int bits = 0, bool isDefault = false) {
  TTextStyle style;
  style.Name = name;
  style.FontName = font;
  style.Size = size;
  style.Styles = bits;
  style.IsDefault = isDefault;
  return style;
}

TEST_F(TextStyleLists, PlainListsCheckInTheirOrder) {
  const std::string oneDefault =
      "One and only one style may be specified as the default text style.  Please set a default text style and try "
      "again.";
  // Each failing row shows which check wins. The empty list has no default either, but reports the
  // missing style first. A default needs both font and size, so leaving out either one fails. One
  // message covers no default and two defaults. In the last row "Heading" has no font and passes,
  // because just the default must be complete.
  const struct {
    TTextStyles Styles;
    std::string Error;
  } cases[] = {
      {Plain({}), "At least one text style must be specified."},
      {Plain({Style("Body", "Arial", -1, 0, true)}), "The default text style must specify a font name and size."},
      {Plain({Style("Body", "", 11, 0, true)}), "The default text style must specify a font name and size."},
      {Plain({Style("Body", "Arial", 11, 0, true), Style("Other", "Arial", 11, 0, true)}), oneDefault},
      {Plain({Style("Body", "Arial", 11)}), oneDefault},
      {Plain({Style("Body", "Arial", 11, 0, true), Style("BODY", "", -1)}),
       "The style name \"Body\" is defined more than once.  Please ensure all style names are unique and try again."},
      {Plain({Style("Body", "Arial", 11, 0, true), Style("Heading", "", 14, tsBold)}), ""},
  };
  for (const auto& row : cases) EXPECT_EQ(ErrorOf([&] { row.Styles.Validate(); }), row.Error);
}

TEST_F(TextStyleLists, FindAssignAndRemove) {
  TTextStyles list = Plain({Style("Body", "Arial", 11, 0, true), Style("Heading", "", 14, tsBold)});
  // The search ignores case and returns a pointer to the list's own entry, not to a copy, so a
  // change made through it reaches the list.
  EXPECT_EQ(list.FindByName("heading"), &list.GetItem(1));
  EXPECT_EQ(list.GetDefault(), &list.GetItem(0));
  TTextStyles copy;
  copy.Assign(&list);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_NE(&copy.GetItem(0), &list.GetItem(0));
  EXPECT_EQ(copy.GetItem(1).Styles, tsBold);
  // Remove takes a reference to an entry of this same list. "Body" was the default, and no other
  // style takes over that role, so GetDefault then gives null.
  copy.Remove(copy.GetItem(0));
  EXPECT_EQ(copy.GetDefault(), nullptr);
  // Assigning null empties the list instead of leaving the old styles in place.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
}

TEST_F(TextStyleCss, TheDefaultStyleFillsWhatOthersLeaveOpen) {
  TTextStyles list = Plain({Style("Body", "Arial", 11, 0, true), Style("Heading", "", 14, tsBold),
                            Style("Note", "", -1, tsItalic | tsUnderline)});
  TStringList lines;
  TCSSFileWriter().Write(list, lines);
  const std::string body =
      "color: #000000; font-family: Arial; font-size: 11pt; font-weight: normal; font-style: normal; "
      "text-decoration: none; ";
  // Three styles give five lines, since the default is written first for body and td and then
  // again under its own class name.
  ASSERT_EQ(lines.Count(), 5);
  EXPECT_EQ(lines[0], "body {" + body + "}");
  EXPECT_EQ(lines[1], "td {" + body + "}");
  EXPECT_EQ(lines[2], ".Body {" + body + "}");
  EXPECT_EQ(lines[3],
            ".Heading {color: #000000; font-family: Arial; font-size: 14pt; font-weight: bold; font-style: normal; "
            "text-decoration: none; }");
  // Font and size come from "Body", while italic and underline are the style's own. "Heading"
  // above takes the font alone and keeps its size of 14.
  EXPECT_EQ(lines[4],
            ".Note {color: #000000; font-family: Arial; font-size: 11pt; font-weight: normal; font-style: italic; "
            "text-decoration: underline; }");

  // Without a default style, a style without font or size declares neither.
  TTextStyles bare = Plain({Style("Note", "", -1)});
  // The same lines object is passed in again: one line after the earlier five shows that Write
  // replaces the content and does not append. The body and td lines are missing because no style
  // is the default.
  TCSSFileWriter().Write(bare, lines);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], ".Note {color: #000000; font-weight: normal; font-style: normal; text-decoration: none; }");
  TCSSFileWriter().Write(TTextStyles(), lines);
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(TextStyleConverter, DeletedStylesAreLeftOut) {
  auto styles = ServiceStyles(
      "<qn:textstyle name=\"Body\" fontname=\"Arial\" size=\"11\" isdefault=\"1\"/>"
      "<qn:textstyle name=\"Gone\" isdeleted=\"1\"/>"
      "<qn:textstyle name=\"Strong\" isbold=\"1\" isunderline=\"1\"/>");
  std::unique_ptr<TTextStyles> plain = TTextStyleConverter::Convert(*styles);
  ASSERT_EQ(plain->Count(), 2);
  EXPECT_TRUE(plain->GetItem(0).IsDefault);
  EXPECT_EQ(plain->GetItem(0).Size, 11);
  EXPECT_EQ(plain->GetItem(1).Name, "Strong");
  // "Strong" gives no size, which arrives as -1, the plain list's mark for an open size. It sits
  // at index 1 because the deleted style before it leaves no gap.
  EXPECT_EQ(plain->GetItem(1).Size, -1);
  EXPECT_EQ(plain->GetItem(1).Styles, tsBold | tsUnderline);

  auto allDeleted = ServiceStyles("<qn:textstyle name=\"Gone\" isdeleted=\"1\"/>");
  // With no style left the result is an empty list, not null, even though such a list would fail
  // its own Validate.
  EXPECT_EQ(TTextStyleConverter::Convert(*allDeleted)->Count(), 0);
}

}  // namespace
