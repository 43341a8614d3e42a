<?xml version="1.0" encoding="UTF-8"?>
<!-- The project's scenario comparison (context qn:scenariocomparison): the baseline and the
     compared scenarios side by side, their totals and who wins each entry. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title">Scenario Comparison Report</xsl:template>
  <xsl:template match="*" mode="content">
    <xsl:variable name="scenarios" select="qn:scenario"/>
    <xsl:choose>
      <xsl:when test="not($scenarios)"><p class="note">Choose a baseline scenario and the scenarios to compare in the Baseline Scenario and Compare Scenarios menus.</p></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="baseline" select="$scenarios[@isbaseline = 'true']/op:solution[@status = 1 or @status = 2]/@objectivevalue"/>
        <table class="list">
          <tr><th>Scenario</th><th>Status</th><th class="number">Total cost</th><th class="number">Difference to baseline</th></tr>
          <xsl:for-each select="$scenarios">
            <tr>
              <td><xsl:value-of select="@name"/><xsl:if test="@isbaseline = 'true'"> (baseline)</xsl:if></td>
              <td><xsl:call-template name="status-name"><xsl:with-param name="status" select="op:solution/@status"/></xsl:call-template></td>
              <td class="number"><xsl:call-template name="total-cost"><xsl:with-param name="solution" select="op:solution"/></xsl:call-template></td>
              <td class="number">
                <xsl:choose>
                  <xsl:when test="string(number($baseline)) != 'NaN' and string(number(op:solution[@status = 1 or @status = 2]/@objectivevalue)) != 'NaN'">
                    <xsl:call-template name="money"><xsl:with-param name="value" select="op:solution/@objectivevalue - $baseline"/></xsl:call-template>
                  </xsl:when>
                  <xsl:otherwise>-</xsl:otherwise>
                </xsl:choose>
              </td>
            </tr>
          </xsl:for-each>
        </table>
        <h2>Winners by entry</h2>
        <table class="list">
          <tr><th>Item group</th><th>Item</th>
            <xsl:for-each select="$scenarios"><th><xsl:value-of select="@name"/></th></xsl:for-each></tr>
          <xsl:for-each select="$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem">
            <xsl:variable name="entry" select="."/>
            <tr>
              <td><xsl:value-of select="../@name"/></td>
              <td><xsl:value-of select="$GEvent/op:items/op:item[@boitemid = $entry/@boitemid]/@name"/></td>
              <xsl:for-each select="$scenarios">
                <td>
                  <xsl:for-each select="op:solution/op:award[@boitemgroupitemid = $entry/@boitemgroupitemid]">
                    <xsl:call-template name="bidder-name"><xsl:with-param name="id" select="@eventattendeeid"/></xsl:call-template>
                    <xsl:text> </xsl:text>
                  </xsl:for-each>
                </td>
              </xsl:for-each>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
