<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey design's details for a workbook: every section and question below the selection
     with its answer type, its flags and its scoring, one row each. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <xsl:include href="ScoreBounds.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="Questionnaire"/>
  <xsl:param name="QuestionnaireTemplateName"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/></head>
      <body>
        <h1><xsl:value-of select="$QuestionnaireTemplateName"/></h1>
        <table class="report">
          <tr><th>Number</th><th>Item</th><th>Type</th><th>Private</th><th>Required</th><th>Comment</th>
            <th>Attachments</th><th>Scored</th><th>Weight</th><th>Max Score</th></tr>
          <xsl:choose>
            <xsl:when test="self::eq:sections"><xsl:apply-templates select="eq:section[not(@deleted = '1')]" mode="row"/></xsl:when>
            <xsl:otherwise><xsl:apply-templates select="." mode="row"/></xsl:otherwise>
          </xsl:choose>
        </table>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="flag">
    <xsl:param name="value"/>
    <td><xsl:choose><xsl:when test="$value = '1'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose></td>
  </xsl:template>

  <xsl:template match="eq:section" mode="row">
    <tr class="sectionrow">
      <td><xsl:value-of select="@number"/></td>
      <td><xsl:value-of select="@name"/></td>
      <td>Section</td>
      <xsl:call-template name="flag"><xsl:with-param name="value" select="@private"/></xsl:call-template>
      <td></td><td></td><td></td><td></td>
      <td><xsl:choose><xsl:when test="string(@weight) != ''"><xsl:value-of select="@weight"/>%</xsl:when><xsl:otherwise>automatic</xsl:otherwise></xsl:choose></td>
      <td></td>
    </tr>
    <xsl:apply-templates select="*[(self::eq:question or self::eq:table) and not(@deleted = '1')]" mode="row"/>
  </xsl:template>

  <xsl:template match="eq:question | eq:table" mode="row">
    <tr>
      <td><xsl:value-of select="@number"/></td>
      <td><xsl:choose><xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when><xsl:otherwise><xsl:value-of select="@name" disable-output-escaping="yes"/></xsl:otherwise></xsl:choose></td>
      <td>
        <xsl:choose>
          <xsl:when test="self::eq:table">Table</xsl:when>
          <xsl:when test="@optionsetid"><xsl:value-of select="$Questionnaire/eq:optionsets/eq:optionset[@optionsetid = current()/@optionsetid]/@name"/></xsl:when>
          <xsl:when test="@type = 'statement'">Statement</xsl:when>
          <xsl:when test="@type = 'smalltext'">Short Answer</xsl:when>
          <xsl:when test="@type = 'longtext'">Long Answer</xsl:when>
          <xsl:otherwise><xsl:value-of select="@type"/></xsl:otherwise>
        </xsl:choose>
      </td>
      <xsl:call-template name="flag"><xsl:with-param name="value" select="@private"/></xsl:call-template>
      <xsl:call-template name="flag"><xsl:with-param name="value" select="@required"/></xsl:call-template>
      <xsl:call-template name="flag"><xsl:with-param name="value" select="@allowcomment"/></xsl:call-template>
      <xsl:call-template name="flag"><xsl:with-param name="value" select="@allowattachments"/></xsl:call-template>
      <xsl:call-template name="flag"><xsl:with-param name="value" select="@canscore"/></xsl:call-template>
      <td><xsl:value-of select="@weight"/></td>
      <td><xsl:choose><xsl:when test="@canscore = '1'"><xsl:call-template name="MaxScore"/></xsl:when><xsl:otherwise><xsl:value-of select="@maxscore"/></xsl:otherwise></xsl:choose></td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
