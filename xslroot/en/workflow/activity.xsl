<?xml version="1.0" encoding="UTF-8"?>
<!-- One activity: the activity node, its Statuses and Notes nodes, an attendee's status in it and
     its notes all show the activity the element belongs to. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:include href="common.xsl"/>

  <xsl:template match="*" mode="title">
    <xsl:value-of select="ancestor-or-self::qn:workflowactivity/@name"/>
  </xsl:template>

  <xsl:template match="*" mode="content">
    <xsl:variable name="activity" select="ancestor-or-self::qn:workflowactivity"/>
    <xsl:variable name="selected" select="self::qn:attendeestatus | self::qn:nonattendeestatus"/>
    <table class="facts">
      <tr><th>Type</th><td><xsl:call-template name="activity-type"><xsl:with-param name="type" select="$activity/@workflowactivitytypeid"/></xsl:call-template></td></tr>
      <tr>
        <th>Start</th>
        <td>
          <xsl:call-template name="datetime"><xsl:with-param name="value" select="$activity/@starttime"/></xsl:call-template>
          <xsl:if test="$canEdit">
            <xsl:call-template name="link">
              <xsl:with-param name="action" select="'ActionActivityDateTimeBrowser'"/>
              <xsl:with-param name="data" select="concat('workflowactivityid=', $activity/@workflowactivityid)"/>
              <xsl:with-param name="text" select="'Change...'"/>
              <xsl:with-param name="class" select="'command'"/>
            </xsl:call-template>
          </xsl:if>
        </td>
      </tr>
      <tr><th>End</th><td><xsl:call-template name="datetime"><xsl:with-param name="value" select="$activity/@endtime"/></xsl:call-template></td></tr>
      <tr><th>Duration</th><td><xsl:call-template name="days"><xsl:with-param name="value" select="$activity/@duration"/></xsl:call-template></td></tr>
      <tr><th>Progress</th><td><xsl:call-template name="completion"><xsl:with-param name="activity" select="$activity"/></xsl:call-template></td></tr>
      <tr>
        <th>Status changes</th>
        <td>
          <xsl:choose>
            <xsl:when test="$activity/@allowattendeestatuschange = 1">Each attendee sets his or her own status</xsl:when>
            <xsl:otherwise>Only project administrators set statuses</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
      <xsl:if test="string($activity/@description)">
        <tr><th>Description</th><td><xsl:call-template name="br-text"><xsl:with-param name="text" select="$activity/@description"/></xsl:call-template></td></tr>
      </xsl:if>
    </table>

    <xsl:if test="$activity/qn:prerequisites/qn:prerequisite">
      <h2>Prerequisites</h2>
      <ul>
        <xsl:for-each select="$activity/qn:prerequisites/qn:prerequisite">
          <xsl:variable name="before" select="$activities[@workflowactivityid = current()/@prerequisiteactivityid]"/>
          <li>
            <xsl:call-template name="link">
              <xsl:with-param name="action" select="'workflow'"/>
              <xsl:with-param name="data" select="concat('context=qn:workflowactivity[@workflowactivityid=&quot;', $before/@workflowactivityid, '&quot;]')"/>
              <xsl:with-param name="text" select="$before/@name"/>
            </xsl:call-template>
            <xsl:if test="@conflict = 'true'"><span class="overdue"> starts before this prerequisite is complete</span></xsl:if>
          </li>
        </xsl:for-each>
      </ul>
    </xsl:if>

    <h2>Attendees</h2>
    <xsl:variable name="statuses" select="$activity/qn:attendeestatuses/qn:attendeestatus | $activity/qn:attendeestatuses/qn:nonattendeestatus"/>
    <xsl:choose>
      <xsl:when test="$statuses">
        <table class="list">
          <tr><th>Attendee</th><th>Status</th><th>Set</th><th>Notes</th><th></th></tr>
          <xsl:for-each select="$statuses">
            <xsl:variable name="attendee" select="$attendees[@eventattendeeid = current()/@eventattendeeid]"/>
            <tr data-context="{concat('qn:workflowactivity[@workflowactivityid=&quot;', $activity/@workflowactivityid, '&quot;]/qn:attendeestatuses/*[@eventattendeeid=&quot;', @eventattendeeid, '&quot;]')}">
              <xsl:if test="count(. | $selected) = count($selected) and $selected"><xsl:attribute name="class">selected</xsl:attribute></xsl:if>
              <td><xsl:call-template name="attendee-name"><xsl:with-param name="attendee" select="$attendee"/></xsl:call-template></td>
              <td><xsl:call-template name="status-cell"><xsl:with-param name="activity" select="$activity"/><xsl:with-param name="status" select="self::qn:attendeestatus"/></xsl:call-template></td>
              <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="@statusdatetime"/></xsl:call-template></td>
              <td><xsl:call-template name="br-text"><xsl:with-param name="text" select="@notes"/></xsl:call-template></td>
              <td class="nowrap">
                <xsl:if test="$canEdit">
                  <xsl:call-template name="link">
                    <xsl:with-param name="action" select="'ActionEditAttendeeStatus'"/>
                    <xsl:with-param name="data" select="concat('workflowactivityid=', $activity/@workflowactivityid, '&amp;eventattendeeid=', @eventattendeeid)"/>
                    <xsl:with-param name="text" select="'Set status...'"/>
                    <xsl:with-param name="class" select="'command'"/>
                  </xsl:call-template>
                </xsl:if>
                <xsl:if test="string($attendee/@email)">
                  <xsl:call-template name="link">
                    <xsl:with-param name="action" select="'ActionEmailAttendee'"/>
                    <xsl:with-param name="data" select="concat('eventattendeeid=', @eventattendeeid, '&amp;email=', $attendee/@email)"/>
                    <xsl:with-param name="text" select="'E-mail...'"/>
                    <xsl:with-param name="class" select="'command'"/>
                  </xsl:call-template>
                </xsl:if>
              </td>
            </tr>
          </xsl:for-each>
        </table>
        <p>
          <xsl:call-template name="link">
            <xsl:with-param name="action" select="'ActionEmailAttendee'"/>
            <xsl:with-param name="text" select="'E-mail all attendees of this activity...'"/>
          </xsl:call-template>
        </p>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'No attendee takes part in this activity.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>

    <h2>Statuses</h2>
    <table class="list">
      <tr><th>Status</th><th>Level</th><th>Attendees</th></tr>
      <xsl:for-each select="$activity/qn:statuses/qn:status">
        <xsl:sort select="@sortorder" data-type="number"/>
        <xsl:variable name="id" select="@workflowactivitystatusid"/>
        <tr>
          <td>
            <xsl:call-template name="status-cell">
              <xsl:with-param name="activity" select="$activity"/>
              <xsl:with-param name="status" select="."/>
            </xsl:call-template>
            <xsl:if test="@isdefault = '1'"><span class="note"> (default)</span></xsl:if>
          </td>
          <td><xsl:choose><xsl:when test="@workflowactivitystatuslevelid = 0">Complete</xsl:when><xsl:otherwise>Incomplete</xsl:otherwise></xsl:choose></td>
          <td class="number">
            <xsl:value-of select="count($activity/qn:attendeestatuses/qn:attendeestatus[@workflowactivitystatusid = $id])
                + (@isdefault = '1') * count($activity/qn:attendeestatuses/qn:nonattendeestatus | $activity/qn:attendeestatuses/qn:attendeestatus[not(string(@workflowactivitystatusid))])"/>
          </td>
        </tr>
      </xsl:for-each>
    </table>

    <h2>Notes</h2>
    <xsl:call-template name="notes">
      <xsl:with-param name="notes" select="$activity/qn:workflownotes/qn:workflownote[not(@deleted = 'true')]"/>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
