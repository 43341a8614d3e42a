<?xml version="1.0" encoding="UTF-8"?>
<!-- The bid confirmation page: a bid to confirm (the prepared copy of a lot or package bid, or a
     spreadsheet submission) or the service's answer to a bid. Everything sits inside "Main",
     whose height sizes the dialog; the buttons write the action to run into "ActionName" and
     submit the page's form, which the dialog reads. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="amount.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="event"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Bid Confirmation</title>
        <style type="text/css">
          body { margin: 0; font-family: Tahoma, Arial, sans-serif; font-size: 9pt; background: #ffffff; }
          #Main { padding: 10px 14px; }
          h1 { font-size: 11pt; margin: 0 0 8px 0; }
          table.bid { border-collapse: collapse; margin-bottom: 8px; }
          table.bid th { text-align: left; font-weight: normal; color: #444444; padding: 2px 12px 2px 0; white-space: nowrap; }
          table.bid td { padding: 2px 0; font-weight: bold; }
          table.packages { border-collapse: collapse; margin-bottom: 8px; width: 100%; }
          table.packages th { text-align: left; border-bottom: 1px solid #999999; padding: 2px 6px; }
          table.packages td { padding: 2px 6px; }
          table { font-size: inherit; }
          table.packages th.amount, td.amount { text-align: right; white-space: nowrap; }
          p.note { margin: 6px 0; }
          div.buttons { text-align: right; margin-top: 10px; }
          div.buttons input { min-width: 75px; margin-left: 6px; }
        </style>
      </head>
      <body>
        <div id="Main">
          <form name="BidForm" id="BidForm" method="get" action="javascript:void(0)">
            <input type="hidden" id="ActionName" name="ActionName" value=""/>
            <xsl:apply-templates select="root/*[1]"/>
          </form>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="lot-name">
    <xsl:param name="id"/>
    <xsl:variable name="lot" select="$event/qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = $id]"/>
    <xsl:choose>
      <xsl:when test="$lot"><xsl:value-of select="concat('Lot ', $lot/@lotid, ': ', $lot/@name)"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="concat('Lot ', $id)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="buttons">
    <div class="buttons">
      <input type="submit" id="ButtonOK" name="ButtonOK" value="OK"
          onclick="document.getElementById('ActionName').value = 'ActionOK';"/>
      <input type="submit" id="ButtonCancel" name="ButtonCancel" value="Cancel"
          onclick="document.getElementById('ActionName').value = 'ActionCancel';"/>
    </div>
  </xsl:template>

  <!-- A bid to confirm: the prepared copy. -->
  <xsl:template match="qn:bid[@bidstring]">
    <h1>Please confirm your bid</h1>
    <table class="bid">
      <tr>
        <th>Lot</th>
        <td><xsl:call-template name="lot-name"><xsl:with-param name="id" select="@internallotid"/></xsl:call-template></td>
      </tr>
      <tr>
        <th><xsl:choose><xsl:when test="@package = 'true'">Package discount</xsl:when><xsl:otherwise>Your bid</xsl:otherwise></xsl:choose></th>
        <td><xsl:value-of select="@bidstring"/></td>
      </tr>
      <xsl:if test="@package = 'true'">
        <tr><th>Package total</th><td><xsl:value-of select="@totalbid"/></td></tr>
      </xsl:if>
    </table>
    <xsl:if test="qn:packagebid">
      <p class="note">
        <xsl:choose>
          <xsl:when test="@package = 'true'">The discount gives these bids on the lots of the package:</xsl:when>
          <xsl:otherwise>With this bid your package bids become:</xsl:otherwise>
        </xsl:choose>
      </p>
      <table class="packages">
        <tr><th>Lot</th><th class="amount">Bid</th></tr>
        <xsl:for-each select="qn:packagebid">
          <tr>
            <td><xsl:call-template name="lot-name"><xsl:with-param name="id" select="@internallotid"/></xsl:call-template></td>
            <td class="amount"><xsl:value-of select="@bidstring"/></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
    <p class="note">Click OK to submit this bid, or Cancel to return without bidding.</p>
    <xsl:call-template name="buttons"/>
  </xsl:template>

  <!-- A spreadsheet of bids to send: the request always says how it is sent; the service's
       answer to it does not and is shown as received. -->
  <xsl:template match="qn:submitbids[@sendmode]">
    <h1>Please confirm your bid submission</h1>
    <table class="bid">
      <tr><th>Project</th><td><xsl:value-of select="$event/@name"/></td></tr>
      <tr><th>Bid file</th><td><xsl:value-of select="@filename"/></td></tr>
    </table>
    <p class="note">Click OK to submit the bids of this file, or Cancel to return without bidding.</p>
    <xsl:call-template name="buttons"/>
  </xsl:template>

  <!-- The service's answer. -->
  <xsl:template match="*">
    <h1>Your bid has been received</h1>
    <table class="bid">
      <xsl:if test="@internallotid">
        <tr>
          <th>Lot</th>
          <td><xsl:call-template name="lot-name"><xsl:with-param name="id" select="@internallotid"/></xsl:call-template></td>
        </tr>
      </xsl:if>
      <xsl:if test="@bidamount">
        <tr>
          <th>Bid amount</th>
          <td>
            <xsl:call-template name="amount">
              <xsl:with-param name="value" select="@bidamount"/>
              <xsl:with-param name="currency" select="$event/qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = current()/@internallotid]"/>
            </xsl:call-template>
          </td>
        </tr>
      </xsl:if>
      <xsl:if test="@bidid"><tr><th>Bid number</th><td><xsl:value-of select="@bidid"/></td></tr></xsl:if>
      <xsl:if test="@biddatetime"><tr><th>Received</th><td><qn:process type="datetime"><xsl:value-of select="@biddatetime"/></qn:process></td></tr></xsl:if>
      <xsl:for-each select="qn:excelbid[@filename]">
        <tr><th>Bid file</th><td><xsl:value-of select="@filename"/></td></tr>
      </xsl:for-each>
    </table>
    <div class="buttons">
      <input type="submit" id="ButtonOK" name="ButtonOK" value="OK"
          onclick="document.getElementById('ActionName').value = 'ActionOK';"/>
    </div>
  </xsl:template>
</xsl:stylesheet>
