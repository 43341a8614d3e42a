<?xml version="1.0" encoding="UTF-8"?>
<!-- The scenario beside the baseline and the compared scenarios: total cost, difference and
     share of the baseline. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Comparison Overview Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:variable name="baseline" select="op:scenariocomparison/op:comparescenario[@baseline = '1']"/>
    <xsl:if test="not($baseline)"><p class="note">No baseline scenario is chosen.  Choose one in the Baseline Scenario menu.</p></xsl:if>
    <table class="list comparison">
      <tr><th>Scenario</th><th class="number">Total cost</th><th class="number">Difference to baseline</th><th class="number">Of baseline</th></tr>
      <xsl:for-each select="op:scenariocomparison/op:comparescenario">
        <tr>
          <td><xsl:value-of select="@name"/><xsl:if test="@baseline = '1'"> (baseline)</xsl:if></td>
          <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="@objectivevalue"/></xsl:call-template></td>
          <xsl:choose>
            <xsl:when test="$baseline and string(number(@objectivevalue)) != 'NaN' and string(number($baseline/@objectivevalue)) != 'NaN'">
              <td class="number"><xsl:call-template name="money"><xsl:with-param name="value" select="@objectivevalue - $baseline/@objectivevalue"/></xsl:call-template></td>
              <td class="number"><xsl:call-template name="percent"><xsl:with-param name="part" select="@objectivevalue"/><xsl:with-param name="whole" select="$baseline/@objectivevalue"/></xsl:call-template></td>
            </xsl:when>
            <xsl:otherwise><td class="number">-</td><td class="number">-</td></xsl:otherwise>
          </xsl:choose>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
