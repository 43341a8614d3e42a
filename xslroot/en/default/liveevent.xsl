<?xml version="1.0" encoding="UTF-8"?>
<!-- A running live event: its lots with their bid counts and last bids (filled in place by
     eventparser.xsl while the event polls), the bid graph and the bid form, on the first lot until
     the bidder picks another (a lot's name in the list, or the form's Lot drop-down). The form's
     lot and amount are read by the main window when the form is sent; sent without an amount it
     only moves the graph and the item-bids panel to the form's lot. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:liveevent | qn:liveforwardevent" mode="title">
    <xsl:value-of select="concat(@eventid, ' ', @name, ' (live)')"/>
  </xsl:template>

  <xsl:template match="qn:liveevent | qn:liveforwardevent" mode="content">
    <xsl:variable name="first" select="qn:lotgroups/qn:lotgroup/qn:lot[1]"/>
    <input type="hidden" id="quarnelvariables_internallotid" value="{$first/@internallotid}"/>
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Status</xsl:with-param><xsl:with-param name="value">Running</xsl:with-param></xsl:call-template>
      <tr><th>Event</th><td id="liveeventstatus"></td></tr>
      <tr><th>Server time</th><td id="quarnelvariables_servertime"></td></tr>
    </table>
    <table class="list">
      <tr><th>Lot</th><th>Bids</th><th>Last bid</th></tr>
      <xsl:for-each select="qn:lotgroups/qn:lotgroup/qn:lot">
        <tr>
          <td><a href="#" data-lot="{@internallotid}" onclick="return qnChooseLot(this.getAttribute('data-lot'))"><xsl:value-of select="@name"/></a></td>
          <td id="lotbidcount_{@internallotid}"><xsl:value-of select="count(qn:bidhistory/qn:bid)"/></td>
          <td id="lotlastbid_{@internallotid}"><xsl:value-of select="qn:bidhistory/qn:bid[last()]/@bidamount"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <script type="text/javascript">
      // The form's lot (the list's own, or the one given) named in its bid label, then the form
      // sent without an amount. The lot comes from an attribute, never written into the script.
      function qnChooseLot(lot) {
        var form = document.forms["bidform"];
        var list = form.elements["internallotid"];
        if (lot) list.value = lot;
        var option = list.options[list.selectedIndex];
        document.getElementById("bidlotname").textContent = option ? option.text : "";
        form.elements["bidamount"].value = "";
        form.submit();
        return false;
      }
    </script>
    <form name="bidform" id="bidform" method="get" action="#">
      <input type="hidden" name="processing" value="false"/>
      <label for="internallotid">Lot: </label>
      <select name="internallotid" id="internallotid" onchange="qnChooseLot('')">
        <xsl:for-each select="qn:lotgroups/qn:lotgroup/qn:lot">
          <option value="{@internallotid}">
            <xsl:if test="count(. | $first) = 1"><xsl:attribute name="selected">selected</xsl:attribute></xsl:if>
            <xsl:value-of select="@name"/>
          </option>
        </xsl:for-each>
      </select>
      <xsl:text> </xsl:text>
      <label for="bidamount">Your bid on <span id="bidlotname"><xsl:value-of select="$first/@name"/></span>: </label>
      <input type="text" name="bidamount" id="bidamount" value=""/>
      <input type="submit" name="submitbid" value="Submit Bid"/>
    </form>
    <p><img id="bidgraph" alt="Bid graph" src=""/></p>
  </xsl:template>
</xsl:stylesheet>
