<?xml version="1.0" encoding="UTF-8"?>
<!-- The project's triggers (the Triggers node) or one trigger with its scheduled times and the
     executions that wait for approval. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
    exclude-result-prefixes="qn">

  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:triggers" mode="title">Triggers</xsl:template>
  <xsl:template match="qn:trigger" mode="title">
    <xsl:call-template name="trigger-caption"><xsl:with-param name="trigger" select="."/></xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:triggers" mode="content">
    <xsl:variable name="listed" select="qn:trigger[not(@deleted = 'true')]"/>
    <xsl:choose>
      <xsl:when test="$listed">
        <table class="list">
          <tr><th>Trigger</th><th>Type</th><th>Activity</th><th>Action</th><th>Execution</th><th>Waiting</th></tr>
          <xsl:for-each select="$listed">
            <tr data-context="{concat('qn:triggers/qn:trigger[@workflowtriggerid=&quot;', @workflowtriggerid, '&quot;]')}">
              <td>
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'trigger'"/>
                  <xsl:with-param name="data" select="concat('context=@workflowtriggerid=&quot;', @workflowtriggerid, '&quot;')"/>
                  <xsl:with-param name="text"><xsl:call-template name="trigger-caption"><xsl:with-param name="trigger" select="."/></xsl:call-template></xsl:with-param>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="$WorkflowINI/qn:workflowtriggertype[@workflowtriggertypeid = current()/@workflowtriggertypeid]/@name"/></td>
              <td><xsl:value-of select="$activities[@workflowactivityid = current()/@workflowactivityid]/@name"/></td>
              <td><xsl:call-template name="action-text"/></td>
              <td><xsl:call-template name="execution-mode"><xsl:with-param name="mode" select="@executionmodeid"/></xsl:call-template></td>
              <td class="number"><xsl:value-of select="count(qn:triggerpendingqueue/qn:triggerpendingitem)"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'The project has no triggers.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
    <h2>Waiting for approval</h2>
    <xsl:call-template name="pending">
      <xsl:with-param name="items" select="$listed/qn:triggerpendingqueue/qn:triggerpendingitem"/>
      <xsl:with-param name="withTrigger" select="true()"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:trigger" mode="content">
    <xsl:variable name="type" select="$WorkflowINI/qn:workflowtriggertype[@workflowtriggertypeid = current()/@workflowtriggertypeid]"/>
    <xsl:variable name="activity" select="$activities[@workflowactivityid = current()/@workflowactivityid]"/>
    <table class="facts">
      <tr><th>Type</th><td><xsl:value-of select="$type/@name"/></td></tr>
      <tr><th>Activity</th><td><xsl:value-of select="$activity/@name"/></td></tr>
      <xsl:if test="not($type/@isscheduled = '1')">
        <tr>
          <th>Fires when</th>
          <td>
            <xsl:variable name="position" select="number(@objectstatusid) + 1"/>
            <xsl:value-of select="$type/qn:workflowtriggerstatuses/qn:workflowtriggerstatus[position() = $position]/@name"/>
          </td>
        </tr>
      </xsl:if>
      <tr><th>Action</th><td><xsl:call-template name="action-text"/></td></tr>
      <tr><th>Receivers</th><td><xsl:call-template name="receivers"><xsl:with-param name="activity" select="$activity"/></xsl:call-template></td></tr>
      <tr><th>Execution</th><td><xsl:call-template name="execution-mode"><xsl:with-param name="mode" select="@executionmodeid"/></xsl:call-template></td></tr>
    </table>
    <xsl:if test="$canEdit">
      <p>
        <xsl:call-template name="link">
          <xsl:with-param name="action" select="'ActionEditTriggerWebBrowser'"/>
          <xsl:with-param name="data" select="concat('workflowtriggerid=', @workflowtriggerid)"/>
          <xsl:with-param name="text" select="'Edit trigger properties...'"/>
        </xsl:call-template>
      </p>
    </xsl:if>
    <xsl:if test="qn:triggertimes/qn:triggertime">
      <h2>Scheduled times</h2>
      <table class="list">
        <tr><th>Scheduled</th><th>Offset</th><th>Execution</th><th>Status</th><th>Executed</th><th></th></tr>
        <xsl:for-each select="qn:triggertimes/qn:triggertime">
          <xsl:sort select="@scheduleddatetime"/>
          <tr>
            <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="@scheduleddatetime"/></xsl:call-template></td>
            <td class="nowrap"><xsl:call-template name="offset"/></td>
            <td><xsl:call-template name="execution-mode"><xsl:with-param name="mode" select="@executionmodeid"/></xsl:call-template></td>
            <td class="status-{@executionstatusid}"><xsl:call-template name="execution-status"><xsl:with-param name="status" select="@executionstatusid"/></xsl:call-template></td>
            <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="@executiondatetime"/></xsl:call-template></td>
            <td class="nowrap">
              <xsl:if test="$canEdit">
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'ActionEditTriggerTimeWebBrowser'"/>
                  <xsl:with-param name="data" select="concat('workflowtriggertimeid=', @workflowtriggertimeid)"/>
                  <xsl:with-param name="text" select="'Edit...'"/>
                  <xsl:with-param name="class" select="'command'"/>
                </xsl:call-template>
              </xsl:if>
              <xsl:if test="@executionstatusid = 1 or @executionstatusid = 2 or not(string(@executionstatusid))">
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'ActionExecuteTriggerTime'"/>
                  <xsl:with-param name="data" select="concat('workflowtriggertimeid=', @workflowtriggertimeid)"/>
                  <xsl:with-param name="text" select="'Execute now'"/>
                  <xsl:with-param name="class" select="'command'"/>
                </xsl:call-template>
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'ActionCancelTriggerTime'"/>
                  <xsl:with-param name="data" select="concat('workflowtriggertimeid=', @workflowtriggertimeid)"/>
                  <xsl:with-param name="text" select="'Cancel'"/>
                  <xsl:with-param name="class" select="'command'"/>
                </xsl:call-template>
              </xsl:if>
            </td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
    <h2>Waiting for approval</h2>
    <xsl:call-template name="pending">
      <xsl:with-param name="items" select="qn:triggerpendingqueue/qn:triggerpendingitem"/>
      <xsl:with-param name="withTrigger" select="false()"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="action-text">
    <xsl:choose>
      <xsl:when test="@workflowtriggerexecutiontypeid = 1">
        <xsl:text>Send the e-mail </xsl:text>
        <xsl:if test="string(qn:emaildocument/@subject)">"<xsl:value-of select="qn:emaildocument/@subject"/>"</xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="status" select="$activities/qn:statuses/qn:status[@workflowactivitystatusid = current()/@newworkflowactivitystatusid]"/>
        <xsl:text>Set the status to </xsl:text>
        <xsl:choose>
          <xsl:when test="$status"><xsl:value-of select="concat('&quot;', $status/@name, '&quot;')"/></xsl:when>
          <xsl:otherwise>(no status)</xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="receivers">
    <xsl:param name="activity"/>
    <xsl:variable name="groups" select="@attendeegroupsstring"/>
    <xsl:if test="contains($groups, '|executetoperformer|') or @executetoperformer = 1"><div>The attendee whose action fired the trigger</div></xsl:if>
    <xsl:if test="contains($groups, '|isowner=1|')"><div>The project owner</div></xsl:if>
    <xsl:if test="contains($groups, '|isenabled=0|')"><div>Disabled attendees</div></xsl:if>
    <xsl:for-each select="$GPermissionsXML//qn:permissionrole[contains($groups, concat('|', @permissionroleid, '|'))]">
      <div>Role: <xsl:value-of select="@name"/></div>
    </xsl:for-each>
    <xsl:for-each select="qn:triggerattendees/qn:triggerattendee">
      <div><xsl:call-template name="attendee-name"><xsl:with-param name="attendee" select="$attendees[@eventattendeeid = current()/@eventattendeeid]"/></xsl:call-template></div>
    </xsl:for-each>
  </xsl:template>

  <!-- The offset in the unit the trigger-time dialog shows (days are kept). -->
  <xsl:template name="offset">
    <xsl:variable name="days" select="number(@timespan)"/>
    <xsl:variable name="before" select="$days &lt; 0"/>
    <xsl:variable name="size" select="$days * (1 - 2 * $before)"/>
    <xsl:choose>
      <xsl:when test="@timetype = 0"><xsl:value-of select="format-number($size * 1440, '0.##')"/> minutes</xsl:when>
      <xsl:when test="@timetype = 1"><xsl:value-of select="format-number($size * 24, '0.##')"/> hours</xsl:when>
      <xsl:when test="@timetype = 3"><xsl:value-of select="format-number($size div 7, '0.##')"/> weeks</xsl:when>
      <xsl:when test="@timetype = 4"><xsl:value-of select="format-number($size div 30, '0.##')"/> months</xsl:when>
      <xsl:when test="@timetype = 5"><xsl:value-of select="format-number($size div 365, '0.##')"/> years</xsl:when>
      <xsl:otherwise><xsl:value-of select="format-number($size, '0.##')"/> days</xsl:otherwise>
    </xsl:choose>
    <xsl:variable name="type" select="$WorkflowINI/qn:workflowtriggertype[@workflowtriggertypeid = current()/../../@workflowtriggertypeid]"/>
    <xsl:choose>
      <xsl:when test="$before"> before </xsl:when>
      <xsl:otherwise> after </xsl:otherwise>
    </xsl:choose>
    <xsl:choose>
      <xsl:when test="$type/@isactivitystart = '1'">the start</xsl:when>
      <xsl:otherwise>the end</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="pending">
    <xsl:param name="items"/>
    <xsl:param name="withTrigger"/>
    <xsl:choose>
      <xsl:when test="$items">
        <table class="list">
          <tr>
            <xsl:if test="$withTrigger"><th>Trigger</th></xsl:if>
            <th>Attendee</th><th>Waiting since</th><th></th>
          </tr>
          <xsl:for-each select="$items">
            <tr>
              <xsl:if test="$withTrigger"><td><xsl:call-template name="trigger-caption"><xsl:with-param name="trigger" select="../.."/></xsl:call-template></td></xsl:if>
              <td><xsl:call-template name="attendee-name"><xsl:with-param name="attendee" select="$attendees[@eventattendeeid = current()/@eventattendeeid]"/></xsl:call-template></td>
              <td class="nowrap"><xsl:call-template name="datetime"><xsl:with-param name="value" select="@createddatetime"/></xsl:call-template></td>
              <td class="nowrap">
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'ActionExecuteTriggerPendingItem'"/>
                  <xsl:with-param name="data" select="concat('workflowtriggerpendingqueueid=', @workflowtriggerpendingqueueid)"/>
                  <xsl:with-param name="text" select="'Approve'"/>
                  <xsl:with-param name="class" select="'command'"/>
                </xsl:call-template>
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'ActionCancelTriggerPendingItem'"/>
                  <xsl:with-param name="data" select="concat('workflowtriggerpendingqueueid=', @workflowtriggerpendingqueueid)"/>
                  <xsl:with-param name="text" select="'Reject'"/>
                  <xsl:with-param name="class" select="'command'"/>
                </xsl:call-template>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><xsl:call-template name="empty"><xsl:with-param name="text" select="'No execution waits for approval.'"/></xsl:call-template></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
