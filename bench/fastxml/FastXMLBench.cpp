// The fast XML reader against libxml2's text reader, both reading every element and attribute
// of a 60 MB answer from a file, and the line writer against libxml2's text writer, both
// writing a million elements. The heap counters show the most memory held at once during a
// run (libxml2's through its allocator hooks, ours through operator new).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <libxml/xmlmemory.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/FastXMLWriter.h"
#include "GLOBAL/Streams.h"

// ---- Heap accounting ------------------------------------------------------------------------

namespace {

size_t GHeapCurrent = 0;
size_t GHeapPeak = 0;

void* CountedMalloc(size_t size) {
  void* p = std::malloc(size);
  if (p != nullptr) {
    GHeapCurrent += malloc_usable_size(p);
    if (GHeapCurrent > GHeapPeak) GHeapPeak = GHeapCurrent;
  }
  return p;
}

void CountedFree(void* p) {
  if (p == nullptr) return;
  GHeapCurrent -= malloc_usable_size(p);
  std::free(p);
}

void* CountedRealloc(void* p, size_t size) {
  const size_t old = p != nullptr ? malloc_usable_size(p) : 0;
  void* q = std::realloc(p, size);
  if (q != nullptr) {
    GHeapCurrent = GHeapCurrent - old + malloc_usable_size(q);
    if (GHeapCurrent > GHeapPeak) GHeapPeak = GHeapCurrent;
  }
  return q;
}

char* CountedStrdup(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* p = static_cast<char*>(CountedMalloc(n));
  if (p != nullptr) std::memcpy(p, s, n);
  return p;
}

// The most held at once since the start of the measured part.
class THeapWatch {
public:
  THeapWatch() : FBase(GHeapCurrent) { GHeapPeak = GHeapCurrent; }
  double PeakKiB() const { return static_cast<double>(GHeapPeak - FBase) / 1024.0; }

private:
  size_t FBase;
};

}  // namespace

void* operator new(size_t size) {
  if (void* p = CountedMalloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }

// ---- The answer files -----------------------------------------------------------------------

namespace {

// Three answers, each ten times the one before.
constexpr int64_t kAnswerTargets[] = {600LL * 1024, 6LL * 1024 * 1024, 60LL * 1024 * 1024};
constexpr int kAnswerCount = 3;
std::string GAnswerPaths[kAnswerCount];
int64_t GAnswerSizes[kAnswerCount] = {};

// A service answer of projects, lots, items and texts of about the target's size.
void WriteAnswerFile(const std::string& path, int64_t target) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::string chunk;
  auto flush = [&] {
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    chunk.clear();
  };
  chunk += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  chunk += "<qn:answer xmlns:qn=\"quarnel-node-2.2\" status=\"ok\" revision=\"4711\">\r\n";
  int64_t written = 0;
  for (int project = 1; written < target; ++project) {
    const std::string p = std::to_string(project);
    chunk += "  <qn:project internaleventid=\"" + p + "\" name=\"Tender " + p +
             " &amp; partners\" status=\"open\" created=\"2024-03-01T09:30:00\" currency=\"EUR\">\r\n";
    for (int lot = 1; lot <= 5; ++lot) {
      const std::string l = std::to_string(lot);
      chunk += "    <qn:lot lotid=\"" + p + l + "\" name=\"Lot " + l +
               "\" bidamount=\"12345.67\" significantdigits=\"2\" wexelamount=\"12000.5\">\r\n";
      for (int item = 1; item <= 8; ++item) {
        const std::string i = std::to_string(item);
        chunk += "      <qn:item itemid=\"" + p + l + i + "\" name=\"Item " + i +
                 " &lt;steel&gt; &#x2013; grade &#233;\" quantity=\"" + i + "0\" unit=\"pcs\" price=\"" + i +
                 ".25\"/>\r\n";
      }
      chunk += "      <qn:description>Delivery to caf&#233; premises, lot " + l +
               " &amp; freight included.</qn:description>\r\n";
      chunk += "    </qn:lot>\r\n";
    }
    chunk += "  </qn:project>\r\n";
    written += static_cast<int64_t>(chunk.size());
    flush();
  }
  chunk += "</qn:answer>\r\n";
  flush();
  std::fclose(f);
}

// ---- Readers --------------------------------------------------------------------------------

// What a reader saw: elements, attributes (namespace declarations included, as libxml2's reader
// reports them), the lengths of every name and decoded value, and the markup tokens.
struct TReadCounts {
  int64_t Elements = 0;
  int64_t Attributes = 0;
  size_t Checksum = 0;
  int64_t Markup = 0;
  bool operator==(const TReadCounts&) const = default;
};

// Strict: a mismatched end tag or an unknown reference ends the read with an error, as it ends
// libxml2's.
TReadCounts ReadFast(const std::string& path) {
  TReadCounts counts;
  TFileStream file(path, fmOpenRead);
  TFastXMLReader reader;
  reader.SetStrict(true);
  reader.SetStream(&file);
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
  while (reader.Read()) {
    const TFastXMLNodeType type = reader.NodeType();
    if (type != fxText) ++counts.Markup;
    if (type != fxStartElement && type != fxEmptyElement) continue;
    ++counts.Elements;
    counts.Checksum += reader.NodeNameView().size();
    reader.GetRawAttributes(attributes);
    for (const auto& [name, raw] : attributes) {
      counts.Checksum += name.size();
      counts.Checksum += raw.find('&') == std::string_view::npos ? raw.size() : reader.DecodeText(raw).size();
    }
    counts.Attributes += static_cast<int64_t>(attributes.size());
  }
  return counts;
}

TReadCounts ReadLibXml2(const std::string& path) {
  TReadCounts counts;
  xmlTextReaderPtr reader = xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET);
  while (xmlTextReaderRead(reader) == 1) {
    const int type = xmlTextReaderNodeType(reader);
    // The markup tokens the fast reader counts: start tags, empty elements and end tags (the
    // declaration is added below).
    if (type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_END_ELEMENT) ++counts.Markup;
    if (type != XML_READER_TYPE_ELEMENT) continue;
    ++counts.Elements;
    counts.Checksum += std::strlen(reinterpret_cast<const char*>(xmlTextReaderConstName(reader)));
    while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
      counts.Checksum += std::strlen(reinterpret_cast<const char*>(xmlTextReaderConstName(reader)));
      counts.Checksum += std::strlen(reinterpret_cast<const char*>(xmlTextReaderConstValue(reader)));
      ++counts.Attributes;
    }
  }
  xmlFreeTextReader(reader);
  ++counts.Markup;  // the XML declaration, which the reader does not report as a node
  return counts;
}

