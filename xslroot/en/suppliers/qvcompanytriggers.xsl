<?xml version="1.0" encoding="UTF-8"?>
<!-- A company trigger (qn:companytrigger), or a company's whole trigger list (qn:companytriggers):
     what it does, what starts it, whom it mails and when it runs. Field and profile type names
     come from the parameters GSchemaFieldDefinitions and GSchemas. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GSchemaFieldDefinitions"/>
  <xsl:param name="GSchemas"/>
  <xsl:param name="GCompanyUsers"/>
  <xsl:param name="GModifiedProfiles"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Company Triggers</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 10px 0 4px 0; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; }
          .off { color: #808080; font-style: italic; }
          .note { color: #a04000; }
        </style>
      </head>
      <body>
        <xsl:if test="$GModifiedProfiles = 'true'">
          <p class="note">Profiles of this company have unsaved changes.</p>
        </xsl:if>
        <xsl:apply-templates select="qn:companytrigger | qn:companytriggers"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:companytriggers">
    <h1>Company Triggers</h1>
    <xsl:choose>
      <xsl:when test="qn:companytrigger[not(@isdeleted = '1' or @isdeleted = 'true')]">
        <xsl:apply-templates select="qn:companytrigger[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
      </xsl:when>
      <xsl:otherwise><p>This company has no triggers.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:companytrigger">
    <xsl:variable name="fieldId" select="@schemafielddefinitionid"/>
    <h2>
      <xsl:choose>
        <xsl:when test="@companytriggertypeid = '1'">Set Field Value</xsl:when>
        <xsl:otherwise>Send an E-mail</xsl:otherwise>
      </xsl:choose>
      <xsl:if test="@companyprofiletriggerid != ''"> (Profile-Level)</xsl:if>
    </h2>
    <table>
      <tr>
        <td>Status</td>
        <td>
          <xsl:choose>
            <xsl:when test="@isenabled = '0' or @isenabled = 'false'"><span class="off">Disabled</span></xsl:when>
            <xsl:otherwise>Enabled</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
      <xsl:if test="@schemaid != ''">
        <tr><td>Profile type</td><td><xsl:value-of select="$GSchemas//qn:schema[@schemaid = current()/@schemaid]/@name"/></td></tr>
      </xsl:if>
      <tr>
        <td>Starts</td>
        <td>
          <xsl:choose>
            <xsl:when test="@reviewstatusid != ''">
              <xsl:text>When the review status becomes </xsl:text>
              <xsl:choose>
                <xsl:when test="@reviewstatusid = '0'">Verified</xsl:when>
                <xsl:when test="@reviewstatusid = '1'">Unverified</xsl:when>
                <xsl:otherwise>Rejected</xsl:otherwise>
              </xsl:choose>
            </xsl:when>
            <xsl:when test="@completionstatusid != ''">
              <xsl:text>When the completion status becomes </xsl:text>
              <xsl:choose>
                <xsl:when test="@completionstatusid = '0'">Assigned</xsl:when>
                <xsl:when test="@completionstatusid = '1'">Saved</xsl:when>
                <xsl:otherwise>Submitted</xsl:otherwise>
              </xsl:choose>
            </xsl:when>
            <xsl:otherwise>On the scheduled dates</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
      <xsl:if test="@companytriggertypeid = '1'">
        <tr>
          <td>Field</td>
          <td>
            <xsl:value-of select="$GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = $fieldId]/@displayname"/>
            <xsl:for-each select="qn:companytriggerchangefields/qn:companytriggerchangefield[1]">
              <xsl:text> := </xsl:text><xsl:value-of select="@value"/>
            </xsl:for-each>
          </td>
        </tr>
      </xsl:if>
      <xsl:if test="not(@companytriggertypeid = '1')">
        <tr><td>E-mail</td><td><xsl:value-of select="qn:emaildocument/@subject"/></td></tr>
        <tr>
          <td>Recipients</td>
          <td>
            <xsl:choose>
              <xsl:when test="@companyactortypeid = '2'">All users in the company</xsl:when>
              <xsl:when test="@companyactortypeid = '1'">The company's e-mail subscribers</xsl:when>
            </xsl:choose>
            <!-- A recipient added since the last save has only its user; the service adds the names. -->
            <xsl:for-each select="qn:companytriggeractors/qn:companytriggeractor[not(@isdeleted = '1' or @isdeleted = 'true')]">
              <xsl:variable name="user" select="qn:user"/>
              <xsl:variable name="email" select="concat(@emailaddress, $user/@email[not(current()/@emailaddress)])"/>
              <div>
                <xsl:choose>
                  <xsl:when test="@firstname or @lastname"><xsl:value-of select="@firstname"/><xsl:text> </xsl:text><xsl:value-of select="@lastname"/></xsl:when>
                  <xsl:otherwise><xsl:value-of select="$user/@firstname"/><xsl:text> </xsl:text><xsl:value-of select="$user/@lastname"/></xsl:otherwise>
                </xsl:choose>
                <xsl:if test="$email != ''"> &lt;<xsl:value-of select="$email"/>&gt;</xsl:if></div>
            </xsl:for-each>
          </td>
        </tr>
      </xsl:if>
    </table>
    <xsl:variable name="times" select="qn:companytriggertimes/qn:companytriggertime[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <xsl:if test="$times">
      <table>
        <tr><th>When</th><th>Date field</th><th>Enabled</th><th>Executed</th></tr>
        <xsl:for-each select="$times">
          <xsl:variable name="span" select="number(@timespan)"/>
          <xsl:variable name="abs" select="$span * (1 - 2 * ($span &lt; 0))"/>
          <tr>
            <td>
              <xsl:choose>
                <xsl:when test="@timetype = '4'"><xsl:value-of select="round($abs div 30 * 100) div 100"/> month(s)</xsl:when>
                <xsl:otherwise><xsl:value-of select="$abs"/> day(s)</xsl:otherwise>
              </xsl:choose>
              <xsl:choose>
                <xsl:when test="$span &gt; 0"> after</xsl:when>
                <xsl:otherwise> before</xsl:otherwise>
              </xsl:choose>
            </td>
            <td>
              <xsl:choose>
                <xsl:when test="@companytriggertimetype = '1'">Profile Submission Date</xsl:when>
                <xsl:otherwise>
                  <xsl:value-of select="$GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = current()/@schemafielddefinitionid]/@displayname"/>
                </xsl:otherwise>
              </xsl:choose>
            </td>
            <td><xsl:choose><xsl:when test="@isenabled = '0'">No</xsl:when><xsl:otherwise>Yes</xsl:otherwise></xsl:choose></td>
            <td><xsl:if test="@executed = '1'"><xsl:value-of select="substring-before(concat(translate(@exectime, 'TZ', '  '), '.'), '.')"/></xsl:if></td>
          </tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
