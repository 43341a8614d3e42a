<?xml version="1.0" encoding="UTF-8"?>
<!-- One element of a document's outline as the editor's Design tab shows it. A section becomes
     HTML at once: its title, its text with the user-editable parts marked, its pasted parts and
     database fields as placeholders. Anything else (the whole content, a chapter, a page break)
     becomes a bp:document for the content's own document style sheet. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:bp="urn:quarnel:project-document:1" exclude-result-prefixes="bp">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes"/>
  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>
  <xsl:template match="bp:section">
    <div class="design">
      <h2 class="designtitle"><xsl:value-of select="@number"/>&#160;<xsl:value-of select="@title"/></h2>
      <div class="edit">
        <xsl:apply-templates select="bp:text/node()" mode="copy"/>
      </div>
      <xsl:for-each select="bp:cdata">
        <div class="edit pasted"><xsl:value-of select="." disable-output-escaping="yes"/></div>
      </xsl:for-each>
      <xsl:for-each select=".//xsl:stylesheet">
        <div class="field">[Database Field]</div>
      </xsl:for-each>
    </div>
  </xsl:template>
  <xsl:template match="bp:chapter | bp:page-break">
    <bp:document displayall="false">
      <xsl:apply-templates select="." mode="outline"/>
    </bp:document>
  </xsl:template>
  <xsl:template match="*">
    <bp:document>
      <xsl:copy-of select="bp:coverpage"/>
      <xsl:for-each select="bp:chapter[not(@checked = 'false')]">
        <xsl:apply-templates select="." mode="outline"/>
      </xsl:for-each>
    </bp:document>
  </xsl:template>
  <xsl:template match="bp:chapter" mode="outline">
    <bp:chapter title="{@title}" chapternumber="{substring-before(@number, '.')}">
      <xsl:for-each select="bp:section[not(@checked = 'false')] | bp:page-break">
        <xsl:choose>
          <xsl:when test="self::bp:page-break"><bp:page-break/></xsl:when>
          <xsl:otherwise>
            <bp:section title="{@title}" sectionnumber="{@number}">
              <xsl:copy-of select="bp:text | bp:cdata"/>
            </bp:section>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:for-each>
    </bp:chapter>
  </xsl:template>
  <xsl:template match="bp:page-break" mode="outline">
    <bp:page-break/>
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
