<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey editor's "Report": the sections with their weights and the questions with their
     answer types, score ranges and weights, as far as the selection reaches. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <xsl:include href="ScoreBounds.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="Questionnaire"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/></head>
      <body>
        <h1><xsl:value-of select="$Questionnaire/@name"/></h1>
        <table class="report">
          <tr><th>Number</th><th>Item</th><th>Type</th><th>Scores</th><th>Weight</th></tr>
          <xsl:choose>
            <xsl:when test="self::eq:sections"><xsl:apply-templates select="eq:section[not(@deleted = '1')]" mode="row"/></xsl:when>
            <xsl:otherwise><xsl:apply-templates select="." mode="row"/></xsl:otherwise>
          </xsl:choose>
        </table>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="eq:section" mode="row">
    <tr class="sectionrow">
      <xsl:if test="@enabled = '0'"><xsl:attribute name="class">sectionrow excluded</xsl:attribute></xsl:if>
      <td><xsl:value-of select="@number"/></td>
      <td><xsl:value-of select="@name"/><xsl:if test="@private = '1'"> (private)</xsl:if></td>
      <td>Section</td><td></td>
      <td><xsl:choose><xsl:when test="string(@weight) != ''"><xsl:value-of select="@weight"/>%</xsl:when><xsl:otherwise>automatic</xsl:otherwise></xsl:choose></td>
    </tr>
    <xsl:apply-templates select="*[(self::eq:question or self::eq:table) and not(@deleted = '1')]" mode="row"/>
  </xsl:template>

  <xsl:template match="eq:question | eq:table" mode="row">
    <tr>
      <xsl:if test="@enabled = '0'"><xsl:attribute name="class">excluded</xsl:attribute></xsl:if>
      <td><xsl:value-of select="@number"/></td>
      <td><xsl:choose><xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when><xsl:otherwise><xsl:value-of select="@name" disable-output-escaping="yes"/></xsl:otherwise></xsl:choose></td>
      <td>
        <xsl:choose>
          <xsl:when test="self::eq:table">Table</xsl:when>
          <xsl:when test="@optionsetid"><xsl:value-of select="$Questionnaire/eq:optionsets/eq:optionset[@optionsetid = current()/@optionsetid]/@name"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="@type"/></xsl:otherwise>
        </xsl:choose>
      </td>
      <td><xsl:if test="@canscore = '1' or @canautoscore = '1'"><xsl:call-template name="ScoreRange"/></xsl:if></td>
      <td><xsl:value-of select="@weight"/></td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
