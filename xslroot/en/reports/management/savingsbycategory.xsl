<?xml version="1.0" encoding="UTF-8"?>
<!-- Savings by Category: baseline against awarded value of the closed projects, for the selected
     class or category (every project when the report itself is selected). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                xmlns:gr="quarnel-graph" exclude-result-prefixes="qn">
  <xsl:include href="filters.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <xsl:variable name="Closed" select="$Projects[@closed = '1']"/>
    <html>
      <xsl:call-template name="Head"><xsl:with-param name="Title" select="'Savings by Category'"/></xsl:call-template>
      <body id="SavingsByCategory">
        <h1>Savings by Category</h1>
        <p class="Sub">
          <xsl:choose>
            <xsl:when test="qn:reportmanagerreport/@categoryname != ''"><xsl:value-of select="qn:reportmanagerreport/@categoryname"/></xsl:when>
            <xsl:otherwise>All categories</xsl:otherwise>
          </xsl:choose>
          <xsl:text> - </xsl:text><xsl:value-of select="count($Closed)"/> closed projects
        </p>
        <gr:graph filename="savingsbycategory.png" width="420" height="220" title="Baseline and awarded">
          <gr:series type="bar" title="Baseline" color="#999999">
            <gr:data>
              <xsl:for-each select="$Closed"><gr:value name="{@eventid}" value="{@baseline}"/></xsl:for-each>
            </gr:data>
          </gr:series>
          <gr:series type="bar" title="Awarded" color="#336699">
            <gr:data>
              <xsl:for-each select="$Closed"><gr:value name="{@eventid}" value="{@awarded}"/></xsl:for-each>
            </gr:data>
          </gr:series>
        </gr:graph>
        <xsl:call-template name="Chart"><xsl:with-param name="File" select="'savingsbycategory.png'"/></xsl:call-template>
        <table class="Report">
          <tr><th>Project</th><th>Name</th><th class="Amount">Baseline</th><th class="Amount">Awarded</th><th class="Amount">Savings</th></tr>
          <xsl:for-each select="$Closed">
            <tr>
              <td><xsl:value-of select="@eventid"/></td>
              <td><xsl:value-of select="@name"/></td>
              <td class="Amount"><xsl:call-template name="Amount"><xsl:with-param name="Value" select="@baseline"/></xsl:call-template></td>
              <td class="Amount"><xsl:call-template name="Amount"><xsl:with-param name="Value" select="@awarded"/></xsl:call-template></td>
              <td class="Amount"><xsl:call-template name="Amount"><xsl:with-param name="Value" select="@baseline - @awarded"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </body>
    </html>
  </xsl:template>
</xsl:stylesheet>
