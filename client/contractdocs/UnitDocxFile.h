#pragma once
// The .docx package: content types, the two relationship parts, the document, numbering and
// styles parts, and the header and footer parts added during conversion. Saved as a zip
// archive built in memory.

#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/UnitDocxDocument.h"
#include "client/contractdocs/UnitDocxNumbering.h"
#include "client/contractdocs/UnitDocxStyles.h"

inline constexpr const char* SContentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr const char* SPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char* SDocxFileCannotBeModified =
    "The file \"%s\" already exists and cannot be modified.  Please ensure that the file is not "
    "open and that you have permission to modify this file.";

// A path inside the package as a part name: "/" separators and a leading "/".
std::string DocxPartName(const std::string& fileName);

// ---- Content types ------------------------------------------------------------------------------

class TDocxContentTypesBase : public TDocxObject {
public:
  std::string GetNamespaceURI() const override { return SContentTypesNamespace; }
};
QUARNEL_DOCX_ELEMENT(TDocxContentTypesDefault, TDocxContentTypesBase, "Default")
QUARNEL_DOCX_ELEMENT(TDocxContentTypesOverride, TDocxContentTypesBase, "Override")

class TDocxContentTypes : public TDocxContentTypesBase {
public:
  std::string GetElementName() const override { return "Types"; }
  TDocxContentTypesDefault* AddDefault(const std::string& extension,
                                       const std::string& contentType);
  TDocxContentTypesOverride* AddOverride(const std::string& partName,
                                         const std::string& contentType);
  // An override when the part's type differs from the default of its extension, else nullptr.
  TDocxContentTypesOverride* AddFile(const TDocxInternalFile& file);

protected:
  void Initialize() override;
};

class TDocxContentTypesFile : public TDocxInternalFileOf<TDocxContentTypes> {
public:
  std::string GetFileName() const override { return "[Content_Types].xml"; }
  TDocxContentTypes& ContentTypes() const { return RootElement(); }
};

// ---- Relationships ------------------------------------------------------------------------------

class TDocxRelationshipsBase : public TDocxObject {
public:
  std::string GetNamespaceURI() const override { return SPackageRelationshipsNamespace; }
};

class TDocxRelationship : public TDocxRelationshipsBase {
public:
  std::string GetElementName() const override { return "Relationship"; }
  void SetId(int number) { SetAttribute("Id", "rId" + std::to_string(number)); }
  std::string GetId() const { return GetAttribute("Id"); }
  void SetType(std::string type) { SetAttribute("Type", std::move(type)); }
  // Stored as a part name ("/" separators, leading "/").
  void SetTarget(const std::string& path) { SetAttribute("Target", DocxPartName(path)); }

protected:
  // Fixes the written order of the attributes.
  void Initialize() override;
};

class TDocxRelationships : public TDocxRelationshipsBase {
public:
  std::string GetElementName() const override { return "Relationships"; }
  // Ids run rId1, rId2 ... in order of addition.
  TDocxRelationship* AddRelationship(const std::string& relationshipType,
                                     const std::string& target);
  TDocxRelationship* AddFileRelationship(const TDocxInternalFile& file);
};

class TDocxRelationshipsFile : public TDocxInternalFileOf<TDocxRelationships> {
public:
  std::string GetFileName() const override { return "_rels/.rels"; }
  TDocxRelationships& Relationships() const { return RootElement(); }
};

class TDocxDocumentRelationshipsFile : public TDocxRelationshipsFile {
public:
  std::string GetFileName() const override { return "word/_rels/document.xml.rels"; }
};

// ---- The WordprocessingML parts -----------------------------------------------------------------

class TDocxDocumentFile : public TDocxInternalFileOf<TDocxDocument> {
public:
  std::string GetFileName() const override { return "word/document.xml"; }
  std::string GetContentType() const override;
  std::string GetRelationshipType() const override;
  TDocxDocument& Document() const { return RootElement(); }
};

class TDocxNumberingFile : public TDocxInternalFileOf<TDocxNumbering> {
public:
  std::string GetFileName() const override { return "word/numbering.xml"; }
  std::string GetContentType() const override;
  std::string GetRelationshipType() const override;
  TDocxNumbering& Numbering() const { return RootElement(); }
};

