/*
 * Builds the set of searchable fields for a search grid and moves searches between the grid and
 * stored objects. BuildEmptySearch replaces FSearch, lets the fixed and custom contexts be added
 * to it and then shows it; LoadSearch fills that same FSearch from a stored search and shows it
 * again. SaveSearchTo goes the other way, from the grid's search through a converter to XML.
 * FSearch is owned here and the grid is handed only a bare pointer, so a replaced search has to be
 * loaded into the grid again.
 */
#include "client/schemas/ui/UnitFrameSearchGridHelper.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Text(const char* literal) { return Translate(SFrameSearchGridHelperNamespace, literal); }

// A literal's "%s" replaced by the caption (the caption comes from the service).
std::string WithCaption(const char* literal, const std::string& caption) {
  return StringReplace(Text(literal), "%s", caption, rfReplaceAll);
}

}  // namespace

TFrameSearchGridHelper::~TFrameSearchGridHelper() = default;

void TFrameSearchGridHelper::AddCustomFieldContext() {
  // Added before the Definitions check, so the context exists, without fields, even when no
  // definitions were set.
  TSearchContext& context = FSearch->Contexts().AddContext(Text(SCSchemaSearchContext));
  if (!Definitions) return;
  TQVSchemaFieldDefinitionList& definitions = Definitions->GetDefinitions();
  for (int i = 0; i < definitions.Count(); ++i) {
    TQVSchemaFieldDefinition& definition = definitions.GetItem(i);
    // IncludeDeletedDefinitions starts as true, so deleted definitions are offered until the owner
    // turns it off.
    if (definition.GetIsDeleted().GetAsBoolean() && !IncludeDeletedDefinitions) continue;
    std::string caption =
        UseDisplayNames ? definition.GetDisplayName().GetAsString() : definition.GetFieldName().GetAsString();
    // The prefix goes on first, so the attachment formats below wrap the already prefixed caption.
    // With "Custom Field: %s" and "%s File Name", the caption "Photo" ends as "Custom Field: Photo
    // File Name".
    if (PrefixCustomFields) caption = WithCaption(SCFormatSchemaFieldName, caption);
    TSearchFieldList& fields = context.Fields();
    // Shared by the single and multiple choice cases. An option is keyed by its ID and shown by
    // its value; deleted ones follow their own switch, independent of the one for definitions.
    auto addOptions = [&](TSearchFieldOptionListBase& field) {
      TQVSchemaFieldDefinitionOptionList& options = definition.GetOptions();
      for (int o = 0; o < options.Count(); ++o) {
        TQVSchemaFieldDefinitionOption& option = options.GetItem(o);
        if (option.GetIsDeleted().GetAsBoolean() && !IncludeDeletedOptions) continue;
        field.AddOption(option.GetSchemaFieldDefinitionOptionID().GetAsString(), option.GetOptionValue().GetAsString());
      }
    };
    switch (definition.GetSchemaFieldTypeID().GetAsInteger()) {
      case sftAttachment:
        fields.AddField(std::make_unique<TSearchFieldDocumentFileName>(WithCaption(SCFormatAttachmentFileName, caption),
                                                                       &definition));
        fields.AddField(std::make_unique<TSearchFieldDocumentExpirationDate>(
            WithCaption(SCFormatAttachmentExpireDate, caption), &definition));
        break;
      case sftCheckBox:
        fields.AddField(std::make_unique<TSearchFieldBit>(caption, &definition));
        break;
      case sftRadioGroup:
      case sftDropdownBox: {
        // Options are added before the move, because AddField takes the pointer over and leaves
        // the local one null.
        auto field = std::make_unique<TSearchFieldOptionListSingle>(caption, &definition);
        addOptions(*field);
        fields.AddField(std::move(field));
        break;
      }
      case sftInteger:
      case sftNumeric:
        fields.AddField(std::make_unique<TSearchFieldNumber>(caption, &definition));
        break;
      case sftDateTime:
        fields.AddField(std::make_unique<TSearchFieldDate>(caption, &definition));
        break;
      case sftCheckList: {
        auto field = std::make_unique<TSearchFieldOptionListMultiple>(caption, &definition);
        addOptions(*field);
        fields.AddField(std::move(field));
        break;
      }
      // A tree definition gets no search field; without this case it could reach the text fallback
      // below.
      case sftTree:
        break;
      default:
        // Type ids without a case of their own become text fields only below 13; from 13 up they
        // are left out.
        if (definition.GetSchemaFieldTypeID().GetAsInteger() >= 13) break;
        fields.AddField(std::make_unique<TSearchFieldText>(caption, &definition));
        break;
    }
  }
}

void TFrameSearchGridHelper::ResetSearch() { FSearch = std::make_unique<TSearch>(ggoMatchAny); }

// The order matters: both context steps write into the search made by ResetSearch, and the grid
// must see it only once they are done.
TSearchClauseGroup& TFrameSearchGridHelper::BuildEmptySearch() {
  ResetSearch();
  AddFixedContexts();
  AddCustomFieldContext();
  return FGrid->LoadSearch(FSearch.get());
}

std::unique_ptr<TQVCustomSearchToGridSearch> TFrameSearchGridHelper::CreateLoadConverter() const {
  return std::make_unique<TQVCustomSearchToGridSearch>();
}

std::unique_ptr<TGridSearchToQVCustomSearch> TFrameSearchGridHelper::CreateSaveConverter() const {
  return std::make_unique<TGridSearchToQVCustomSearch>();
}

void TFrameSearchGridHelper::LoadSearch(TQVCustomSearch& customSearch) {
  // The contexts come from BuildEmptySearch; a helper that never built them builds them now.
  if (!FSearch) BuildEmptySearch();
  // Converted in place into FSearch, which already holds the contexts, and only then handed to the
  // grid.
  CreateLoadConverter()->Convert(customSearch, *FSearch);
  FGrid->LoadSearch(FSearch.get());
}

// Only XML passes to the target, so it can be any TQVDataObject; the converted search is dropped
// on return.
void TFrameSearchGridHelper::SaveSearchTo(TQVDataObject& target) {
  std::unique_ptr<TQVCustomSearch> search = CreateSaveConverter()->Convert(FGrid->GetSearch());
  target.SetXML(search->GetXML());
}
