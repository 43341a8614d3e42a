<?xml version="1.0" encoding="UTF-8"?>
<!-- The live values of the item-bids panel, pushed into the page written by biditem.xsl: the
     item totals and the lot total of the current bid, the bidder's last bid on the lot, and the
     items' further information while the panel shows it. Input: the panel's root wrapper around
     the project's qn:event with the qn:currentbid appended. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="amount.xsl"/>

  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes" indent="yes"/>

  <xsl:template match="/">
    <xsl:variable name="root" select="/root"/>
    <xsl:variable name="event" select="$root/*[1]"/>
    <xsl:variable name="lot" select="$event/qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = $root/@internallotid]"/>
    <xsl:variable name="bid" select="$root/qn:currentbid[@internallotid = $root/@internallotid]"/>
    <!-- The bidder: the one the current bid names (the dialog's bid of another bidder), else the user. -->
    <xsl:variable name="attendee" select="($bid/@eventattendeeid | $event/qn:attendees/qn:attendee[@userid = $root/@userid][not($bid/@eventattendeeid)]/@eventattendeeid)[1]"/>
    <xsl:variable name="last" select="$lot/qn:bidhistory/qn:bid[@eventattendeeid = $attendee][last()]"/>
    <qn:display>
      <xsl:for-each select="$lot/qn:items/qn:item[not(@deleted = '1')]">
        <xsl:variable name="id" select="@internalitemid"/>
        <qn:element name="ItemTotal_{$id}">
          <xsl:call-template name="amount">
            <xsl:with-param name="value" select="$bid/qn:itembid[@internalitemid = $id]/@totalbid"/>
            <xsl:with-param name="currency" select="$lot"/>
          </xsl:call-template>
        </qn:element>
        <qn:element name="ExtendedInfo_{$id}">
          <xsl:if test="$root/@displayextendediteminfo = '1'">
            <xsl:value-of select="normalize-space(concat(@description, ' ', @destination))"/>
          </xsl:if>
        </qn:element>
      </xsl:for-each>
      <qn:element name="LotTotal">
        <xsl:choose>
          <xsl:when test="string($bid/@bidamount)">
            <xsl:call-template name="amount">
              <xsl:with-param name="value" select="$bid/@bidamount"/>
              <xsl:with-param name="currency" select="$lot"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise>---</xsl:otherwise>
        </xsl:choose>
      </qn:element>
      <qn:element name="LastBid">
        <xsl:choose>
          <xsl:when test="$last">
            <xsl:call-template name="amount">
              <xsl:with-param name="value" select="$last/@bidamount"/>
              <xsl:with-param name="currency" select="$lot"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:otherwise>---</xsl:otherwise>
        </xsl:choose>
      </qn:element>
    </qn:display>
  </xsl:template>
</xsl:stylesheet>
