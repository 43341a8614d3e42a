<?xml version="1.0" encoding="UTF-8"?>
<!-- The solution summary of a scenario (context qn:scenario) as a workbook description: the
     scenario's name, status and total cost above, then one row per award with its item group,
     item, bidder, quantity, unit price and cost, and the total. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" xmlns:ex="quarnel-excel-1.0"
    exclude-result-prefixes="op qn">
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:param name="GEvent" select="/.."/>
  <xsl:param name="GScenarioRoot" select="/.."/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <xsl:variable name="solution" select="op:solution"/>
    <xsl:variable name="first" select="7"/>
    <root>
      <ex:workbook>
        <ex:worksheet name="Solution">
          <ex:cell row="1" col="1" value="{concat('Project #', $GEvent/@eventid, ': ', $GEvent/@name)}" font-weight="bold" font-size="12"/>
          <ex:cell row="2" col="1" value="Scenario" font-weight="bold"/>
          <ex:cell row="2" col="2" value="{@name}"/>
          <ex:cell row="3" col="1" value="Status" font-weight="bold"/>
          <ex:cell row="3" col="2">
            <xsl:attribute name="value">
              <xsl:choose>
                <xsl:when test="$solution/@status = '1'">Optimal</xsl:when>
                <xsl:when test="$solution/@status = '2'">Sub-optimal</xsl:when>
                <xsl:when test="$solution/@status = '3'">Infeasible</xsl:when>
                <xsl:when test="$solution/@status = '4'">Unbounded</xsl:when>
                <xsl:when test="$solution/@status = '6'">Stopped by the time limit</xsl:when>
                <xsl:when test="$solution/@status = '7'">Stopped</xsl:when>
                <xsl:when test="$solution/@status = '5'">Not solved</xsl:when>
                <xsl:otherwise>Error</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
          </ex:cell>
          <ex:cell row="4" col="1" value="Total cost" font-weight="bold"/>
          <ex:cell row="4" col="2" value="{$solution/@objectivevalue}"/>
          <ex:cell row="6" col="1" value="Item Group" font-weight="bold" width="28"/>
          <ex:cell row="6" col="2" value="Item" font-weight="bold" width="28"/>
          <ex:cell row="6" col="3" value="Bidder" font-weight="bold" width="24"/>
          <ex:cell row="6" col="4" value="Quantity" font-weight="bold" width="12"/>
          <ex:cell row="6" col="5" value="Unit Price" font-weight="bold" width="12"/>
          <ex:cell row="6" col="6" value="Cost" font-weight="bold" width="14"/>
          <xsl:for-each select="$solution/op:award">
            <xsl:variable name="row" select="$first + position() - 1"/>
            <xsl:variable name="entry" select="$GEvent/op:itemgroups//op:itemgroup/op:itemgroupitem[@boitemgroupitemid = current()/@boitemgroupitemid]"/>
            <xsl:variable name="item" select="$GEvent/op:items/op:item[@boitemid = $entry/@boitemid]"/>
            <xsl:variable name="bidder" select="$GEvent/op:attendees/op:attendee[@eventattendeeid = current()/@eventattendeeid]"/>
            <ex:cell row="{$row}" col="1" value="{$entry/parent::op:itemgroup/@name}"/>
            <ex:cell row="{$row}" col="2" value="{$item/@name}"/>
            <ex:cell row="{$row}" col="3">
              <xsl:attribute name="value">
                <xsl:choose>
                  <xsl:when test="string($bidder/@companyname)"><xsl:value-of select="$bidder/@companyname"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="normalize-space(concat($bidder/@firstname, ' ', $bidder/@lastname))"/></xsl:otherwise>
                </xsl:choose>
              </xsl:attribute>
            </ex:cell>
            <ex:cell row="{$row}" col="4" value="{number(@quantity)}"/>
            <ex:cell row="{$row}" col="5" value="{number(@bidamount)}"/>
            <ex:cell row="{$row}" col="6" value="{number(@bidamount) * number(@quantity)}"/>
          </xsl:for-each>
          <xsl:variable name="last" select="$first + count($solution/op:award)"/>
          <ex:cell row="{$last}" col="1" value="Total" font-weight="bold"/>
          <xsl:if test="$solution/op:award">
            <ex:cell row="{$last}" col="6" formula="{concat('=SUM(F', $first, ':F', $last - 1, ')')}" font-weight="bold"/>
          </xsl:if>
        </ex:worksheet>
      </ex:workbook>
    </root>
  </xsl:template>
</xsl:stylesheet>
