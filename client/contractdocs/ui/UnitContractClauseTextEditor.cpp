/*
 * Moves clause text between data objects and the editor frame and fills the two insert menus.
 * Derived classes supply the text through GetText, CanEdit and SaveText, while LoadText in the
 * base class decides what the frame shows. Bind has to come before the menus are filled and before
 * a clause or variation is set, as both steps read the bound pointers. The frame, bound objects
 * and menu items are only referred to, so they must outlive their use here; the styles and the
 * library are owned.
 */
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"

#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitTextStyleConverter.h"
#include "client/contractdocs/ui/UnitFormQVTextStyles.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitGlobalSpellChecker.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Checked at each call, so the request functions below can be set up without a session and throw
// only when one of them runs.
TQuarnelServer& Server() {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  return *GQuarnelServer;
}

}  // namespace

TFieldTBXItem::TFieldTBXItem(QObject* owner, std::string fieldName, const std::string& caption)
    : TMenuItem(owner), FFieldName(std::move(fieldName)) {
  SetCaption(caption);
}

TClauseTBXItem::TClauseTBXItem(QObject* owner, TQVContractClause* clause, const std::string& caption)
    : TMenuItem(owner), FClause(clause) {
  SetCaption(caption);
}

TContractClauseTextEditorBase::TContractClauseTextEditorBase(TFrameTinyMCE& frame) : FFrame(frame) {
  ReceiveClause = [](TQVContractClause& clause) { RequestDataObject(Server(), clause); };
  RequestTextStyles = [] {
    std::unique_ptr<TQVTextStyles> styles = TQVTextStyles::Create();
    RequestDataObject(Server(), *styles);
    return styles;
  };
  RequestLibrary = [] {
    std::unique_ptr<TQVContractClauseLibrary> library = TQVContractClauseLibrary::Create();
    RequestDataObject(Server(), *library);
    return library;
  };
  EditTextStyles = ExecuteTextStyles;
  // Stays disabled until LoadText finds a text that may be edited; SaveText does nothing
  // meanwhile.
  frame.setEnabled(false);
  frame.InitializeFiles(GWebRootFolder + "FrameTinyMCE/contractclause", GWebRootFolder + "FrameTinyMCE/tiny_mce");
  frame.ActionInsertPageBreak->SetVisible(false);
  frame.MoveTextStylesFirst();
  frame.OnTextStyles = [this](TFrameTinyMCE*, bool& changed) {
    changed = EditTextStyles && EditTextStyles();
    if (!changed) return;
    // The page reloads in the new styles: what was typed goes to the clause first, so that a
    // command given while the page loads again finds it there.
    if (FFrame.PageReady()) SaveText();
    LoadTextStyles();
  };
  frame.OnUpdateActions = [this](TFrameTinyMCE*, bool ready, bool editable) { UpdateMenuItems(ready, editable); };
  // Without a session the default request would throw, so FTextStyles stays null and LoadText
  // leaves an empty text empty.
  if (GQuarnelServer) LoadTextStyles();
  TGlobalSpellCheckerMSHTML& checker = frame.SpellChecker();
  checker.SetDictionaryFolder(GDataFolder + "spelling/");
  checker.ConfigureUserFolder(GApplicationDataFolder);
  checker.AddCustomDictionary(GDataFolder + "spelling/bidvane.adu");
}

// The callbacks captured this, so they are cleared before the object goes; the frame must still
// exist at this point.
TContractClauseTextEditorBase::~TContractClauseTextEditorBase() {
  FFrame.OnTextStyles = nullptr;
  FFrame.OnUpdateActions = nullptr;
}

void TContractClauseTextEditorBase::LoadTextStyles() {
  // Kept after the conversion because LoadText later picks the default style from it.
  FTextStyles = RequestTextStyles();
  std::unique_ptr<TTextStyles> styles = TTextStyleConverter::Convert(*FTextStyles);
  FFrame.SetTextStyles(*styles);
}

std::string TContractClauseTextEditorBase::GetTextStylesCSS() { return FFrame.TextStylesCSS(); }

