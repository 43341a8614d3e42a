#pragma once
// The display post-processor: fills the processing elements that service answers and
// style-sheet output carry (dates and times in the user's locale and time zones, money, number
// formats, column letters, time differences, Wexel prices, packed texts, script fragments, the
// program's version) into a text that is otherwise copied byte for byte. It works on the text
// stream with the fast XML searcher and reader, not on a DOM, so the input need not be
// well-formed as a whole.
//
// The result is that of three passes, each over the previous pass's output: every qn:process is
// replaced by its value; every qn:element gets its value (text mode: as content between its own
// tags; html="true": in place of the whole element); every qn:outerHTMLelement is replaced by its
// value. One pass over the text that recognises all three gives it; a text where a value or an
// odd tag would change what a later pass finds is run through the three passes instead.
//
// Text that comes from the service never becomes markup by being decoded here: a value built
// from decoded text (no type or an unknown one in text mode, "stringreplace", "timedifftext",
// the currency symbol and code of "money") is escaped for XML. Markup stays markup only where
// the installation's style sheets ask for it: html mode, the script types, "decompress" with
// escape="false".

#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GLOBAL/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

class TFastXMLReader;
class TFastXMLSearcher;
struct TProcessXMLMarker;
class TWexelFormulaTransformer;
class IWebBrowser;

// The parameters of one processing element: lower-cased name and value, in document order (the
// first counts). Names and values stand in the element's text where they could be read in
// place; the others are kept here.
struct TProcessXMLParams {
  std::vector<std::pair<std::string_view, std::string_view>> Items;
  std::forward_list<std::string> Kept;

  std::string_view Keep(std::string text) { return Kept.emplace_front(std::move(text)); }
  void Add(std::string_view name, std::string_view value) { Items.emplace_back(name, value); }
};

// A local time as the pages write a qn:process of type "datetime": the user's short date and
// long time, the time shown at midnight too. Windows that list such times use it, so that a list
// and its page agree.
std::string DisplayLocalDateTimeText(TDateTime local);

class TProcessXMLDisplay {
public:
  // localeDocument: the locale definitions (its document or root element; may be empty).
  explicit TProcessXMLDisplay(const TXMLNode& localeDocument);
  virtual ~TProcessXMLDisplay();
  TProcessXMLDisplay(const TProcessXMLDisplay&) = delete;
  TProcessXMLDisplay& operator=(const TProcessXMLDisplay&) = delete;

  // updateOnly: qn:element and qn:outerHTMLelement without alwaysupdate="true" stay as they are.
  std::string ProcessText(std::string_view text, bool updateOnly);
  // Text is UTF-8 on both sides here, so this is ProcessText.
  std::string ProcessWideText(std::string_view text, bool updateOnly);
  // A new stream with the result, positioned at its start.
  std::unique_ptr<TMemoryStream> ProcessStream(TStream& input, bool updateOnly);

  const TXMLNode& LocaleDocument() const { return FLocaleDocument; }
  void SetLocaleDocument(const TXMLNode& document);
  // The XML of the object shown: the project of the "formula" type. Empty after creation.
  const TXMLNode& ContextDocument() const { return FContextDocument; }
  void SetContextDocument(const TXMLNode& document) { FContextDocument = document; }

  // The value of one processing element given as its XML text (start tag to end tag). html
  // forces html mode (a qn:process nested in the params of an element in html mode).
  std::string ProcessElement(std::string_view elementXml, bool html = false);

protected:
  using TParams = TProcessXMLParams;

  std::string ProcessOne(std::string_view elementXml, bool html, int level);
  // The value read where the element stands; false for the shapes it leaves to the reader (no
  // type, a processing element nested in a parameter).
  bool ProcessInPlace(std::string_view elementXml, bool html, int level, std::string& value);
  // The qn:process element at marker in its most frequent shape (texts and parameters written
  // plainly), read in one look at its bytes, with its end as the first pass bounds it; false for
  // every other shape.
  bool ProcessPlainInPlace(std::string_view text, const TProcessXMLMarker& marker, size_t& end, std::string& value);
  // The value read through the fast reader: every shape.
  std::string ProcessWithReader(std::string_view elementXml, bool html, int level);
  std::string ValueOfType(std::string_view type, const TParams& params, std::string_view elementXml, bool html,
                          int level);
  void CollectParams(TFastXMLReader& reader, std::string_view elementXml, bool html, int level,
                     TParams& params);
  std::string RunPass(std::string_view input, const std::string& elementName, int pass,
                      bool updateOnly);
  std::string ProcessThreePasses(std::string_view text, bool updateOnly);
  // One pass; throws TOnePassDeclined where its result could differ from the three passes.
  void ProcessOnePass(std::string_view text, bool updateOnly, std::string& out);
  std::string OnePassProcess(std::string_view text, const TProcessXMLMarker& marker, size_t& end);
  std::string OnePassElement(std::string_view text, const TProcessXMLMarker& marker, bool updateOnly, size_t& end);
  std::string OnePassOuter(std::string_view text, const TProcessXMLMarker& marker, bool updateOnly, size_t& end);
  bool TagAttributeIsTrue(std::string_view tag, const std::string& elementName, std::string_view attribute);

  std::string DateTimeValue(std::string_view type, const TParams& params, bool& empty);
  std::string TimeDiffText(const TParams& params, std::string_view elementXml);
  std::string MoneyValue(const TParams& params);
  std::string FormatNumberValue(const TParams& params);
  std::string TimeZoneDisplay(const TParams& params);
  std::string TimeZoneName(const TParams& params);
  std::string FormulaValue(const TParams& params);
  std::string DecompressValue(const TParams& params);

  // The listed qn:timezone of the id; empty when not listed.
  TXMLNode FindListedZone(std::string_view timezoneId) const;
  TFastXMLReader& ReaderAt(int level);
  // Emptied for the element being read at the level; its memory is kept for the next one.
  TParams& ParamsAt(int level);

  std::unique_ptr<TFastXMLSearcher> FSearcher;
  std::vector<std::unique_ptr<TFastXMLReader>> FReaders;  // one per nesting level
  std::vector<std::unique_ptr<TParams>> FParams;          // the same
  std::unique_ptr<TWexelFormulaTransformer> FWexelTransformer;
  TXMLNode FLocaleDocument;  // the root element
  TXMLNode FContextDocument;
};

// Pushes processed values into a page that is already shown and runs the scripts the processed
// text holds.
class TProcessXMLDisplayWebBrowser : public TProcessXMLDisplay {
public:
  explicit TProcessXMLDisplayWebBrowser(const TXMLNode& localeDocument);

  void ClearCache() { FValueCache.clear(); }
  bool OnlyChanged() const { return FOnlyChanged; }
  void SetOnlyChanged(bool value) { FOnlyChanged = value; }

  // Processes the xml (updateOnly = !fullUpdate), then, node by node: runs every script element
  // in the page, and sets every qn:element / qn:outerHTMLelement (with fullUpdate false only
  // those with alwaysupdate="true") into the page element of its name: the outer HTML for
  // qn:outerHTMLelement, the inner HTML with html="true", else the inner text (the value's
  // decoded text). A page element that is missing is skipped.
  void UpdateBrowser(std::string_view xml, IWebBrowser& browser, bool fullUpdate);

private:
  std::vector<std::pair<std::string, std::string>> FValueCache;  // element name, last value
  bool FOnlyChanged = false;
};
