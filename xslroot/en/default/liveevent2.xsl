<?xml version="1.0" encoding="UTF-8"?>
<!-- A live-event page (Dutch auction): the live event's outline and the frame "riaIFrame" with
     the live page. The live page asks the service itself, every second, for the live event's
     state at the address of the live event's qn:url (the frame's data-address) and answers the
     main window's qvInterop.isPaused(): 1 paused, 0 running, null before the first answer. The
     page is the frame's srcdoc, so that it shares the written page's origin and the main window
     can ask it. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:liveevent2" mode="title">
    <xsl:value-of select="concat(@name, ' (live)')"/>
  </xsl:template>

  <xsl:template match="qn:liveevent2" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Live event</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Lots</xsl:with-param><xsl:with-param name="value" select="count(qn:liveeventlots/qn:liveeventlot[not(@isdeleted = '1')])"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Bid windows</xsl:with-param><xsl:with-param name="value" select="count(qn:liveeventbidwindows/qn:liveeventbidwindow)"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Attendees</xsl:with-param><xsl:with-param name="value" select="count(qn:liveeventattendees/qn:liveeventattendee)"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Bids</xsl:with-param><xsl:with-param name="value" select="count(qn:liveeventbids/qn:liveeventbid)"/></xsl:call-template>
    </table>
    <iframe name="riaIFrame" id="riaIFrame" class="livepage" title="Live event" data-address="{qn:url}">
      <xsl:attribute name="srcdoc"><![CDATA[<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Live event</title>
<style>body { margin: 0; padding: 10px 14px; font-family: "Segoe UI", "DejaVu Sans", Arial, sans-serif;
  font-size: 13px; background: #f6f8fc; color: #1d2b45; } .paused { color: #a33a00; font-weight: bold; }</style>
</head><body><p id="livestate">Connecting to the live event...</p>
<script>
(function () {
  var address = window.frameElement ? window.frameElement.getAttribute('data-address') || '' : '';
  var paused = null;
  function show(text, warn) {
    var line = document.getElementById('livestate');
    line.textContent = text;
    line.className = warn ? 'paused' : '';
  }
  function ask() {
    fetch(address, { cache: 'no-store' })
      .then(function (reply) { return reply.ok ? reply.json() : null; })
      .then(function (state) {
        if (!state) { show('The live event cannot be found.'); return; }
        paused = state.paused ? 1 : 0;
        if (paused) show('The live event is paused.', true);
        else show('The live event is running.');
      })
      .catch(function () { show('The service cannot be reached.'); });
  }
  window.qvInterop = { isPaused: function () { return paused; } };
  if (!/^https?:\/\//i.test(address)) { show('This live event has no live page.'); return; }
  ask();
  setInterval(ask, 1000);
})();
</script></body></html>]]></xsl:attribute>
    </iframe>
  </xsl:template>
</xsl:stylesheet>
