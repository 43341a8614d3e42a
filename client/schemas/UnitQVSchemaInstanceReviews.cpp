/*
 * Registers the descriptions of the review classes and builds new reviews from the top down.
 * AddReview puts a review into the collection, and AddReviewValue then adds values to that review,
 * each linked to it by id. The value list is made on first use and kept until ClearCache.
 */
#include "client/schemas/UnitQVSchemaInstanceReviews.h"

const TQVDataObjectClass TQVSchemaInstanceReviewValue::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstanceReviewValue>("TQVSchemaInstanceReviewValue")
        .WithElementName("qn:schemainstancereviewvalue");
const TQVDataObjectListClass TQVSchemaInstanceReviewValueList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaInstanceReviewValueList>("TQVSchemaInstanceReviewValueList")
        .WithItemClass(TQVSchemaInstanceReviewValue::ClassInfo);
const TQVDataObjectClass TQVSchemaInstanceReview::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstanceReview>("TQVSchemaInstanceReview")
        .WithElementName("qn:schemainstancereview");
const TQVDataObjectListClass TQVSchemaInstanceReviewList::ClassInfo =
    TQVDataObjectListClass::Of<TQVSchemaInstanceReviewList>("TQVSchemaInstanceReviewList")
        .WithItemClass(TQVSchemaInstanceReview::ClassInfo);
// Comes after the list class because it refers to it, just as that list refers to the review class
// above it.
const TQVDataObjectClass TQVSchemaInstanceReviews::ClassInfo =
    TQVDataObjectClass::Of<TQVSchemaInstanceReviews>("TQVSchemaInstanceReviews")
        .WithElementName("qn:schemainstancereviews")
        .WithList(TQVSchemaInstanceReviewList::ClassInfo, "qn:schemainstancereview");

void TQVSchemaInstanceReview::ClearCache() {
  // Ends the life of the list returned by GetReviewValues; callers must ask for it again
  // afterwards.
  FReviewValues.reset();
  TQVDataObject::ClearCache();
}

TQVSchemaInstanceReviewValueList& TQVSchemaInstanceReview::GetReviewValues() {
  if (FReviewValues == nullptr)
    FReviewValues = TQVSchemaInstanceReviewValueList::Create(*this, lsBuildAll, "qn:schemainstancereviewvalue");
  return *FReviewValues;
}

TQVSchemaInstanceReviewValue& TQVSchemaInstanceReview::AddReviewValue() {
  TQVSchemaInstanceReviewValueList& values = GetReviewValues();
  const std::string reviewId = GetSchemaInstanceReviewID().GetAsString();
  auto value = TQVSchemaInstanceReviewValue::CreateNewChild(*this);
  value->GetSchemaInstanceReviewID().SetAsString(reviewId);
  const int index = values.Add(std::move(value));
  return values.GetItem(index);
}

TQVSchemaInstanceReview& TQVSchemaInstanceReviews::AddReview() {
  auto review = TQVSchemaInstanceReview::CreateNewChild(*this);
  // Taken before the move, which empties the local pointer but leaves the review at the same
  // address, so the reference still holds once the collection has taken it over.
  TQVSchemaInstanceReview& added = *review;
  AddItem(std::move(review));
  return added;
}
