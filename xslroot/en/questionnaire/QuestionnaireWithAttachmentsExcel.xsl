<?xml version="1.0" encoding="UTF-8"?>
<!-- The checked respondents' answers as a workbook description: the survey (qn:questionnaire with
     its eq:questionnaire, the answers merged into their questions and cells with the respondent's
     eventattendeeid, the answering attendees under eq:questionnaire/qn:attendees). One sheet
     "Responses": a row per answer with the question, the respondent, the answer, the comment and
     the attached files by the name they have in the archive (exportfilename). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" xmlns:eq="quarnel-questionnaire-1.0" xmlns:ex="quarnel-excel-1.0"
    exclude-result-prefixes="qn eq">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:param name="CanViewPage" select="1"/>

  <xsl:template match="/">
    <xsl:apply-templates select="(//eq:questionnaire)[1]"/>
  </xsl:template>

  <xsl:template match="eq:questionnaire">
    <xsl:variable name="survey" select="."/>
    <xsl:variable name="answers" select=".//eq:answer[@eventattendeeid]"/>
    <root>
      <ex:workbook>
        <ex:worksheet name="Responses">
          <ex:cell row="1" col="1" value="{@name}" font-weight="bold" width="12"/>
          <ex:cell row="2" col="1" value="Question" font-weight="bold"/>
          <ex:cell row="2" col="2" value="Text" font-weight="bold" width="40"/>
          <ex:cell row="2" col="3" value="Respondent" font-weight="bold" width="28"/>
          <ex:cell row="2" col="4" value="Answer" font-weight="bold" width="48"/>
          <ex:cell row="2" col="5" value="Comment" font-weight="bold" width="30"/>
          <ex:cell row="2" col="6" value="Attachments" font-weight="bold" width="30"/>
          <xsl:for-each select="$answers">
            <xsl:variable name="row" select="position() + 2"/>
            <xsl:variable name="item" select="ancestor::*[self::eq:question or self::eq:table][1]"/>
            <xsl:variable name="who" select="$survey/qn:attendees/qn:attendee[@eventattendeeid = current()/@eventattendeeid]"/>
            <xsl:variable name="set" select="$survey/eq:optionsets/eq:optionset[@optionsetid = $item/@optionsetid]"/>
            <ex:cell row="{$row}" col="1" value="{$item/@number}"/>
            <ex:cell row="{$row}" col="2">
              <xsl:attribute name="value">
                <xsl:choose>
                  <xsl:when test="$item/eq:name"><xsl:value-of select="$item/eq:name"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="$item/@name"/></xsl:otherwise>
                </xsl:choose>
              </xsl:attribute>
            </ex:cell>
            <ex:cell row="{$row}" col="3" value="{concat($who/@firstname, ' ', $who/@lastname, ' (', $who/@companyname, ')')}"/>
            <ex:cell row="{$row}" col="4">
              <xsl:attribute name="value">
                <xsl:value-of select="@text"/>
                <xsl:for-each select="eq:value">
                  <xsl:if test="position() &gt; 1 or ../@text">, </xsl:if>
                  <xsl:value-of select="$set/eq:option[@optionid = current()/@optionid]/@name"/>
                </xsl:for-each>
              </xsl:attribute>
            </ex:cell>
            <ex:cell row="{$row}" col="5" value="{@comment}"/>
            <ex:cell row="{$row}" col="6">
              <xsl:attribute name="value">
                <xsl:for-each select="eq:attachment[@exportfilename]">
                  <xsl:if test="position() &gt; 1">, </xsl:if>
                  <xsl:value-of select="@exportfilename"/>
                </xsl:for-each>
              </xsl:attribute>
            </ex:cell>
          </xsl:for-each>
        </ex:worksheet>
      </ex:workbook>
    </root>
  </xsl:template>
</xsl:stylesheet>
