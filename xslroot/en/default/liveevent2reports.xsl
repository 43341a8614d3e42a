<?xml version="1.0" encoding="UTF-8"?>
<!-- The report list of a live event. Input: <root userid=".."> around the qn:liveevent2reports
     element with its qn:liveevent2report children (reportid, qn:url). Output: an element whose
     href is the base folder of the report pages and one qn:liveevent2report per report to keep,
     carrying the attributes to set on it (its name above all); reports not named are dropped. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" encoding="UTF-8"/>

  <xsl:param name="event"/>
  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <qn:liveevent2reports href="default/">
      <xsl:apply-templates select="//qn:liveevent2report"/>
    </qn:liveevent2reports>
  </xsl:template>

  <xsl:template match="qn:liveevent2report">
    <xsl:variable name="name">
      <xsl:choose>
        <xsl:when test="@reportid = 1">Bid History</xsl:when>
        <xsl:when test="@reportid = 2">Lot Summary</xsl:when>
        <xsl:when test="@reportid = 3">Ranking</xsl:when>
        <xsl:when test="@reportid = 4">Attendee Activity</xsl:when>
        <xsl:when test="@reportid = 12">Award Summary</xsl:when>
        <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="string($name) != ''">
      <qn:liveevent2report reportid="{@reportid}" name="{$name}"/>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
