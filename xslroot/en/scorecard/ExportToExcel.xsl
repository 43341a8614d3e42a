<?xml version="1.0" encoding="UTF-8"?>
<!-- One subject's results as a workbook description: one row per session and metric with the
     score and the self-evaluation score; evaluator comments below when asked for. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" xmlns:ex="quarnel-excel-1.0">
  <xsl:include href="PromptText.xsl"/>
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:param name="GScorecard"/>
  <xsl:param name="GFilteredScorecard"/>
  <xsl:param name="GCalculatedMetricDefinitions"/>
  <xsl:param name="GInputMetricDefinitions"/>
  <xsl:param name="GSchema"/>
  <xsl:param name="GIncludeEvaluatorComments"/>
  <xsl:param name="GIncludeSelfEvaluationComments"/>

  <xsl:template match="/">
    <xsl:apply-templates select="qn:scorecardsubjectresults"/>
  </xsl:template>

  <xsl:template name="metricname">
    <xsl:param name="results"/>
    <xsl:choose>
      <xsl:when test="$results/@schemafielddefinitionid">
        <xsl:call-template name="prompt-text">
          <xsl:with-param name="value" select="$GInputMetricDefinitions//*[@schemafielddefinitionid = $results/@schemafielddefinitionid][1]/@displayname"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="$GCalculatedMetricDefinitions//*[local-name() = 'scorecardmetricdefinition'][@scorecardmetricdefinitionid = $results/@scorecardmetricdefinitionid][1]/@displayname"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:scorecardsubjectresults">
    <xsl:variable name="subjectid" select="@scorecardsubjectid"/>
    <xsl:variable name="rows" select="qn:scorecardsubjectsessionresults/*"/>
    <root>
      <ex:workbook>
        <ex:worksheet name="Scorecard">
          <!-- Widths in the workbook reader's unit, 36/256 of a character: about 7 a character. -->
          <ex:cell row="1" col="1" value="{$GScorecard/@name}" font-weight="bold" font-size="12"/>
          <ex:cell row="2" col="1" value="{$GScorecard//*[local-name() = 'scorecardsubject'][@scorecardsubjectid = $subjectid]/@name}" font-weight="bold"/>
          <ex:cell row="4" col="1" value="Session" font-weight="bold" width="171"/>
          <ex:cell row="4" col="2" value="Metric" font-weight="bold" width="284"/>
          <ex:cell row="4" col="3" value="Score" font-weight="bold" width="85"/>
          <ex:cell row="4" col="4" value="Self-Evaluation Score" font-weight="bold" width="142"/>
          <ex:cell row="4" col="5" value="Comments" font-weight="bold" width="356"/>
          <xsl:for-each select="$rows">
            <xsl:variable name="sessionid" select="../@scorecardsessionid"/>
            <xsl:variable name="row" select="position() + 4"/>
            <ex:cell row="{$row}" col="1" value="{$GFilteredScorecard//*[local-name() = 'scorecardsession'][@scorecardsessionid = $sessionid]/@name}"/>
            <ex:cell row="{$row}" col="2">
              <xsl:attribute name="value"><xsl:call-template name="metricname"><xsl:with-param name="results" select="."/></xsl:call-template></xsl:attribute>
            </ex:cell>
            <xsl:if test="@score"><ex:cell row="{$row}" col="3" value="{@score}"/></xsl:if>
            <xsl:if test="@selfevaluationscore"><ex:cell row="{$row}" col="4" value="{@selfevaluationscore}"/></xsl:if>
            <xsl:variable name="comments">
              <xsl:for-each select="qn:inputmetricscore[@comment]">
                <xsl:if test="($GIncludeEvaluatorComments = 'true' and @isselfevaluation != '1') or ($GIncludeSelfEvaluationComments = 'true' and @isselfevaluation = '1')">
                  <xsl:value-of select="@comment"/><xsl:text>; </xsl:text>
                </xsl:if>
              </xsl:for-each>
            </xsl:variable>
            <xsl:if test="string($comments) != ''"><ex:cell row="{$row}" col="5" value="{$comments}"/></xsl:if>
          </xsl:for-each>
        </ex:worksheet>
      </ex:workbook>
    </root>
  </xsl:template>
</xsl:stylesheet>
