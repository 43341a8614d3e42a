<?xml version="1.0" encoding="UTF-8"?>
<!-- The heartbeat panel's values. The panel's page (webroot/pulse/pulse.html) is written once;
     each qn:element below fills the page element of its name, so later pulses only change what
     they carry. Input: a qn:pulse block, or the XML of the selected item holding one.
     qn:pulse: live ("true"/"false"), servertime; qn:beat children: username, companyname,
     datetime (ISO, UTC), timediff (seconds since the beat). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes" indent="yes"/>

  <xsl:param name="GPermissionsXML"/>

  <xsl:template match="/">
    <xsl:variable name="pulse" select="(/qn:pulse | /*/qn:pulse)[1]"/>
    <qn:display>
      <xsl:choose>
        <xsl:when test="$pulse">
          <xsl:apply-templates select="$pulse"/>
        </xsl:when>
        <xsl:otherwise>
          <qn:element name="pulsestatus">No heartbeat information for this item.</qn:element>
          <qn:element name="pulsetime"></qn:element>
          <qn:element name="pulsebeats" html="true"><div></div></qn:element>
        </xsl:otherwise>
      </xsl:choose>
    </qn:display>
  </xsl:template>

  <xsl:template match="qn:pulse">
    <qn:element name="pulsestatus">
      <xsl:choose>
        <xsl:when test="@live = 'true'">Live</xsl:when>
        <xsl:otherwise>Not live</xsl:otherwise>
      </xsl:choose>
    </qn:element>
    <qn:element name="pulsetime" type="datetime">
      <xsl:if test="string(@servertime)">
        <qn:param name="datetime"><xsl:value-of select="@servertime"/></qn:param>
      </xsl:if>
    </qn:element>
    <qn:element name="pulsebeats" html="true">
      <table class="beats">
        <tr><th>User</th><th>Company</th><th>Last heartbeat</th></tr>
        <xsl:for-each select="qn:beat">
          <tr>
            <xsl:attribute name="class">
              <xsl:choose>
                <xsl:when test="number(@timediff) &gt; 60">stale</xsl:when>
                <xsl:otherwise>fresh</xsl:otherwise>
              </xsl:choose>
            </xsl:attribute>
            <td><xsl:value-of select="@username"/></td>
            <td><xsl:value-of select="@companyname"/></td>
            <td><xsl:value-of select="@timediff"/> s ago</td>
          </tr>
        </xsl:for-each>
      </table>
    </qn:element>
  </xsl:template>
</xsl:stylesheet>
