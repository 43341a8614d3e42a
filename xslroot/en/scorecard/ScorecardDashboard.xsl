<?xml version="1.0" encoding="UTF-8"?>
<!-- The supplier performance dashboard (qn:scorecarddashboard): the counts of scorecards and of
     the user's sessions, the user's open, future and closed sessions with their scorecards, and
     the evaluators' progress per session. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Supplier Performance Management</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:apply-templates select="qn:scorecarddashboard"/>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:scorecarddashboard">
    <xsl:variable name="s" select="qn:scorecardstatistics"/>
    <h2>Statistics</h2>
    <table>
      <tr><td>My scorecards</td><td class="figure"><xsl:value-of select="$s/@myscorecardcount"/></td></tr>
      <tr><td>All scorecards</td><td class="figure"><xsl:value-of select="$s/@scorecardcount"/></td></tr>
      <tr><td>Open sessions</td><td class="figure"><xsl:value-of select="$s/@opensessioncount"/></td></tr>
      <tr><td>Future sessions</td><td class="figure"><xsl:value-of select="$s/@futuresessioncount"/></td></tr>
      <tr><td>Closed sessions</td><td class="figure"><xsl:value-of select="$s/@closedsessioncount"/></td></tr>
    </table>
    <xsl:call-template name="sessions">
      <xsl:with-param name="heading">Open Sessions</xsl:with-param>
      <xsl:with-param name="items" select="qn:myscorecardopensessions/qn:scorecardopensession"/>
      <xsl:with-param name="none">You have no open sessions.</xsl:with-param>
    </xsl:call-template>
    <xsl:call-template name="sessions">
      <xsl:with-param name="heading">Future Sessions</xsl:with-param>
      <xsl:with-param name="items" select="qn:myscorecardfuturesessions/qn:scorecardfuturesession"/>
      <xsl:with-param name="none">You have no future sessions.</xsl:with-param>
    </xsl:call-template>
    <xsl:call-template name="sessions">
      <xsl:with-param name="heading">Closed Sessions</xsl:with-param>
      <xsl:with-param name="items" select="qn:myscorecardclosedsessions/qn:scorecardclosedsession"/>
      <xsl:with-param name="none">You have no closed sessions.</xsl:with-param>
    </xsl:call-template>
    <h2>Evaluation Progress</h2>
    <xsl:variable name="progress" select="qn:scorecardevaluationstatusstatistics/qn:scorecardevaluationstatusstatistic"/>
    <xsl:choose>
      <xsl:when test="$progress">
        <table>
          <tr><th>Session</th><th>Not started</th><th>Saved, not submitted</th><th>Submitted</th></tr>
          <xsl:for-each select="$progress">
            <tr>
              <td><xsl:value-of select="@sessionname"/></td>
              <td class="figure"><xsl:value-of select="@notstarted"/></td>
              <td class="figure"><xsl:value-of select="@notsubmitted"/></td>
              <td class="figure"><xsl:value-of select="@submitted"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No evaluations are under way.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="sessions">
    <xsl:param name="heading"/>
    <xsl:param name="items"/>
    <xsl:param name="none"/>
    <h2><xsl:value-of select="$heading"/></h2>
    <xsl:choose>
      <xsl:when test="$items">
        <table>
          <tr><th>Scorecard</th><th>Session</th><th>Evaluation starts</th><th>Evaluation ends</th></tr>
          <xsl:for-each select="$items">
            <tr>
              <td>
                <xsl:call-template name="scorecard-link">
                  <xsl:with-param name="id" select="@scorecardid"/>
                  <xsl:with-param name="mine" select="1"/>
                  <xsl:with-param name="caption" select="@scorecardname"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationstarttime"/></xsl:call-template></td>
              <td><xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationendtime"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none"><xsl:value-of select="$none"/></p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
