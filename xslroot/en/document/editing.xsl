<?xml version="1.0" encoding="UTF-8"?>
<!-- A document section (bp:section) as the HTML the section editor edits: the text inside an
     element of class "edit" (the part the spell checker reads), each pasted part between the
     editor's paste markers so that it goes back as it came. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:bp="urn:quarnel:project-document:1" exclude-result-prefixes="bp">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>
  <xsl:template match="bp:section">
    <div class="edit">
      <xsl:apply-templates select="bp:text/node()" mode="copy"/>
    </div>
    <xsl:for-each select="bp:cdata">
      <xsl:text disable-output-escaping="yes">&lt;wb:pastedata&gt;</xsl:text>
      <xsl:value-of select="." disable-output-escaping="yes"/>
      <xsl:text disable-output-escaping="yes">&lt;/wb:pastedata&gt;</xsl:text>
    </xsl:for-each>
  </xsl:template>
  <xsl:template match="*" mode="copy">
    <xsl:element name="{local-name()}">
      <xsl:copy-of select="@*"/>
      <xsl:apply-templates mode="copy"/>
    </xsl:element>
  </xsl:template>
  <xsl:template match="text()" mode="copy">
    <xsl:value-of select="."/>
  </xsl:template>
</xsl:stylesheet>
