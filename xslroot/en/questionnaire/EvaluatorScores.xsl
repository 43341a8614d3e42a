<?xml version="1.0" encoding="UTF-8"?>
<!-- The survey evaluator's scoring view: the selected survey, section or question with the
     checked respondents' answers merged in (eq:answer with eventattendeeid) and the evaluator's
     scores (eq:evalscore). The first form holds one score field and one comment field per item
     and respondent, named "QuestionID=<id>;EventAttendeeID=<id>;Type=Score" (or Type=Comment);
     both carry a title naming the item's number and the respondent, the name a user finds them
     by. Items the service scores automatically show the automatic score beside the field and are
     left out while automatic scores are hidden. The form "ActionForm" asks the window for its
     commands. The page runs no script. -->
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

  <xsl:variable name="Hide" select="$GHideAutoScores = 'true'"/>
  <xsl:variable name="HiddenNames" select="$Questionnaire/@hiderespondentnames = '1'"/>
  <xsl:variable name="Respondents" select="$Questionnaire/qn:attendees/qn:attendee[position() != last()]"/>
  <xsl:variable name="Letters" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>

  <xsl:template match="eq:sections | eq:section | eq:question | eq:table" priority="2">
    <html>
      <head>
        <meta http-equiv="Content-Security-Policy" content="script-src 'none'; object-src 'none'"/>
        <link rel="stylesheet" type="text/css" href="questionnaire.css"/>
      </head>
      <body>
        <form name="EvaluationForm" method="post" action="about:blank">
          <xsl:choose>
            <xsl:when test="not($Respondents)">
              <p class="empty">No respondent is checked: check the respondents whose answers you want to score.</p>
            </xsl:when>
            <xsl:otherwise><xsl:apply-templates select="." mode="score"/></xsl:otherwise>
          </xsl:choose>
        </form>
        <form name="ActionForm" method="post" action="about:blank">
          <input type="hidden" name="ActionValue" value=""/>
          <button type="submit" name="ActionName" value="ActionPreviousQuestion">Previous Question</button>
          <button type="submit" name="ActionName" value="ActionNextQuestion">Next Question</button>
          <button type="submit" name="ActionName" value="ActionSave">Save</button>
        </form>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="eq:sections" mode="score">
    <h1><xsl:value-of select="$Questionnaire/@name"/></h1>
    <xsl:apply-templates select="eq:section[@selected = 'true']" mode="score"/>
  </xsl:template>

  <xsl:template match="eq:section" mode="score">
    <h2><xsl:value-of select="@number"/>. <xsl:value-of select="@name"/></h2>
    <xsl:apply-templates select="*[(self::eq:question or self::eq:table) and @selected = 'true']" mode="score"/>
  </xsl:template>

  <xsl:template match="eq:question | eq:table" mode="score">
    <xsl:variable name="item" select="."/>
    <xsl:if test="not($Hide and @canautoscore = '1')">
      <div class="question">
        <span class="number"><xsl:value-of select="@number"/></span>
        <xsl:choose>
          <xsl:when test="eq:name"><xsl:value-of select="eq:name" disable-output-escaping="yes"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
        </xsl:choose>
        <xsl:if test="@canscore = '1'">
          <div class="hint">Score from <xsl:value-of select="concat(concat(@minscore, substring('0', 1, string(@minscore) = '')), ' to ', concat(@maxscore, substring('10', 1, 2 * (string(@maxscore) = ''))))"/></div>
        </xsl:if>
        <table class="grid">
          <tr><th>Respondent</th><th>Answer</th><xsl:if test="@canscore = '1'"><th>Score</th></xsl:if><th>Comment</th></tr>
          <xsl:for-each select="$Respondents">
            <xsl:variable name="who" select="@eventattendeeid"/>
            <xsl:variable name="answer" select="$item/eq:answer[@eventattendeeid = $who]"/>
            <xsl:variable name="score" select="$item/eq:evalscore[@eventattendeeid = $who]"/>
            <xsl:variable name="key" select="concat('QuestionID=', $item/@questionid, ';EventAttendeeID=', $who)"/>
            <tr>
              <td><xsl:call-template name="respondent"/></td>
              <td>
                <xsl:apply-templates select="$answer" mode="answer"><xsl:with-param name="item" select="$item"/></xsl:apply-templates>
                <xsl:if test="not($answer/@text) and not($answer/eq:value) and not($answer/eq:attachment)"><span class="empty">No answer</span></xsl:if>
              </td>
              <xsl:if test="$item/@canscore = '1'">
                <td>
                  <input type="text" size="6" id="{$key};Type=Score" name="{$key};Type=Score" value="{$score/@score}">
                    <xsl:attribute name="title">Score <xsl:value-of select="$item/@number"/> of <xsl:call-template name="respondent"/></xsl:attribute>
                  </input>
                  <xsl:if test="$item/@canautoscore = '1'">
                    <span class="hint"> automatic: <xsl:value-of select="sum($item/eq:scores/eq:score[@optionid = $answer/eq:value/@optionid]/@score)"/></span>
                  </xsl:if>
                </td>
              </xsl:if>
              <td>
                <textarea rows="2" cols="40" name="{$key};Type=Comment">
                  <xsl:attribute name="title">Comment <xsl:value-of select="$item/@number"/> of <xsl:call-template name="respondent"/></xsl:attribute>
                  <xsl:call-template name="breaks"><xsl:with-param name="text" select="$score/@comment"/></xsl:call-template>
                </textarea>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </div>
    </xsl:if>
  </xsl:template>

  <xsl:template match="eq:answer" mode="answer">
    <xsl:param name="item"/>
    <xsl:variable name="set" select="$Questionnaire/eq:optionsets/eq:optionset[@optionsetid = $item/@optionsetid]"/>
    <xsl:if test="@text"><div><xsl:call-template name="breaks"><xsl:with-param name="text" select="@text"/></xsl:call-template></div></xsl:if>
    <xsl:for-each select="eq:value">
      <div><xsl:value-of select="$set/eq:option[@optionid = current()/@optionid]/@name"/></div>
    </xsl:for-each>
    <xsl:for-each select="eq:attachment[not(@deleted)]">
      <div class="hint">Attached: <xsl:value-of select="@filename"/></div>
    </xsl:for-each>
    <xsl:if test="@comment"><div class="comment hint"><xsl:value-of select="@comment"/></div></xsl:if>
  </xsl:template>

  <xsl:template name="respondent">
    <xsl:choose>
      <xsl:when test="$HiddenNames">Respondent <xsl:value-of select="substring($Letters, @respondentid, 1)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="concat(@firstname, ' ', @lastname)"/> (<xsl:value-of select="@companyname"/>)</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Stored line breaks ("<br />") back into lines. -->
  <xsl:template name="breaks">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/>
        <xsl:text>&#10;</xsl:text>
        <xsl:call-template name="breaks"><xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
