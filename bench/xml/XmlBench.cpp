// The DOM helpers against libxml2 doing the same work directly: loading a 10 MB answer of
// attribute-heavy elements, reading and writing attributes on the same nodes, and selection.
// Before timing, both loads must give the same tree, both readers the same values and both
// writers the same tree.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

// XML_PARSE_NOBLANKS is not among these options, so the white space between elements arrives as
// text nodes, and DropBlankText has to remove it before the two trees can match.
constexpr int KParseOptions = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NODICT |
                              XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_BIG_LINES;

// Built on first use and then shared, so every load parses the same bytes. The values follow from
// the item's number: item 1234 gets quantity 70 (1234 % 97) and price 234.25.
const std::string& Answer() {
  static const std::string text = [] {
    std::string s = "<qn:answer xmlns:qn=\"quarnel-node-2.2\">\r\n\t<qn:items>\r\n";
    // The size is tested before each item, so the text passes 10 MiB by less than one item plus
    // the closing tags. An item takes under 300 bytes, which gives well over the 20000 items the
    // attribute benchmarks use.
    for (int i = 0; s.size() < 10 * 1024 * 1024; ++i) {
      std::string n = std::to_string(i);
      s += "\t\t<qn:item internalitemid=\"" + n + "\" itemid=\"I-" + n +
           "\" name=\"Item number " + n + " of the lot\" quantity=\"" + std::to_string(i % 97) +
           "\" unit=\"pcs\" price=\"" + std::to_string(i % 1000) + ".25\" currency=\"EUR\"" +
           " modified=\"0\" created=\"2024-01-02T03:04:05Z\" description=\"A description &amp; more\"" +
           " significantdigits=\"2\" status=\"open\"/>\r\n";
    }
    s += "\t</qn:items>\r\n</qn:answer>\r\n";
    return s;
  }();
  return text;
}

// The straightforward white-space pass a libxml2 user would write.
void DropBlankText(xmlNodePtr node) {
  for (xmlNodePtr c = node->children; c != nullptr;) {
    // The sibling is taken first because the node may be freed below, and its next pointer with
    // it.
    xmlNodePtr next = c->next;
    if (c->type == XML_TEXT_NODE && xmlIsBlankNode(c)) {
      xmlUnlinkNode(c);
      xmlFreeNode(c);
    } else if (c->type == XML_ELEMENT_NODE) {
      DropBlankText(c);
    }
    c = next;
  }
}

// The caller owns the document and must release it with xmlFreeDoc. The white-space pass belongs
// to the load, so its cost is timed along with the parsing.
xmlDocPtr LoadAnchor() {
  const std::string& text = Answer();
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", KParseOptions);
  DropBlankText(xmlDocGetRootElement(doc));
  return doc;
}

