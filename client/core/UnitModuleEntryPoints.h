#pragma once
// What the shared routines call in the modules (documents, custom fields, administration,
// supplier management). The modules sit above the core, so each puts its entry point in place when the
// program links it in. Until a module is there, the stand-in here answers: the plain-text
// conversion is complete; an editor without its module saves nothing; the profile wizard without
// its module cannot run.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQVDataObject;

inline constexpr const char* SErrorNoProfileWizard =
    "_CErrorNoProfileWizard|The profile wizard is not part of this installation.";

// ---- Documents and e-mail --------------------------------------------------------------------

// Plain text of HTML: a paragraph gives a blank line, a line break a new line, the end of a list
// ends a line, a list item starts with "* ", texts are joined with blanks; non-breaking spaces
// become blanks and doubled blanks are collapsed. Line breaks are CR LF.
std::string HtmlToPlainText(std::string_view html);
// The documents module's conversion; an empty function puts the built-in one back.
using THtmlToPlainText = std::function<std::string(std::string_view html)>;
void SetHtmlToPlainText(THtmlToPlainText conversion);

// The document library window (mode 0, browsing and maintaining the libraries).
inline constexpr const char* SErrorNoDocumentLibrary =
    "_CErrorNoDocumentLibrary|The document library is not part of this installation.";
using TDocumentLibraryViewer = std::function<void()>;
void SetDocumentLibraryViewer(TDocumentLibraryViewer viewer);
// Runs the window; raises SErrorNoDocumentLibrary without the module.
void ShowDocumentLibrary();
bool HasDocumentLibraryViewer();

// ---- Custom fields and schemas --------------------------------------------------------------------

// The custom-fields module's schema object (qn:schema) and its test whether any field of a schema
// would show.
using TSchemaFactory = std::function<std::unique_ptr<TQVDataObject>()>;
using TSchemaFieldsTest = std::function<bool(const TQVDataObject& schema)>;
void SetSchemaEntryPoints(TSchemaFactory factory, TSchemaFieldsTest hasVisibleFields);
// A new, empty schema object; nullptr without the module.
std::unique_ptr<TQVDataObject> CreateSchemaObject();
// False without the module.
bool SchemaHasVisibleFields(const TQVDataObject& schema);

// ---- Editors of users and companies --------------------------------------------------------------

// Shows the editor for the element; the saved element, or nothing when the user cancelled.
using TElementEditor = std::function<TXMLNode(const TXMLNode& element)>;

// The user wizard of the administration module.
// A user element without a userid asks for a new user of its companyid, permissionusertypeid
// and companyname.
void SetUserPropertiesEditor(TElementEditor editor);
bool HasUserPropertiesEditor();
TXMLNode EditUserProperties(const TXMLNode& user);
// The company properties dialog of the supplier-management module.
void SetCompanyPropertiesEditor(TElementEditor editor);
bool HasCompanyPropertiesEditor();
TXMLNode EditCompanyProperties(const TXMLNode& company);

// ---- The profile wizard -------------------------------------------------------------------------

class IProfileWizard {
public:
  virtual ~IProfileWizard() = default;
  // The wizard's HTML page, its form name and style sheet, set before Execute.
  virtual void SetHtmlPage(const std::string& path) = 0;
  virtual void SetFormName(const std::string& name) = 0;
  virtual void SetStylesheet(const std::string& path) = 0;
  // Runs the wizard on the wizard document text; true when finished with OK.
  virtual bool Execute(const std::string& wizardXml) = 0;
  // The wizard document as the user left it.
  virtual TXMLNode ResultDocument() const = 0;
};

using TProfileWizardFactory = std::function<std::unique_ptr<IProfileWizard>()>;
void SetProfileWizardFactory(TProfileWizardFactory factory);
// A new wizard; raises SErrorNoProfileWizard (translated) without the module.
std::unique_ptr<IProfileWizard> CreateProfileWizard();

// ---- Spreadsheet helpers of the projects module ---------------------------------------------------

inline constexpr const char* SErrorNoSpreadsheets =
    "_CErrorNoSpreadsheets|Reading spreadsheets is not part of this installation.";

// What the shell's import frames call: IsExcelFileName, GetWorksheetNames and
// ReadWorksheetAsCsvLines of the projects module.
struct TSpreadsheetEntryPoints {
  std::function<bool(const std::string& fileName)> IsExcelFileName;
  std::function<void(const std::string& fileName, TStringList& names)> GetWorksheetNames;
  std::function<void(const std::string& fileName, int sheetIndex, TStringList& lines)> ReadWorksheetAsCsvLines;
};
void SetSpreadsheetEntryPoints(TSpreadsheetEntryPoints points);
// Without the module no file is a spreadsheet, and the readers raise SErrorNoSpreadsheets.
bool SpreadsheetIsExcelFileName(const std::string& fileName);
void SpreadsheetGetWorksheetNames(const std::string& fileName, TStringList& names);
void SpreadsheetReadWorksheetAsCsvLines(const std::string& fileName, int sheetIndex, TStringList& lines);