class TDocxStylesFile : public TDocxInternalFileOf<TDocxStyles> {
public:
  std::string GetFileName() const override { return "word/styles.xml"; }
  std::string GetContentType() const override;
  std::string GetRelationshipType() const override;
  TDocxStyles& Styles() const { return RootElement(); }
  TDocxParagraphStyle* SetTextStyles(const TTextStyles& textStyles) {
    return Styles().SetTextStyles(textStyles);
  }
};

class TDocxHeaderFile : public TDocxInternalFileOf<TDocxHeader> {
public:
  std::string GetFileName() const override;
  std::string GetContentType() const override;
  std::string GetRelationshipType() const override;
  TDocxHeader& Header() const { return RootElement(); }

  int Index = 0;  // 1-based place in its list
  TDocxRelationship* Relationship = nullptr;  // owned by the document relationships
};

class TDocxFooterFile : public TDocxInternalFileOf<TDocxFooter> {
public:
  std::string GetFileName() const override;
  std::string GetContentType() const override;
  std::string GetRelationshipType() const override;
  TDocxFooter& Footer() const { return RootElement(); }

  int Index = 0;
  TDocxRelationship* Relationship = nullptr;
};

// A picture of the document: a binary part under word/media, related from the document.
struct TDocxMediaFile {
  std::string FileName;  // "word/media/image1.png"
  std::string Data;
  std::string RelationshipId;
};

class TDocxFile;

// Header or footer parts: each added file registers its override and relationship.
template <class TPart>
class TDocxPartFiles {
public:
  explicit TDocxPartFiles(TDocxFile& owner) : FOwner(owner) {}
  TPart* AddFile();
  int Count() const { return static_cast<int>(FItems.size()); }
  TPart& Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  void SaveToFolder(const std::string& folder) const {
    for (const auto& item : FItems) item->SaveToFolder(folder);
  }

private:
  TDocxFile& FOwner;
  std::vector<std::unique_ptr<TPart>> FItems;
};
using TDocxHeaderFiles = TDocxPartFiles<TDocxHeaderFile>;
using TDocxFooterFiles = TDocxPartFiles<TDocxFooterFile>;

class TDocxFile {
public:
  TDocxFile();
  TDocxFile(const TDocxFile&) = delete;
  TDocxFile& operator=(const TDocxFile&) = delete;

  TDocxContentTypesFile ContentTypesFile;
  TDocxRelationshipsFile PackageRelationshipsFile;
  TDocxDocumentRelationshipsFile DocumentRelationshipsFile;
  TDocxDocumentFile DocumentFile;
  TDocxNumberingFile NumberingFile;
  TDocxStylesFile StylesFile;
  TDocxHeaderFiles HeaderFiles;
  TDocxFooterFiles FooterFiles;

  TDocxParagraphStyle* SetTextStyles(const TTextStyles& styles) {
    return StylesFile.SetTextStyles(styles);
  }
  // A PNG picture as the next word/media/imageN.png, with its relationship from the document
  // and the content type of its extension; returns the relationship id that a drawing embeds.
  const TDocxMediaFile& AddPngImage(std::string data);
  const std::vector<TDocxMediaFile>& MediaFiles() const { return FMediaFiles; }
  // Every part in package order: content types, package relationships, document
  // relationships, numbering, styles, document, the headers, the footers.
  std::vector<const TDocxInternalFile*> Parts() const;
  // The zip archive of the parts, in package order, deflated, then the pictures, stored.
  std::string GetArchive() const;
  // Writes the archive to a new file beside fileName and renames it over fileName, so that a
  // failure leaves an existing document as it was. EDocxError SDocxFileCannotBeModified when
  // an existing file is locked or cannot be replaced; EOSError for other failures.
  void SaveToFile(const std::string& fileName) const;
  // The parts as files under folder.
  void SaveToFolder(const std::string& folder) const;

private:
  void RegisterContentTypes();
  void RegisterRelationships();

  std::vector<TDocxMediaFile> FMediaFiles;
};

template <class TPart>
TPart* TDocxPartFiles<TPart>::AddFile() {
  FItems.push_back(std::make_unique<TPart>());
  TPart* file = FItems.back().get();
  file->Index = Count();
  FOwner.ContentTypesFile.ContentTypes().AddFile(*file);
  file->Relationship = FOwner.DocumentRelationshipsFile.Relationships().AddFileRelationship(*file);
  return file;
}
