<?xml version="1.0" encoding="UTF-8"?>
<!-- Users (qn:users, or the users of qn:companies) as CSV for a spreadsheet: a header line, then
     one line per user, every cell quoted with inner quotes doubled. The companies-and-users
     workspace and the attendees page share this sheet: a project's attendees (qn:attendees) give
     one line per attendee with its role's name taken from the roles in GPermissionsXML. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:param name="GPermissionsXML" select="/.."/>

  <xsl:template match="/qn:attendees">
    <xsl:text>"Name","Company","E-mail","Role","Enabled","Owner"&#10;</xsl:text>
    <xsl:for-each select="qn:attendee">
      <xsl:variable name="roleId" select="string(qn:permissions/@permissionroleid)"/>
      <xsl:call-template name="cell">
        <xsl:with-param name="value" select="concat(@lastname, ', ', @firstname)"/>
      </xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@companyname"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@email"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell">
        <xsl:with-param name="value"
                        select="($GPermissionsXML/descendant-or-self::qn:permissionrole[string(@permissionroleid) = $roleId])[1]/@name"/>
      </xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:choose>
        <xsl:when test="@isenabled = '0'"><xsl:text>"No"</xsl:text></xsl:when>
        <xsl:otherwise><xsl:text>"Yes"</xsl:text></xsl:otherwise>
      </xsl:choose>
      <xsl:text>,</xsl:text>
      <xsl:choose>
        <xsl:when test="@isowner = '1'"><xsl:text>"Yes"</xsl:text></xsl:when>
        <xsl:otherwise><xsl:text>"No"</xsl:text></xsl:otherwise>
      </xsl:choose>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
  </xsl:template>

  <xsl:template match="/">
    <xsl:apply-templates select="qn:attendees"/>
    <xsl:if test="not(qn:attendees)">
      <xsl:call-template name="users"/>
    </xsl:if>
  </xsl:template>

  <xsl:template name="users">
    <xsl:text>"Company","First Name","Last Name","User Name","E-mail","Telephone","Enabled"&#10;</xsl:text>
    <xsl:for-each select="//qn:user">
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@companyname"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@firstname"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@lastname"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@username"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@email"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:call-template name="cell"><xsl:with-param name="value" select="@telephone"/></xsl:call-template>
      <xsl:text>,</xsl:text>
      <xsl:choose>
        <xsl:when test="@isenabled = '0'"><xsl:text>"No"</xsl:text></xsl:when>
        <xsl:otherwise><xsl:text>"Yes"</xsl:text></xsl:otherwise>
      </xsl:choose>
      <xsl:text>&#10;</xsl:text>
    </xsl:for-each>
  </xsl:template>

  <xsl:template name="cell">
    <xsl:param name="value"/>
    <xsl:text>"</xsl:text>
    <xsl:call-template name="double-quotes"><xsl:with-param name="text" select="string($value)"/></xsl:call-template>
    <xsl:text>"</xsl:text>
  </xsl:template>

  <xsl:template name="double-quotes">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&quot;')">
        <xsl:value-of select="substring-before($text, '&quot;')"/>
        <xsl:text>""</xsl:text>
        <xsl:call-template name="double-quotes"><xsl:with-param name="text" select="substring-after($text, '&quot;')"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
