<?xml version="1.0" encoding="UTF-8"?>
<!-- One session (qn:scorecardsession): its periods and each evaluator's progress. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:scorecardsession">
    <xsl:variable name="s" select="."/>
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$s/@name"/>
      <xsl:with-param name="content">
        <xsl:variable name="link" select="concat('scorecardid=', $s/@scorecardid, '&amp;scorecardsessionid=', $s/@scorecardsessionid)"/>
        <p class="commands">
          <a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserEvaluateSession', '{$link}');">Evaluate</a>
          <xsl:text> | </xsl:text>
          <a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserViewEvaluation', '{$link}');">View my evaluation</a>
          <xsl:text> | </xsl:text>
          <a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserManageEvaluations', '{$link}');">Manage evaluations</a>
          <xsl:text> | </xsl:text>
          <a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserEditSession', '{$link}');">Session properties</a>
        </p>
        <table>
          <tr>
            <td>Performance period</td>
            <td>
              <xsl:call-template name="date"><xsl:with-param name="value" select="$s/@assessmentstarttime"/></xsl:call-template>
              <xsl:text> to </xsl:text>
              <xsl:call-template name="date"><xsl:with-param name="value" select="$s/@assessmentendtime"/></xsl:call-template>
            </td>
          </tr>
          <tr>
            <td>Evaluation period</td>
            <td>
              <xsl:call-template name="date"><xsl:with-param name="value" select="$s/@evaluationstarttime"/></xsl:call-template>
              <xsl:text> to </xsl:text>
              <xsl:call-template name="date"><xsl:with-param name="value" select="$s/@evaluationendtime"/></xsl:call-template>
            </td>
          </tr>
          <tr>
            <td>State</td>
            <td>
              <xsl:call-template name="session-state">
                <xsl:with-param name="start" select="$s/@evaluationstarttime"/>
                <xsl:with-param name="end" select="$s/@evaluationendtime"/>
              </xsl:call-template>
            </td>
          </tr>
        </table>
        <h2>Evaluators</h2>
        <xsl:variable name="items" select="$s/qn:scorecardsessionattendees/qn:scorecardsessionattendee"/>
        <xsl:choose>
          <xsl:when test="$items">
            <table>
              <tr><th>Evaluator</th><th>Last saved</th><th>Submitted</th></tr>
              <xsl:for-each select="$items">
                <tr>
                  <xsl:variable name="a" select="ancestor::qn:scorecard/qn:scorecardattendees/qn:scorecardattendee[@scorecardattendeeid = current()/@scorecardattendeeid]"/>
                  <td>
                    <xsl:choose>
                      <xsl:when test="$a"><xsl:value-of select="concat($a/@firstname, ' ', $a/@lastname, ' (', $a/@companyname, ')')"/></xsl:when>
                      <xsl:otherwise><xsl:value-of select="@scorecardattendeeid"/></xsl:otherwise>
                    </xsl:choose>
                  </td>
                  <td><xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationlastsavetime"/></xsl:call-template></td>
                  <td>
                    <xsl:choose>
                      <xsl:when test="@isevaluationsubmitted = '1'">
                        <xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationlastsubmittime"/></xsl:call-template>
                      </xsl:when>
                      <xsl:otherwise>Not submitted</xsl:otherwise>
                    </xsl:choose>
                  </td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="none">No evaluator has started yet.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
