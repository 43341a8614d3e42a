<?xml version="1.0" encoding="UTF-8"?>
<!-- The live values of a project's page while its live event runs. The page is written once;
     each qn:element below fills the page element of its name, and the renderer pushes only the
     values that changed. Input: qn:parseelements (servertime, actiontime, userid, companyid,
     updateall, workingdirectory, and on a full update the fields of the page's parser form).
     Parameter event: the project's qn:event element with its lot groups, lots and bid
     histories. Page elements: quarnelvariables_servertime, liveeventstatus, and per lot group
     lotgroupstatus_<internallotgroupid>, per lot lotbidcount_<internallotid> and
     lotlastbid_<internallotid>. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes" indent="yes"/>

  <xsl:param name="event"/>
  <xsl:param name="GPermissionsXML"/>

  <!-- An ISO date-time as a number that orders like the time itself. -->
  <xsl:template name="instant">
    <xsl:param name="iso"/>
    <xsl:value-of select="number(translate(substring($iso, 1, 19), '-:T', ''))"/>
  </xsl:template>

  <xsl:template match="/">
    <xsl:variable name="parameters" select="qn:parseelements"/>
    <xsl:variable name="now">
      <xsl:call-template name="instant">
        <xsl:with-param name="iso" select="$parameters/@servertime"/>
      </xsl:call-template>
    </xsl:variable>
    <qn:display>
      <qn:element name="quarnelvariables_servertime" type="datetime">
        <qn:param name="datetime"><xsl:value-of select="$parameters/@servertime"/></qn:param>
      </qn:element>
      <qn:element name="liveeventstatus">
        <xsl:choose>
          <xsl:when test="string($event/@pausedatetime)">Paused</xsl:when>
          <xsl:otherwise>Running</xsl:otherwise>
        </xsl:choose>
      </qn:element>
      <xsl:for-each select="$event/qn:lotgroups/qn:lotgroup[string(@internallotgroupid)]">
        <xsl:variable name="start">
          <xsl:call-template name="instant"><xsl:with-param name="iso" select="@starttime"/></xsl:call-template>
        </xsl:variable>
        <xsl:variable name="end">
          <xsl:call-template name="instant"><xsl:with-param name="iso" select="@endtime"/></xsl:call-template>
        </xsl:variable>
        <qn:element name="lotgroupstatus_{@internallotgroupid}">
          <xsl:choose>
            <xsl:when test="string($event/@pausedatetime)">Paused</xsl:when>
            <xsl:when test="$now &lt; $start">Not yet open</xsl:when>
            <xsl:when test="$now &lt; $end">Open</xsl:when>
            <xsl:otherwise>Closed</xsl:otherwise>
          </xsl:choose>
        </qn:element>
      </xsl:for-each>
      <xsl:for-each select="$event/qn:lotgroups/qn:lotgroup/qn:lot[string(@internallotid)]">
        <qn:element name="lotbidcount_{@internallotid}">
          <xsl:value-of select="count(qn:bidhistory/qn:bid)"/>
        </qn:element>
        <qn:element name="lotlastbid_{@internallotid}">
          <xsl:value-of select="qn:bidhistory/qn:bid[last()]/@bidamount"/>
        </qn:element>
      </xsl:for-each>
    </qn:display>
  </xsl:template>
</xsl:stylesheet>
