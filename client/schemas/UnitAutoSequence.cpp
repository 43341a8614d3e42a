/*
 * Steps a sequence count as a mixed-radix number whose shape is fixed by its own characters, and
 * moves sequences between XML elements, editable values and the service. The generator reads an
 * element into plain values in Load, works on those values, and writes them back only in GetXml,
 * so its element lags behind the values in between. The holder owns the accepted element with its
 * shown text and enabled state, and borrows a generator for a step. Edits in the holder mark the
 * element as modified and set Changed; LoadSequence does neither.
 */
#include "client/schemas/UnitAutoSequence.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/SysUtils.h"

namespace {

enum class TCountClass { None, Digit, Upper, Lower };

TCountClass ClassOf(char c) {
  if (c >= '0' && c <= '9') return TCountClass::Digit;
  if (c >= 'A' && c <= 'Z') return TCountClass::Upper;
  if (c >= 'a' && c <= 'z') return TCountClass::Lower;
  return TCountClass::None;
}

char Lowest(TCountClass c) { return c == TCountClass::Digit ? '0' : c == TCountClass::Upper ? 'A' : 'a'; }
char Highest(TCountClass c) { return c == TCountClass::Digit ? '9' : c == TCountClass::Upper ? 'Z' : 'z'; }

// Replaces each classed character by the end of its own class, so length and punctuation survive:
// "A-5x" gives "A-0a" as the lowest bound and "Z-9z" as the highest.
std::string Bound(const std::string& count, bool highest) {
  std::string bound = count;
  for (char& c : bound) {
    const TCountClass cls = ClassOf(c);
    if (cls != TCountClass::None) c = highest ? Highest(cls) : Lowest(cls);
  }
  return bound;
}

}  // namespace

std::string AutoSequenceText(const std::string& prefix, const std::string& count, const std::string& suffix,
                             const std::string& separator) {
  std::string text;
  if (!prefix.empty()) text = prefix + separator;
  text += count;
  if (!suffix.empty()) text += separator + suffix;
  return text;
}

std::string AutoSequenceText(const TXMLNode& sequence) {
  return AutoSequenceText(GetAttribute(sequence, "prefix"), GetAttribute(sequence, "count"),
                          GetAttribute(sequence, "suffix"), GetAttribute(sequence, "separator"));
}

std::string LowestAutoSequenceCount(const std::string& count) { return Bound(count, false); }
std::string HighestAutoSequenceCount(const std::string& count) { return Bound(count, true); }

// Works like an odometer in which each position has its own wheel. Up from "A9z", the z wraps to
// a, the 9 wraps to 0 and A becomes B, giving "B0a"; "09" gives "10", while "99" runs out of
// positions and gives nothing. The length never grows.
std::optional<std::string> StepAutoSequenceCount(const std::string& count, bool up) {
  std::string result = count;
  // From the last character to the first; a position that wraps carries to the next classed
  // one on its left. Running out of positions is the bound of the shape.
  for (size_t i = result.size(); i-- > 0;) {
    const TCountClass cls = ClassOf(result[i]);
    if (cls == TCountClass::None) continue;
    const char edge = up ? Highest(cls) : Lowest(cls);
    if (result[i] != edge) {
      result[i] = static_cast<char>(result[i] + (up ? 1 : -1));
      return result;
    }
    // A wrapped position takes the opposite end of its class, and the loop goes on to the left to
    // carry.
    result[i] = up ? Lowest(cls) : Highest(cls);
  }
  return std::nullopt;
}

// Drops everything a step would skip, so "A-12 b" becomes "A12b"; the result may be empty, which
// no step can move.
std::string FilterAutoSequenceCount(const std::string& text) {
  std::string filtered;
  for (char c : text)
    if (ClassOf(c) != TCountClass::None) filtered += c;
  return filtered;
}

std::string NewAutoSequenceXml(int autoSequenceTypeId) {
  return "<qn:autosequence xmlns:qn=\"quarnel-node-2.2\" received=\"true\" autosequencetypeid=\"" +
         IntToStr(autoSequenceTypeId) + "\" isdeleted=\"0\" />";
}

std::string AutoSequenceRequest(const std::string& autoSequenceId, int autoSequenceTypeId) {
  return "<qn:autosequence xmlns:qn=\"quarnel-node-2.2\" autosequenceid=\"" + XMLEncode(autoSequenceId) +
         "\" autosequencetypeid=\"" + IntToStr(autoSequenceTypeId) + "\" />";
}

// ---- TAutoSequenceGenerator ----------------------------------------------------------------------

void TAutoSequenceGenerator::Load(const std::string& xml, int autoSequenceTypeId) {
  FTypeId = autoSequenceTypeId;
  FElement = LoadXML(xml.empty() ? NewAutoSequenceXml(autoSequenceTypeId) : xml);
  FLoadedId = GetAttribute(FElement, "autosequenceid");
  Prefix = GetAttribute(FElement, "prefix");
  Count = GetAttribute(FElement, "count");
  // An empty count in a given element becomes six zeros, because a step needs at least one classed
  // character. For a new element the count stays empty here and NewSequence fills it.
  if (Count.empty() && !xml.empty()) Count = EmptyAutoSequenceCount;
  Suffix = GetAttribute(FElement, "suffix");
  Separator = GetAttribute(FElement, "separator");
  const std::string enabled = GetAttribute(FElement, "isenabled");
  // A missing isenabled attribute counts as enabled; a present one must be exactly "1".
  Enabled = enabled.empty() || enabled == "1";
  Changed = false;
}

