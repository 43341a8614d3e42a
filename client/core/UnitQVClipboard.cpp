/*
 * Packs a set of object XML texts into one compressed, enciphered payload, moves it through the
 * clipboard and turns it back into objects. Copy goes through GetText and Paste through SetText,
 * which undoes the same two steps in reverse order. CreateObject then picks the class from an
 * item's own XML, so no class name travels with the data.
 */
#include "client/core/UnitQVClipboard.h"

#include <exception>

#include "GLOBAL/FastXMLReader.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"

// ---- TQVClipboardData ---------------------------------------------------------------------------

int TQVClipboardData::Add(const TQVDataObject* object) {
  if (object == nullptr) return -1;
  FItems.push_back(object->GetXML());
  return Count() - 1;
}

std::string TQVClipboardData::GetText() const {
  std::string text;
  for (const std::string& item : FItems) text += item;
  // Copy relies on this empty result to tell an empty set from a real payload.
  if (text.empty()) return {};
  return EncryptText(CompressString(text, true), true);
}

void TQVClipboardData::SetText(const std::string& payload) {
  // Cleared before decoding, so a payload that fails leaves no items of the previous set behind.
  Clear();
  std::string text;
  try {
    text = ExpandString(DecryptText(payload, true), true);
  } catch (const std::exception&) {
    // Another program's data under our format name, or a damaged block.
    return;
  }
  TFastXMLReader reader;
  reader.LoadFromString(std::move(text));
  while (reader.Read()) {
    if (reader.NodeType() == fxStartElement) {
      FItems.push_back(reader.ReadElementXML());
    } else if (reader.NodeType() == fxEmptyElement) {
      // An empty element has no end tag to read up to, so its own markup is the whole item.
      FItems.push_back(reader.GetNodeMarkup());
    }
  }
}

const TQVDataObjectClass& TQVClipboardData::GetItemClass(int index) const {
  try {
    TQVDataParserMSXML parser;
    // Item is read inside the try, so an index out of range, -1 included, ends in the same error
    // as an unregistered element.
    parser.SetXML(Item(index));
    return QVDataObjectRegistry().GetClassForParser(parser);
  } catch (const std::exception&) {
    throw EQuarnelError(SUnknownClipboardObject);
  }
}

std::unique_ptr<TQVDataObject> TQVClipboardData::CreateObject(int index) const {
  const TQVDataObjectClass& cls = GetItemClass(index);
  std::unique_ptr<TQVDataObject> object = cls.Create();
  object->SetXML(Item(index));
  return object;
}

// ---- TQVDataObjectClipboard ---------------------------------------------------------------------

void TQVDataObjectClipboard::Copy(const TQVClipboardData& data) {
  FLastPayload = data.GetText();
  if (FLastPayload.empty()) {
    FClipboard.ClearFormat(QVDataObjectClipboardFormat);
  } else {
    FClipboard.SetData(QVDataObjectClipboardFormat, FLastPayload);
  }
}

void TQVDataObjectClipboard::Paste(TQVClipboardData& data) {
  std::string payload;
  if (!FClipboard.GetData(QVDataObjectClipboardFormat, payload)) {
    data.Clear();
    return;
  }
  data.SetText(payload);
}

bool TQVDataObjectClipboard::HasData() { return FClipboard.HasFormat(QVDataObjectClipboardFormat); }

bool TQVDataObjectClipboard::IsOwnData() {
  if (FLastPayload.empty()) return false;
  std::string payload;
  // The bytes are compared, not just the format, so a block placed later by another instance does
  // not count as own.
  return FClipboard.GetData(QVDataObjectClipboardFormat, payload) && payload == FLastPayload;
}

void TQVDataObjectClipboard::ClearClipboard() { FClipboard.Clear(); }
