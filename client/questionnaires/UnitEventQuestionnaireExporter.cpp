/*
 * Turns a parsed questionnaire survey into a spreadsheet workbook for filling in offline. Each
 * section becomes a protected sheet with one row per question, and each table question a linked
 * sheet of its own; both are paired with a reference sheet whose cells mirror the visible ones
 * with tags and bounds. BuildWorkbook first gathers the option sets, then writes the sections in
 * order, and Export saves and opens the result. The writers share the current book, the option
 * lists and a running sheet index that tables advance too. Columns and rows count from 0, column
 * first.
 */
#include "client/questionnaires/UnitEventQuestionnaireExporter.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Utf8Text.h"

namespace {

// Yellow, light turquoise and dark grey carry meaning for the person filling in the form:
// WriteLegend explains them, so the cells and the legend must keep using the same constants.
constexpr uint8_t ColorBlack = 8, ColorWhite = 9, ColorBlue = 12, ColorYellow = 13, ColorGrey25 = 22,
                  ColorLightTurquoise = 41, ColorGrey80 = 63;
constexpr int DefaultColumnWidth = 2340;  // 1/256ths of a character: the sheet's standard width
constexpr int DefaultRowHeight = 255;     // twips: 12.75 points
// Added once for each extra line a cell asks for. A long text asks for 3, so its row becomes 255 +
// 3 * 255 = 1020 twips, or 51 points.
constexpr int LineHeight = 255;
// Formatting cells, columns and rows and selecting locked and unlocked cells stay allowed.
constexpr uint32_t VisibleSheetProtection = 0x441C;
// Excel limits a sheet name to 31 characters, and the reference sheet appends its suffix to this
// name, so the section's part has to stay shorter than the limit.
constexpr int MaxSectionNameLength = 27;

// In the order of the section sheet's columns 1 to 4; WriteSection places them by position.
const char* const SArrayHeaderCaptions[] = {"_CArrayHeaderCaption|Question #", "_CArrayHeaderCaption|Question",
                                            "_CArrayHeaderCaption|Answer", "_CArrayHeaderCaption|Comment"};
const char* const SDenotesRequiredFields = "_CDenotesRequiredFields| denotes required fields";
const char* const SDenotesCommentFields = "_CDenotesCommentFields| denotes comment fields";
const char* const SDenotesNotRequiredFields = "_CDenotesNotRequiredFields| denotes a statement - no response required";
const char* const SAttachmentCaption = "_CAttachmentCaption|This is an attachment";
const char* const SAttachmentSheetString =
    "_CSheetString|This question requires an attachment as an answer - please attach files separately outside of "
    "the excel document.";
const char* const SToolTipMaximumLengthWithLimit = "_CToolTipMaximumLengthWithLimit|Maximum Length: %s characters";
const char* const SToolTipMaximumLengthNoLimit = "_CToolTipMaximumLengthNoLimit|Maximum Length: <no limit>";
const char* const SToolTipNumber =
    "_CToolTipDisplay|Minimum Value: %s\nMaximum Value: %s\nSignificant Figures: %s digits";
const char* const SCaptionNoLimit = "_CCaptionNoLimit|<no limit>";
const char* const SToolTipList =
    "_CToolTipDisplay|Only select your answer from the drop down menu. Please click Cancel if you receive a status "
    "error message";
const char* const SToolTipCheck = "_CToolTipDisplay|Check off your answers";
const char* const SValidationErrorTitle = "_CValidationErrorTitle|Status Error";
const char* const STextLengthMessage =
    "This status is not valid.  There may not be more than %s characters in this cell.  Please, try again";
const char* const SValidationBetween =
    "_CValidationBetweenErrorMsg|This status is not valid.  The number must be between %s and %s.  Please, try again";
const char* const SValidationGreater =
    "_CValidationGreaterThanErrorMsg|This status is not valid.  The number must be greater or equal to %s.  Please, "
    "try again";
const char* const SValidationLess =
    "_CValidationLessThanErrorMsg|This status is not valid.  The number must be less or equal to %s.  Please, try "
    "again";
const char* const SValidationList =
    "_CValidationErrorMsg|Only select your answer from the drop down menu. Please click Cancel if you receive a "
    "status error message.";
const char* const SSheetDescriptionGoBack = "_CSheetDescriptionGoBack|Go back to ";
const char* const SToolTipGoBack = "_CToolTipGoBack|Click here to go back";
const char* const SToolTipGoToTable = "_CToolTipGoToTable|Click here to go to the table";

// Takes zero-based positions while spreadsheet rows count from 1: column 3, row 2 gives "$D$3".
std::string AbsoluteRef(int col, int row) { return "$" + SheetColumnName(col) + "$" + std::to_string(row + 1); }
// The quotes let a sheet name with spaces work as a link target, such as 'General data'!$D$3.
std::string SheetPlace(const std::string& sheet, int col, int row) {
  return "'" + sheet + "'!" + AbsoluteRef(col, row);
}

// Starts from a default style, so wrapping, alignment and locking must be set on the result;
// assigning it to an existing style drops what was set there.
TSheetStyle Boxed(uint8_t fill = SheetColorAutomatic) {
  TSheetStyle s;
  for (auto& border : s.Borders) border = {sblThin, ColorBlack};
  s.FillColor = fill;
  return s;
}

std::string PlainLine(const std::string& html) { return HtmlToSingleLine(html); }

}  // namespace

