/*
 * Models two layers that meet in one text property. A field set is a tree of parameters and
 * fields, each field pointing to its value through a value-of child; an e-mail or template holds
 * such a set as XML text in fieldxml. GetFieldProcessor opens that text as an object of its own,
 * and the e-mail's GetXML writes it back, so edits to the set reach the e-mail's property only
 * through that call. Global fields stand apart, with their own list and their own required values.
 */
#pragma once
// Typed access to a merge-field set (zv:processor) and to the service's stored e-mails, e-mail
// templates and e-mail global fields.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "platform/rtl/Exceptions.h"

// The error of the Validate methods in this unit; the library documents raise it too and get it by
// including this header.
QUARNEL_DECLARE_ERROR(EQVDocumentsError, EQuarnelError)

inline constexpr const char* SErrorNoSubject = "_CErrorNoSubject|Please specify the document's subject.";
// Raised only when the subject is present, since Validate tests that first.
inline constexpr const char* SErrorNoBody = "_CErrorNoBody|Please specify the document's body.";
// The first of the three checks on a global field; the application ID and the name follow in that
// order.
inline constexpr const char* SErrorNoApplicationTypeID = "_CErrorNoApplicationTypeID|Please specify the appliction type.";
inline constexpr const char* SErrorNoApplicationID = "_CErrorNoApplicationID|Please specify the application ID.";
inline constexpr const char* SErrorNoName = "_CErrorNoName|Please specify the name.";

// ---- Merge-field set ----------------------------------------------------------------------------

class TQVZorvaneProcessorParameter : public TQVDataObject {
  QV_DATA_OBJECT(TQVZorvaneProcessorParameter, TQVDataObject)
public:
  // No property serves as an id for a parameter, so callers must be ready for null when they ask
  // for one. The same holds for the other classes of the field set that return null here.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
};

class TQVZorvaneProcessorParameterList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVZorvaneProcessorParameterList, TQVDataObjectList)
public:
  TQVZorvaneProcessorParameter& GetItem(int index) override { return ItemAs<TQVZorvaneProcessorParameter>(index); }
};

// The parameters of one field set. Unlike AddField, AddParameter sets nothing but a name, and it
// does not look for an existing parameter of that name.
class TQVZorvaneProcessorParameters : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVZorvaneProcessorParameters, TQVDataObjectListParent)
public:
  TQVZorvaneProcessorParameterList& Items() { return GetItemsAs<TQVZorvaneProcessorParameterList>(); }
  TQVZorvaneProcessorParameter& AddParameter(std::string_view name);
};

// Says where a field's value comes from, as a node and a select text. Both are kept as plain text
// here and are not checked.
class TQVZorvaneProcessorValueOf : public TQVDataObject {
  QV_DATA_OBJECT(TQVZorvaneProcessorValueOf, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVStringProperty& GetNode() { return GetProperty<TQVStringProperty>("node", ""); }
  TQVStringProperty& GetSelect() { return GetProperty<TQVStringProperty>("select", ""); }
};

// One merge field: its name and group are its own properties, while the source of its value sits
// in the child object that GetValueOf returns.
class TQVZorvaneProcessorField : public TQVDataObject {
  QV_DATA_OBJECT(TQVZorvaneProcessorField, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVStringProperty& GetGroup() { return GetProperty<TQVStringProperty>("group", ""); }
  // Created on first use.
  TQVZorvaneProcessorValueOf& GetValueOf();

private:
  // Owned by the field and dropped by ClearCache, so a reference from GetValueOf lasts no longer
  // than that.
  std::unique_ptr<TQVZorvaneProcessorValueOf> FValueOf;
};

class TQVZorvaneProcessorFieldList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVZorvaneProcessorFieldList, TQVDataObjectList)
public:
  TQVZorvaneProcessorField& GetItem(int index) override { return ItemAs<TQVZorvaneProcessorField>(index); }
};

// The fields of one set, kept as a list without a lookup by name; a caller that wants to find or
// replace a field has to walk Items.
class TQVZorvaneProcessorFields : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVZorvaneProcessorFields, TQVDataObjectListParent)
public:
  TQVZorvaneProcessorFieldList& Items() { return GetItemsAs<TQVZorvaneProcessorFieldList>(); }
  // A new zv:field with a zv:value-of child; a name given twice makes two fields.
  TQVZorvaneProcessorField& AddField(std::string_view name, std::string_view group, std::string_view node,
                                     std::string_view select);
};

