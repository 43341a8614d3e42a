<?xml version="1.0" encoding="UTF-8"?>
<!-- A scenario: its result, the progress of a run, and what the model holds. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="@name"/></xsl:template>

  <xsl:template match="*" mode="content">
    <xsl:if test="string(@description) != ''"><p><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></p></xsl:if>
    <h2>Result</h2>
    <xsl:call-template name="solution-facts"><xsl:with-param name="solution" select="op:solution"/></xsl:call-template>
    <xsl:if test="@executing = 'true' or @queueid">
      <h2>Progress</h2>
      <table class="facts">
        <tr><th>Feasible solution found</th><td id="progress_feasiblesolutionfound">-</td></tr>
        <tr><th>Objective value</th><td id="progress_objectivevalue"/></tr>
        <tr><th>Relaxed objective value</th><td id="progress_relaxedobjectivevalue"/></tr>
        <tr><th>Execution time</th><td id="progress_executionseconds"/></tr>
      </table>
    </xsl:if>
    <h2>Model</h2>
    <table class="facts">
      <tr><th>Excluded entries</th><td><xsl:value-of select="count(op:scenario/op:excludeitems/op:excludeitem)"/></td></tr>
      <tr><th>Constraints</th><td><xsl:value-of select="count(op:scenario/op:constraints/op:constraint)"/></td></tr>
      <tr><th>Adjustments</th><td><xsl:value-of select="count(op:scenario/op:adjustments/op:adjustment)"/></td></tr>
      <tr><th>Attributes</th><td><xsl:value-of select="count(op:scenario/op:attributes/op:attribute)"/></td></tr>
    </table>
    <xsl:if test="op:solution/op:award">
      <h2>Award</h2>
      <xsl:call-template name="award-table"><xsl:with-param name="awards" select="op:solution/op:award"/></xsl:call-template>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