// TQuestionnaireExportSurvey::Sections promises the same list, so a change to this selection has
// to be made in the survey readers as well.
std::vector<TXMLNode> ExportedQuestionnaireSections(const TXMLNode& questionnaire) {
  EnsureQuestionnaireSelection(questionnaire);
  return questionnaire.SelectNodes(QuestionnaireExportedSectionsXPath).Nodes();
}

std::string QuestionnaireSectionSheetName(const TXMLNode& section) {
  return QuestionnaireSectionSheetName(section.GetAttribute("name"), section.GetAttribute("number"));
}

// Names of up to 27 characters are kept. A longer one is cut and led by its number: number "12"
// leaves 27 - 2 - 1 = 24 characters of the name after "12.". A number of 26 characters or more
// leaves no room for the name, and the outer cut still holds the total to 27.
std::string QuestionnaireSectionSheetName(const std::string& name, const std::string& number) {
  std::string result = name;
  if (Utf8CharacterCount(name) > MaxSectionNameLength) {
    const int numberLength = Utf8CharacterCount(number);
    const int room = MaxSectionNameLength > numberLength + 1 ? MaxSectionNameLength - numberLength - 1 : 0;
    result = Utf8Left(number + "." + Utf8Left(name, room), MaxSectionNameLength);
  }
  // Excel refuses these characters in a sheet name. Going byte by byte is fine in UTF-8, where an
  // ASCII value never occurs inside a longer character, and the length stays the same.
  for (char& c : result)
    if (c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']') c = ' ';
  return result;
}

// Gives the position of a reference sheet, or -1 if there is none. An empty name asks for the
// first reference sheet of the book.
int FindQuestionnaireReferenceSheet(const TSheetWorkbook& book, const std::string& sheetName) {
  if (sheetName.empty()) {
    for (int i = 0; i < book.SheetCount(); ++i)
      if (book.Sheet(i).Name().find(QuestionnaireReferenceSuffix) != std::string::npos) return i;
    return -1;
  }
  // The exact name goes first, ignoring case as Excel does for sheet names. Only then is the full
  // name stored in column 5, row 0 searched, since that test accepts a mere part of a name and
  // could stop at another sheet.
  for (int i = 0; i < book.SheetCount(); ++i)
    if (AnsiSameText(book.Sheet(i).Name(), sheetName + QuestionnaireReferenceSuffix)) return i;
  for (int i = 0; i < book.SheetCount(); ++i)
    if (book.Sheet(i).RawText(5, 0).find(sheetName) != std::string::npos) return i;
  return -1;
}

// Looks each literal up once and keeps the answer, as the same captions recur on every sheet.
// BuildWorkbook does not clear this cache, so it serves later exports by the same exporter too.
std::string TEventQuestionnaireExporter::Tr(const std::string& literal) const {
  const auto it = FTranslations.find(literal);
  if (it != FTranslations.end()) return it->second;
  return FTranslations.emplace(literal, Translate(QuestionnaireExchangeNamespace, literal)).first->second;
}

