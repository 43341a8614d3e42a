<?xml version="1.0" encoding="UTF-8"?>
<!-- The permission roles (qn:permissionroles) as a workbook description: one sheet per user type
     and module (only those of GPermissionUserTypeID and GPermissionModuleID when they are given),
     a row per permission of the definitions GPermissionsINI and two columns per role, Access and
     Grant, marked "+" (granted) or "-" (denied). Deleted roles are left out. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" xmlns:ex="quarnel-excel-1.0" exclude-result-prefixes="qn">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:param name="GPermissionsINI"/>
  <xsl:param name="GPermissionModuleID"/>
  <xsl:param name="GPermissionUserTypeID"/>

  <xsl:variable name="roles" select="/qn:permissionroles/qn:permissionrole[not(@isdeleted = 1)]"/>

  <xsl:template match="/">
    <root>
      <ex:workbook>
        <xsl:for-each select="$GPermissionsINI/descendant-or-self::qn:permissionmodule">
          <xsl:if test="(string($GPermissionModuleID) = '' or @permissionmoduleid = $GPermissionModuleID) and
                        (string($GPermissionUserTypeID) = '' or @permissionusertypeid = $GPermissionUserTypeID)">
            <xsl:call-template name="sheet">
              <xsl:with-param name="module" select="."/>
            </xsl:call-template>
          </xsl:if>
        </xsl:for-each>
      </ex:workbook>
    </root>
  </xsl:template>

  <xsl:template name="sheet">
    <xsl:param name="module"/>
    <xsl:variable name="moduleId" select="$module/@permissionmoduleid"/>
    <xsl:variable name="userTypeId" select="$module/@permissionusertypeid"/>
    <xsl:variable name="sets"
                  select="$roles/qn:permissionset[@permissionmoduleid = $moduleId and @permissionusertypeid = $userTypeId]"/>
    <xsl:variable name="userTypeName">
      <xsl:choose>
        <xsl:when test="$userTypeId = 1">Bidder</xsl:when>
        <xsl:otherwise>Sponsor</xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="moduleName">
      <xsl:choose>
        <xsl:when test="$moduleId = 0">System-wide</xsl:when>
        <xsl:when test="$moduleId = 1">Projects</xsl:when>
        <xsl:when test="$moduleId = 2">Surveys</xsl:when>
        <xsl:when test="$moduleId = 3">Contracts</xsl:when>
        <xsl:when test="$moduleId = 4">Supplier Performance</xsl:when>
        <xsl:otherwise>Module <xsl:value-of select="$moduleId"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <ex:worksheet name="{concat($userTypeName, ' - ', $moduleName)}">
      <ex:cell row="1" col="1" value="Permission" font-weight="bold" width="40"/>
      <xsl:for-each select="$sets">
        <ex:cell row="1" col="{position() * 2}" value="{../@name}" font-weight="bold" width="12"/>
        <ex:cell row="2" col="{position() * 2}" value="Access" font-style="italic"/>
        <ex:cell row="2" col="{position() * 2 + 1}" value="Grant" font-style="italic" width="12"/>
      </xsl:for-each>
      <xsl:for-each select="$module/qn:permissionsubmodule/qn:permission[not(@visible) or @visible = 'true']">
        <xsl:variable name="row" select="position() + 2"/>
        <xsl:variable name="subModuleId" select="../@permissionsubmoduleid"/>
        <xsl:variable name="enum" select="@enum"/>
        <ex:cell row="{$row}" col="1" value="{concat(../@name, ': ', @name)}"/>
        <xsl:for-each select="$sets">
          <xsl:variable name="node" select="qn:permission[@permissionsubmoduleid = $subModuleId]"/>
          <ex:cell row="{$row}" col="{position() * 2}">
            <xsl:attribute name="value">
              <xsl:call-template name="mark">
                <xsl:with-param name="mask" select="$node/@accesspermissions"/>
                <xsl:with-param name="bit" select="$enum"/>
              </xsl:call-template>
            </xsl:attribute>
          </ex:cell>
          <ex:cell row="{$row}" col="{position() * 2 + 1}">
            <xsl:attribute name="value">
              <xsl:call-template name="mark">
                <xsl:with-param name="mask" select="$node/@grantpermissions"/>
                <xsl:with-param name="bit" select="$enum"/>
              </xsl:call-template>
            </xsl:attribute>
          </ex:cell>
        </xsl:for-each>
      </xsl:for-each>
    </ex:worksheet>
  </xsl:template>

  <!-- "+" when bit of the signed 32-bit decimal mask is set, else "-". -->
  <xsl:template name="mark">
    <xsl:param name="mask"/>
    <xsl:param name="bit"/>
    <xsl:variable name="raw">
      <xsl:choose>
        <xsl:when test="string(number($mask)) = 'NaN'">0</xsl:when>
        <xsl:otherwise><xsl:value-of select="number($mask)"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="unsigned">
      <xsl:choose>
        <xsl:when test="$raw &lt; 0"><xsl:value-of select="$raw + 4294967296"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$raw"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:variable name="power">
      <xsl:call-template name="power">
        <xsl:with-param name="exponent" select="$bit"/>
      </xsl:call-template>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="floor($unsigned div $power) mod 2 = 1">+</xsl:when>
      <xsl:otherwise>-</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="power">
    <xsl:param name="exponent"/>
    <xsl:choose>
      <xsl:when test="$exponent &lt;= 0">1</xsl:when>
      <xsl:otherwise>
        <xsl:variable name="rest">
          <xsl:call-template name="power">
            <xsl:with-param name="exponent" select="$exponent - 1"/>
          </xsl:call-template>
        </xsl:variable>
        <xsl:value-of select="2 * $rest"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
