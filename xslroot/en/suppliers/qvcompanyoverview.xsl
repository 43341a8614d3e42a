<?xml version="1.0" encoding="UTF-8"?>
<!-- A company at a glance (qn:company): its type and state, its users, its profiles with their
     completion and review, and the answers of its profile fields. Profile type names come from
     GOverview's qn:companyschemas, field names from GSchemaFieldDefinitions. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GOverview"/>
  <xsl:param name="GUsers"/>
  <xsl:param name="GLocale"/>
  <xsl:param name="GSchemaFieldDefinitions"/>
  <xsl:param name="GNow"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Company Overview</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 12pt; margin: 0 0 6px 0; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 12px 0 4px 0; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; vertical-align: top; }
          th { color: #404040; font-weight: normal; }
          .off { color: #808080; font-style: italic; }
          .small { color: #606060; font-size: 8pt; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="qn:company"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:company">
    <h1><xsl:value-of select="@name"/></h1>
    <table>
      <tr><th>Company Type</th><td><xsl:choose><xsl:when test="@permissionusertypeid = '0'">Sponsor</xsl:when><xsl:otherwise>Bidder</xsl:otherwise></xsl:choose></td></tr>
      <tr><th>Active</th><td><xsl:choose><xsl:when test="@isenabled = '0' or @isenabled = 'false'">No</xsl:when><xsl:otherwise>Yes</xsl:otherwise></xsl:choose></td></tr>
      <xsl:if test="string(@keywords)"><tr><th>Keywords</th><td><xsl:value-of select="@keywords"/></td></tr></xsl:if>
    </table>

    <h2>Users</h2>
    <xsl:variable name="users" select="$GUsers/qn:user"/>
    <xsl:choose>
      <xsl:when test="$users">
        <table>
          <tr><th>Name</th><th>E-mail Address</th><th>Telephone</th></tr>
          <xsl:for-each select="$users">
            <tr>
              <xsl:if test="@isenabled = '0'"><xsl:attribute name="class">off</xsl:attribute></xsl:if>
              <td><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></td>
              <td><xsl:value-of select="@email"/></td>
              <td><xsl:value-of select="@telephone"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p>This company has no users.</p></xsl:otherwise>
    </xsl:choose>

    <h2>Profiles</h2>
    <xsl:variable name="profiles" select="qn:companyprofiles/qn:companyprofile[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <xsl:choose>
      <xsl:when test="$profiles">
        <table>
          <tr><th>Profile</th><th>Profile Type</th><th>Status</th><th>Review Status</th></tr>
          <xsl:for-each select="$profiles">
            <xsl:variable name="schemaId" select="@schemaid"/>
            <tr>
              <td><xsl:value-of select="@name"/></td>
              <td><xsl:value-of select="$GOverview/qn:companyschemas/qn:schema[@schemaid = $schemaId]/@name"/></td>
              <td>
                <xsl:choose>
                  <xsl:when test="@completionstatusid = '2'">Submitted</xsl:when>
                  <xsl:when test="@completionstatusid = '1'">Saved</xsl:when>
                  <xsl:otherwise>Assigned</xsl:otherwise>
                </xsl:choose>
                <xsl:if test="string(@submissiontime)"><span class="small"> (<xsl:value-of select="substring(@submissiontime, 1, 10)"/>)</span></xsl:if>
              </td>
              <td>
                <xsl:choose>
                  <xsl:when test="@reviewstatusid = '0'">Verified</xsl:when>
                  <xsl:when test="@reviewstatusid = '2'">Rejected</xsl:when>
                  <xsl:otherwise>Unverified</xsl:otherwise>
                </xsl:choose>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p>No profiles are assigned to this company.</p></xsl:otherwise>
    </xsl:choose>

    <xsl:variable name="quick" select="qn:quickschemainstance"/>
    <h2>Profile Information</h2>
    <table>
      <xsl:for-each select="$GSchemaFieldDefinitions/qn:schemafielddefinition[not(@isdeleted = '1' or @isdeleted = 'true')]">
        <xsl:variable name="field" select="concat('Field_', @schemafielddefinitionid)"/>
        <xsl:if test="string($quick/@*[name() = $field]) or $quick/qn:quickschemadocument[@fieldname = $field]">
          <tr>
            <th><xsl:value-of select="@displayname"/><xsl:if test="not(string(@displayname))"><xsl:value-of select="@fieldname"/></xsl:if></th>
            <td>
              <xsl:value-of select="$quick/@*[name() = $field]"/>
              <xsl:for-each select="$quick/qn:quickschemadocument[@fieldname = $field]">
                <div><xsl:value-of select="@filename"/></div>
              </xsl:for-each>
            </td>
          </tr>
        </xsl:if>
      </xsl:for-each>
    </table>
    <p class="small">As of <xsl:value-of select="substring($GNow, 1, 10)"/></p>
  </xsl:template>
</xsl:stylesheet>
