<?xml version="1.0" encoding="UTF-8"?>
<!-- The workflow at a glance: how far each activity is (attendees by status), the triggers, the
     executions that wait for approval and the next scheduled trigger times. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:include href="common.xsl"/>

  <xsl:template match="*" mode="title">Overview</xsl:template>

  <xsl:template match="*" mode="content">
    <xsl:variable name="pending" select="$triggers/qn:triggerpendingqueue/qn:triggerpendingitem"/>
    <table class="facts">
      <tr><th>Activities</th><td><xsl:value-of select="count($activities)"/> (<xsl:value-of select="count($activities[string(@completiontime)])"/> complete)</td></tr>
      <tr><th>Attendees</th><td><xsl:value-of select="count($attendees)"/></td></tr>
      <tr><th>Triggers</th><td><xsl:value-of select="count($triggers)"/></td></tr>
      <tr>
        <th>Waiting for approval</th>
        <td>
          <xsl:choose>
            <xsl:when test="$pending">
              <xsl:call-template name="link">
                <xsl:with-param name="action" select="'trigger'"/>
                <xsl:with-param name="data" select="concat('context=@workflowtriggerid=&quot;', $pending[1]/../../@workflowtriggerid, '&quot;')"/>
                <xsl:with-param name="text" select="concat(count($pending), ' executions')"/>
              </xsl:call-template>
            </xsl:when>
            <xsl:otherwise>none</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
    </table>
    <h2>Activities</h2>
    <table class="list">
      <tr><th>Activity</th><th>Type</th><th>Progress</th><th>Attendees by status</th></tr>
      <xsl:for-each select="$activities">
        <xsl:sort select="@starttime"/>
        <xsl:variable name="activity" select="."/>
        <tr>
          <xsl:call-template name="activity-context"/>
          <td>
            <xsl:call-template name="link">
              <xsl:with-param name="action" select="'workflow'"/>
              <xsl:with-param name="data" select="concat('context=qn:workflowactivity[@workflowactivityid=&quot;', @workflowactivityid, '&quot;]')"/>
              <xsl:with-param name="text" select="@name"/>
            </xsl:call-template>
          </td>
          <td><xsl:call-template name="activity-type"><xsl:with-param name="type" select="@workflowactivitytypeid"/></xsl:call-template></td>
          <td><xsl:call-template name="completion"><xsl:with-param name="activity" select="."/></xsl:call-template></td>
          <td>
            <xsl:for-each select="qn:statuses/qn:status">
              <xsl:sort select="@sortorder" data-type="number"/>
              <xsl:variable name="count" select="count($activity/qn:attendeestatuses/qn:attendeestatus[@workflowactivitystatusid = current()/@workflowactivitystatusid])
                  + (@isdefault = '1') * count($activity/qn:attendeestatuses/qn:nonattendeestatus | $activity/qn:attendeestatuses/qn:attendeestatus[not(string(@workflowactivitystatusid))])"/>
              <span class="count">
                <xsl:call-template name="status-cell"><xsl:with-param name="activity" select="$activity"/><xsl:with-param name="status" select="."/></xsl:call-template>
                <xsl:value-of select="concat(': ', $count)"/>
              </span>
            </xsl:for-each>
          </td>
        </tr>
      </xsl:for-each>
    </table>
    <h2>Scheduled trigger times</h2>
    <xsl:variable name="times" select="$triggers/qn:triggertimes/qn:triggertime"/>
    <xsl:choose>
      <xsl:when test="$times">
        <table class="list">
          <tr><th>Scheduled</th><th>Trigger</th><th>Status</th></tr>
          <xsl:for-each select="$times">
            <xsl:sort select="@scheduleddatetime"/>
            <tr>
              <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="@scheduleddatetime"/></xsl:call-template></td>
              <td><xsl:call-template name="trigger-caption"><xsl:with-param name="trigger" select="../.."/></xsl:call-template></td>
              <td class="status-{@executionstatusid}"><xsl:call-template name="execution-status"><xsl:with-param name="status" select="@executionstatusid"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'No trigger is scheduled.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