void TContractClauseTextEditorBase::Bind(TQVContractDocumentTemplate* documentTemplate, TQVContractType* contractType,
                                         TQVSchemaFieldDefinitions* fieldDefinitions) {
  FTemplate = documentTemplate;
  FContractType = contractType;
  if (contractType != nullptr) {
    if (!contractType->IsNew() && !contractType->GetReceived().GetAsBoolean()) RequestDataObject(Server(), *contractType);
    // A type not stored yet has its schema in memory only.
    TQVSchema& schema = contractType->GetSchema();
    if (!schema.IsNew() && !schema.GetReceived().GetAsBoolean()) RequestDataObject(Server(), schema);
  }
  FFieldDefinitions = fieldDefinitions;
}

// Requested on first use and then kept for the life of the editor.
TQVContractClauseLibrary& TContractClauseTextEditorBase::Library() {
  if (!FLibrary) FLibrary = RequestLibrary();
  return *FLibrary;
}

// Tries the template alone first and turns to the library only when there is no template or the
// number came out undefined, which spares the library request for clauses found in the template.
// The second result is returned whatever it is.
std::string TContractClauseTextEditorBase::ReferenceText(const std::string& clauseId) {
  std::string text = TContractClauseTextBinding::ReferenceText(clauseId, FTemplate, nullptr);
  if (text != TContractDocumentNumberingLevelFormatter::UndefinedText() && FTemplate != nullptr) return text;
  return TContractClauseTextBinding::ReferenceText(clauseId, FTemplate, &Library());
}

// Enabling comes first because SaveText checks it: a frame emptied here for a text that may not be
// edited is disabled, so the blank page is not written back over the stored text.
void TContractClauseTextEditorBase::LoadText() {
  const bool editable = CanEdit();
  FFrame.setEnabled(editable);
  if (!editable) {
    FFrame.SetHTML({});
    return;
  }
  std::string text = GetText();
  // Only an empty text that StartsInDefaultStyle allows gets a start paragraph: with a default
  // style named Body, one paragraph of class Body holding a line break. Without a default style
  // the text stays empty.
  if (text.empty() && FTextStyles && StartsInDefaultStyle()) {
    const std::unique_ptr<TTextStyles> styles = TTextStyleConverter::Convert(*FTextStyles);
    if (const TTextStyle* style = styles->GetDefault())
      text = "<p class=\"" + QuarnelEscapeAttribute(style->Name) + "\"><br /></p>";
  }
  FFrame.SetHTML(TContractClauseTextBinding::TextForEditor(
      text, [this](const std::string& clauseId) { return ReferenceText(clauseId); }));
}

std::string TContractClauseTextEditorBase::GetEditorText() {
  return TContractClauseTextBinding::TextForStorage(FFrame.GetHTML());
}

void TContractClauseTextEditorBase::SetReadOnly(bool readOnly) { FFrame.SetReadOnly(readOnly); }

void TContractClauseTextEditorBase::FillInsertFieldMenu(TMenuItem* item) {
  // Kept for UpdateMenuItems; nullptr detaches the menu, and later updates pass it by.
  FInsertFieldItem = item;
  if (item == nullptr) return;
  item->Clear();
  for (const TInsertFieldEntry& entry : InsertFieldEntries(FContractType, FFieldDefinitions)) {
    if (entry.Separator) {
      item->AddSeparator();
      continue;
    }
    auto* field = new TFieldTBXItem(item, entry.FieldName, entry.Caption);
    field->OnClick = [this, field](TMenuItem*) {
      SafeCall(&FFrame, [this, field] {
        FFrame.CallScriptFunction("InsertContractField", {field->FieldName(), field->Caption()});
      });
    };
    item->Add(field);
  }
}

// Calls itself for nested entries, so the menu is as deep as the entry tree. An entry with a
// sub-menu and two children becomes a sub-menu with its own clause, a separator and the two
// children; without children it holds just its own clause.
void TContractClauseTextEditorBase::AddReferenceEntries(TMenuItem* parent, const std::vector<TInsertReferenceEntry>& entries) {
  for (const TInsertReferenceEntry& entry : entries) {
    if (entry.Separator) {
      parent->AddSeparator();
      continue;
    }
    TClauseTBXItem* item = entry.SubMenu ? new TClauseTBXSubmenuItem(parent, entry.Clause, entry.Caption)
                                         : new TClauseTBXItem(parent, entry.Clause, entry.Caption);
    TQVContractClause* clause = entry.Clause;
    // The reference text is worked out at the click, not while the menu is built, so it follows
    // the numbering of that moment.
    const auto insert = [this, clause](TMenuItem*) {
      SafeCall(&FFrame, [this, clause] {
        const std::string id = clause->GetContractClauseID().GetAsString();
        FFrame.CallScriptFunction("InsertContractClauseReference", {id, ReferenceText(id)});
      });
    };
    item->OnClick = insert;
    if (entry.SubMenu) {
      // The sub-menu's own entry inserts the clause itself.
      auto* self = new TClauseTBXItem(item, clause, entry.Caption);
      self->OnClick = insert;
      item->Add(self);
      if (!entry.Children.empty()) item->AddSeparator();
      AddReferenceEntries(item, entry.Children);
    }
    parent->Add(item);
  }
}