int TEventQuestionnaireExporter::StyleOf(const TSheetStyle& style) { return FBook->AddStyle(style); }

// The file has to be saved before ShellOpen can hand it to the user's spreadsheet program. The
// workbook is local, so nothing of it outlives the call. A normal return gives false.
bool TEventQuestionnaireExporter::Export(const std::string& questionnaireXml, const std::string& fileName,
                                         const std::string& eventQuestionnaireId, const std::string& exportRevision,
                                         bool /*fileExisted*/) {
  TSheetWorkbook book;
  BuildWorkbook(questionnaireXml, eventQuestionnaireId, exportRevision, book);
  book.SaveToXlsFile(fileName);
  RegisterClientWrittenFile(fileName);
  ShellOpen(fileName);
  return false;
}

void TEventQuestionnaireExporter::BuildWorkbook(const std::string& questionnaireXml,
                                                const std::string& eventQuestionnaireId,
                                                const std::string& exportRevision, TSheetWorkbook& book) {
  BuildWorkbook(ReadQuestionnaireExportSurvey(questionnaireXml), eventQuestionnaireId, exportRevision, book);
}

void TEventQuestionnaireExporter::BuildWorkbook(const TQuestionnaireExportSurvey& survey,
                                                const std::string& eventQuestionnaireId,
                                                const std::string& exportRevision, TSheetWorkbook& book) {
  // The book stays the caller's; the pointer only spares passing it to every writer and is set for
  // the length of the build.
  FBook = &book;
  FProgramVersion = GVersion;
  FEventQuestionnaireId = eventQuestionnaireId;
  FExportRevision = exportRevision;
  book.Clear();
  FOptionSets.clear();
  FFormatted.clear();
  FOptionNames.clear();
  // The names of all sets are strung into one list, and each set remembers where its own begin:
  // sets of 3 and 2 names get FirstRow 0 and 3. FirstRow must be read before the names are
  // appended. If an id occurs twice, lookups find the first set.
  for (const TQuestionnaireExportOptionSet& set : survey.OptionSets) {
    TOptionSet entry;
    entry.FirstRow = static_cast<int>(FOptionNames.size());
    entry.Options = set.Names;
    FOptionNames.insert(FOptionNames.end(), set.Names.begin(), set.Names.end());
    FOptionSets.emplace(set.OptionSetId, std::move(entry));
  }
  // Position of the next free sheet. WriteSection moves it past the section's pair and the pairs
  // of its tables.
  int index = 0;
  for (const TQuestionnaireExportSection& section : survey.Sections) WriteSection(section, index);
  FBook = nullptr;
}

// Column 0, rows 1 to 4 of a reference sheet. The mirrored cells start at column 1, so they cannot
// overwrite these.
void TEventQuestionnaireExporter::WriteVersionCells(TSheetWorksheet& ref) const {
  ref.SetText(0, 1, "1");  // the format version
  ref.SetText(0, 2, FProgramVersion);
  ref.SetText(0, 3, FEventQuestionnaireId);
  ref.SetText(0, 4, FExportRevision);
}

