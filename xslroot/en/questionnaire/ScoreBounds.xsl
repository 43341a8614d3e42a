<?xml version="1.0" encoding="UTF-8"?>
<!-- The score bounds of a scoreable item as the editor shows them: an absent or empty minscore
     reads 0, an absent or empty maxscore 10. Included by every page that prints them. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:template name="MinScore">
    <xsl:param name="Item" select="."/>
    <xsl:choose>
      <xsl:when test="string($Item/@minscore) != ''"><xsl:value-of select="$Item/@minscore"/></xsl:when>
      <xsl:otherwise>0</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="MaxScore">
    <xsl:param name="Item" select="."/>
    <xsl:choose>
      <xsl:when test="string($Item/@maxscore) != ''"><xsl:value-of select="$Item/@maxscore"/></xsl:when>
      <xsl:otherwise>10</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "min to max". -->
  <xsl:template name="ScoreRange">
    <xsl:param name="Item" select="."/>
    <xsl:call-template name="MinScore"><xsl:with-param name="Item" select="$Item"/></xsl:call-template>
    <xsl:text> to </xsl:text>
    <xsl:call-template name="MaxScore"><xsl:with-param name="Item" select="$Item"/></xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
