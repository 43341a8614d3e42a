<?xml version="1.0" encoding="UTF-8"?>
<!-- The award report of a scenario (context op:scenario): the result, each award with its cost
     and savings against the original prices, and the scenario against the compared ones. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Award Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:call-template name="solution-facts"><xsl:with-param name="solution" select="$solution"/></xsl:call-template>
    <h2>Award</h2>
    <xsl:call-template name="award-table"><xsl:with-param name="awards" select="$solution/op:award"/></xsl:call-template>
    <xsl:call-template name="comparison-table"><xsl:with-param name="comparison" select="op:scenariocomparison"/></xsl:call-template>
  </xsl:template>

  <xsl:template name="comparison-table">
    <xsl:param name="comparison"/>
    <xsl:if test="count($comparison/op:comparescenario) &gt; 1">
      <xsl:variable name="baseline" select="$comparison/op:comparescenario[@baseline = '1']"/>
      <h2>Compared scenarios</h2>
      <table class="list">
        <tr><th>Scenario</th><th class="number">Total cost</th><th class="number">Difference to baseline</th></tr>
        <xsl:for-each select="$comparison/op:comparescenario">
          <tr>
            <td><xsl:value-of select="@name"/><xsl:if test="@baseline = '1'"> (baseline)</xsl:if></td>
            <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="@objectivevalue"/></xsl:call-template></td>
            <td class="number">
              <xsl:choose>
                <xsl:when test="$baseline and string(number(@objectivevalue)) != 'NaN' and string(number($baseline/@objectivevalue)) != 'NaN'">
                  <xsl:call-template name="money"><xsl:with-param name="value" select="@objectivevalue - $baseline/@objectivevalue"/></xsl:call-template>
                </xsl:when>
                <xsl:otherwise>-</xsl:otherwise>
              </xsl:choose>
            </td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
