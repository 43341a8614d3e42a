<?xml version="1.0" encoding="UTF-8"?>
<!-- The item-bids panel: one lot's items with a price field each, the item totals and the lot
     total (filled in place by biditemparser.xsl after every change and poll), a new lot amount
     or a percentage to apply to the bidder's last bid, and the panel's commands. Input: the
     panel's root wrapper (internallotid, userid, iswizard, displayevaluator,
     displayextendediteminfo, workingdirectory, updatestatus) around the project's qn:event and,
     while the panel renders, its qn:currentbid. The page asks the panel for its actions through
     the form ActionForm (ActionName, ActionValue). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="amount.xsl"/>

  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <xsl:variable name="root" select="/root"/>
    <xsl:variable name="event" select="$root/*[1]"/>
    <xsl:variable name="lot" select="$event/qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = $root/@internallotid]"/>
    <xsl:variable name="bid" select="$root/qn:currentbid[@internallotid = $root/@internallotid]"/>
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title>ItemBids</title>
        <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
        <script type="text/javascript">
          function qnItemBidAction(name, value) {
            var form = document.forms["ActionForm"];
            form.elements["ActionName"].value = name;
            form.elements["ActionValue"].value = value || "";
            form.submit();
            return false;
          }
        </script>
      </head>
      <body>
        <form name="ActionForm" id="ActionForm" method="get" action="">
          <input type="hidden" name="ActionName" value=""/>
          <input type="hidden" name="ActionValue" value=""/>
        </form>
        <a id="LinkUpdateItemBids" href="#" style="display:none" onclick="return false;">update</a>
        <div class="title">
          <h1>
            <xsl:choose>
              <xsl:when test="$lot">Lot <xsl:value-of select="$lot/@lotid"/>: <xsl:value-of select="$lot/@name"/></xsl:when>
              <xsl:otherwise>No lot is bid item by item here.</xsl:otherwise>
            </xsl:choose>
          </h1>
        </div>
        <div class="content">
          <xsl:if test="$lot">
            <table class="list">
              <tr>
                <th>Item</th><th>Part number</th><th>Quantity</th><th>Priced per</th>
                <th>Information</th><th>Your price</th><th>Total</th>
              </tr>
              <xsl:for-each select="$lot/qn:items/qn:item[not(@deleted = '1')]">
                <tr>
                  <td><label for="EditItemBid_{@internalitemid}"><xsl:value-of select="@name"/></label></td>
                  <td><xsl:value-of select="@partnumber"/></td>
                  <td><xsl:value-of select="@quantity"/></td>
                  <td><xsl:value-of select="@pricedper"/></td>
                  <td id="ExtendedInfo_{@internalitemid}"></td>
                  <td>
                    <input type="text" size="10" id="EditItemBid_{@internalitemid}" name="EditItemBid_{@internalitemid}"
                        value="" onchange="qnItemBidAction('ActionItemBidChange')"/>
                  </td>
                  <td id="ItemTotal_{@internalitemid}"></td>
                </tr>
              </xsl:for-each>
              <tr>
                <th colspan="6">Lot total</th>
                <td id="LotTotal">
                  <xsl:call-template name="amount">
                    <xsl:with-param name="value" select="$bid/@bidamount"/>
                    <xsl:with-param name="currency" select="$lot"/>
                  </xsl:call-template>
                </td>
              </tr>
            </table>
            <table class="properties">
              <tr><th>Your last bid</th><td id="LastBid"></td></tr>
              <tr>
                <th><label for="EditNewLotBid">New lot amount</label></th>
                <td>
                  <input type="text" size="10" id="EditNewLotBid" name="EditNewLotBid" value=""/>
                  <xsl:text> </xsl:text>
                  <a class="command" href="#" onclick="return qnItemBidAction('ActionApplyNewLotBid')">Apply</a>
                </td>
              </tr>
              <tr>
                <th><label for="EditPercentOffLot">Percent off the last bid</label></th>
                <td>
                  <input type="text" size="6" id="EditPercentOffLot" name="EditPercentOffLot" value=""/>
                  <xsl:text> </xsl:text>
                  <a class="command" href="#" onclick="return qnItemBidAction('ActionApplyPercentOffLot')">Apply</a>
                </td>
              </tr>
            </table>
            <p>
              <xsl:if test="$root/@iswizard != '1'">
                <a class="command" id="LinkSubmitBid" href="#" onclick="return qnItemBidAction('ActionSubmitBid')">Submit Bid</a>
                <xsl:text> </xsl:text>
              </xsl:if>
              <a class="command" href="#" onclick="return qnItemBidAction('ActionResetBids')">Reset</a>
              <xsl:text> </xsl:text>
              <a class="command" href="#" onclick="return qnItemBidAction('ActionExtendItemInformation')">More item information</a>
              <xsl:text> </xsl:text>
              <a class="command" href="#" onclick="return qnItemBidAction('ActionReduceItemInformation')">Less item information</a>
            </p>
          </xsl:if>
        </div>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
