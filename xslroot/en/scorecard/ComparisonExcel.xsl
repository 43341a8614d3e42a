<?xml version="1.0" encoding="UTF-8"?>
<!-- All subjects of the results side by side: one row per session and subject, one column per
     input metric; only the subjects the filter kept (headed by its number and name) and per calculated metric. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" xmlns:ex="quarnel-excel-1.0">
  <xsl:include href="PromptText.xsl"/>
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:param name="GScorecard"/>
  <xsl:param name="GFilteredScorecard"/>
  <xsl:param name="GCalculatedMetricDefinitions"/>
  <xsl:param name="GInputMetricDefinitions"/>
  <xsl:param name="GSchema"/>
  <xsl:param name="GScorecardResults"/>
  <xsl:param name="GMetricNumbers"/>

  <xsl:variable name="fields" select="$GFilteredScorecard/qn:schemafields/qn:schemafield[not(@isdeleted = '1')]"/>
  <xsl:variable name="metrics" select="$GFilteredScorecard/qn:scorecardmetrics/qn:scorecardmetric[not(@isdeleted = '1')]"/>

  <xsl:template match="/">
    <xsl:apply-templates select="qn:scorecardresults"/>
  </xsl:template>

  <xsl:template match="qn:scorecardresults">
    <xsl:variable name="fieldcount" select="count($fields)"/>
    <root>
      <ex:workbook>
        <ex:worksheet name="Comparison">
          <!-- Widths in the workbook reader's unit, 36/256 of a character: about 7 a character. -->
          <ex:cell row="1" col="1" value="{$GScorecard/@name}" font-weight="bold" font-size="12"/>
          <ex:cell row="3" col="1" value="Session" font-weight="bold" width="171"/>
          <ex:cell row="3" col="2" value="Subject" font-weight="bold" width="213"/>
          <xsl:for-each select="$fields">
            <xsl:variable name="id" select="@schemafielddefinitionid"/>
            <xsl:variable name="fieldid" select="@schemafieldid"/>
            <ex:cell row="3" col="{position() + 2}" width="128" font-weight="bold">
              <xsl:attribute name="value"><xsl:value-of select="$GMetricNumbers/qn:inputmetricfieldnumber[@schemafieldid = $fieldid]/@number"/><xsl:text> </xsl:text><xsl:call-template name="prompt-text"><xsl:with-param name="value" select="$GInputMetricDefinitions//*[@schemafielddefinitionid = $id][1]/@displayname"/></xsl:call-template></xsl:attribute>
            </ex:cell>
          </xsl:for-each>
          <xsl:for-each select="$metrics">
            <xsl:variable name="id" select="@scorecardmetricdefinitionid"/>
            <ex:cell row="3" col="{position() + 2 + $fieldcount}" width="128" font-weight="bold"
                     value="{$GCalculatedMetricDefinitions//*[local-name() = 'scorecardmetricdefinition'][@scorecardmetricdefinitionid = $id][1]/@displayname}"/>
          </xsl:for-each>
          <xsl:for-each select="qn:scorecardsubjectsessionresults[@scorecardsubjectid = $GFilteredScorecard/qn:scorecardsubjects/qn:scorecardsubject/@scorecardsubjectid]">
            <xsl:variable name="result" select="."/>
            <xsl:variable name="row" select="position() + 3"/>
            <ex:cell row="{$row}" col="1" value="{$GFilteredScorecard//*[local-name() = 'scorecardsession'][@scorecardsessionid = $result/@scorecardsessionid]/@name}"/>
            <ex:cell row="{$row}" col="2" value="{$GScorecard//*[local-name() = 'scorecardsubject'][@scorecardsubjectid = $result/@scorecardsubjectid]/@name}"/>
            <xsl:for-each select="$fields">
              <xsl:variable name="id" select="@schemafielddefinitionid"/>
              <xsl:variable name="score" select="$result/qn:inputmetricresult[@schemafielddefinitionid = $id]/@score"/>
              <xsl:if test="$score"><ex:cell row="{$row}" col="{position() + 2}" value="{$score}"/></xsl:if>
            </xsl:for-each>
            <xsl:for-each select="$metrics">
              <xsl:variable name="id" select="@scorecardmetricdefinitionid"/>
              <xsl:variable name="score" select="$result/qn:calculatedmetricresult[@scorecardmetricdefinitionid = $id]/@score"/>
              <xsl:if test="$score"><ex:cell row="{$row}" col="{position() + 2 + $fieldcount}" value="{$score}"/></xsl:if>
            </xsl:for-each>
          </xsl:for-each>
        </ex:worksheet>
      </ex:workbook>
    </root>
  </xsl:template>
</xsl:stylesheet>