// The floor: the file read in the same chunks and every "<" found with memchr; its count is the
// markup tokens.
TReadCounts ReadMemchr(const std::string& path) {
  TReadCounts counts;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return counts;
  static char buffer[8192];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    const char* p = buffer;
    const char* const end = buffer + got;
    while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
      ++counts.Markup;
      ++p;
    }
  }
  std::fclose(f);
  return counts;
}

// Once before timing, per size: both readers saw the same elements, attributes, values and
// markup; the memchr pass the same markup.
bool SameReadCounts(benchmark::State& state, int size) {
  static int same[kAnswerCount] = {};  // 0 unknown, 1 same, 2 different
  if (same[size] == 0) {
    const std::string& path = GAnswerPaths[size];
    const TReadCounts fast = ReadFast(path);
    const TReadCounts bare = ReadLibXml2(path);
    same[size] = fast == bare && fast.Markup == ReadMemchr(path).Markup && fast.Elements > 0 ? 1 : 2;
  }
  if (same[size] != 1) state.SkipWithError("the readers read different elements, attributes or markup");
  return same[size] == 1;
}

template <TReadCounts (*Read)(const std::string&)>
void ReadFile(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  if (!SameReadCounts(state, size)) return;
  TReadCounts counts;
  double peak = 0;
  for (auto _ : state) {
    THeapWatch watch;
    counts = Read(GAnswerPaths[size]);
    benchmark::DoNotOptimize(counts.Checksum);
    peak = watch.PeakKiB();
  }
  state.SetBytesProcessed(state.iterations() * GAnswerSizes[size]);
  state.counters["elements"] = static_cast<double>(counts.Elements);
  state.counters["attributes"] = static_cast<double>(counts.Attributes);
  state.counters["peak_heap_KiB"] = peak;
}

void BM_FastXMLReader_File(benchmark::State& state) { ReadFile<ReadFast>(state); }
void BM_LibXml2TextReader_File(benchmark::State& state) { ReadFile<ReadLibXml2>(state); }
void BM_MemchrFloor_File(benchmark::State& state) { ReadFile<ReadMemchr>(state); }

// ---- Writers --------------------------------------------------------------------------------

constexpr int kWrittenElements = 1000000;

