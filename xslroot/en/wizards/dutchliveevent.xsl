<?xml version="1.0" encoding="UTF-8"?>
<!-- The Dutch lots-and-items preview: the node chosen in the tree (the live event, one lot with
     its ladder attributes added by the page, or one item with its unit) as a small page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>

  <xsl:template match="/">
    <html>
      <head>
        <style>
          body { font-family: sans-serif; font-size: 9pt; margin: 6px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          table { border-collapse: collapse; }
          th { text-align: left; background: #dde6f2; }
          th, td { padding: 2px 8px; border-bottom: 1px solid #e0e0e0; vertical-align: top; }
          .empty { color: #707070; }
        </style>
      </head>
      <body><xsl:apply-templates select="*"/></body>
    </html>
  </xsl:template>

  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <tr><th><xsl:value-of select="$label"/></th><td><xsl:copy-of select="$value"/></td></tr>
  </xsl:template>

  <xsl:template match="qn:liveevent2">
    <h1><xsl:value-of select="@name"/></h1>
    <table>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Direction</xsl:with-param>
        <xsl:with-param name="value">
          <xsl:choose>
            <xsl:when test="@biddirectionid = '1'">Forward - Desired Outcome High Bid</xsl:when>
            <xsl:otherwise>Reverse - Desired Outcome Low Bid</xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Start Time</xsl:with-param>
        <xsl:with-param name="value"><qn:process type="datetime"><xsl:value-of select="@starttime"/></qn:process></xsl:with-param>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Lot Buffer (seconds)</xsl:with-param>
        <xsl:with-param name="value" select="qn:dutchliveevent/@prebufferseconds"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Automatic Proxy Bids</xsl:with-param>
        <xsl:with-param name="value">
          <xsl:choose>
            <xsl:when test="qn:dutchliveevent/@automaticbidstarttime">
              <xsl:text>from </xsl:text><qn:process type="datetime"><xsl:value-of select="qn:dutchliveevent/@automaticbidstarttime"/></qn:process>
            </xsl:when>
            <xsl:otherwise>not accepted</xsl:otherwise>
          </xsl:choose>
        </xsl:with-param>
      </xsl:call-template>
    </table>
    <xsl:variable name="lots" select="qn:liveeventlots/qn:liveeventlot[not(@isdeleted = '1')]"/>
    <h1>Lots</h1>
    <xsl:choose>
      <xsl:when test="$lots">
        <table>
          <tr><th>#</th><th>Lot</th><th>Minimum</th><th>Maximum</th><th>Bid Interval</th></tr>
          <xsl:for-each select="$lots">
            <xsl:sort select="@lotindex" data-type="number"/>
            <tr>
              <td><xsl:value-of select="@lotindex"/></td>
              <td><xsl:value-of select="@displayname"/></td>
              <td><xsl:value-of select="qn:dutchliveeventlot/@minprice"/></td>
              <td><xsl:value-of select="qn:dutchliveeventlot/@maxprice"/></td>
              <td><xsl:value-of select="qn:dutchliveeventlot/@priceinterval"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="empty">This auction has no lots yet.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:liveeventlot">
    <h1>Lot <xsl:value-of select="@lotindex"/>: <xsl:value-of select="@displayname"/></h1>
    <table>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Starting Range</xsl:with-param>
        <xsl:with-param name="value" select="@startingrange"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Final Range</xsl:with-param>
        <xsl:with-param name="value" select="@finalrange"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Bid Interval</xsl:with-param>
        <xsl:with-param name="value" select="@bidinterval"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label"># of Intervals</xsl:with-param>
        <xsl:with-param name="value" select="@numberofintervals"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Time Interval (seconds)</xsl:with-param>
        <xsl:with-param name="value" select="@timeinterval"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Closing Type</xsl:with-param>
        <xsl:with-param name="value" select="@closetype"/>
      </xsl:call-template>
    </table>
  </xsl:template>

  <xsl:template match="qn:liveeventbidvalue">
    <h1><xsl:value-of select="@displayname"/></h1>
    <table>
      <xsl:call-template name="row">
        <xsl:with-param name="label">ID Number</xsl:with-param>
        <xsl:with-param name="value" select="qn:item/@partnumber"/>
      </xsl:call-template>
      <tr>
        <th>Description</th>
        <td><xsl:call-template name="lines"><xsl:with-param name="text" select="qn:item/@description"/></xsl:call-template></td>
      </tr>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Priced Per</xsl:with-param>
        <xsl:with-param name="value" select="normalize-space(concat(@quantityperbidvalue, ' ', @suffix))"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Est. Units</xsl:with-param>
        <xsl:with-param name="value" select="normalize-space(concat(@quantity, ' ', @suffix))"/>
      </xsl:call-template>
      <xsl:call-template name="row">
        <xsl:with-param name="label">Original Price</xsl:with-param>
        <xsl:with-param name="value" select="@originalvalue"/>
      </xsl:call-template>
    </table>
  </xsl:template>

  <!-- A description keeps its line breaks ("<br />" in the record) as breaks of the page. -->
  <xsl:template name="lines">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/><br/>
        <xsl:call-template name="lines">
          <xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
