<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey evaluator's summary view of the whole survey: one row per scored item, one column
     per checked respondent with the evaluator's score, then each respondent's total and its share
     of the total score (the scores over the items' maximum scores, times TotalScore, rounded to the
     survey's significant digits). No input: the page only asks for commands through "ActionForm". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" exclude-result-prefixes="qn eq">
  <!-- Absent bounds read as the editor's 0 and 10 (the rule of ScoreBounds.xsl, written out: the
       evaluator's views compile without includes). -->
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="Questionnaire"/>
  <xsl:param name="GHideAutoScores" select="'false'"/>
  <xsl:param name="SignificantDigits" select="0"/>
  <xsl:param name="SignificantDigitsMultiplier" select="1"/>
  <xsl:param name="TotalScore" select="100"/>

  <xsl:variable name="HiddenNames" select="$Questionnaire/@hiderespondentnames = '1'"/>
  <xsl:variable name="Respondents" select="$Questionnaire/qn:attendees/qn:attendee[position() != last()]"/>
  <xsl:variable name="Letters" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>

  <xsl:template match="eq:sections | eq:section | eq:question | eq:table" priority="2">
    <xsl:variable name="items" select="descendant-or-self::*[(self::eq:question or self::eq:table) and @selected = 'true' and @canscore = '1' and not($GHideAutoScores = 'true' and @canautoscore = '1')]"/>
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
      </head>
      <body>
        <form name="ActionForm" method="post" action="about:blank">
          <input type="hidden" name="ActionValue" value=""/>
          <h1><xsl:value-of select="$Questionnaire/@name"/>: summary</h1>
        </form>
        <xsl:choose>
          <xsl:when test="not($Respondents)"><p class="empty">No respondent is checked.</p></xsl:when>
          <xsl:otherwise>
            <table class="report">
              <tr>
                <th>Question</th><th>Maximum</th>
                <xsl:for-each select="$Respondents"><th><xsl:call-template name="respondent"/></th></xsl:for-each>
              </tr>
              <xsl:for-each select="$items">
                <xsl:variable name="item" select="."/>
                <tr>
                  <td><xsl:value-of select="@number"/></td>
                  <td><xsl:value-of select="concat(@maxscore, substring('10', 1, 2 * (string(@maxscore) = '')))"/></td>
                  <xsl:for-each select="$Respondents">
                    <td><xsl:value-of select="$item/eq:evalscore[@eventattendeeid = current()/@eventattendeeid]/@score"/></td>
                  </xsl:for-each>
                </tr>
              </xsl:for-each>
              <tr class="sectionrow">
                <td>Total</td>
                <td><xsl:value-of select="sum($items/@maxscore[string(.) != '']) + 10 * count($items[string(@maxscore) = ''])"/></td>
                <xsl:for-each select="$Respondents">
                  <td><xsl:value-of select="sum($items/eq:evalscore[@eventattendeeid = current()/@eventattendeeid]/@score)"/></td>
                </xsl:for-each>
              </tr>
              <tr class="sectionrow">
                <td>Score of <xsl:value-of select="$TotalScore"/></td>
                <td><xsl:value-of select="$TotalScore"/></td>
                <xsl:for-each select="$Respondents">
                  <xsl:variable name="maximum" select="sum($items/@maxscore[string(.) != '']) + 10 * count($items[string(@maxscore) = ''])"/>
                  <td>
                    <xsl:if test="$maximum &gt; 0">
                      <xsl:value-of select="round(sum($items/eq:evalscore[@eventattendeeid = current()/@eventattendeeid]/@score) div $maximum * $TotalScore * $SignificantDigitsMultiplier) div $SignificantDigitsMultiplier"/>
                    </xsl:if>
                  </td>
                </xsl:for-each>
              </tr>
            </table>
          </xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="respondent">
    <xsl:choose>
      <xsl:when test="$HiddenNames">Respondent <xsl:value-of select="substring($Letters, @respondentid, 1)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