// The element as libxml2 writes it.
std::string Dump(xmlNodePtr node) {
  // Level 0 and format 0 add no indentation, so a white-space node left in only one of the trees
  // shows up as a difference. The text is copied out before the buffer that holds it is freed.
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlNodeDump(buffer, node->doc, node, 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlBufferFree(buffer);
  return text;
}

// The null namespace asks for attributes without a prefix. A missing attribute and an empty one
// both read as an empty string. libxml2 returns an allocated copy, which is freed here.
std::string AnchorAttribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// The lookups cover the first attribute of an item, the sixth, the last of twelve, and one that is
// not there, so the whole list is searched in vain.
const char* const KNames[] = {"internalitemid", "price", "status", "absent"};
const char* const KWriteNames[] = {"quantity", "modified", "status"};
// The writing benchmarks alternate between these two; SameResults writes the second.
const char* const KValues[] = {"1", "closed and done"};

// Once before timing: both loads give the same tree, both readers the same values, and both
// writers the same tree after writing the same attributes.
bool SameResults(benchmark::State& state) {
  // Worked out once per process, since it loads and dumps the whole answer twice over. Each later
  // call reports the stored verdict; an empty string means agreement.
  static const std::string verdict = [] {
    TXMLNode root = LoadXML(Answer());
    xmlDocPtr anchor = LoadAnchor();
    std::string failure;
    // Compared before anything is written, so a difference in loading is not mistaken for one in
    // writing.
    if (Dump(root.Raw()) != Dump(xmlDocGetRootElement(anchor))) failure = "the loads give different trees";
    xmlNodePtr raw = xmlDocGetRootElement(anchor)->children;
    while (raw != nullptr && raw->type != XML_ELEMENT_NODE) raw = raw->next;
    raw = raw != nullptr ? raw->children : nullptr;
    int count = 0;
    // The handle and the raw pointer advance together over the children of qn:items, up to the
    // same 20000 items that Nodes keeps. A failure ends the walk, and differing loads keep it from
    // starting.
    for (TXMLNode c = root.FirstChild().FirstChild(); failure.empty() && !c.IsEmpty() && count < 20000;
         c = c.NextSibling(), raw = raw->next, ++count) {
      while (raw != nullptr && raw->type != XML_ELEMENT_NODE) raw = raw->next;
      if (raw == nullptr) {
        failure = "the anchor has fewer items";
        break;
      }
      for (const char* name : KNames)
        if (GetAttribute(c, name) != AnchorAttribute(raw, name)) failure = std::string("GetAttribute read another ") + name;
      for (const char* name : KWriteNames) {
        SetAttribute(c, name, KValues[1]);
        xmlSetNsProp(raw, nullptr, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(KValues[1]));
      }
    }
    // The whole trees are dumped again, so a write that landed on a wrong node or added a second
    // attribute is found too.
    if (failure.empty() && Dump(root.Raw()) != Dump(xmlDocGetRootElement(anchor)))
      failure = "the writers give different trees";
    xmlFreeDoc(anchor);
    return failure;
  }();
  // The caller must return on false, before its timing loop, or it would run after having been
  // marked as failed.
  if (!verdict.empty()) state.SkipWithError(verdict.c_str());
  return verdict.empty();
}

void BM_LoadXML(benchmark::State& state) {
  if (!SameResults(state)) return;
  const std::string& text = Answer();
  for (auto _ : state) {
    // The handle goes out of scope in each pass, so whatever it releases is timed, as xmlFreeDoc
    // is in the libxml2 twin.
    TXMLNode root = LoadXML(text);
    benchmark::DoNotOptimize(root.Raw());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_LoadXML_libxml2(benchmark::State& state) {
  if (!SameResults(state)) return;
  const std::string& text = Answer();
  for (auto _ : state) {
    xmlDocPtr doc = LoadAnchor();
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Raw[i] is the node behind Handles[i], which lets both sides of a pair work on the same nodes of
// one tree.
struct TNodes {
  TXMLNode Root;
  std::vector<TXMLNode> Handles;
  std::vector<xmlNodePtr> Raw;
};

// One tree serves all the attribute and selection benchmarks, so values written by one of them
// stay for those that run later.
const TNodes& Nodes() {
  static const TNodes nodes = [] {
    TNodes n;
    n.Root = LoadXML(Answer());
    for (TXMLNode c = n.Root.FirstChild().FirstChild(); !c.IsEmpty(); c = c.NextSibling()) {
      n.Handles.push_back(c);
      n.Raw.push_back(c.Raw());
      if (n.Handles.size() == 20000) break;
    }
    return n;
  }();
  return nodes;
}

void BM_GetAttribute(benchmark::State& state) {
  if (!SameResults(state)) return;
  const TNodes& nodes = Nodes();
  for (auto _ : state)
    for (const TXMLNode& node : nodes.Handles)
      for (const char* name : KNames) benchmark::DoNotOptimize(GetAttribute(node, name));
  // The 4 is the length of KNames and must follow it: 20000 nodes give 80000 reads a pass.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(nodes.Handles.size()) * 4);
}

void BM_GetAttribute_libxml2(benchmark::State& state) {
  if (!SameResults(state)) return;
  const TNodes& nodes = Nodes();
  for (auto _ : state)
    for (xmlNodePtr node : nodes.Raw)
      for (const char* name : KNames) {
        // The copy is freed without being turned into a std::string, so this measures the bare
        // libxml2 call.
        xmlChar* value = xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name), nullptr);
        benchmark::DoNotOptimize(value);
        xmlFree(value);
      }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(nodes.Raw.size()) * 4);
}

void BM_SetAttribute(benchmark::State& state) {
  if (!SameResults(state)) return;
  const TNodes& nodes = Nodes();
  int round = 0;
  for (auto _ : state) {
    // The value changes from one pass to the next, so a pass does not just write again what the
    // previous one left.
    const char* value = KValues[round++ & 1];
    for (const TXMLNode& node : nodes.Handles)
      for (const char* name : KWriteNames) SetAttribute(node, name, value);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(nodes.Handles.size()) * 3);
}

// The three names exist on every item, so xmlSetNsProp replaces values and the attribute lists do
// not grow from pass to pass.
void BM_SetAttribute_libxml2(benchmark::State& state) {
  if (!SameResults(state)) return;
  const TNodes& nodes = Nodes();
  int round = 0;
  for (auto _ : state) {
    const xmlChar* value = reinterpret_cast<const xmlChar*>(KValues[round++ & 1]);
    for (xmlNodePtr node : nodes.Raw)
      for (const char* name : KWriteNames)
        xmlSetNsProp(node, nullptr, reinterpret_cast<const xmlChar*>(name), value);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(nodes.Raw.size()) * 3);
}

// A child element, an attribute, and an item found by a predicate among the 20000 first items.
const char* const KSelections[] = {"qn:items", "@price", "qn:item[@internalitemid = \"150\"]"};

// The argument picks a context and its expression together: 0 finds qn:items under the root, 1 the
// price of item 100, 2 the item with id 150 below qn:items. The qn prefix must be declared before
// the first selection.
void BM_SelectNode(benchmark::State& state) {
  const TNodes& nodes = Nodes();
  SetNodeSelectionNamespaces(nodes.Root, "xmlns:qn=\"quarnel-node-2.2\"");
  const TXMLNode contexts[] = {nodes.Root, nodes.Handles[100], nodes.Root.FirstChild()};
  const auto which = static_cast<std::size_t>(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(SelectNode(contexts[which], KSelections[which]).Raw());
  state.SetLabel(KSelections[which]);
}

}  // namespace

BENCHMARK(BM_LoadXML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadXML_libxml2)->Unit(benchmark::kMillisecond);
// The readers are registered ahead of the writers, so in the default order they read the answer's
// original values.
BENCHMARK(BM_GetAttribute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetAttribute_libxml2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetAttribute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetAttribute_libxml2)->Unit(benchmark::kMicrosecond);
// DenseRange includes both ends and must match the entries of KSelections and of the contexts in
// BM_SelectNode.
BENCHMARK(BM_SelectNode)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
