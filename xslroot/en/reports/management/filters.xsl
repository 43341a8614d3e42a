<?xml version="1.0" encoding="UTF-8"?>
<!-- Included by every management report: the parameters the report manager passes, the projects
     of the answer that pass the toolbar's filters ($Projects), the page head and the amounts.
     Dates come as ISO text in UTC; they are compared as numbers (yyyymmddhhnnss). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2">
  <xsl:param name="GSubdomainInfo"/>
  <xsl:param name="GraphImagesPath" select="''"/>
  <xsl:param name="GCurrency"/>
  <xsl:param name="GCurrentTime" select="''"/>
  <xsl:param name="GFilterLiveEventStartDateBefore" select="''"/>
  <xsl:param name="GFilterLiveEventStartDateAfter" select="''"/>
  <xsl:param name="GFilterLiveEventEndDateBefore" select="''"/>
  <xsl:param name="GFilterLiveEventEndDateAfter" select="''"/>
  <xsl:param name="GFilterDateCreatedBefore" select="''"/>
  <xsl:param name="GFilterDateCreatedAfter" select="''"/>
  <xsl:param name="GFilterDatePublishedBefore" select="''"/>
  <xsl:param name="GFilterDatePublishedAfter" select="''"/>
  <xsl:param name="GFilterDateClosedBefore" select="''"/>
  <xsl:param name="GFilterDateClosedAfter" select="''"/>
  <xsl:param name="GFilterClosed" select="''"/>
  <xsl:param name="GFilterPublished" select="''"/>
  <xsl:param name="GFilterEventAllEvents" select="''"/>
  <xsl:param name="GFilterEventStandardReverse" select="''"/>
  <xsl:param name="GFilterEventSealedBidReverse" select="''"/>
  <xsl:param name="GFilterEventStandardForward" select="''"/>
  <xsl:param name="GFilterEventSealedBidForward" select="''"/>
  <xsl:param name="GFilterEventNoLiveEvent" select="''"/>

  <xsl:variable name="Projects" select="//qn:reportproject[
      ($GFilterClosed = '' or @closed = $GFilterClosed) and
      ($GFilterPublished = '' or @published = $GFilterPublished) and
      ($GFilterEventAllEvents = '1' or @eventtypeid = $GFilterEventStandardReverse or
       @eventtypeid = $GFilterEventSealedBidReverse or @eventtypeid = $GFilterEventStandardForward or
       @eventtypeid = $GFilterEventSealedBidForward or @eventtypeid = $GFilterEventNoLiveEvent) and
      ($GFilterLiveEventStartDateBefore = '' or (@liveeventstartdate != '' and translate(substring(@liveeventstartdate, 1, 19), '-:T', '') &lt; translate(substring($GFilterLiveEventStartDateBefore, 1, 19), '-:T', ''))) and
      ($GFilterLiveEventStartDateAfter = '' or (@liveeventstartdate != '' and translate(substring(@liveeventstartdate, 1, 19), '-:T', '') &gt; translate(substring($GFilterLiveEventStartDateAfter, 1, 19), '-:T', ''))) and
      ($GFilterLiveEventEndDateBefore = '' or (@liveeventenddate != '' and translate(substring(@liveeventenddate, 1, 19), '-:T', '') &lt; translate(substring($GFilterLiveEventEndDateBefore, 1, 19), '-:T', ''))) and
      ($GFilterLiveEventEndDateAfter = '' or (@liveeventenddate != '' and translate(substring(@liveeventenddate, 1, 19), '-:T', '') &gt; translate(substring($GFilterLiveEventEndDateAfter, 1, 19), '-:T', ''))) and
      ($GFilterDateCreatedBefore = '' or (@datecreated != '' and translate(substring(@datecreated, 1, 19), '-:T', '') &lt; translate(substring($GFilterDateCreatedBefore, 1, 19), '-:T', ''))) and
      ($GFilterDateCreatedAfter = '' or (@datecreated != '' and translate(substring(@datecreated, 1, 19), '-:T', '') &gt; translate(substring($GFilterDateCreatedAfter, 1, 19), '-:T', ''))) and
      ($GFilterDatePublishedBefore = '' or (@datepublished != '' and translate(substring(@datepublished, 1, 19), '-:T', '') &lt; translate(substring($GFilterDatePublishedBefore, 1, 19), '-:T', ''))) and
      ($GFilterDatePublishedAfter = '' or (@datepublished != '' and translate(substring(@datepublished, 1, 19), '-:T', '') &gt; translate(substring($GFilterDatePublishedAfter, 1, 19), '-:T', ''))) and
      ($GFilterDateClosedBefore = '' or (@dateclosed != '' and translate(substring(@dateclosed, 1, 19), '-:T', '') &lt; translate(substring($GFilterDateClosedBefore, 1, 19), '-:T', ''))) and
      ($GFilterDateClosedAfter = '' or (@dateclosed != '' and translate(substring(@dateclosed, 1, 19), '-:T', '') &gt; translate(substring($GFilterDateClosedAfter, 1, 19), '-:T', '')))]"/>

  <xsl:variable name="CurrencySymbol">
    <xsl:choose>
      <xsl:when test="$GCurrency"><xsl:value-of select="$GCurrency/@currencysymbol"/></xsl:when>
      <xsl:otherwise>$</xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <xsl:template name="Head">
    <xsl:param name="Title"/>
    <head>
      <title><xsl:value-of select="$Title"/></title>
      <link rel="stylesheet" type="text/css" href="../../styles/quarnel.css"/>
      <style type="text/css">
        body { margin: 8px; font-family: "Segoe UI", Tahoma, sans-serif; font-size: 9pt; }
        h1 { font-size: 13pt; margin: 0 0 2px 0; }
        p.Sub { color: #666666; margin: 0 0 8px 0; }
        table.Report { border-collapse: collapse; margin-top: 8px; }
        table.Report th { text-align: left; border-bottom: 1px solid #999999; padding: 2px 8px 2px 0; }
        table.Report td { padding: 2px 8px 2px 0; }
        td.Amount, th.Amount { text-align: right; }
      </style>
    </head>
  </xsl:template>

  <xsl:template name="Amount">
    <xsl:param name="Value"/>
    <xsl:value-of select="concat($CurrencySymbol, format-number($Value, '#,##0'))"/>
  </xsl:template>

  <xsl:template name="Chart">
    <xsl:param name="File"/>
    <!-- An absolute path: the browser serves the graph folder beside its web root. -->
    <img src="{concat($GraphImagesPath, $File)}" alt=""/>
  </xsl:template>
</xsl:stylesheet>
