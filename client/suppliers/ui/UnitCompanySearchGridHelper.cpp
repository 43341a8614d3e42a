#include "client/suppliers/ui/UnitCompanySearchGridHelper.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/suppliers/UnitCompanySearchConverters.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Text(const char* literal) { return Translate(SCompanySearchGridNamespace, literal); }

std::string WithName(const char* literal, const std::string& name) {
  return StringReplace(Text(literal), "%s", name, rfReplaceAll);
}

}  // namespace

TCompanySearchGridHelper::TCompanySearchGridHelper(TFrameSearchGrid& grid) : TFrameSearchGridHelper(grid) {}

TCompanySearchGridHelper::~TCompanySearchGridHelper() = default;

void TCompanySearchGridHelper::Initialize(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas) {
  Definitions = definitions;
  Schemas = schemas;
  BuildEmptySearch();
}

void TCompanySearchGridHelper::ResetSearch() { SetSearch(std::make_unique<TSearch>(ggoMatchAll)); }

void TCompanySearchGridHelper::AddFixedContexts() {
  TSearchContext& context = Search()->Contexts().AddContext(Text(SCCompanySearchContext));
  TSearchFieldList& fields = context.Fields();
  if (Schemas) {
    TQVSchemaList& schemas = Schemas->GetList();
    for (int i = 0; i < schemas.Count(); ++i) {
      TQVSchema& schema = schemas.GetItem(i);
      if (schema.GetIsDeleted().GetAsBoolean()) continue;
      const std::string name = schema.GetName().GetAsString();
      const std::string schemaId = schema.GetSchemaID().GetAsString();

      auto completion = TQVProfileSearchClauseCompletionStatus::Create();
      completion->GetSchemaID().SetAsString(schemaId);
      auto completionField =
          std::make_unique<TSearchFieldOptionListSingleNoBlank>(WithName(SCCompletionStatusFieldName, name), completion.get());
      completionField->AddOption("0", Text(SCArrayAssigned));
      completionField->AddOption("1", Text(SCArraySaved));
      completionField->AddOption("2", Text(SCArraySubmitted));
      fields.AddField(std::move(completionField));
      FTemplates.push_back(std::move(completion));

      auto review = TQVProfileSearchClauseReviewStatus::Create();
      review->GetSchemaID().SetAsString(schemaId);
      auto reviewField =
          std::make_unique<TSearchFieldOptionListSingleNoBlank>(WithName(SCReviewStatusFieldName, name), review.get());
      reviewField->AddOption("0", Text(SCArrayVerified));
      reviewField->AddOption("1", Text(SCArrayUnverified));
      reviewField->AddOption("2", Text(SCArrayRejected));
      fields.AddField(std::move(reviewField));
      FTemplates.push_back(std::move(review));
    }
  }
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
