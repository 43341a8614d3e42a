<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html"/>
  <xsl:param name="Title" select="'imported'"/>
  <xsl:param name="Extra" select="'from import'"/>
  <!-- kept: no definition of this identity in the importing sheet -->
  <xsl:template match="item"><imported-item/></xsl:template>
  <xsl:template match="item" mode="alt"><alt-item><xsl:value-of select="@id"/></alt-item></xsl:template>
  <xsl:template name="imported"><imported/></xsl:template>
  <xsl:template name="first"><imported-first/></xsl:template>
</xsl:stylesheet>