void TEventQuestionnaireExporter::WriteSection(const TQuestionnaireExportSection& section, int& index) {
  const std::string name = QuestionnaireSectionSheetName(section.Name, section.Number);
  TSheetPair pair;
  // The first section takes over the sheet an empty workbook already has; inserting one would
  // leave a blank sheet behind.
  if (index == 0) {
    pair.Sheet = &FBook->Sheet(0);
    pair.Sheet->SetName(name);
  } else {
    pair.Sheet = &FBook->InsertSheet(index, name);
  }
  // Tables inserted later go between the section sheet and this one. With one table the order is
  // section, table, table's reference, section's reference. Both pointers stay in use across those
  // insertions, so the workbook must not move its sheets in memory.
  pair.Ref = &FBook->InsertSheet(index + 1, name + QuestionnaireReferenceSuffix);
  const int position = index;
  TSheetWorksheet& sheet = *pair.Sheet;
  TSheetWorksheet& ref = *pair.Ref;
  ref.SetText(5, 0, section.Name);
  // Stays correct while tables are added, because they are inserted after the section sheet.
  ref.SetText(6, 0, std::to_string(position));
  // Very hidden, so that the spreadsheet's own menus cannot show it; left visible for developers.
  if (!GDebugXml) ref.SetVeryHidden(true);
  sheet.SetProtectionOptions(VisibleSheetProtection);
  sheet.SetActiveCell(1, 1);

  // Row 0 starts with the bounds of the question area: first column 1, first row 2, last column 4,
  // and the last row in column 3 once the questions are written.
  ref.SetText(0, 0, "1");
  ref.SetText(1, 0, "2");
  ref.SetText(2, 0, "4");
  ref.SetText(4, 0, section.Number);
  WriteVersionCells(ref);
  const int headerStyle = StyleOf(Boxed(ColorGrey25));
  for (int c = 0; c < 4; ++c) {
    sheet.SetText(c + 1, 1, Tr(SArrayHeaderCaptions[c]));
    sheet.SetStyle(c + 1, 1, FBook->Style(headerStyle));
    ref.SetText(c + 1, 1, "<HEADER>");
  }
  sheet.SetColumnWidth(0, DefaultColumnWidth + 512);
  for (int c : {2, 3, 4}) sheet.SetColumnWidth(c, DefaultColumnWidth + 7500);

  int row = 2;
  for (const TQuestionnaireExportItem& element : section.Items) {
    // Each of the row's four cells gets its own style below.
    TSheetStyle box = Boxed();
    box.HorizontalAlign = 0;
    box.VerticalAlign = 0;
    sheet.SetText(1, row, element.Number);
    sheet.SetStyle(1, row, box);
    ref.SetText(1, row, element.Number);
    TSheetStyle textStyle = box;
    textStyle.Wrap = true;
    sheet.SetText(2, row, PlainLine(element.Text));
    sheet.SetStyle(2, row, textStyle);
    // Read back from the sheet, so that the reference holds the text just as the visible cell
    // stores it.
    ref.SetText(2, row, sheet.RawText(2, row));
    int extra = 0;
    if (element.IsTable) {
      // Passes index on, since the table adds two sheets. WriteTable also fills the answer cell
      // and its tag here, and the row keeps its standard height.
      WriteTable(element, pair, 3, row, index);
    } else {
      extra = WriteAnswerCell(element, pair, 3, row, false);
    }
    WriteCommentCell(element, pair, row);
    if (extra > 0) sheet.SetRowHeight(row, DefaultRowHeight + extra * LineHeight);
    ++row;
  }
  // Without questions this is 1, the header row, which lies before the first question row 2 and so
  // marks an empty area. With three questions it is 4, and the legend starts at row 8.
  const int lastRow = row > 2 ? row - 1 : 1;
  ref.SetText(3, 0, std::to_string(lastRow));
  WriteLegend(sheet, lastRow + 4);
  index += 2;
}

void TEventQuestionnaireExporter::WriteLegend(TSheetWorksheet& sheet, int row) {
  const std::pair<uint8_t, const char*> legend[] = {{ColorYellow, SDenotesRequiredFields},
                                                    {ColorLightTurquoise, SDenotesCommentFields},
                                                    {ColorGrey80, SDenotesNotRequiredFields}};
  for (const auto& [color, text] : legend) {
    sheet.SetStyle(1, row, Boxed(color));
    sheet.SetText(2, row, Tr(text));
    ++row;
  }
}

// An unknown set reads as one without options. The empty list is static so that the returned
// reference stays valid.
const std::vector<std::string>& TEventQuestionnaireExporter::OptionsOfSet(const std::string& optionSetId) const {
  static const std::vector<std::string> none;
  const auto it = FOptionSets.find(optionSetId);
  return it == FOptionSets.end() ? none : it->second.Options;
}

