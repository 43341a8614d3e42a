<?xml version="1.0" encoding="UTF-8"?>
<!-- The project's attendees (the Attendees node) or one attendee with his or her statuses in the
     activities and notes (an attendee node, its Statuses and Notes nodes, a note of it). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:workflow" mode="title">Attendees</xsl:template>
  <xsl:template match="*" mode="title">
    <xsl:variable name="id" select="@eventattendeeid"/>
    <xsl:call-template name="attendee-name"><xsl:with-param name="attendee" select="$attendees[@eventattendeeid = $id]"/></xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:workflow" mode="content">
    <xsl:choose>
      <xsl:when test="$attendees">
        <table class="list">
          <tr><th>Attendee</th><th>E-mail</th><th>Phone</th><th>Activities</th><th>Complete</th></tr>
          <xsl:for-each select="$attendees">
            <xsl:variable name="id" select="@eventattendeeid"/>
            <xsl:variable name="mine" select="$activities/qn:attendeestatuses/*[@eventattendeeid = $id]"/>
            <tr>
              <td>
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'attendees'"/>
                  <xsl:with-param name="data" select="concat('context=qn:attendee[@eventattendeeid=&quot;', $id, '&quot;]')"/>
                  <xsl:with-param name="text"><xsl:call-template name="attendee-name"><xsl:with-param name="attendee" select="."/></xsl:call-template></xsl:with-param>
                </xsl:call-template>
                <xsl:if test="@isowner = '1'"><span class="note"> (owner)</span></xsl:if>
                <xsl:if test="@isenabled = '0'"><span class="note"> (disabled)</span></xsl:if>
              </td>
              <td><xsl:call-template name="email-link"><xsl:with-param name="attendee" select="."/></xsl:call-template></td>
              <td><xsl:value-of select="@phone"/></td>
              <td class="number"><xsl:value-of select="count($mine)"/></td>
              <td class="number">
                <xsl:value-of select="count($mine[self::qn:attendeestatus][@workflowactivitystatusid = ../../qn:statuses/qn:status[@workflowactivitystatuslevelid = '0']/@workflowactivitystatusid])"/>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'The project has no attendees.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="*" mode="content">
    <xsl:variable name="id" select="@eventattendeeid"/>
    <xsl:variable name="attendee" select="$attendees[@eventattendeeid = $id]"/>
    <table class="facts">
      <tr><th>Company</th><td><xsl:value-of select="$attendee/@companyname"/></td></tr>
      <tr><th>Name</th><td><xsl:value-of select="concat($attendee/@firstname, ' ', $attendee/@lastname)"/></td></tr>
      <tr><th>E-mail</th><td><xsl:call-template name="email-link"><xsl:with-param name="attendee" select="$attendee"/></xsl:call-template></td></tr>
      <tr><th>Phone</th><td><xsl:value-of select="$attendee/@phone"/></td></tr>
    </table>
    <h2>Statuses</h2>
    <xsl:variable name="statuses" select="$activities/qn:attendeestatuses/*[@eventattendeeid = $id]"/>
    <xsl:choose>
      <xsl:when test="$statuses">
        <table class="list">
          <tr><th>Activity</th><th>Status</th><th>Set</th><th>Notes</th></tr>
          <xsl:for-each select="$statuses">
            <xsl:variable name="activity" select="ancestor::qn:workflowactivity"/>
            <tr>
              <td>
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'workflow'"/>
                  <xsl:with-param name="data" select="concat('context=qn:workflowactivity[@workflowactivityid=&quot;', $activity/@workflowactivityid, '&quot;]')"/>
                  <xsl:with-param name="text" select="$activity/@name"/>
                </xsl:call-template>
              </td>
              <td><xsl:call-template name="status-cell"><xsl:with-param name="activity" select="$activity"/><xsl:with-param name="status" select="self::qn:attendeestatus"/></xsl:call-template></td>
              <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="@statusdatetime"/></xsl:call-template></td>
              <td><xsl:call-template name="br-text"><xsl:with-param name="text" select="@notes"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'This attendee takes part in no activity.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
    <h2>Notes</h2>
    <xsl:call-template name="notes">
      <xsl:with-param name="notes" select="$workflow/qn:workflownote[@eventattendeeid = $id and not(@deleted = 'true')]"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="email-link">
    <xsl:param name="attendee"/>
    <xsl:if test="string($attendee/@email)">
      <xsl:call-template name="link">
        <xsl:with-param name="action" select="'ActionEmailAttendee'"/>
        <xsl:with-param name="data" select="concat('eventattendeeid=', $attendee/@eventattendeeid, '&amp;email=', $attendee/@email)"/>
        <xsl:with-param name="text" select="$attendee/@email"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
