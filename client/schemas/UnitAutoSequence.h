#pragma once
// Auto-sequences: the numbering rule of a Sequence field (prefix, count, suffix, separator) that
// the service keeps as a qn:autosequence element. The count steps up and down keeping the class
// of each character (digit, upper-case letter, lower-case letter); the generator holds what its
// form edits and the holder what the embeddable frame keeps.

#include <optional>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

inline constexpr const char* AutoSequenceTextNamespace = "TFormAutoSequenceGenerator";
inline constexpr const char* AutoSequenceFrameTextNamespace = "TFrameAutoSequenceGenerator";
inline constexpr const char* SOutOfRangeError = "_COutOfRangeError|Count value is out of range.  Please try again.";
inline constexpr const char* SDeleteSequenceMessage = "_CDeleteMessage|Are you sure you want to delete this sequence?";
// What a loaded empty count is shown as.
inline constexpr const char* EmptyAutoSequenceCount = "000000";

QUARNEL_DECLARE_ERROR(EAutoSequenceError, EQuarnelError)

// The text a user sees: prefix and separator (with a prefix), the count, separator and suffix
// (with a suffix).
std::string AutoSequenceText(const std::string& prefix, const std::string& count, const std::string& suffix,
                             const std::string& separator);
// The same from the element's attributes.
std::string AutoSequenceText(const TXMLNode& sequence);
// The lowest and highest count of the count's shape; characters of no class stay as they are.
std::string LowestAutoSequenceCount(const std::string& count);
std::string HighestAutoSequenceCount(const std::string& count);
// The count one step up or down; nothing when the step leaves the shape's range (an empty count,
// a count at its bound, a carry past the first character). Characters of no class are skipped
// by the carry and kept.
std::optional<std::string> StepAutoSequenceCount(const std::string& count, bool up);
// Only the letters and digits of a typed count.
std::string FilterAutoSequenceCount(const std::string& text);
// The element text of a new sequence of the type.
std::string NewAutoSequenceXml(int autoSequenceTypeId);
// The request for a stored sequence (the id escaped).
std::string AutoSequenceRequest(const std::string& autoSequenceId, int autoSequenceTypeId);

// What TFormAutoSequenceGenerator edits: the sequence element and the values of its boxes.
class TAutoSequenceGenerator {
public:
  // An empty xml starts a new sequence of the type; otherwise the element is parsed (raises the
  // parse error). The values are read, the bounds computed and Changed cleared.
  void Load(const std::string& xml, int autoSequenceTypeId);
  // A new sequence (as Load of an empty xml) marked modified; its sequence text.
  std::string NewSequence(int autoSequenceTypeId);
  // Steps the count; false (count unchanged) when out of range. A successful step marks the
  // element modified and sets Changed.
  bool Step(bool up);
  // The typed count filtered; sets Changed.
  void SetTypedCount(const std::string& text);
  // The values into the element; its XML text.
  std::string GetXml();

  std::string SequenceText() const { return AutoSequenceText(Prefix, Count, Suffix, Separator); }
  const TXMLNode& Element() const { return FElement; }
  bool HasElement() const { return static_cast<bool>(FElement); }
  const std::string& LoadedId() const { return FLoadedId; }
  std::string LowestCount() const { return LowestAutoSequenceCount(Count); }
  std::string HighestCount() const { return HighestAutoSequenceCount(Count); }

  std::string Prefix;
  std::string Count;
  std::string Suffix;
  std::string Separator;
  bool Enabled = true;
  bool Changed = false;

private:
  TXMLNode FElement;
  std::string FLoadedId;
  int FTypeId = 0;
};

// The enabled states of the frame's actions.
struct TAutoSequenceActionStates {
  bool Add = false;
  bool Edit = false;
  bool Delete = false;
  bool Increment = false;
  bool Decrement = false;
};

// What TFrameAutoSequenceGenerator holds: the sequence element of a Sequence field and the value
// shown in its read-only box.
class TAutoSequenceHolder {
public:
  // With an id the stored sequence is asked for (the answer's element is kept); without one a
  // local element with an empty id. Service errors pass on and change nothing.
  void LoadSequence(TQuarnelServer* server);
  // The generator form closed with OK: the element replaced by a parse of xml, the text, the
  // enabled state, modified and Changed.
  void Accept(const std::string& xml);
  // A step through the generator (a new sequence when nothing is held); false when out of range.
  bool Step(TAutoSequenceGenerator& generator, bool up);
  // Deletes the stored sequence (isdeleted="1" sent as an update), then holds a local element
  // without id and an empty text. Service errors pass on and change nothing.
  void Delete(TQuarnelServer& server);
  // The Enabled toggle; false when no element is held (nothing changes).
  bool ToggleEnabled();
  TAutoSequenceActionStates ActionStates() const;
  // The held element's XML text (empty when none).
  std::string GetXml() const;

  const TXMLNode& Element() const { return FElement; }

  int AutoSequenceTypeId = 0;
  std::string AutoSequenceId;
  bool SequenceEnabled = false;
  bool Changed = false;
  // The read-only sequence box.
  std::string SequenceValue;

private:
  TXMLNode FElement;
};