// Puts the joined names of all sets into one hidden column, which the long lists of this sheet
// then share. The row numbers equal the positions in FOptionNames, so a set's FirstRow is also its
// row here.
void TEventQuestionnaireExporter::FillOptionColumn(TSheetPair& pair) {
  const int col = pair.OptionColumn;
  // The .xls format has 256 columns, 0 to 255. A very wide table can push the option column past
  // the last one.
  if (col > 255) throw EQuestionnaireError(Tr(SQuestionnaireErrorTooManyColumns));
  TSheetWorksheet& sheet = *pair.Sheet;
  // A filled top cell shows that an earlier question of this sheet already wrote the column.
  if (!sheet.RawText(col, 0).empty()) return;
  int row = 0;
  for (const std::string& name : FOptionNames) sheet.SetText(col, row++, name);
  sheet.SetColumnHidden(col, true);
}

// Fills one answer cell with its style, input check and screen tip, and writes the matching tag to
// the same place on the reference sheet, such as "<Q7>;<REQUIRED>;<NUMERICAL>;". The type is
// tested before the form, so a form counts only for types not named here. Returns how many extra
// text lines the row needs; the caller sets the height.
int TEventQuestionnaireExporter::WriteAnswerCell(const TQuestionnaireExportItem& element, TSheetPair& pair, int col,
                                                 int row, bool inTable) {
  TSheetWorksheet& sheet = *pair.Sheet;
  TSheetWorksheet& ref = *pair.Ref;
  std::string tag = "<" + element.QuestionId + ">;";
  const bool required = element.Required == "1";
  TSheetStyle style = Boxed(required ? ColorYellow : SheetColorAutomatic);
  if (required) tag += "<REQUIRED>;";
  const std::string& type = element.Type;
  const std::string& form = element.Form;
  const std::string place = SheetPlace(sheet.Name(), col, row);
  int extra = 0;
  bool locked = false;
  // The tip rides on a hyperlink that leads to the cell itself, so a click stays where it is.
  auto tip = [&](const std::string& text) { sheet.SetHyperlink(col, row, {place, "", text}); };

  if (type == "longtext" || type == "smalltext") {
    style.Wrap = true;
    const std::string& maxLength = element.MaxLength;
    if (!maxLength.empty()) {
      TSheetValidation v;
      v.Range = {col, row, col, row};
      v.Type = svtTextLength;
      v.Operator = svoLessOrEqual;
      v.Formula1 = maxLength;
      v.ShowError = true;
      v.ErrorTitle = Tr(SValidationErrorTitle);
      v.ErrorText = Once(std::string("length\x1F") + maxLength, [&] { return Format(STextLengthMessage, {maxLength}); });
      // A maximum that is no number cannot be a validation; the screen tip still tells it.
      if (StrToIntDef(maxLength, -1) >= 0) sheet.AddValidation(v);
      tip(Once(std::string("lengthtip\x1F") + maxLength,
               [&] { return Tr(Format(SToolTipMaximumLengthWithLimit, {maxLength})); }));
    } else {
      tip(Tr(SToolTipMaximumLengthNoLimit));
    }
    extra = type == "longtext" ? 3 : 0;
    tag += type == "longtext" ? "<LONGTEXT>;" : "<SHORTTEXT>;";
  } else if (type == "statement") {
    // On a section sheet the statement's text already stands in the question column; a table cell
    // has no such neighbour and must show it itself.
    if (inTable) sheet.SetText(col, row, PlainLine(element.Text));
    style.Wrap = true;
    style.FillColor = ColorGrey80;
    style.FontColor = ColorWhite;
    locked = true;
    tag += "<STATEMENT>;";
  } else if (type == "attachment") {
    sheet.SetText(col, row, Tr(SAttachmentCaption));
    style.Wrap = true;
    locked = true;
    extra = 2;
    tag += "<ATTACHMENT>;";
  } else if (type == "comment") {
    style.Wrap = true;
    extra = 3;
    tag += "<COMMENT>;";
  } else if (type == "number") {
    const std::string& minValue = element.MinValue;
    const std::string& maxValue = element.MaxValue;
    sheet.SetNumber(col, row, StrToIntDef(minValue, 0));
    const int digits = StrToIntDef(element.SignificantDigits, 0);
    TSheetValidation v;
    v.Range = {col, row, col, row};
    if (digits <= 0) {
      v.Type = svtWholeNumber;
      style.NumberFormat = "#";
    } else {
      v.Type = svtDecimal;
      // Two digits give "#.00", and with the unit mg "#.00" followed by the quoted literal "
      // (mg)". A double quote inside the unit would end that literal early, so it becomes a single
      // one.
      style.NumberFormat = "#." + std::string(static_cast<size_t>(std::min(digits, 30)), '0');
      const std::string& units = element.Units;
      if (!units.empty()) style.NumberFormat += "\" (" + StringReplace(units, "\"", "'", rfReplaceAll) + ")\"";
    }
    // Bounds that are no numbers are left to the service's own check.
    Extended number;
    const bool hasMin = !minValue.empty() && TryStrToFloatDot(minValue, number);
    const bool hasMax = !maxValue.empty() && TryStrToFloatDot(maxValue, number);
    const std::string minText = hasMin ? minValue : Tr(SCaptionNoLimit);
    const std::string maxText = hasMax ? maxValue : Tr(SCaptionNoLimit);
    if (hasMin || hasMax) {
      v.ShowError = true;
      v.ErrorTitle = Tr(SValidationErrorTitle);
      // The separators in the keys keep the values apart: without them, bounds 1 and 23 would
      // share a key with 12 and 3.
      if (hasMin && hasMax) {
        v.Operator = svoBetween;
        v.Formula1 = minValue;
        v.Formula2 = maxValue;
        v.ErrorText = Once("between\x1F" + minText + "\x1F" + maxText,
                           [&] { return Tr(Format(SValidationBetween, {minText, maxText})); });
      } else if (hasMin) {
        v.Operator = svoGreaterOrEqual;
        v.Formula1 = minValue;
        v.ErrorText = Once("greater\x1F" + minText, [&] { return Tr(Format(SValidationGreater, {minText})); });
      } else {
        v.Operator = svoLessOrEqual;
        v.Formula1 = maxValue;
        v.ErrorText = Once("less\x1F" + maxText, [&] { return Tr(Format(SValidationLess, {maxText})); });
      }
    }
    // Added even without bounds, when it carries only the number type.
    sheet.AddValidation(v);
    const std::string& digitsText = element.SignificantDigits;
    tip(Once("numbertip\x1F" + minText + "\x1F" + maxText + "\x1F" + digitsText,
             [&] { return Tr(Format(SToolTipNumber, {minText, maxText, digitsText})); }));
    tag += "<NUMERICAL>;";
  } else if (form == "dropdown" || form == "radio") {
    const std::vector<std::string>& options = OptionsOfSet(element.OptionSetId);
    if (!options.empty()) {
      TSheetValidation v;
      v.Range = {col, row, col, row};
      v.Type = svtList;
      v.ShowError = true;
      v.ErrorTitle = Tr(SValidationErrorTitle);
      v.ErrorText = Tr(SValidationList);
      std::vector<std::string> names;
      // Counts one separator for each option on top of the characters. Excel takes at most 255
      // characters for a list written into the validation itself: 20 options of 12 characters make
      // 20 + 240 = 260 and need the hidden column.
      size_t total = options.size();
      for (const std::string& option : options) {
        // A comma separates the entries of a written-out list, so one inside an option would split
        // it in two. The hidden column keeps the names unchanged.
        names.push_back(StringReplace(option, ",", ";", rfReplaceAll));
        total += static_cast<size_t>(Utf8CharacterCount(names.back()));
      }
      if (total <= 255) {
        v.ListItems = names;
      } else {
        FillOptionColumn(pair);
        // The id is known to exist here, because its options were not empty. A set of 2 names with
        // FirstRow 3 covers sheet rows 4 to 5.
        const int first = FOptionSets.at(element.OptionSetId).FirstRow;
        v.Formula1 = AbsoluteRef(pair.OptionColumn, first) + ":" +
                     AbsoluteRef(pair.OptionColumn, first + static_cast<int>(options.size()) - 1);
      }
      sheet.AddValidation(v);
    }
    tip(Tr(SToolTipList));
    tag += form == "dropdown" ? "<DROPDOWN>;" : "<RADIO>;";
  } else if (form == "check") {
    const std::vector<std::string>& options = OptionsOfSet(element.OptionSetId);
    const int n = static_cast<int>(options.size());
    for (int d = 0; d < n; ++d) {
      TSheetCheckBox box;
      box.Col = col;
      box.Row = row;
      // The boxes share the cell's height evenly: of four, the second reaches from 0.25 to 0.5. An
      // empty set never gets here, so there is no division by zero.
      box.TopFraction = static_cast<double>(d) / n;
      box.BottomFraction = static_cast<double>(d + 1) / n;
      box.Caption = options[d];
      sheet.AddCheckBox(box);
      // Numbered from 1 across the whole sheet, not per question, so the tag ties an option to its
      // box by the order in which boxes are added.
      tag += "<INDEX: " + std::to_string(++pair.CheckBoxes) + ">;";
    }
    style.FillColor = SheetColorAutomatic;
    extra = n;
    tip(Tr(SToolTipCheck));
  } else if (element.IsTable && !inTable) {
    tag += "<TABLE>;";
  }
  // On a protected sheet only unlocked cells take input. Statements and attachments are the two
  // kinds that stay locked.
  style.Locked = locked;
  sheet.SetStyle(col, row, style);
  ref.SetText(col, row, tag);
  return extra;
}

