<?xml version="1.0" encoding="UTF-8"?>
<!-- Project Summary: the filtered projects by status, as a chart and a list. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                xmlns:gr="quarnel-graph" exclude-result-prefixes="qn">
  <xsl:include href="filters.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <html>
      <xsl:call-template name="Head"><xsl:with-param name="Title" select="'Project Summary'"/></xsl:call-template>
      <body id="ProjectSummary">
        <h1>Project Summary</h1>
        <p class="Sub"><xsl:value-of select="count($Projects)"/> projects</p>
        <gr:graph filename="projectsummary.png" width="420" height="220" title="Projects by status">
          <gr:legend visible="false"/>
          <gr:series type="bar" color="#336699">
            <gr:data>
              <gr:value name="Unpublished" value="{count($Projects[@published = '0'])}"/>
              <gr:value name="Open" value="{count($Projects[@published = '1' and @closed = '0'])}"/>
              <gr:value name="Closed" value="{count($Projects[@closed = '1'])}"/>
            </gr:data>
          </gr:series>
        </gr:graph>
        <xsl:call-template name="Chart"><xsl:with-param name="File" select="'projectsummary.png'"/></xsl:call-template>
        <table class="Report">
          <tr><th>Project</th><th>Name</th><th>Owner</th><th>Created</th><th>Status</th><th class="Amount">Baseline</th></tr>
          <xsl:for-each select="$Projects">
            <tr>
              <td><xsl:value-of select="@eventid"/></td>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:value-of select="@ownername"/></td>
              <td><xsl:value-of select="substring(@datecreated, 1, 10)"/></td>
              <td>
                <xsl:choose>
                  <xsl:when test="@closed = '1'">Closed</xsl:when>
                  <xsl:when test="@published = '1'">Open</xsl:when>
                  <xsl:otherwise>Unpublished</xsl:otherwise>
                </xsl:choose>
              </td>
              <td class="Amount"><xsl:call-template name="Amount"><xsl:with-param name="Value" select="@baseline"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
