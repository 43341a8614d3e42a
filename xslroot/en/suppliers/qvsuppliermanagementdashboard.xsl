<?xml version="1.0" encoding="UTF-8"?>
<!-- The supplier management dashboard (qn:suppliermanagementdashboard): the database's figures,
     the profiles by status, the profiles waiting for review, recent profile activity and the
     saved searches. Links run the workspace's actions through the page's two link inputs; ids
     are passed as numbers only. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GFusionChartsInfo"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Dashboard</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 12pt; }
          h2 { font-size: 10pt; background: #dde6f0; padding: 3px 6px; margin: 12px 0 4px 0; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; }
          .figure { font-weight: bold; text-align: right; }
          .none { color: #808080; font-style: italic; }
        </style>
        <script type="text/javascript">
          function runAction(name, parameters) {
            document.getElementById('WebBrowserLinkExecutorActionName').value = name;
            document.getElementById('WebBrowserLinkExecutorParameters').value = parameters;
            return true;
          }
        </script>
      </head>
      <body>
        <input type="hidden" id="WebBrowserLinkExecutorActionName" value=""/>
        <input type="hidden" id="WebBrowserLinkExecutorParameters" value=""/>
        <xsl:apply-templates select="qn:suppliermanagementdashboard"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:suppliermanagementdashboard">
    <h1>Supplier Management Dashboard</h1>
    <xsl:variable name="s" select="qn:suppliermanagementstatistics"/>
    <h2>Statistics</h2>
    <table>
      <tr><td>Companies</td><td class="figure"><xsl:value-of select="$s/@companycount"/></td></tr>
      <tr><td>Active companies</td><td class="figure"><xsl:value-of select="$s/@activecompanycount"/></td></tr>
      <tr><td>Users</td><td class="figure"><xsl:value-of select="$s/@usercount"/></td></tr>
      <tr><td>Assigned profiles</td><td class="figure"><xsl:value-of select="$s/@profilecount"/></td></tr>
    </table>

    <h2>Profiles by Status</h2>
    <xsl:variable name="byStatus" select="qn:suppliermanagementprofilesbystatus//qn:suppliermanagementassignedprofilestatistic"/>
    <xsl:choose>
      <xsl:when test="$byStatus">
        <table>
          <xsl:for-each select="$byStatus">
            <tr><td><xsl:value-of select="@status"/></td><td class="figure"><xsl:value-of select="@count"/></td></tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No profiles have been assigned.</p></xsl:otherwise>
    </xsl:choose>

    <h2>Profiles to Review</h2>
    <xsl:variable name="review" select="qn:suppliermanagementprofilestobereviewed/qn:suppliermanagementprofiletobereviewed"/>
    <xsl:choose>
      <xsl:when test="$review">
        <table>
          <tr><th>Company</th><th>Profile</th><th>Submitted</th></tr>
          <xsl:for-each select="$review">
            <tr>
              <td><xsl:call-template name="company-link"/></td>
              <td><xsl:call-template name="profile-link"><xsl:with-param name="action" select="'ActionWebBrowserReviewProfile'"/></xsl:call-template></td>
              <td><xsl:value-of select="@submitted"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No profiles are waiting for review.</p></xsl:otherwise>
    </xsl:choose>

    <h2>Recent Activity</h2>
    <xsl:variable name="recent" select="qn:suppliermanagementrecentprofileactivities/qn:suppliermanagementrecentprofileactivity"/>
    <xsl:choose>
      <xsl:when test="$recent">
        <table>
          <tr><th>Company</th><th>Profile</th><th>Activity</th><th>Date</th></tr>
          <xsl:for-each select="$recent">
            <tr>
              <td><xsl:call-template name="company-link"/></td>
              <td><xsl:call-template name="profile-link"><xsl:with-param name="action" select="'ActionWebBrowserViewProfile'"/></xsl:call-template></td>
              <td><xsl:value-of select="@activity"/></td>
              <td><xsl:value-of select="@date"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">No recent activity.</p></xsl:otherwise>
    </xsl:choose>

    <h2>Saved Searches</h2>
    <xsl:variable name="searches" select="qn:suppliermanagementsavedsearchstatistics/qn:suppliermanagementsavedsearchstatistic"/>
    <xsl:choose>
      <xsl:when test="$searches">
        <table>
          <tr><th>Search</th><th>Companies</th></tr>
          <xsl:for-each select="$searches">
            <tr>
              <td>
                <xsl:call-template name="link">
                  <xsl:with-param name="action" select="'ActionWebBrowserNavigateToSavedSearch'"/>
                  <xsl:with-param name="name" select="'companysavedsearchid'"/>
                  <xsl:with-param name="id" select="@companysavedsearchid"/>
                  <xsl:with-param name="text" select="@name"/>
                </xsl:call-template>
              </td>
              <td class="figure"><xsl:value-of select="@companycount"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">You have no saved searches.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="company-link">
    <xsl:call-template name="link">
      <xsl:with-param name="action" select="'ActionWebBrowserEditCompany'"/>
      <xsl:with-param name="name" select="'companyid'"/>
      <xsl:with-param name="id" select="@companyid"/>
      <xsl:with-param name="text" select="@companyname"/>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="profile-link">
    <xsl:param name="action"/>
    <xsl:call-template name="link">
      <xsl:with-param name="action" select="$action"/>
      <xsl:with-param name="name" select="'companyprofileid'"/>
      <xsl:with-param name="id" select="@companyprofileid"/>
      <xsl:with-param name="text" select="@profilename"/>
    </xsl:call-template>
  </xsl:template>

  <!-- A link only for a whole-number id; anything else shows as plain text. -->
  <xsl:template name="link">
    <xsl:param name="action"/>
    <xsl:param name="name"/>
    <xsl:param name="id"/>
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="string($id) != '' and translate(string($id), '0123456789', '') = ''">
        <a href="javascript:void(0)" onclick="return runAction('{$action}', '{$name}={$id}');"><xsl:value-of select="$text"/></a>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
