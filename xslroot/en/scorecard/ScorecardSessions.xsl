<?xml version="1.0" encoding="UTF-8"?>
<!-- A scorecard's sessions (qn:scorecardsessions) with their periods and state. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:include href="ScorecardCommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="qn:scorecardsessions">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Sessions</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="items" select="qn:scorecardsession[not(@isdeleted = '1')]"/>
        <xsl:choose>
          <xsl:when test="$items">
            <table>
              <tr><th>Session</th><th>Evaluation starts</th><th>Evaluation ends</th><th>State</th></tr>
              <xsl:for-each select="$items">
                <tr>
                  <td><xsl:value-of select="@name"/></td>
                  <td><xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationstarttime"/></xsl:call-template></td>
                  <td><xsl:call-template name="date"><xsl:with-param name="value" select="@evaluationendtime"/></xsl:call-template></td>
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
          <xsl:otherwise><p class="none">The scorecard has no sessions.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