void TContractClauseTextEditorBase::FillInsertReferenceMenu(TMenuItem* item) {
  FInsertReferenceItem = item;
  if (item == nullptr) return;
  item->Clear();
  // True when the template has a root clause that is not a document root. The tests run from left
  // to right, so GetRootClause is reached only with a template and a root id. Library() is called
  // only in this mode.
  const bool clauseMode = FTemplate != nullptr && !FTemplate->GetRootClauseID().GetAsString().empty() &&
                          FTemplate->GetRootClause().GetContractClauseTypeID().GetValue() != cctDocumentRoot;
  AddReferenceEntries(item, InsertReferenceEntries(FTemplate, clauseMode ? &Library() : nullptr, ReceiveClause));
}

void TContractClauseTextEditorBase::UpdateMenuItems(bool ready, bool editable) {
  if (FInsertFieldItem != nullptr) {
    FInsertFieldItem->SetVisible(!FFrame.ReadOnly());
    // An empty field menu stays disabled; the reference menu below has no such test.
    FInsertFieldItem->SetEnabled(FInsertFieldItem->Count() > 0 && ready && editable);
  }
  if (FInsertReferenceItem != nullptr) {
    FInsertReferenceItem->SetVisible(!FFrame.ReadOnly());
    FInsertReferenceItem->SetEnabled(ready && editable);
  }
}

// ---- a clause ----

void TContractClauseTextEditor::SetClause(TQVContractClause* clause) {
  // Set before LoadText, which reads it through GetText, CanEdit and StartsInDefaultStyle. Nothing
  // is saved for the previous clause, so a caller who wants its typed text calls SaveText first.
  FClause = clause;
  LoadText();
}

std::string TContractClauseTextEditor::GetText() {
  return FClause ? TContractClauseTextBinding::CurrentVariation(*FClause).GetClauseText().GetAsString() : std::string();
}

bool TContractClauseTextEditor::CanEdit() { return TContractClauseTextBinding::CanEditClauseText(FClause); }

bool TContractClauseTextEditor::StartsInDefaultStyle() { return FClause != nullptr && FClause->IsNew(); }

void TContractClauseTextEditor::SaveText() {
  // A disabled frame may be blank although the clause has text, so its content must not be stored.
  if (FClause == nullptr || !FFrame.isEnabled() || FFrame.ReadOnly()) return;
  // Stays null without a permissions cache for the subdomain; the save goes ahead all the same.
  TQVUser* user = nullptr;
  if (GQVPermissionsCache)
    if (TQVConnectionPermissionsCache* cache = GQVPermissionsCache->GetSubdomainCache()) user = &cache->GetCurrentUser();
  TContractClauseTextBinding::SaveVariationText(TContractClauseTextBinding::CurrentVariation(*FClause), GetEditorText(),
                                                user, Now());
}

// ---- a variation ----

void TContractClauseVariationTextEditor::SetVariation(TQVContractClauseVariation* variation) {
  FVariation = variation;
  LoadText();
}

std::string TContractClauseVariationTextEditor::GetText() {
  return FVariation ? FVariation->GetClauseText().GetAsString() : std::string();
}

bool TContractClauseVariationTextEditor::CanEdit() { return FVariation != nullptr; }

void TContractClauseVariationTextEditor::SaveText() {
  // The same guards as for a clause, but only the text is set here, without user or time.
  if (FVariation == nullptr || !FFrame.isEnabled() || FFrame.ReadOnly()) return;
  FVariation->GetClauseText().SetAsString(GetEditorText());
}
