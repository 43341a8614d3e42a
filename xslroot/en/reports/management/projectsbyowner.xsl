<?xml version="1.0" encoding="UTF-8"?>
<!-- Projects by Owner: how many of the filtered projects each owner holds. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                xmlns:gr="quarnel-graph" exclude-result-prefixes="qn">
  <xsl:include href="filters.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <!-- One project per owner of the answer; owners without a filtered project are skipped. -->
    <xsl:variable name="Owners" select="//qn:reportproject[not(@ownerid = preceding-sibling::qn:reportproject/@ownerid)]"/>
    <html>
      <xsl:call-template name="Head"><xsl:with-param name="Title" select="'Projects by Owner'"/></xsl:call-template>
      <body id="ProjectsByOwner">
        <h1>Projects by Owner</h1>
        <p class="Sub"><xsl:value-of select="count($Projects)"/> projects</p>
        <gr:graph filename="projectsbyowner.png" width="420" height="220" title="Projects per owner">
          <gr:legend visible="false"/>
          <gr:series type="bar" color="#669933">
            <gr:data>
              <xsl:for-each select="$Owners">
                <xsl:variable name="Owner" select="@ownerid"/>
                <xsl:if test="$Projects[@ownerid = $Owner]">
                  <gr:value name="{@ownername}" value="{count($Projects[@ownerid = $Owner])}"/>
                </xsl:if>
              </xsl:for-each>
            </gr:data>
          </gr:series>
        </gr:graph>
        <xsl:call-template name="Chart"><xsl:with-param name="File" select="'projectsbyowner.png'"/></xsl:call-template>
        <table class="Report">
          <tr><th>Owner</th><th class="Amount">Projects</th><th class="Amount">Baseline</th></tr>
          <xsl:for-each select="$Owners">
            <xsl:variable name="Owner" select="@ownerid"/>
            <xsl:if test="$Projects[@ownerid = $Owner]">
            <tr>
              <td><xsl:value-of select="@ownername"/></td>
              <td class="Amount"><xsl:value-of select="count($Projects[@ownerid = $Owner])"/></td>
              <td class="Amount"><xsl:call-template name="Amount"><xsl:with-param name="Value" select="sum($Projects[@ownerid = $Owner]/@baseline)"/></xsl:call-template></td>
            </tr>
            </xsl:if>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
