<?xml version="1.0" encoding="UTF-8"?>
<!-- The dashboard of a tree node: its statistics (qn:contractstatistics: counts, unread, by type,
     owner and state, the important and to-do contracts and those assigned to the user), drawn as
     figures, bars and lists. GFusionChartsInfo names the chart component, which this page does
     not need. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GTimestamp"/>
  <xsl:param name="GFusionChartsInfo"/>
  <xsl:param name="GPermissionRoles"/>
  <xsl:param name="GBaseSubdomainPermissions"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <!-- The shown node is the context. -->
  <xsl:template match="*">
    <xsl:variable name="statistics" select="(qn:contractstatistics | qn:contractsearch/qn:contractstatistics)[1]"/>
    <xsl:call-template name="page">
      <xsl:with-param name="title">Dashboard</xsl:with-param>
      <xsl:with-param name="content">
        <xsl:choose>
          <xsl:when test="$statistics">
            <xsl:apply-templates select="$statistics"/>
          </xsl:when>
          <xsl:otherwise><p class="none">Select My Contracts, All Contracts, a folder, a saved search or a filter to see its figures.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contractstatistics">
    <xsl:variable name="total" select="number(@contractcount)"/>
    <div class="figure">Contracts<b><xsl:value-of select="@contractcount"/></b></div>
    <div class="figure">Unread<b><xsl:value-of select="@unreadcount"/></b></div>
    <xsl:if test="qn:importantcontracts | qn:todocontracts">
      <div class="figure">Important<b><xsl:value-of select="count(qn:importantcontracts/qn:contract)"/></b></div>
      <div class="figure">To-Do<b><xsl:value-of select="count(qn:todocontracts/qn:contract)"/></b></div>
    </xsl:if>
    <h2>Contracts by Type</h2>
    <xsl:call-template name="bars">
      <xsl:with-param name="items" select="qn:contractsbytype/qn:contractbytype"/>
      <xsl:with-param name="total" select="$total"/>
      <xsl:with-param name="kind">type</xsl:with-param>
    </xsl:call-template>
    <h2>Contracts by Status</h2>
    <xsl:call-template name="bars">
      <xsl:with-param name="items" select="qn:contractsbystate/qn:contractbystate"/>
      <xsl:with-param name="total" select="$total"/>
      <xsl:with-param name="kind">state</xsl:with-param>
    </xsl:call-template>
    <h2>Contracts by Owner</h2>
    <xsl:call-template name="bars">
      <xsl:with-param name="items" select="qn:contractsbyowner/qn:contractbyowner"/>
      <xsl:with-param name="total" select="$total"/>
      <xsl:with-param name="kind">owner</xsl:with-param>
    </xsl:call-template>
    <xsl:if test="qn:importantcontracts/qn:contract">
      <h2>Important Contracts</h2>
      <xsl:call-template name="contract-table"><xsl:with-param name="contracts" select="qn:importantcontracts/qn:contract"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="qn:todocontracts/qn:contract">
      <h2>To-Do Contracts</h2>
      <xsl:call-template name="contract-table"><xsl:with-param name="contracts" select="qn:todocontracts/qn:contract"/></xsl:call-template>
    </xsl:if>
    <xsl:if test="qn:contractdashboardmyassignedcontracts/qn:contract">
      <h2>Contracts Assigned to Me</h2>
      <xsl:call-template name="contract-table"><xsl:with-param name="contracts" select="qn:contractdashboardmyassignedcontracts/qn:contract"/></xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="bars">
    <xsl:param name="items"/>
    <xsl:param name="total"/>
    <xsl:param name="kind"/>
    <xsl:choose>
      <xsl:when test="$items">
        <table>
          <xsl:for-each select="$items">
            <tr>
              <td class="label">
                <xsl:choose>
                  <xsl:when test="$kind = 'type'">
                    <xsl:variable name="name"><xsl:call-template name="type-name"><xsl:with-param name="id" select="@contracttypeid"/></xsl:call-template></xsl:variable>
                    <xsl:choose>
                      <xsl:when test="string($name) != ''"><xsl:value-of select="$name"/></xsl:when>
                      <xsl:otherwise>(no type)</xsl:otherwise>
                    </xsl:choose>
                  </xsl:when>
                  <xsl:when test="$kind = 'state'"><xsl:call-template name="state-name"><xsl:with-param name="state" select="@contractstateid"/></xsl:call-template></xsl:when>
                  <xsl:otherwise><xsl:call-template name="person"><xsl:with-param name="first" select="@firstname"/><xsl:with-param name="last" select="@lastname"/></xsl:call-template></xsl:otherwise>
                </xsl:choose>
              </td>
              <td class="number"><xsl:value-of select="@contractcount"/></td>
              <td>
                <xsl:if test="$total &gt; 0">
                  <span class="bar" style="width: {round(number(@contractcount) * 300 div $total)}px"/>
                </xsl:if>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No contracts.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
