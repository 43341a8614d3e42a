/*
 * Supplies what a company search adds to the general search grid: the fixed "Company" fields, an
 * empty search that matches all, and the converters between the grid's search and the company
 * search. Each fixed field points to a template clause kept in FTemplates. Initialize must come
 * first if the profile status fields are wanted, because they are made from Schemas.
 */
#include "client/suppliers/ui/UnitCompanySearchGridHelper.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/suppliers/UnitCompanySearchConverters.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Text(const char* literal) { return Translate(SCompanySearchGridNamespace, literal); }

std::string WithName(const char* literal, const std::string& name) {
  // The name replaces each %s, so a translation may place it where its grammar needs it.
  return StringReplace(Text(literal), "%s", name, rfReplaceAll);
}

}  // namespace

TCompanySearchGridHelper::TCompanySearchGridHelper(TFrameSearchGrid& grid) : TFrameSearchGridHelper(grid) {}

TCompanySearchGridHelper::~TCompanySearchGridHelper() = default;

// AddFixedContexts reads Schemas, so both pointers are stored before the search is built.
void TCompanySearchGridHelper::Initialize(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas) {
  Definitions = definitions;
  Schemas = schemas;
  BuildEmptySearch();
}

void TCompanySearchGridHelper::ResetSearch() { SetSearch(std::make_unique<TSearch>(ggoMatchAll)); }

void TCompanySearchGridHelper::AddFixedContexts() {
  TSearchContext& context = Search()->Contexts().AddContext(Text(SCCompanySearchContext));
  TSearchFieldList& fields = context.Fields();
  // One status field of a schema over its template clause; the options are the codes 0, 1, 2.
  auto addStatusField = [&](std::unique_ptr<TQVCompanySearchClauseProfileOptionStatus> status,
                            const std::string& schemaId, const std::string& caption,
                            std::initializer_list<const char*> captions) {
    status->GetSchemaID().SetAsString(schemaId);
    auto field = std::make_unique<TSearchFieldOptionListSingleNoBlank>(caption, status.get());
    int code = 0;
    // The position of a caption is its code: Saved, second in its list, gets 1. Reordering a list
    // would change what its options mean.
    for (const char* literal : captions) field->AddOption(IntToStr(code++), Text(literal));
    fields.AddField(std::move(field));
    // The field holds a plain pointer to the clause. Moving the owner into FTemplates leaves the
    // clause at the same address.
    FTemplates.push_back(std::move(status));
  };
  if (Schemas) {
    TQVSchemaList& schemas = Schemas->GetList();
    for (int i = 0; i < schemas.Count(); ++i) {
      TQVSchema& schema = schemas.GetItem(i);
      if (schema.GetIsDeleted().GetAsBoolean()) continue;
      const std::string name = schema.GetName().GetAsString();
      const std::string schemaId = schema.GetSchemaID().GetAsString();

      addStatusField(TQVProfileSearchClauseCompletionStatus::Create(), schemaId,
                     WithName(SCCompletionStatusFieldName, name), {SCArrayAssigned, SCArraySaved, SCArraySubmitted});
      addStatusField(TQVProfileSearchClauseReviewStatus::Create(), schemaId, WithName(SCReviewStatusFieldName, name),
                     {SCArrayVerified, SCArrayUnverified, SCArrayRejected});
    }
  }
  // The name field does not depend on Schemas and is there even without profile types.
  auto companyName = TQVCompanySearchClauseCompanyName::Create();
  fields.AddField(std::make_unique<TSearchFieldText>(Text(SCCompanySearchCompanyName), companyName.get()));
  FTemplates.push_back(std::move(companyName));
}

std::unique_ptr<TQVCustomSearchToGridSearch> TCompanySearchGridHelper::CreateLoadConverter() const {
  return std::make_unique<TQVCompanySearchToGridSearch>();
}

std::unique_ptr<TGridSearchToQVCustomSearch> TCompanySearchGridHelper::CreateSaveConverter() const {
  return std::make_unique<TGridSearchToQVCompanySearch>();
}
