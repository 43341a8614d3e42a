#pragma once
// The custom-field layout of one kind of record (qn:schema): the part the main window needs
// today, the identity, name and flags, and whether any field of it would show. The pages and
// fields are read straight from the element.

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVProperties.h"

class TQVSchema : public TQVDataObject {
  QV_DATA_OBJECT(TQVSchema, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetSchemaID(); }

  TQVIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVIDProperty>("schemaid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // True when a visible page that is not deleted holds a visible field that is not deleted
  // (pages and fields are visible unless isvisible says otherwise).
  bool HasVisibleFields() const;
};

// Puts the schema's entry points (UnitModuleEntryPoints.h) in place; the start-up calls it.
void InstallSchemaEntryPoints();
