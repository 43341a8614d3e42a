<?xml version="1.0" encoding="UTF-8"?>
<!-- Text whose line breaks are stored as "<br />" (a description): the text as text, each stored
     break as a line break. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:template name="lines">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/>
        <br/>
        <xsl:call-template name="lines"><xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

</xsl:stylesheet>