// Root of a field set. Parameters and fields are independent containers, each created when first
// asked for, so reading one does not create the other.
class TQVZorvaneProcessor : public TQVDataObject {
  QV_DATA_OBJECT(TQVZorvaneProcessor, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVZorvaneProcessorParameters& GetParameters();
  TQVZorvaneProcessorFields& GetFields();

private:
  std::unique_ptr<TQVZorvaneProcessorParameters> FParameters;
  std::unique_ptr<TQVZorvaneProcessorFields> FFields;
};

// ---- Stored e-mails and templates -------------------------------------------------------------

class TQVEmailDocumentBase : public TQVDataObject {
  // Common part of e-mails and templates. It leaves the choice of the id property to the derived
  // classes and keeps the link between fieldxml and the opened field set.
  QV_DATA_OBJECT(TQVEmailDocumentBase, TQVDataObject)
public:
  void ClearCache() override;
  // Writes the field set back into fieldxml first.
  std::string GetXML() const override;
  // Requires a subject and a body, for e-mails and templates alike.
  bool Validate() override;

  TQVStringProperty& GetSubject() { return GetProperty<TQVStringProperty>("subject", ""); }
  TQVStringProperty& GetBody() { return GetProperty<TQVStringProperty>("body", ""); }
  TQVBooleanProperty& GetIsHTML() { return GetProperty<TQVBooleanProperty>("ishtml", false); }
  // Once GetFieldProcessor has been called, the opened set takes precedence: a text set here
  // directly is not seen by it and is overwritten by the next GetXML. Call ClearCache first, or
  // edit the set instead.
  TQVStringProperty& GetFieldXML() { return GetProperty<TQVStringProperty>("fieldxml", ""); }
  TQVStringProperty& GetAttachmentsXML() { return GetProperty<TQVStringProperty>("attachmentsxml", ""); }
  // Declared in the base, so a template has this property as well, though it is identified by
  // emailtemplateid.
  TQVIDProperty& GetEmailDocumentID() { return GetPropertyNoDefault<TQVIDProperty>("emaildocumentid"); }
  // Stand-alone, loaded from fieldxml when it has a value.
  TQVZorvaneProcessor& GetFieldProcessor();

private:
  // Being set is also the sign for GetXML to rewrite fieldxml, even if the set was only read.
  std::unique_ptr<TQVZorvaneProcessor> FFieldProcessor;
};

class TQVEmailDocument : public TQVEmailDocumentBase {
  QV_DATA_OBJECT(TQVEmailDocument, TQVEmailDocumentBase)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEmailDocumentID(); }
};

// Differs from an e-mail in its element name and id property; content, field set and validation
// come from the base.
class TQVEmailTemplate : public TQVEmailDocumentBase {
  QV_DATA_OBJECT(TQVEmailTemplate, TQVEmailDocumentBase)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEmailTemplateID(); }
  TQVIDProperty& GetEmailTemplateID() { return GetPropertyNoDefault<TQVIDProperty>("emailtemplateid"); }
};

// ---- Global fields --------------------------------------------------------------------------------

class TQVEmailGlobalField : public TQVDataObject {
  // A field defined for an application rather than inside one e-mail; it holds a name but no value
  // source like that of a zv:field.
  QV_DATA_OBJECT(TQVEmailGlobalField, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetEmailGlobalFieldID(); }
  // Needs the application type, the application ID and the name; the field's own id is not
  // required.
  bool Validate() override;
  TQVIDProperty& GetEmailGlobalFieldID() { return GetPropertyNoDefault<TQVIDProperty>("emailglobalfieldid"); }
  TQVForeignIDProperty& GetApplicationTypeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("applicationtypeid"); }
  TQVIntegerProperty& GetApplicationID() { return GetPropertyNoDefault<TQVIntegerProperty>("applicationid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
};

class TQVEmailGlobalFieldList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVEmailGlobalFieldList, TQVDataObjectList)
public:
  TQVEmailGlobalField& GetItem(int index) override { return ItemAs<TQVEmailGlobalField>(index); }
};

// Container for the global fields. It adds no validation of its own here, so the required values
// are defined by the single field's Validate.
class TQVEmailGlobalFields : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVEmailGlobalFields, TQVDataObjectListParent)
public:
  TQVEmailGlobalFieldList& Items() { return GetItemsAs<TQVEmailGlobalFieldList>(); }
};
