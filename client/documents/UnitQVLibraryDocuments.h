/*
 * Gives typed access to a library document, its revisions container and the single revisions, each
 * property being reached by its attribute name. The document owns the container through a cached
 * pointer, and the container's list holds the revisions. Callers add a revision through the
 * container, fill in its file details, move the current mark themselves and then call Validate on
 * the document, which also checks the revisions. ClearCache drops the cached container, so
 * references to it must not be kept across that call.
 */
#pragma once
// Library documents kept as children of other objects: one document with its numbered
// revisions, of which exactly one is current.

#include <memory>
#include <string>
#include <string_view>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"
#include "client/documents/UnitQVZorvaneProcessor.h"

// SetRevisedBy takes the user by reference, so this declaration is enough here; the source file
// includes the full class.
class TQVUser;

// Raised for a count of 0, which includes a received list that has no revisions. The whole text,
// with the part before the bar, is passed to Translate.
inline constexpr const char* SErrorNoCurrentRevision =
    "_CErrorNoCurrentRevision|No revision is marked as current.  Please specify a current revision and try again.";
// Raised for a count of 2 or more, before any look at the deleted mark.
inline constexpr const char* SErrorMultipleCurrentRevisions =
    "_CErrorMultipleCurrentRevisions|Only one revision may be marked as current.  Please specify only one current "
    "revision and try again.";
// Checked last, when exactly one revision is known to be current.
inline constexpr const char* SErrorCurrentRevisionIsDeleted =
    "_CErrorCurrentRevisionIsDeleted|The current revision may not be deleted.  Please specify a different revision "
    "to be marked as the current revision.";
// Raised by the document's own Validate before it turns to the revisions.
inline constexpr const char* SErrorNoDocumentName = "_CErrorNoDocumentName|Please specify a name.";

// SetEnumValue masks the number instead of refusing it: 127 stays 127, 128 becomes 0, 130 becomes
// 2 and -1 becomes 127. A caller that needs an out-of-range type reported must test it beforehand.
class TQVLibraryDocumentTypeProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  // Only the low 7 bits are kept (types 0 to 127).
  void SetEnumValue(int type) { SetAsInteger(type & 0x7F); }
};

// One revision of a document's file. Its number comes from AddRevision, while the file name, size,
// notes and date are left for the caller to set.
class TQVLibraryDocumentRevision : public TQVDataObject {
  QV_DATA_OBJECT(TQVLibraryDocumentRevision, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLibraryDocumentRevisionID(); }
  TQVIDProperty& GetLibraryDocumentRevisionID() { return GetPropertyNoDefault<TQVIDProperty>("librarydocumentrevisionid"); }
  TQVForeignIDProperty& GetLibraryDocumentID() { return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentid"); }
  // Has no default, so AddRevision asks HasValue before it compares the number.
  TQVIntegerProperty& GetRevision() { return GetPropertyNoDefault<TQVIntegerProperty>("revision"); }
  TQVStringProperty& GetFileName() { return Text("filename"); }
  // ReadLocalFileSize is static and does not write here; the caller stores the size it returns.
  TQVIntegerProperty& GetFileSize() { return GetPropertyNoDefault<TQVIntegerProperty>("filesize"); }
  // Setting this on one revision does not clear it on the others. To change the current revision,
  // clear the old mark as well, or Validate finds two and raises.
  TQVBooleanProperty& GetIsCurrent() { return GetProperty<TQVBooleanProperty>("iscurrent", false); }
  // A deleted revision stays in the list and its number still counts, so AddRevision does not give
  // that number out again.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVStringProperty& GetNotes() { return Text("notes"); }
  TQVStringProperty& GetURL() { return Text("url"); }
  TQVStringProperty& GetUploadedFileName() { return Text("uploadedfilename"); }
  TQVDateTimeProperty& GetRevisionDateTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("revisiondatetime"); }
  TQVForeignIDProperty& GetRevisedByUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("revisedbyuserid"); }
  TQVStringProperty& GetRevisedByFirstName() { return Text("revisedbyfirstname"); }
  TQVStringProperty& GetRevisedByLastName() { return Text("revisedbylastname"); }
  TQVStringProperty& GetRevisedByCompanyName() { return Text("revisedbycompanyname"); }

  // "First Last"; a missing name leaves its blank.
  std::string GetRevisedByName();
  void SetRevisedBy(TQVUser& user);
  // The size of the file, opened for reading only; false and 0 on any failure, never raises.
  static bool ReadLocalFileSize(const std::string& path, long long& size);

private:
  // Shared by the text properties above, so that each of them has an empty text as its default.
  TQVStringProperty& Text(std::string_view name) { return GetProperty<TQVStringProperty>(name, ""); }
};

class TQVLibraryDocumentRevisionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVLibraryDocumentRevisionList, TQVDataObjectList)
public:
  // Narrows the return type, so callers in this unit reach the revision's properties without a
  // cast.
  TQVLibraryDocumentRevision& GetItem(int index) override { return ItemAs<TQVLibraryDocumentRevision>(index); }
};

class TQVLibraryDocumentRevisions : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVLibraryDocumentRevisions, TQVDataObjectListParent)
public:
  bool Validate() override;
  TQVForeignIDProperty& GetLibraryDocumentID() { return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentid"); }
  // False by default, and Validate then passes without counting. Set it only when the list is to
  // be held to the rule of one current revision.
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVLibraryDocumentRevisionList& GetList() { return GetItemsAs<TQVLibraryDocumentRevisionList>(); }
  // The first current revision in list order, or nullptr.
  TQVLibraryDocumentRevision* GetCurrentRevision();
  // A new revision numbered one above the highest (deleted ones included); not current.
  TQVLibraryDocumentRevision& AddRevision();
};

// A document with its lazily built revisions. Its isdeleted is separate from the mark of the same
// name on a revision, and Validate does not look at the document's own.
class TQVLibraryDocument : public TQVDataObject {
  QV_DATA_OBJECT(TQVLibraryDocument, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetLibraryDocumentID(); }
  void ClearCache() override;
  bool Validate() override;

  TQVIDProperty& GetLibraryDocumentID() { return GetPropertyNoDefault<TQVIDProperty>("librarydocumentid"); }
  TQVLibraryDocumentTypeProperty& GetLibraryDocumentTypeID() {
    return GetPropertyNoDefault<TQVLibraryDocumentTypeProperty>("librarydocumenttypeid");
  }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVStringProperty& GetDescription() { return GetProperty<TQVStringProperty>("description", ""); }
  TQVForeignIDProperty& GetOwnerUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("owneruserid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  // Created on first use (with the element when missing), carrying the document's id.
  TQVLibraryDocumentRevisions& GetRevisions();
  // Goes through GetRevisions, so even this query creates the container when there is none yet.
  TQVLibraryDocumentRevision* GetCurrentRevision() { return GetRevisions().GetCurrentRevision(); }
  std::string GetCurrentRevisionURL();
  // The file name of the path without folder and extension.
  static std::string NameFromFileName(std::string_view path);

private:
  // Empty until GetRevisions is first called and again after ClearCache.
  std::unique_ptr<TQVLibraryDocumentRevisions> FRevisions;
};
