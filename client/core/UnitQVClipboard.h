#pragma once
// Copying data objects between windows through the system clipboard, under a format of the
// program's own. TQVClipboardData is the in-memory set of object texts; TQVDataObjectClipboard
// moves that set to and from a clipboard. The clipboard itself is an interface so that this
// unit stays free of Qt: client/core/qt/QtClipboard.h implements it over the Qt clipboard.
//
// The payload is the XML texts of the objects concatenated without separators, compressed and
// enciphered (6-bit text), exactly these bytes without a terminating zero.

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

class TQVDataObject;
class TQVDataObjectClass;

// The program's one clipboard format for data objects.
inline constexpr const char* QVDataObjectClipboardFormat = "Bidvane Data Objects";

inline constexpr const char* SUnknownClipboardObject = "Unknown data object on clipboard";

// A clipboard that holds blocks of bytes by format name.
class IQVClipboard {
public:
  virtual ~IQVClipboard() = default;
  virtual bool HasFormat(const std::string& format) = 0;
  // The whole block of the format; false when the clipboard holds none.
  virtual bool GetData(const std::string& format, std::string& data) = 0;
  // Replaces the clipboard's content by this one block; false when it could not be placed.
  virtual bool SetData(const std::string& format, const std::string& data) = 0;
  // Takes the format's block off the clipboard; other formats stay.
  virtual void ClearFormat(const std::string& format) = 0;
  // Empties the clipboard.
  virtual void Clear() = 0;
};

// The set of object texts, one full element each.
class TQVClipboardData {
public:
  TQVClipboardData() = default;

  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& Item(int index) const { return FItems.at(static_cast<size_t>(index)); }

  // Stores the object's XML and returns its index; -1 for nil.
  int Add(const TQVDataObject* object);
  // The payload; empty for an empty set.
  std::string GetText() const;
  // Clears the set and reads the payload; a payload that does not decipher or expand leaves
  // the set empty without an error. Each top-level element becomes one item.
  void SetText(const std::string& payload);

  // The registered class of the item's element; any failure raises SUnknownClipboardObject.
  const TQVDataObjectClass& GetItemClass(int index) const;
  // A new stand-alone object of that class loaded with the item's text.
  std::unique_ptr<TQVDataObject> CreateObject(int index) const;

private:
  std::vector<std::string> FItems;
};

// Moves sets to and from the clipboard and remembers the last payload it placed.
class TQVDataObjectClipboard {
public:
  // The clipboard is not owned and must outlive this object.
  explicit TQVDataObjectClipboard(IQVClipboard& clipboard) : FClipboard(clipboard) {}

  // Places the set's payload; an empty set takes the format off the clipboard instead.
  void Copy(const TQVClipboardData& data);
  // Reads the format's block into the set; no block gives an empty set.
  void Paste(TQVClipboardData& data);
  bool HasData();
  // The remembered payload is not empty and is what the clipboard holds now.
  bool IsOwnData();
  // Empties the clipboard; the format then has no data.
  void ClearClipboard();

  const std::string& LastPayload() const { return FLastPayload; }

private:
  IQVClipboard& FClipboard;
  std::string FLastPayload;
};
