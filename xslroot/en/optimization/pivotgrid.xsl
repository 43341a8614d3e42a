<?xml version="1.0" encoding="UTF-8"?>
<!-- The pivot grid's flat table of a solved scenario (context qn:scenario): one record per award
     with its item group, item, bidder, quantity, unit price, cost, original cost and savings.
     Numbers are written in the "." form; fields without an area start hidden. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" xmlns:pv="quarnel-pivot-1.0"
    exclude-result-prefixes="op qn">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes"/>

  <xsl:param name="GEvent" select="/.."/>
  <xsl:param name="GScenarioRoot" select="/.."/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <pv:pivot scenario="{@name}">
      <pv:fields>
        <pv:field name="itemgroup" type="string" size="255" displayname="Item Group" area="row"/>
        <pv:field name="item" type="string" size="255" displayname="Item" area="row"/>
        <pv:field name="partnumber" type="string" size="100" displayname="Part Number" area=""/>
        <pv:field name="bidder" type="string" size="255" displayname="Bidder" area="column"/>
        <pv:field name="quantity" type="float" displayname="Quantity" format="#,##0.##" area=""/>
        <pv:field name="unitprice" type="float" displayname="Unit Price" format="#,##0.00##" area=""/>
        <pv:field name="cost" type="float" displayname="Cost" format="#,##0.00" area="data"/>
        <pv:field name="originalcost" type="float" displayname="Original Cost" format="#,##0.00" area=""/>
        <pv:field name="savings" type="float" displayname="Savings" format="#,##0.00" area=""/>
      </pv:fields>
      <pv:records>
        <xsl:for-each select="op:solution/op:award">
          <xsl:variable name="entry" select="$GEvent/op:itemgroups//op:itemgroup/op:itemgroupitem[@boitemgroupitemid = current()/@boitemgroupitemid]"/>
          <xsl:variable name="group" select="$entry/parent::op:itemgroup"/>
          <xsl:variable name="item" select="$GEvent/op:items/op:item[@boitemid = $entry/@boitemid]"/>
          <xsl:variable name="bidder" select="$GEvent/op:attendees/op:attendee[@eventattendeeid = current()/@eventattendeeid]"/>
          <xsl:variable name="original">
            <xsl:choose>
              <xsl:when test="string(number($entry/@originalprice)) != 'NaN'"><xsl:value-of select="number($entry/@originalprice)"/></xsl:when>
              <xsl:when test="string(number($item/@originalprice)) != 'NaN'"><xsl:value-of select="number($item/@originalprice)"/></xsl:when>
            </xsl:choose>
          </xsl:variable>
          <xsl:variable name="cost" select="number(@bidamount) * number(@quantity)"/>
          <pv:record itemgroup="{concat($group/@id, '. ', $group/@name)}" item="{concat($item/@id, '. ', $item/@name)}"
              partnumber="{$item/@partnumber}" quantity="{number(@quantity)}" unitprice="{number(@bidamount)}" cost="{$cost}">
            <xsl:attribute name="bidder">
              <xsl:choose>
                <xsl:when test="string($bidder/@companyname)"><xsl:value-of select="$bidder/@companyname"/></xsl:when>
                <xsl:when test="$bidder"><xsl:value-of select="normalize-space(concat($bidder/@firstname, ' ', $bidder/@lastname))"/></xsl:when>
                <xsl:otherwise><xsl:value-of select="@eventattendeeid"/></xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
            <xsl:if test="string($original)">
              <xsl:attribute name="originalcost"><xsl:value-of select="$original * number(@quantity)"/></xsl:attribute>
              <xsl:attribute name="savings"><xsl:value-of select="$original * number(@quantity) - $cost"/></xsl:attribute>
            </xsl:if>
          </pv:record>
        </xsl:for-each>
      </pv:records>
    </pv:pivot>
  </xsl:template>
</xsl:stylesheet>
