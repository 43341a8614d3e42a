<?xml version="1.0" encoding="UTF-8"?>
<!-- What the response-management reports share: their parameters, the page head, names of the
     attendees, answer texts and the weighted arithmetic of scores. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <xsl:param name="CanViewPage" select="false()"/>
  <xsl:param name="SignificantDigits" select="0"/>
  <xsl:param name="SignificantDigitsMultiplier" select="1"/>
  <xsl:param name="TotalScore" select="100"/>
  <xsl:param name="GraphImagesPath" select="''"/>
  <xsl:param name="DecimalSeparator" select="'.'"/>

  <xsl:template name="Head">
    <head>
      <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
      <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
    </head>
  </xsl:template>

  <!-- A number rounded to the significant digits, written with the locale's separator. -->
  <xsl:template name="Number">
    <xsl:param name="Value"/>
    <xsl:variable name="rounded" select="round(number($Value) * $SignificantDigitsMultiplier) div $SignificantDigitsMultiplier"/>
    <xsl:choose>
      <xsl:when test="string($rounded) = 'NaN'"></xsl:when>
      <xsl:otherwise><xsl:value-of select="translate(string($rounded), '.', $DecimalSeparator)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="AttendeeName">
    <xsl:param name="Survey"/>
    <xsl:variable name="who" select="$Survey/qn:attendees/qn:attendee[@eventattendeeid = current()/@eventattendeeid]"/>
    <xsl:choose>
      <xsl:when test="$who"><xsl:value-of select="concat($who/@firstname, ' ', $who/@lastname)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="@eventattendeeid"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="ItemText">
    <xsl:choose>
      <xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The answer's text, or the names of its chosen options. -->
  <xsl:template name="AnswerText">
    <xsl:param name="Survey"/>
    <xsl:variable name="item" select="ancestor-or-self::*[self::eq:question or self::eq:table or self::eq:cell][1]"/>
    <xsl:variable name="set" select="$Survey/eq:optionsets/eq:optionset[@optionsetid = $item/@optionsetid]"/>
    <xsl:value-of select="@text"/>
    <xsl:for-each select="eq:value">
      <xsl:if test="position() &gt; 1 or ../@text">; </xsl:if>
      <xsl:value-of select="$set/eq:option[@optionid = current()/@optionid]/@name"/>
    </xsl:for-each>
  </xsl:template>

  <!-- The sum of each evaluator's score times the evaluator's effective weight, over 100. -->
  <xsl:template name="WeightedScore">
    <xsl:param name="Answer"/>
    <xsl:param name="Weights"/>
    <xsl:param name="Sum" select="0"/>
    <xsl:choose>
      <xsl:when test="not($Weights)"><xsl:value-of select="$Sum"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="score" select="$Answer/eq:evalscore[@eventattendeeid = $Weights[1]/@eventattendeeid]/@score"/>
        <xsl:variable name="value">
          <xsl:choose>
            <xsl:when test="string(number($score)) = 'NaN'">0</xsl:when>
            <xsl:otherwise><xsl:value-of select="$score * $Weights[1]/@weight div 100"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:call-template name="WeightedScore">
          <xsl:with-param name="Answer" select="$Answer"/>
          <xsl:with-param name="Weights" select="$Weights[position() &gt; 1]"/>
          <xsl:with-param name="Sum" select="$Sum + $value"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A section's share for a respondent: its scored items' weighted scores over their maximum,
       each counted by the item's weight (its maximum score without one). -->
  <xsl:template name="SectionShare">
    <xsl:param name="Items"/>
    <xsl:param name="Respondent"/>
    <xsl:param name="Weights"/>
    <xsl:param name="Sum" select="0"/>
    <xsl:param name="Total" select="0"/>
    <xsl:choose>
      <xsl:when test="not($Items)">
        <xsl:choose>
          <xsl:when test="$Total &gt; 0"><xsl:value-of select="$Sum div $Total"/></xsl:when>
          <xsl:otherwise>0</xsl:otherwise>
        </xsl:choose>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="item" select="$Items[1]"/>
        <xsl:variable name="count">
          <xsl:choose>
            <xsl:when test="string(number($item/@weight)) != 'NaN'"><xsl:value-of select="$item/@weight"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$item/@maxscore"/></xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:variable name="score">
          <xsl:call-template name="WeightedScore">
            <xsl:with-param name="Answer" select="$item/eq:answer[@eventattendeeid = $Respondent]"/>
            <xsl:with-param name="Weights" select="$Weights"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:variable name="share">
          <xsl:choose>
            <xsl:when test="number($item/@maxscore) &gt; 0"><xsl:value-of select="$score div $item/@maxscore"/></xsl:when>
            <xsl:otherwise>0</xsl:otherwise>
          </xsl:choose>
        </xsl:variable>
        <xsl:call-template name="SectionShare">
          <xsl:with-param name="Items" select="$Items[position() &gt; 1]"/>
          <xsl:with-param name="Respondent" select="$Respondent"/>
          <xsl:with-param name="Weights" select="$Weights"/>
          <xsl:with-param name="Sum" select="$Sum + $count * $share"/>
          <xsl:with-param name="Total" select="$Total + $count"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