// Both writers write the same bytes: one node a line, each line ended by CR LF (libxml2's
// writer gets the line ends as raw text, since it writes none of its own without indenting).
std::string WriteFast() {
  TFastXMLWriter writer;
  writer.WriteNode(fxStartElement, "qn:answer");
  char number[16];
  for (int i = 0; i < kWrittenElements; ++i) {
    const auto end = std::to_chars(number, number + sizeof number, i).ptr;
    writer.WriteNode(fxEmptyElement, "qn:item");
    writer.WriteAttribute("itemid", std::string_view(number, static_cast<size_t>(end - number)));
    writer.WriteAttribute("name", "Item <steel> & bolts");
    writer.WriteAttribute("quantity", "10");
  }
  writer.WriteNode(fxEndElement, "qn:answer");
  return writer.GetXML();
}

// Calls the sink with the finished buffer before freeing it.
template <typename TSink>
void WriteLibXml2(TSink&& sink) {
  xmlBufferPtr buffer = xmlBufferCreate();
  xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
  const xmlChar* const lineEnd = BAD_CAST "\r\n";
  xmlTextWriterStartElement(writer, BAD_CAST "qn:answer");
  xmlTextWriterWriteRaw(writer, lineEnd);
  char number[16];
  for (int i = 0; i < kWrittenElements; ++i) {
    *std::to_chars(number, number + sizeof number - 1, i).ptr = '\0';
    xmlTextWriterStartElement(writer, BAD_CAST "qn:item");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "itemid", BAD_CAST number);
    xmlTextWriterWriteAttribute(writer, BAD_CAST "name", BAD_CAST "Item <steel> & bolts");
    xmlTextWriterWriteAttribute(writer, BAD_CAST "quantity", BAD_CAST "10");
    xmlTextWriterEndElement(writer);
    xmlTextWriterWriteRaw(writer, lineEnd);
  }
  xmlTextWriterEndElement(writer);
  xmlTextWriterWriteRaw(writer, lineEnd);
  xmlTextWriterFlush(writer);
  sink(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
  xmlFreeTextWriter(writer);
  xmlBufferFree(buffer);
}

// Once before timing: the two writers' bytes are the same.
bool SameWrittenBytes(benchmark::State& state) {
  static const bool same = [] {
    const std::string fast = WriteFast();
    bool equal = false;
    WriteLibXml2([&](const char* data, size_t size) { equal = fast == std::string_view(data, size); });
    return equal;
  }();
  if (!same) state.SkipWithError("the two writers wrote different bytes");
  return same;
}

void BM_FastXMLWriter_1M(benchmark::State& state) {
  if (!SameWrittenBytes(state)) return;
  size_t size = 0;
  for (auto _ : state) {
    TFastXMLWriter writer;
    writer.WriteNode(fxStartElement, "qn:answer");
    char number[16];
    for (int i = 0; i < kWrittenElements; ++i) {
      const auto end = std::to_chars(number, number + sizeof number, i).ptr;
      writer.WriteNode(fxEmptyElement, "qn:item");
      writer.WriteAttribute("itemid", std::string_view(number, static_cast<size_t>(end - number)));
      writer.WriteAttribute("name", "Item <steel> & bolts");
      writer.WriteAttribute("quantity", "10");
    }
    writer.WriteNode(fxEndElement, "qn:answer");
    const std::string& xml = writer.GetXML();
    size = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.SetItemsProcessed(state.iterations() * kWrittenElements);
  state.counters["output_MB"] = static_cast<double>(size) / 1e6;
}

void BM_LibXml2TextWriter_1M(benchmark::State& state) {
  if (!SameWrittenBytes(state)) return;
  size_t size = 0;
  for (auto _ : state) {
    WriteLibXml2([&](const char* data, size_t length) {
      size = length;
      benchmark::DoNotOptimize(data);
    });
  }
  state.SetItemsProcessed(state.iterations() * kWrittenElements);
  state.counters["output_MB"] = static_cast<double>(size) / 1e6;
}

}  // namespace

BENCHMARK(BM_FastXMLReader_File)->DenseRange(0, kAnswerCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibXml2TextReader_File)->DenseRange(0, kAnswerCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemchrFloor_File)->DenseRange(0, kAnswerCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastXMLWriter_1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibXml2TextWriter_1M)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);
  xmlInitParser();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  std::string folder = (std::filesystem::temp_directory_path() / "bench-fastxml-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return 1;
  for (int i = 0; i < kAnswerCount; ++i) {
    GAnswerPaths[i] = folder + "/answer" + std::to_string(i) + ".xml";
    WriteAnswerFile(GAnswerPaths[i], kAnswerTargets[i]);
    GAnswerSizes[i] = static_cast<int64_t>(std::filesystem::file_size(GAnswerPaths[i]));
    benchmark::AddCustomContext("answer" + std::to_string(i) + "_MB",
                                std::to_string(static_cast<double>(GAnswerSizes[i]) / 1e6));
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  xmlCleanupParser();
  return 0;
}
