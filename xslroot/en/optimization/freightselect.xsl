<?xml version="1.0" encoding="UTF-8"?>
<!-- The freight selection of one scenario: for each carrier (the attendee of a freight bid) and
     each item group, the bracket of the carrier's freight sheet that the scenario's shipments
     fall into and the carrier's rate in it.

     Applied to op:event with GScenarioRoot (the scenario node), GShipmentCount, GFreightSelectionType
     and GUseOverrides ("true" or "false").
     - A group's freight units are the sum over its entries (not deleted, not excluded by the
       scenario, quantity above 0) of quantity times the item's volume (sheet freightunittypeid 1)
       or weight (any other); a shipment carries units / GShipmentCount. Type 1 (conservative)
       shares each shipment among all qualified bidders of the model; types 2 and 3 do not.
     - The bracket: the full-load bracket (no minimum) once a shipment reaches the sheet's
       maximumunits; otherwise the bracket with the largest minimum not above the shipment (a
       shipment equal to a minimum is in that bracket), or the lowest bracket for a shipment
       below every minimum.
     - The rate is the carrier's bidamount for the group in that bracket, per the sheet's pricedper
       units; a full-load rate prices a whole load and is spread over the group's freight units, at
       most maximumunits, as the freight selection dialog estimates it: every entry of the group
       counts, and with type 1 each weight or volume counts one third. A full-load rate with no
       units or no maximumunits to spread over, and a carrier without a rate in the chosen
       bracket, give no entry for the group.
     - With overrides, the scenario's op:freightoverride of the carrier and group wins: its
       bidamount is the rate, or its bracket replaces the chosen one. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:exsl="http://exslt.org/common"
    exclude-result-prefixes="exsl">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes"/>

  <xsl:param name="GEvent"/>
  <xsl:param name="GScenarioRoot"/>
  <xsl:param name="GShipmentCount" select="1"/>
  <xsl:param name="GFreightSelectionType" select="1"/>
  <xsl:param name="GUseOverrides" select="'false'"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:variable name="shipments">
    <xsl:choose>
      <xsl:when test="number($GShipmentCount) &gt; 0"><xsl:value-of select="number($GShipmentCount)"/></xsl:when>
      <xsl:otherwise>1</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="op:event">
    <xsl:variable name="event" select="."/>
    <xsl:variable name="bidders" select="count(op:attendees/op:attendee[@isqualifiedbidder = '1'])"/>
    <xsl:variable name="sharing">
      <xsl:choose>
        <xsl:when test="number($GFreightSelectionType) = 1 and $bidders &gt; 1"><xsl:value-of select="$bidders"/></xsl:when>
        <xsl:otherwise>1</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <op:freightselection>
      <xsl:for-each select="op:freightbids/op:freightbid[not(@deleted)]">
        <xsl:variable name="bid" select="."/>
        <xsl:variable name="carrier" select="@eventattendeeid"/>
        <xsl:variable name="sheet" select="$event/op:freightsheets/op:freightsheet[not(@deleted)][@bofreightsheetid = current()/@bofreightsheetid]"/>
        <!-- One entry per carrier: its first freight bid on an existing sheet. -->
        <xsl:if test="$sheet and not(preceding-sibling::op:freightbid[not(@deleted)][@eventattendeeid = $carrier][@bofreightsheetid = $event/op:freightsheets/op:freightsheet[not(@deleted)]/@bofreightsheetid])">
          <xsl:variable name="pricedper">
            <xsl:choose>
              <xsl:when test="number($sheet/@pricedper) &gt; 0"><xsl:value-of select="number($sheet/@pricedper)"/></xsl:when>
              <xsl:otherwise>1</xsl:otherwise>
            </xsl:choose>
          </xsl:variable>
          <xsl:variable name="byvolume" select="$sheet/@freightunittypeid = '1'"/>
          <xsl:variable name="maximum" select="number($sheet/@maximumunits)"/>
          <xsl:variable name="groups">
            <xsl:for-each select="$event/op:itemgroups//op:itemgroup[not(@deleted)]">
              <xsl:variable name="group" select="@boitemgroupid"/>
              <xsl:variable name="units">
                <xsl:for-each select="op:itemgroupitem[not(@deleted)][number(@quantity) &gt; 0]">
                  <xsl:if test="not($GScenarioRoot/op:scenario/op:excludeitems/op:excludeitem[@boitemgroupitemid = current()/@boitemgroupitemid])">
                    <xsl:variable name="item" select="$event/op:items/op:item[@boitemid = current()/@boitemid]"/>
                    <xsl:variable name="per">
                      <xsl:choose>
                        <xsl:when test="$byvolume"><xsl:value-of select="number($item/@volume)"/></xsl:when>
                        <xsl:otherwise><xsl:value-of select="number($item/@weight)"/></xsl:otherwise>
                      </xsl:choose>
                    </xsl:variable>
                    <u><xsl:choose>
                      <xsl:when test="number($per) = number($per)"><xsl:value-of select="number(@quantity) * number($per)"/></xsl:when>
                      <xsl:otherwise>0</xsl:otherwise>
                    </xsl:choose></u>
                  </xsl:if>
                </xsl:for-each>
              </xsl:variable>
              <xsl:variable name="shipment" select="sum(exsl:node-set($units)/u) div number($shipments) div number($sharing)"/>
              <xsl:variable name="loadparts">
                <xsl:for-each select="op:itemgroupitem">
                  <xsl:variable name="item" select="$event/op:items/op:item[@boitemid = current()/@boitemid]"/>
                  <xsl:variable name="per">
                    <xsl:choose>
                      <xsl:when test="$byvolume"><xsl:value-of select="number($item/@volume)"/></xsl:when>
                      <xsl:otherwise><xsl:value-of select="number($item/@weight)"/></xsl:otherwise>
                    </xsl:choose>
                  </xsl:variable>
                  <u><xsl:choose>
                    <xsl:when test="number($per) = number($per) and number(@quantity) = number(@quantity)"><xsl:value-of select="number(@quantity) * number($per)"/></xsl:when>
                    <xsl:otherwise>0</xsl:otherwise>
                  </xsl:choose></u>
                </xsl:for-each>
              </xsl:variable>
              <xsl:variable name="loadunits">
                <xsl:choose>
                  <xsl:when test="number($GFreightSelectionType) = 1"><xsl:value-of select="sum(exsl:node-set($loadparts)/u) div 3"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="sum(exsl:node-set($loadparts)/u)"/></xsl:otherwise>
                </xsl:choose>
              </xsl:variable>
              <xsl:variable name="load">
                <xsl:choose>
                  <xsl:when test="number($loadunits) &lt; $maximum"><xsl:value-of select="number($loadunits)"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="$maximum"/></xsl:otherwise>
                </xsl:choose>
              </xsl:variable>
              <xsl:variable name="fullload" select="$sheet/op:freightbrackets/op:freightbracket[not(@deleted)][not(string(@minimum))]"/>
              <xsl:variable name="chosen">
                <xsl:choose>
                  <xsl:when test="$fullload and $maximum &gt; 0 and $shipment &gt;= $maximum">
                    <xsl:value-of select="$fullload[1]/@bofreightsheetbracketid"/>
                  </xsl:when>
                  <xsl:when test="$sheet/op:freightbrackets/op:freightbracket[not(@deleted)][string(@minimum)][number(@minimum) &lt;= $shipment]">
                    <xsl:for-each select="$sheet/op:freightbrackets/op:freightbracket[not(@deleted)][string(@minimum)][number(@minimum) &lt;= $shipment]">
                      <xsl:sort select="number(@minimum)" data-type="number" order="descending"/>
                      <xsl:if test="position() = 1"><xsl:value-of select="@bofreightsheetbracketid"/></xsl:if>
                    </xsl:for-each>
                  </xsl:when>
                  <xsl:otherwise>
                    <xsl:for-each select="$sheet/op:freightbrackets/op:freightbracket[not(@deleted)][string(@minimum)]">
                      <xsl:sort select="number(@minimum)" data-type="number"/>
                      <xsl:if test="position() = 1"><xsl:value-of select="@bofreightsheetbracketid"/></xsl:if>
                    </xsl:for-each>
                  </xsl:otherwise>
                </xsl:choose>
              </xsl:variable>
              <xsl:variable name="override" select="$GScenarioRoot/op:scenario/op:freightoverrides/op:freightoverride[not(@deleted)][@eventattendeeid = $carrier][@boitemgroupid = $group][$GUseOverrides = 'true']"/>
              <xsl:variable name="bracket">
                <xsl:choose>
                  <xsl:when test="string($override[1]/@bofreightsheetbracketid)"><xsl:value-of select="$override[1]/@bofreightsheetbracketid"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="$chosen"/></xsl:otherwise>
                </xsl:choose>
              </xsl:variable>
              <xsl:variable name="rate" select="$bid/op:freightbracketbid[not(@deleted)][@boitemgroupid = $group][@bofreightsheetbracketid = $bracket]/@bidamount"/>
              <xsl:variable name="isfull" select="$sheet/op:freightbrackets/op:freightbracket[@bofreightsheetbracketid = $bracket][not(string(@minimum))]"/>
              <xsl:choose>
                <xsl:when test="string($override[1]/@bidamount) and number($override[1]/@bidamount) = number($override[1]/@bidamount)">
                  <op:freightbidderitemgroup boitemgroupid="{$group}" bidamount="{number($override[1]/@bidamount)}" bofreightsheetbracketid="{$bracket}"/>
                </xsl:when>
                <xsl:when test="string($rate) and number($rate) = number($rate) and (not($isfull) or number($load) &gt; 0)">
                  <op:freightbidderitemgroup boitemgroupid="{$group}" bofreightsheetbracketid="{$bracket}">
                    <xsl:attribute name="bidamount">
                      <xsl:choose>
                        <!-- A load that is not full still pays the whole rate. -->
                        <xsl:when test="$isfull"><xsl:value-of select="number($rate) * number($pricedper) div number($load)"/></xsl:when>
                        <xsl:otherwise><xsl:value-of select="number($rate)"/></xsl:otherwise>
                      </xsl:choose>
                    </xsl:attribute>
                  </op:freightbidderitemgroup>
                </xsl:when>
              </xsl:choose>
            </xsl:for-each>
          </xsl:variable>
          <xsl:if test="exsl:node-set($groups)/*">
            <op:freightbidder eventattendeeid="{$carrier}" pricedper="{$pricedper}">
              <xsl:attribute name="freightunittypeid">
                <xsl:choose>
                  <xsl:when test="$byvolume">1</xsl:when>
                  <xsl:otherwise>0</xsl:otherwise>
                </xsl:choose>
              </xsl:attribute>
              <xsl:copy-of select="exsl:node-set($groups)/*"/>
            </op:freightbidder>
          </xsl:if>
        </xsl:if>
      </xsl:for-each>
    </op:freightselection>
  </xsl:template>
</xsl:stylesheet>
