<?xml version="1.0" encoding="UTF-8"?>
<!-- The root, the scenario groups and an attendee's scenarios: the model in figures and the
     scenarios listed: on the root every scenario, on a group or an attendee the ones the window
     lists below that node (GListedScenarios). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:op="quarnel-optimization-1.0" xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="op qn">
  <xsl:include href="common.xsl"/>
  <xsl:param name="GListedScenarios" select="/.."/>
  <xsl:template match="*" mode="title">
    <xsl:value-of select="concat('Project #', $GEvent/@eventid, ': ', $GEvent/@name)"/>
  </xsl:template>

  <xsl:template match="*" mode="content">
    <h2>Model</h2>
    <table class="facts">
      <tr><th>Items</th><td><xsl:value-of select="count($GEvent/op:items/op:item)"/></td></tr>
      <tr><th>Item groups</th><td><xsl:value-of select="count($GEvent/op:itemgroups/op:itemgroup)"/></td></tr>
      <tr><th>Entries</th><td><xsl:value-of select="count($GEvent/op:itemgroups/op:itemgroup/op:itemgroupitem)"/></td></tr>
      <tr><th>Bidders</th><td><xsl:value-of select="count($GEvent/op:attendees/op:attendee[@isqualifiedbidder = '1'])"/></td></tr>
      <tr><th>Bids</th><td><xsl:value-of select="count($GEvent/op:bids/op:bid/op:biditem)"/></td></tr>
    </table>
    <h2>Bidders</h2>
    <table class="list">
      <tr><th>Bidder</th><th>Contact</th><th class="number">Bids</th></tr>
      <xsl:for-each select="$GEvent/op:attendees/op:attendee[@isqualifiedbidder = '1']">
        <tr>
          <td><xsl:call-template name="bidder-name"><xsl:with-param name="id" select="@eventattendeeid"/></xsl:call-template></td>
          <td><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></td>
          <td class="number"><xsl:value-of select="count($GEvent/op:bids/op:bid[@eventattendeeid = current()/@eventattendeeid]/op:biditem)"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <h2>Scenarios</h2>
    <xsl:call-template name="scenario-table">
      <xsl:with-param name="scenarios" select="self::qn:bidoptimization/qn:scenarios/qn:scenario[not(@deleted)] | $GListedScenarios[not(@deleted)]"/>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
