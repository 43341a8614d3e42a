<?xml version="1.0" encoding="UTF-8"?>
<!-- The rules of the scenario: excluded entries and every constraint. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:template match="*" mode="title"><xsl:value-of select="concat('Constraint Summary Report: ', $GScenarioRoot/@name)"/></xsl:template>
  <xsl:template match="*" mode="content">
    <h2>Constraints</h2>
    <xsl:choose>
      <xsl:when test="op:constraints/op:constraint">
        <table class="list">
          <tr><th>Constraint</th><th>Type</th></tr>
          <xsl:for-each select="op:constraints/op:constraint">
            <tr><td><xsl:value-of select="@name"/></td>
                <td><xsl:call-template name="constraint-type"><xsl:with-param name="type" select="@constrainttypeid"/></xsl:call-template></td></tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="note">This scenario has no constraints.</p></xsl:otherwise>
    </xsl:choose>
    <h2>Excluded entries</h2>
    <xsl:choose>
      <xsl:when test="op:excludeitems/op:excludeitem">
        <table class="list">
          <tr><th>Item group</th><th>Item</th></tr>
          <xsl:for-each select="op:excludeitems/op:excludeitem">
            <xsl:variable name="entry" select="$GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem[@boitemgroupitemid = current()/@boitemgroupitemid]"/>
            <tr><td><xsl:value-of select="$entry/../@name"/></td><td><xsl:value-of select="$GEvent/op:items/op:item[@boitemid = $entry/@boitemid]/@name"/></td></tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="note">Every entry takes part.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
