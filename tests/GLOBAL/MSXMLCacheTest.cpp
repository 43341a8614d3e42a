/*
 * Checks a cache that lends out XML documents and keeps compiled style sheets. Documents wait in
 * two pools, one per threading model; loading takes one out, and releasing empties it and puts it
 * back, so the tests compare document identity to see where one went. Templates are stored by name
 * and hold on to their style sheet until they are removed. A processor made from a template
 * carries its own parameters. The last test runs these paths from several threads on one cache.
 */
#include "GLOBAL/UnitMSXMLCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"

namespace {

// The output joins the name of the data's root element with the parameter p, so one short string
// shows both which data and which parameter value were used. An unset p adds nothing.
const std::string KSheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\"/><xsl:param name=\"p\"/>"
    "<xsl:template match=\"/\"><xsl:value-of select=\"concat(name(*), $p)\"/></xsl:template>"
    "</xsl:stylesheet>";

TEST(MSXMLCache, ReleasedDocumentIsReusedEmptyForTheSameThreadingModel) {
  TMSXMLCache cache(true, true);
  // The flag picks the pool: true for free-threaded documents, false for the others. The release
  // must pass the same value as the load.
  TXMLNode first = cache.LoadXML("<a><b/></a>", true);
  TXMLDocument document = first.OwnerDocument();
  TXMLNode child = first.FirstChild();
  cache.ReleaseDocument(first, true);
  EXPECT_TRUE(first.IsEmpty());
  EXPECT_TRUE(document.DocumentElement().IsEmpty());  // emptied in the pool
  EXPECT_EQ(child.NodeName(), "b");                   // an old handle stays usable
  // Asking the other pool must not return the released document, even though it is waiting for
  // reuse.
  TXMLDocument apartment = cache.GetDocument(false);
  EXPECT_FALSE(apartment.IsSameNode(document));  // other pool
  TXMLNode again = cache.LoadXML("<c/>", true);
  EXPECT_TRUE(again.OwnerDocument().IsSameNode(document));
  EXPECT_EQ(again.NodeName(), "c");
  // A released element that the cache did not hand out is only released.
  TXMLNode stranger = LoadXML("<s/>");
  cache.ReleaseDocument(stranger, false);
  EXPECT_TRUE(stranger.IsEmpty());
  EXPECT_FALSE(cache.GetDocument(false).IsSameNode(stranger.OwnerDocument()));
}

TEST(MSXMLCache, FailedLoadDoesNotReturnTheDocument) {
  TMSXMLCache cache(true, true);
  TXMLNode element = cache.LoadXML("<a/>", false);
  TXMLDocument pooled = element.OwnerDocument();
  cache.ReleaseDocument(element, false);
  // The failed load takes the waiting document out and does not put it back, so the next request
  // gets a different one.
  EXPECT_THROW(cache.LoadXML("<broken", false), EXMLParseError);
  EXPECT_FALSE(cache.GetDocument(false).IsSameNode(pooled));
}

TEST(MSXMLCache, WithoutPoolingDocumentsAreFresh) {
  // With both switches off a release leaves the document's content alone, and a template is
  // compiled anew on each request.
  TMSXMLCache cache(false, false);
  TXMLNode element = cache.LoadXML("<a/>", false);
  TXMLDocument document = element.OwnerDocument();
  cache.ReleaseDocument(element, false);
  EXPECT_FALSE(document.DocumentElement().IsEmpty());  // untouched
  EXPECT_FALSE(cache.GetDocument(false).IsSameNode(document));
  TXMLNode sheet = LoadXML(KSheet);
  // Without a style sheet the call is a mere lookup and returns an empty template when the name is
  // unknown.
  EXPECT_TRUE(cache.GetTemplate("x").IsEmpty());
  TXSLTemplate one = cache.GetTemplate("x", sheet);
  EXPECT_FALSE(one.IsEmpty());
  EXPECT_FALSE(cache.GetTemplate("x", sheet).IsSame(one));  // nothing kept
  EXPECT_EQ(cache.TemplateCount(), 0);
}

TEST(MSXMLCache, TemplatesAreKeyedByLowerCasedName) {
  TMSXMLCache cache(true, true);
  EXPECT_TRUE(cache.GetTemplate("Default\\View.xsl").IsEmpty());
  TXMLNode sheet = cache.LoadXML(KSheet, true);
  TXSLTemplate compiled = cache.GetTemplate("Default\\View.xsl", sheet);
  EXPECT_TRUE(cache.GetTemplate("default\\view.XSL").IsSame(compiled));
  EXPECT_EQ(cache.TemplateCount(), 1);
  TXSLProcessor processor = cache.CreateProcessor(compiled);
  // The parameter belongs to this processor, not to the template: the direct transform below gives
  // "data" without the exclamation mark, and the processor still has it afterwards.
  processor.AddParameter("p", "!");
  TXMLNode data = LoadXML("<data/>");
  EXPECT_EQ(cache.Transform(data, processor), "data!");
  EXPECT_EQ(cache.TransformWithTemplate(data, compiled), "data");
  EXPECT_EQ(cache.TransformToString(data, processor), "data!");
  // Removing the template hands its style sheet back to the free-threaded pool.
  TXMLDocument sheetDocument = sheet.OwnerDocument();
  // Templates are removed by index, so on the emptied list index 0 is out of range and raises.
  cache.RemoveTemplate(0);
  EXPECT_EQ(cache.TemplateCount(), 0);
  EXPECT_TRUE(sheetDocument.DocumentElement().IsEmpty());
  EXPECT_TRUE(cache.GetDocument(true).IsSameNode(sheetDocument));
  EXPECT_EQ(cache.Transform(data, processor), "data!");  // a live processor keeps working
  EXPECT_THROW(cache.RemoveTemplate(0), EListError);
}

TEST(MSXMLCache, TransformToXMLLoadsTheOutputThroughThePool) {
  TMSXMLCache cache(true, true);
  TXMLNode sheet = LoadXML(
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:template match=\"/\"><out n=\"{count(//x)}\"/></xsl:template></xsl:stylesheet>");
  TXSLTemplate compiled = cache.GetTemplate("out", sheet);
  // The two x elements give n="2". The output text is parsed into a document from the pool that
  // the last argument names, so the caller has to release it there.
  TXMLNode result = cache.TransformWithTemplateToXML(LoadXML("<a><x/><x/></a>"), compiled, false);
  EXPECT_EQ(result.Xml(), "<out n=\"2\"/>");
  TXMLDocument document = result.OwnerDocument();
  cache.ReleaseDocument(result, false);
  EXPECT_TRUE(cache.GetDocument(false).IsSameNode(document));
}

// Four threads run 50 rounds each over five shared template names, so they keep meeting on the
// same entries. The root names d0 to d3 differ per thread, which exposes a result that came from
// another thread's data.
TEST(MSXMLCache, ThreadsShareTheCache) {
  TMSXMLCache cache(true, true);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        try {
          TXMLNode sheet = LoadXML(KSheet, true);
          TXSLTemplate compiled = cache.GetTemplate("sheet" + std::to_string(i % 5), sheet);
          TXMLNode data = cache.LoadXML("<d" + std::to_string(t) + "/>", false);
          if (cache.TransformWithTemplate(data, compiled) != "d" + std::to_string(t)) ++failures;
          cache.ReleaseDocument(data, false);
          // True for i = 0, 17 and 34: templates vanish while other threads may be using them, and
          // a template already obtained must go on working.
          if (i % 17 == 0) cache.ClearTemplates();
        } catch (...) {
          // An exception that left the thread function would end the whole process, so it is
          // counted as a failure instead.
          ++failures;
        }
      }
    });
  // The threads use the cache and the counter by reference, so they must finish before the count
  // is read and both go out of scope.
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
