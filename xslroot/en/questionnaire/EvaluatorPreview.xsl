<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey evaluator's preview: the selected survey, section or question as the respondents
     see it, with each item's score range; no answers and no input. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <!-- Absent bounds read as the editor's 0 and 10 (the rule of ScoreBounds.xsl, written out: the
       evaluator's views compile without includes). -->
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="Questionnaire"/>
  <xsl:param name="GHideAutoScores" select="'false'"/>

  <xsl:template match="eq:sections | eq:section | eq:question | eq:table" priority="2">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
      </head>
      <body><xsl:apply-templates select="." mode="preview"/></body>
    </html>
  </xsl:template>

  <xsl:template match="eq:sections" mode="preview">
    <h1><xsl:value-of select="$Questionnaire/@name"/></h1>
    <xsl:apply-templates select="eq:section[@selected = 'true']" mode="preview"/>
  </xsl:template>

  <xsl:template match="eq:section" mode="preview">
    <h2><xsl:value-of select="@number"/>. <xsl:value-of select="@name"/></h2>
    <xsl:apply-templates select="*[(self::eq:question or self::eq:table) and @selected = 'true']" mode="preview"/>
  </xsl:template>

  <xsl:template match="eq:question | eq:table" mode="preview">
    <div>
      <xsl:attribute name="class">question<xsl:if test="$GHideAutoScores = 'true' and @canautoscore = '1'"> excluded</xsl:if></xsl:attribute>
      <span class="number"><xsl:value-of select="@number"/></span>
      <xsl:choose>
        <xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
      </xsl:choose>
      <div class="hint">
        <xsl:choose>
          <xsl:when test="@canscore = '1'">Scored from <xsl:value-of select="concat(concat(@minscore, substring('0', 1, string(@minscore) = '')), ' to ', concat(@maxscore, substring('10', 1, 2 * (string(@maxscore) = ''))))"/><xsl:if test="@canautoscore = '1'">, automatically</xsl:if></xsl:when>
          <xsl:otherwise>Not scored</xsl:otherwise>
        </xsl:choose>
      </div>
    </div>
  </xsl:template>
</xsl:stylesheet>
