<?xml version="1.0" encoding="UTF-8"?>
<!-- Survey response management's data export: the report data as a workbook description. One
     sheet "Answers": a row per checked question, table and cell, a column per checked respondent
     with the answer; one sheet "Scores": a row per answer and checked evaluator with the score,
     the comment and the evaluator's effective weight in the section. Question numbers and texts are
     text cells (type="string"), so that "1.10" stays "1.10". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" xmlns:ex="quarnel-excel-1.0"
    exclude-result-prefixes="qn eq">
  <xsl:include href="ReportCommon.xsl"/>
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="(//eq:questionnaire)[1]"/>
  </xsl:template>

  <xsl:template match="eq:questionnaire">
    <xsl:variable name="survey" select="."/>
    <xsl:variable name="items" select="eq:sections/eq:section/*[self::eq:question or self::eq:table] | eq:sections/eq:section/eq:table/eq:cells/eq:cell"/>
    <xsl:variable name="respondents" select="qn:attendees/qn:attendee[@eventattendeeid = $survey//eq:answer/@eventattendeeid]"/>
    <root>
      <ex:workbook>
        <ex:worksheet name="Answers">
          <ex:cell row="1" col="1" value="{@name}" font-weight="bold" width="12"/>
          <ex:cell row="2" col="1" value="Question" font-weight="bold"/>
          <ex:cell row="2" col="2" value="Text" font-weight="bold" width="40"/>
          <xsl:for-each select="$respondents">
            <ex:cell row="2" col="{position() + 2}" value="{concat(@firstname, ' ', @lastname)}" font-weight="bold" width="36"/>
          </xsl:for-each>
          <xsl:for-each select="$items">
            <xsl:variable name="row" select="position() + 2"/>
            <xsl:variable name="item" select="."/>
            <ex:cell row="{$row}" col="1" type="string">
              <xsl:attribute name="value">
                <xsl:choose>
                  <xsl:when test="self::eq:cell"><xsl:value-of select="concat(../../@number, ' (', @row, ', ', @col, ')')"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="@number"/></xsl:otherwise>
                </xsl:choose>
              </xsl:attribute>
            </ex:cell>
            <ex:cell row="{$row}" col="2" type="string">
              <xsl:attribute name="value">
                <xsl:choose>
                  <xsl:when test="eq:name"><xsl:value-of select="eq:name"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
                </xsl:choose>
              </xsl:attribute>
            </ex:cell>
            <xsl:for-each select="$respondents">
              <xsl:variable name="answer" select="$item/eq:answer[@eventattendeeid = current()/@eventattendeeid]"/>
              <ex:cell row="{$row}" col="{position() + 2}">
                <!-- A number question's answer is a number; any other answer is text as given. -->
                <xsl:if test="not($item/@type = 'number')"><xsl:attribute name="type">string</xsl:attribute></xsl:if>
                <xsl:attribute name="value">
                  <xsl:for-each select="$answer"><xsl:call-template name="AnswerText"><xsl:with-param name="Survey" select="$survey"/></xsl:call-template></xsl:for-each>
                </xsl:attribute>
              </ex:cell>
            </xsl:for-each>
          </xsl:for-each>
        </ex:worksheet>
        <ex:worksheet name="Scores">
          <ex:cell row="1" col="1" value="Question" font-weight="bold" width="12"/>
          <ex:cell row="1" col="2" value="Respondent" font-weight="bold" width="28"/>
          <ex:cell row="1" col="3" value="Evaluator" font-weight="bold" width="28"/>
          <ex:cell row="1" col="4" value="Score" font-weight="bold"/>
          <ex:cell row="1" col="5" value="Weight" font-weight="bold"/>
          <ex:cell row="1" col="6" value="Comment" font-weight="bold" width="40"/>
          <xsl:for-each select="$items/eq:answer/eq:evalscore">
            <xsl:variable name="row" select="position() + 1"/>
            <xsl:variable name="answer" select=".."/>
            <ex:cell row="{$row}" col="1" value="{../../@number}" type="string"/>
            <ex:cell row="{$row}" col="2" value="{concat($survey/qn:attendees/qn:attendee[@eventattendeeid = $answer/@eventattendeeid]/@firstname, ' ', $survey/qn:attendees/qn:attendee[@eventattendeeid = $answer/@eventattendeeid]/@lastname)}"/>
            <ex:cell row="{$row}" col="3" value="{concat($survey/qn:attendees/qn:attendee[@eventattendeeid = current()/@eventattendeeid]/@firstname, ' ', $survey/qn:attendees/qn:attendee[@eventattendeeid = current()/@eventattendeeid]/@lastname)}"/>
            <ex:cell row="{$row}" col="4" value="{@score}"/>
            <ex:cell row="{$row}" col="5" value="{ancestor::eq:section[1]/eq:effectiveweights/eq:effectiveweight[@eventattendeeid = current()/@eventattendeeid]/@weight}"/>
            <ex:cell row="{$row}" col="6" value="{@comment}" type="string"/>
          </xsl:for-each>
        </ex:worksheet>
      </ex:workbook>
    </root>
  </xsl:template>
</xsl:stylesheet>