// Column 4 of a section row. Tables have no comment cells.
void TEventQuestionnaireExporter::WriteCommentCell(const TQuestionnaireExportItem& element, TSheetPair& pair,
                                                   int row) {
  TSheetWorksheet& sheet = *pair.Sheet;
  TSheetStyle style;
  style.Wrap = true;
  style.VerticalAlign = 0;
  if (element.AllowComment == "1") {
    // Replaces the whole style, so wrapping and alignment have to be set again.
    style = Boxed(ColorLightTurquoise);
    style.Wrap = true;
    style.VerticalAlign = 0;
    style.Locked = false;
    pair.Ref->SetText(4, row, "<COMMENT>");
  } else {
    style.Locked = true;
    pair.Ref->SetText(4, row, "<NO COMMENT>");
  }
  // Comes last because it overrides the choice above: the cell holds the notice about sending
  // files separately and stays locked even where comments are allowed.
  if (element.Type == "attachment") {
    sheet.SetText(4, row, Tr(SAttachmentSheetString));
    style.Locked = true;
  }
  sheet.SetStyle(4, row, style);
}

// Writes a table question as a sheet pair of its own and links it both ways with the question's
// answer cell. Moves index on by 2, so the next table or section lands behind this pair.
void TEventQuestionnaireExporter::WriteTable(const TQuestionnaireExportItem& table, TSheetPair& parent, int answerCol,
                                             int answerRow, int& index) {
  const std::string name = Tr(Format(SQuestionnaireTableSheetName, {table.Number}));
  TSheetPair pair;
  // Straight after the section sheet or the previous table's reference. For a section at 0, the
  // first table goes to 1 and 2, the second to 3 and 4.
  const int position = index + 1;
  pair.Sheet = &FBook->InsertSheet(position, name);
  pair.Ref = &FBook->InsertSheet(position + 1, name + QuestionnaireReferenceSuffix);
  index += 2;
  TSheetWorksheet& sheet = *pair.Sheet;
  TSheetWorksheet& ref = *pair.Ref;
  ref.SetText(5, 0, name);
  ref.SetText(6, 0, std::to_string(position));
  if (!GDebugXml) ref.SetVeryHidden(true);
  sheet.SetProtectionOptions(VisibleSheetProtection);

  const std::vector<std::string>& rows = table.RowTexts;
  const std::vector<std::string>& columns = table.ColumnTexts;
  const int rowCount = static_cast<int>(rows.size()), colCount = static_cast<int>(columns.size());
  // Answers reach up to column colCount + 1, so the options start no earlier than the one after:
  // 30 columns put them at 32, while small tables use 26.
  pair.OptionColumn = std::max(26, colCount + 2);

  // A1: back to the question's row on the section sheet.
  const int sectionRef = FindQuestionnaireReferenceSheet(*FBook, parent.Sheet->Name());
  // The reference sheet holds the section's full name, whereas the sheet name may be cut or have
  // characters replaced.
  const std::string description =
      sectionRef >= 0 ? FBook->Sheet(sectionRef).RawText(5, 0) : parent.Sheet->Name();
  TSheetStyle link;
  link.FontColor = ColorBlue;
  link.Bold = true;
  link.Underline = true;
  sheet.SetText(0, 0, Tr(SSheetDescriptionGoBack) + description);
  sheet.SetStyle(0, 0, link);
  sheet.SetHyperlink(0, 0, {SheetPlace(parent.Sheet->Name(), answerCol, answerRow), sheet.RawText(0, 0), Tr(SToolTipGoBack)});

  // The same bounds as for a section, but answers start at column 2, row 3, behind the row and
  // column headings.
  ref.SetText(0, 0, "2");
  ref.SetText(1, 0, "3");
  ref.SetText(2, 0, std::to_string(colCount + 1));
  ref.SetText(3, 0, std::to_string(rowCount + 2));
  WriteVersionCells(ref);

  const TSheetStyle heading = Boxed(ColorGrey25);
  for (int k = 0; k < colCount; ++k) {
    sheet.SetText(k + 2, 2, PlainLine(columns[k]));
    sheet.SetStyle(k + 2, 2, heading);
    ref.SetText(k + 2, 2, sheet.RawText(k + 2, 2));
  }
  TSheetStyle rowHeading = heading;
  rowHeading.Wrap = true;
  rowHeading.VerticalAlign = 0;
  for (int r = 0; r < rowCount; ++r) {
    sheet.SetText(1, r + 3, PlainLine(rows[r]));
    sheet.SetStyle(1, r + 3, rowHeading);
    ref.SetText(1, r + 3, sheet.RawText(1, r + 3));
  }

  int rowMaximum = 0;
  for (const TQuestionnaireExportItem& cell : table.Cells) {
    const int r = StrToIntDef(cell.Row, 0), c = StrToIntDef(cell.Col, 0);
    // Places count from 1, so cell 1, 1 goes to column 2, row 3. A missing or unreadable place
    // reads as 0 and is left out, as is one beyond the sheet's limits.
    if (r < 1 || c < 1 || c + 1 >= MaxSheetColumns || r + 2 >= MaxSheetRows) continue;
    const int extra = WriteAnswerCell(cell, pair, c + 1, r + 2, true);
    // Column 1 marks the start of a new row, so the cells must come row by row with that column
    // first. Extras of 0, 3 and 2 then give the row the height for 3.
    if (c == 1) rowMaximum = 0;
    if (extra > rowMaximum) {
      rowMaximum = extra;
      sheet.SetRowHeight(r + 2, DefaultRowHeight + rowMaximum * LineHeight);
    }
  }

  // Has to follow the cells, since their texts count too. A longest text of 40 characters gives 40
  // * 256 + 768 = 11008; the cap of 60 gives 16128. Columns without a heading keep the minimum of
  // 3108.
  for (int c = 1; c <= colCount + 1 && c < MaxSheetColumns; ++c) {
    int width = DefaultColumnWidth + 768;
    if (c == 1 || !sheet.RawText(c, 2).empty()) {
      // Fitted to the longest text of the column, within the width a screen shows.
      int longest = 0;
      for (int r = 2; r <= rowCount + 2; ++r) longest = std::max(longest, Utf8CharacterCount(sheet.RawText(c, r)));
      width = std::max(width, std::min(longest, 60) * 256 + 768);
    }
    sheet.SetColumnWidth(c, width);
  }
  WriteLegend(sheet, rowCount + 5);

  // The question's cell on the section sheet leads to the table.
  TSheetStyle toTable = Boxed(table.Required == "1" ? ColorYellow : SheetColorAutomatic);
  toTable.FontColor = ColorBlue;
  toTable.Underline = true;
  toTable.Locked = false;
  parent.Sheet->SetText(answerCol, answerRow, name);
  parent.Sheet->SetStyle(answerCol, answerRow, toTable);
  parent.Sheet->SetHyperlink(answerCol, answerRow, {"'" + name + "'!$A$1", name, Tr(SToolTipGoToTable)});
  std::string tag = "<" + table.QuestionId + ">;";
  if (table.Required == "1") tag += "<REQUIRED>;";
  // Completes the question's tag on the section's reference sheet, in the same order of id,
  // required mark and kind that WriteAnswerCell uses.
  parent.Ref->SetText(answerCol, answerRow, tag + "<TABLE>;");
}
