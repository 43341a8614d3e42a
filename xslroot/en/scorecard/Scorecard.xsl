<?xml version="1.0" encoding="UTF-8"?>
<!-- One scorecard (qn:scorecard): its description and figures, its sessions with their state. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:scorecard">
    <xsl:variable name="c" select="."/>
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="concat($c/@scorecardnumber, ' - ', $c/@name)"/>
      <xsl:with-param name="content">
        <table>
          <tr><td>Description</td><td><xsl:call-template name="lines"><xsl:with-param name="text" select="$c/@description"/></xsl:call-template></td></tr>
          <tr><td>Subjects</td><td class="figure"><xsl:value-of select="count($c/qn:scorecardsubjects/qn:scorecardsubject[not(@isdeleted = '1')])"/></td></tr>
          <tr><td>Attendees</td><td class="figure"><xsl:value-of select="count($c/qn:scorecardattendees/qn:scorecardattendee[not(@isdeleted = '1')])"/></td></tr>
          <tr><td>Sessions</td><td class="figure"><xsl:value-of select="count($c/qn:scorecardsessions/qn:scorecardsession[not(@isdeleted = '1')])"/></td></tr>
        </table>
        <h2>Sessions</h2>
        <xsl:variable name="sessions" select="$c/qn:scorecardsessions/qn:scorecardsession[not(@isdeleted = '1')]"/>
        <xsl:choose>
          <xsl:when test="$sessions">
            <table>
              <tr><th>Session</th><th>Performance period</th><th>Evaluation period</th><th>State</th></tr>
              <xsl:for-each select="$sessions">
                <tr>
                  <td><xsl:value-of select="@name"/></td>
                  <td>
                    <xsl:call-template name="date"><xsl:with-param name="value" select="@assessmentstarttime"/></xsl:call-template>
                    <xsl:text> to </xsl:text>
                    <xsl:call-template name="date"><xsl:with-param name="value" select="@assessmentendtime"/></xsl:call-template>
                  </td>
                  <td>
                    <xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationstarttime"/></xsl:call-template>
                    <xsl:text> to </xsl:text>
                    <xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationendtime"/></xsl:call-template>
                  </td>
                  <td>
                    <xsl:call-template name="session-state">
                      <xsl:with-param name="start" select="@evaluationstarttime"/>
                      <xsl:with-param name="end" select="@evaluationendtime"/>
                    </xsl:call-template>
                  </td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:when test="not($c/@received = '1' or $c/@received = 'true')">
            <p><a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserExpandScorecard', '');">Show the scorecard's subjects, attendees and sessions</a></p>
          </xsl:when>
          <xsl:otherwise><p class="none">The scorecard has no sessions.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
