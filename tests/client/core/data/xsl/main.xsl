<?xml version="1.0" encoding="UTF-8"?>
<!-- Includes a sheet of a sub-folder (which includes another one beside itself) and imports one
     whose definitions partly clash with this sheet's own. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" omit-xml-declaration="yes" indent="no"/>
  <xsl:param name="Title" select="'main'"/>
  <xsl:template match="/">
    <page>
      <xsl:call-template name="first"/>
      <xsl:apply-templates select="*/item"/>
      <xsl:apply-templates select="*/item" mode="alt"/>
      <xsl:call-template name="nested"/>
      <xsl:call-template name="imported"/>
      <title><xsl:value-of select="$Title"/></title>
      <extra><xsl:value-of select="$Extra"/></extra>
    </page>
  </xsl:template>
  <xsl:template name="first"><first/></xsl:template>
  <xsl:include href="parts/inc.xsl"/>
  <xsl:template match="item"><main-item><xsl:value-of select="@id"/></main-item></xsl:template>
  <xsl:import href="imp.xsl"/>
  <xsl:template name="last"><last/></xsl:template>
</xsl:stylesheet>
