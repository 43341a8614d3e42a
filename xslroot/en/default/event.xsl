<?xml version="1.0" encoding="UTF-8"?>
<!-- A project (or a request for information): its facts and what it holds. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">
  <xsl:include href="common.xsl"/>

  <xsl:template match="qn:event | qn:rfi" mode="title">
    <xsl:value-of select="concat(@eventid, ' ', @name)"/>
  </xsl:template>

  <xsl:template match="qn:event | qn:rfi" mode="content">
    <table class="properties">
      <xsl:call-template name="row"><xsl:with-param name="label">Project id</xsl:with-param><xsl:with-param name="value" select="@eventid"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Name</xsl:with-param><xsl:with-param name="value" select="@name"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Status</xsl:with-param><xsl:with-param name="value" select="@eventstatus"/></xsl:call-template>
      <xsl:call-template name="row"><xsl:with-param name="label">Description</xsl:with-param><xsl:with-param name="value" select="@description"/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Projected savings</xsl:with-param><xsl:with-param name="value" select="@projectedsavings"/><xsl:with-param name="currency" select="."/></xsl:call-template>
      <xsl:call-template name="amount-row"><xsl:with-param name="label">Implemented savings</xsl:with-param><xsl:with-param name="value" select="@implementedsavings"/><xsl:with-param name="currency" select="."/></xsl:call-template>
    </table>
    <xsl:if test="@received = 'false'">
      <xsl:call-template name="empty"><xsl:with-param name="text">The project has not been fetched yet.</xsl:with-param></xsl:call-template>
    </xsl:if>
    <ul class="links">
      <xsl:if test="qn:lotgroups">
        <li>
          <xsl:call-template name="node-link">
            <xsl:with-param name="target">event</xsl:with-param>
            <xsl:with-param name="context">qn:lotgroups</xsl:with-param>
            <xsl:with-param name="text" select="concat('Lots (', count(qn:lotgroups/qn:lotgroup/qn:lot), ')')"/>
          </xsl:call-template>
        </li>
      </xsl:if>
      <xsl:if test="qn:attendees">
        <li>
          <xsl:call-template name="node-link">
            <xsl:with-param name="target">event</xsl:with-param>
            <xsl:with-param name="context">qn:attendees</xsl:with-param>
            <xsl:with-param name="text">Attendees</xsl:with-param>
          </xsl:call-template>
        </li>
      </xsl:if>
      <xsl:if test="qn:eventpackage/qn:documents">
        <li>
          <xsl:call-template name="node-link">
            <xsl:with-param name="target">event</xsl:with-param>
            <xsl:with-param name="context">qn:eventpackage/qn:documents</xsl:with-param>
            <xsl:with-param name="text">Documents</xsl:with-param>
          </xsl:call-template>
        </li>
      </xsl:if>
      <xsl:if test="qn:eventforum">
        <li>
          <xsl:call-template name="node-link">
            <xsl:with-param name="target">event</xsl:with-param>
            <xsl:with-param name="context">qn:eventforum</xsl:with-param>
            <xsl:with-param name="text">Forum</xsl:with-param>
          </xsl:call-template>
        </li>
      </xsl:if>
    </ul>
    <!-- The project's activities in which attendees answer for themselves. -->
    <xsl:variable name="answerable" select="qn:eventworkflow/qn:workflowactivity[@allowattendeestatuschange = '1']"/>
    <xsl:if test="$answerable">
      <h2>Activities</h2>
      <table class="list">
        <tr><th>Activity</th><th>Starts</th><th>Ends</th><th></th></tr>
        <xsl:for-each select="$answerable">
          <tr>
            <td><xsl:value-of select="@name"/></td>
            <!-- The display processing writes them in the user's date and time format. -->
            <td class="nowrap"><qn:process type="datetime"><xsl:value-of select="@starttime"/></qn:process></td>
            <td class="nowrap"><qn:process type="datetime"><xsl:value-of select="@endtime"/></qn:process></td>
            <td><a class="command" href="#" onclick="return qnAction('ActionEditActivityResponse', '{number(@workflowactivityid)}')">Respond...</a></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
