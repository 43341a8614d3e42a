/*
 * Gives typed access to review data through properties looked up by attribute name. The collection
 * holds reviews, and each review builds its list of values on demand and owns it. A value points
 * back to its review and to the field it judges by foreign ids, so the links have to be set for it
 * to make sense on its own.
 */
#pragma once
// Reviews of schema instances (qn:schemainstancereview): a user's verdict on the answers of
// one instance, field by field, and the collection the service answers them in.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/schemas/UnitQVSchemaStatusProperties.h"

class TQVSchemaInstanceReviewValue : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaInstanceReviewValue, TQVDataObject)

public:
  // A value has no id of its own, only links to its review and field, so code that asks a data
  // object for its id property must allow for null here.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetSchemaInstanceReviewID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstancereviewid");
  }
  TQVForeignIDProperty& GetSchemaFieldDefinitionID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("schemafielddefinitionid");
  }
  TQVSchemaInstanceReviewStatusProperty& GetReviewStatusID() {
    return GetPropertyNoDefault<TQVSchemaInstanceReviewStatusProperty>("reviewstatusid");
  }
};

class TQVSchemaInstanceReviewValueList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaInstanceReviewValueList, TQVDataObjectList)

public:
  // Narrows the return type, so callers that index the list get a typed value without casting.
  TQVSchemaInstanceReviewValue& GetItem(int index) override { return ItemAs<TQVSchemaInstanceReviewValue>(index); }
};

class TQVSchemaInstanceReview : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchemaInstanceReview, TQVDataObject)

public:
  void ClearCache() override;
  TQVIDProperty* GetIDProperty() override { return &GetSchemaInstanceReviewID(); }

  // Builds the list on the first call and returns the same one until ClearCache.
  TQVSchemaInstanceReviewValueList& GetReviewValues();
  // A new value carrying the review's id (a temporary one for a new review, which the
  // service replaces everywhere); the caller sets the field and the status.
  TQVSchemaInstanceReviewValue& AddReviewValue();

  TQVIDProperty& GetSchemaInstanceReviewID() { return GetPropertyNoDefault<TQVIDProperty>("schemainstancereviewid"); }
  TQVForeignIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstanceid"); }
  TQVIntegerProperty& GetRevisionID() { return GetPropertyNoDefault<TQVIntegerProperty>("revisionid"); }
  TQVForeignIDProperty& GetReviewedByUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("reviewedbyuserid"); }
  TQVDateTimeProperty& GetReviewDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("reviewdatetime"); }

private:
  // Null means not built yet, which is the state ClearCache returns it to.
  std::unique_ptr<TQVSchemaInstanceReviewValueList> FReviewValues;
};

class TQVSchemaInstanceReviewList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVSchemaInstanceReviewList, TQVDataObjectList)

public:
  TQVSchemaInstanceReview& GetItem(int index) override { return ItemAs<TQVSchemaInstanceReview>(index); }
};

class TQVSchemaInstanceReviews : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVSchemaInstanceReviews, TQVDataObjectListParent)

public:
  // Typed view of the items held by the base class; this class keeps no list of its own.
  virtual TQVSchemaInstanceReviewList& GetList() { return GetItemsAs<TQVSchemaInstanceReviewList>(); }
  // The reference is to the review now held by the collection. The method itself fills in no
  // instance, reviewer, date or status, so the caller sets what is needed.
  virtual TQVSchemaInstanceReview& AddReview();
};
