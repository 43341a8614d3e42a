/*
 * Checks the XML text that the writer builds, mostly by comparing GetXML with a complete expected
 * string. A node stays open after WriteNode so that attributes can still join it; the next node,
 * raw text, Flush or GetXML ends it. The tests therefore depend on call order: attributes follow
 * their node directly, and settings change between nodes. One test feeds a reader's attributes
 * into the writer and parses the result again, so reading and escaping are checked against each
 * other.
 */
#include "GLOBAL/FastXMLWriter.h"

#include <gtest/gtest.h>

#include "tests/GLOBAL/GlobalTestSupport.h"

TEST(FastXMLWriterTest, WritesOneLinePerNodeWithEscaping) {
  TFastXMLWriter writer;
  writer.WriteNode(fxProcessingInstruction, "xml");
  writer.WriteAttribute("version", "1.0");
  writer.WriteNode(fxStartElement, "qn:a");
  // The bytes C3 A9 are UTF-8 for U+00E9, which is 233 in decimal, so the output holds the numeric
  // reference &#233; and stays plain ASCII.
  writer.WriteAttribute("name", "\"A\" & 'B' <caf\xC3\xA9>");
  // The CR LF pair comes out as one space, not two.
  writer.WriteAttribute("note", "line1\r\nline2");
  writer.WriteNode(fxText, "x < y & z");
  writer.WriteNode(fxEmptyElement, "qn:b");
  writer.WriteNode(fxComment, " a < b ");
  writer.WriteNode(fxCData, "if (a < b && c) {}");
  writer.WriteRaw("<raw attr=\"&amp;\"/>");
  writer.WriteNode(fxEndElement, "qn:a");
  EXPECT_EQ(writer.GetXML(),
            "<?xml version=\"1.0\"?>\r\n"
            "<qn:a name=\"&quot;A&quot; &amp; &apos;B&apos; &lt;caf&#233;&gt;\" note=\"line1 line2\">\r\n"
            "x &lt; y &amp; z\r\n"
            "<qn:b/>\r\n"
            "<!-- a < b -->\r\n"
            "<![CDATA[if (a < b && c) {}]]>\r\n"
            "<raw attr=\"&amp;\"/>\r\n"
            "</qn:a>\r\n");
  EXPECT_EQ(writer.Depth(), 0);
}

TEST(FastXMLWriterTest, AttributesReplaceAndEmptyOnesAreLeftOut) {
  TFastXMLWriter writer;
  writer.WriteNode(fxEmptyElement, "a");
  writer.WriteAttribute("x", "1");
  writer.WriteAttribute("empty", "");
  writer.WriteAttribute("y", "2");
  writer.WriteAttribute("x", "3");  // replaces in place
  writer.WriteAttribute("X", "4");  // names are case-sensitive
  // Ends node a while empty attributes are still left out, so that the changed setting below
  // concerns b alone.
  writer.Flush();
  writer.SetOmitEmptyAttributes(false);
  writer.WriteNode(fxEmptyElement, "b");
  writer.WriteAttribute("empty", "");
  EXPECT_EQ(writer.GetXML(), "<a x=\"3\" y=\"2\" X=\"4\"/>\r\n<b empty=\"\"/>\r\n");
}

TEST(FastXMLWriterTest, NamespacesGoOnTheRootOncePerClear) {
  TFastXMLWriter writer;
  writer.Namespaces().Add("xmlns:qn=\"quarnel-node-2.2\"");
  writer.Namespaces().Add("xmlns:nav=\"nav\"");
  writer.SetWriteNamespaces(true);
  // A text node ahead of the root must not use up the declarations; they wait for the first
  // element.
  writer.WriteNode(fxText, "before");
  writer.WriteNode(fxStartElement, "qn:root");
  writer.WriteAttribute("id", "1");
  writer.WriteNode(fxEmptyElement, "qn:child");
  writer.WriteNode(fxEndElement, "qn:root");
  EXPECT_EQ(writer.GetXML(),
            "before\r\n<qn:root xmlns:qn=\"quarnel-node-2.2\" xmlns:nav=\"nav\" id=\"1\">\r\n"
            "<qn:child/>\r\n</qn:root>\r\n");
  // Clear arms the declarations again but keeps both the list and the switch, so the next element
  // carries them without a new setup.
  writer.Clear();
  writer.WriteNode(fxEmptyElement, "qn:again");
  EXPECT_EQ(writer.GetXML(), "<qn:again xmlns:qn=\"quarnel-node-2.2\" xmlns:nav=\"nav\"/>\r\n");

  // The switch is off by default: a filled list alone writes nothing.
  TFastXMLWriter off;
  off.Namespaces().Add("xmlns:qn=\"quarnel-node-2.2\"");
  off.WriteNode(fxEmptyElement, "qn:a");
  EXPECT_EQ(off.GetXML(), "<qn:a/>\r\n");
}

TEST(FastXMLWriterTest, AttributesOnlyOnStartEmptyAndPINodes) {
  // The states without an open tag: no node yet, three node kinds that take no attributes, and a
  // start tag already closed by Flush or by raw text.
  const std::function<void(TFastXMLWriter&)> setups[] = {
      [](TFastXMLWriter&) {},
      [](TFastXMLWriter& w) { w.WriteNode(fxEndElement, "a"); },
      [](TFastXMLWriter& w) { w.WriteNode(fxText, "t"); },
      [](TFastXMLWriter& w) { w.WriteNode(fxComment, "c"); },
      [](TFastXMLWriter& w) {
        w.WriteNode(fxStartElement, "a");
        w.Flush();
      },
      [](TFastXMLWriter& w) {
        w.WriteNode(fxStartElement, "a");
        w.WriteRaw("<b/>");
      },
  };
  for (const auto& setup : setups) {
    TFastXMLWriter writer;
    setup(writer);
    EXPECT_EQ(MessageOf<EFastXMLError>([&] { writer.WriteAttribute("x", "1"); }),
              "Attributes can only be written on start inline, and PI nodes");
  }
}

TEST(FastXMLWriterTest, CopiedAttributesReadBackUnchanged) {
  TFastXMLReader reader;
  // Covers what copying has to handle: a namespace declaration, which is left behind, escaped
  // characters, and a value in single quotes that itself holds a double quote.
  reader.LoadFromString("<a xmlns:qn=\"u\" x=\"1\" y=\"&amp;&lt;&#233;\" z='&quot;'/>");
  reader.Read();
  TFastXMLWriter writer;
  writer.WriteNode(fxEmptyElement, "b");
  writer.CopyAttributes(reader);
  // Copied attributes count as written ones, so x is replaced where it stands, before y.
  writer.WriteAttribute("x", "2");
  const std::string xml = writer.GetXML();
  EXPECT_EQ(xml, "<b x=\"2\" y=\"&amp;&lt;&#233;\" z=\"&quot;\"/>\r\n");

  TFastXMLReader back;
  back.LoadFromString(xml);
  back.Read();
  EXPECT_EQ(back.GetAttributes().Text(), "x=2\r\ny=&<\xC3\xA9\r\nz=\"\r\n");
}

TEST(FastXMLWriterTest, ClearDropsOutputAndThePendingNode) {
  TFastXMLWriter writer;
  writer.WriteNode(fxStartElement, "a");
  writer.WriteAttribute("x", "1");
  writer.Clear();
  EXPECT_EQ(writer.GetXML(), "");
  EXPECT_EQ(writer.Depth(), 0);
  // The start tag went with the output, so there is nothing left for an attribute to join.
  EXPECT_THROW(writer.WriteAttribute("x", "1"), EFastXMLError);
}