std::string TAutoSequenceGenerator::NewSequence(int autoSequenceTypeId) {
  Load({}, autoSequenceTypeId);
  Count = EmptyAutoSequenceCount;
  FElement.SetAttribute("modified", "true");
  return SequenceText();
}

bool TAutoSequenceGenerator::Step(bool up) {
  const std::optional<std::string> next = StepAutoSequenceCount(Count, up);
  if (!next) return false;
  Count = *next;
  // The element only gets the mark here; its count attribute stays at the old value until GetXml
  // writes the stepped one.
  if (FElement) FElement.SetAttribute("modified", "true");
  Changed = true;
  return true;
}

void TAutoSequenceGenerator::SetTypedCount(const std::string& text) {
  Count = FilterAutoSequenceCount(text);
  Changed = true;
}

std::string TAutoSequenceGenerator::GetXml() {
  if (!FElement) FElement = LoadXML(NewAutoSequenceXml(FTypeId));
  // The id goes back as it was loaded, so an edited sequence keeps its identity and a new one
  // keeps an empty id.
  SetAttribute(FElement, "autosequenceid", FLoadedId);
  SetAttribute(FElement, "prefix", Prefix);
  SetAttribute(FElement, "count", Count);
  SetAttribute(FElement, "suffix", Suffix);
  SetAttribute(FElement, "separator", Separator);
  FElement.SetAttribute("isenabled", Enabled ? "1" : "0");
  return FElement.Xml();
}

// ---- TAutoSequenceHolder -------------------------------------------------------------------------

void TAutoSequenceHolder::LoadSequence(TQuarnelServer* server) {
  const std::string request = AutoSequenceRequest(AutoSequenceId, AutoSequenceTypeId);
  if (AutoSequenceId.empty() || server == nullptr) {
    FElement = LoadXML(request);
    return;
  }
  // The held element is assigned only after the answer has been checked, so an exception leaves
  // the previous one in place.
  const TXMLNode answer = server->ParseReply(server->SendRequest(request));
  if (!answer || answer.NodeName() != "qn:autosequence")
    throw EAutoSequenceError("The service returned no sequence " + AutoSequenceId + ".");
  FElement = LoadXML(answer.Xml());
}

void TAutoSequenceHolder::Accept(const std::string& xml) {
  FElement = LoadXML(xml);
  SequenceValue = AutoSequenceText(FElement);
  SequenceEnabled = GetAttribute(FElement, "isenabled") == "1";
  FElement.SetAttribute("modified", "true");
  Changed = true;
}

// The generator is reloaded first, which discards its earlier values. With nothing held it starts
// at "000000": a step up gives "000001", a step down fails. On failure the generator has been
// changed but the holder has not.
bool TAutoSequenceHolder::Step(TAutoSequenceGenerator& generator, bool up) {
  if (FElement)
    generator.Load(FElement.Xml(), AutoSequenceTypeId);
  else
    generator.NewSequence(AutoSequenceTypeId);
  if (!generator.Step(up)) return false;
  SequenceValue = generator.SequenceText();
  FElement = LoadXML(generator.GetXml());
  FElement.SetAttribute("modified", "true");
  Changed = true;
  return true;
}

void TAutoSequenceHolder::Delete(TQuarnelServer& server) {
  if (!FElement) return;
  // The deletion marks go on a separate parse of the element, so a refused update leaves the held
  // one unmarked.
  const TXMLNode sent = LoadXML(FElement.Xml());
  sent.SetAttribute("isdeleted", "1");
  sent.SetAttribute("modified", "true");
  std::string reply;
  server.SendUpdate(sent.Xml(), reply);
  server.ParseReply(reply, true);
  // The id must be cleared before LoadSequence, which then builds a local element instead of
  // asking the service for the deleted sequence.
  AutoSequenceId.clear();
  SequenceValue.clear();
  SequenceEnabled = false;
  LoadSequence(&server);
  Changed = true;
}

bool TAutoSequenceHolder::ToggleEnabled() {
  if (!FElement) return false;
  SequenceEnabled = !SequenceEnabled;
  FElement.SetAttribute("isenabled", SequenceEnabled ? "1" : "0");
  FElement.SetAttribute("modified", "true");
  Changed = true;
  return true;
}

TAutoSequenceActionStates TAutoSequenceHolder::ActionStates() const {
  TAutoSequenceActionStates states;
  const bool held = static_cast<bool>(FElement);
  states.Add = !held;
  // A held element is not enough for editing: the sequence must also have text and be enabled.
  // Deleting needs a stored id as well.
  states.Edit = held && !SequenceValue.empty() && SequenceEnabled;
  states.Delete = states.Edit && !AutoSequenceId.empty();
  states.Increment = states.Edit;
  states.Decrement = states.Edit;
  return states;
}

std::string TAutoSequenceHolder::GetXml() const { return FElement ? FElement.Xml() : std::string(); }
