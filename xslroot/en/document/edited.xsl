<?xml version="1.0" encoding="UTF-8"?>
<!-- The section editor's HTML, made well-formed and wrapped in bp:edited, back to a section:
     the text of the "edit" element (or everything outside pasted parts when the user removed
     it) as bp:text, each pasted part as bp:cdata. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:bp="urn:quarnel:project-document:1">
  <xsl:output method="xml" encoding="UTF-8" cdata-section-elements="bp:cdata"/>
  <xsl:template match="/">
    <bp:section>
      <bp:text>
        <xsl:choose>
          <xsl:when test="*/div[@class = 'edit']">
            <xsl:apply-templates select="*/div[@class = 'edit']/node()" mode="copy"/>
          </xsl:when>
          <xsl:otherwise>
            <xsl:apply-templates select="*/node()[not(self::bp:cdata)]" mode="copy"/>
          </xsl:otherwise>
        </xsl:choose>
      </bp:text>
      <xsl:copy-of select="*/bp:cdata"/>
    </bp:section>
  </xsl:template>
  <xsl:template match="*" mode="copy">
    <xsl:element name="{local-name()}">
      <xsl:copy-of select="@*"/>
      <xsl:apply-templates mode="copy"/>
    </xsl:element>
  </xsl:template>
  <xsl:template match="bp:cdata" mode="copy"/>
  <xsl:template match="text()" mode="copy">
    <xsl:value-of select="."/>
  </xsl:template>
</xsl:stylesheet>
