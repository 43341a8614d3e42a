<?xml version="1.0" encoding="UTF-8"?>
<!-- The list report of a tree node's contracts: the grid's shown columns in the grid's order
     (GGridSettings), the filters switched on (GEnabledFilters over GContractFilters) and when
     the report was made (GTimestamp, UTC). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GTimestamp"/>
  <xsl:param name="GGridSettings"/>
  <xsl:param name="GContractFilters"/>
  <xsl:param name="GEnabledFilters"/>
  <xsl:param name="GPermissionRoles"/>
  <xsl:param name="GBaseSubdomainPermissions"/>

  <xsl:variable name="columns" select="$GGridSettings/descendant-or-self::qn:gridcolumnsettings[not(@visible = '0' or @visible = 'false') and @columnid != '0']"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <!-- The shown node is the context. -->
  <xsl:template match="*">
    <xsl:variable name="contracts"
                  select="qn:contracts/qn:contract | qn:searchresults/qn:contract | qn:contractsearch/qn:searchresults/qn:contract"/>
    <xsl:call-template name="page">
      <xsl:with-param name="title">Contract List Report</xsl:with-param>
      <xsl:with-param name="content">
        <p class="crumb">Generated <xsl:value-of select="translate($GTimestamp, 'T', ' ')"/> UTC</p>
        <xsl:variable name="enabled" select="$GEnabledFilters/descendant-or-self::qn:contractmanagementenabledfilter/@contractfilterid"/>
        <xsl:variable name="filters" select="$GContractFilters/descendant-or-self::qn:contractfilter[@contractfilterid = $enabled]"/>
        <xsl:if test="$filters">
          <p>Filters switched on:
            <xsl:for-each select="$filters"><xsl:if test="position() &gt; 1">, </xsl:if><xsl:value-of select="@name"/></xsl:for-each>
          </p>
        </xsl:if>
        <xsl:choose>
          <xsl:when test="$contracts[not(@isdeleted = '1' or @isdeleted = 'true')]">
            <table>
              <tr>
                <xsl:for-each select="$columns">
                  <th><xsl:call-template name="column-caption"><xsl:with-param name="id" select="@columnid"/></xsl:call-template></th>
                </xsl:for-each>
              </tr>
              <xsl:for-each select="$contracts[not(@isdeleted = '1' or @isdeleted = 'true')]">
                <xsl:variable name="contract" select="."/>
                <tr>
                  <xsl:for-each select="$columns">
                    <td><xsl:call-template name="column-value"><xsl:with-param name="id" select="@columnid"/><xsl:with-param name="contract" select="$contract"/></xsl:call-template></td>
                  </xsl:for-each>
                </tr>
              </xsl:for-each>
            </table>
            <p><xsl:value-of select="count($contracts[not(@isdeleted = '1' or @isdeleted = 'true')])"/> contract(s)</p>
          </xsl:when>
          <xsl:otherwise><p class="none">There are no contracts in this list.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="column-caption">
    <xsl:param name="id"/>
    <xsl:choose>
      <xsl:when test="$id = '-1'">Contract Name</xsl:when>
      <xsl:when test="$id = '-2'">Contract Description</xsl:when>
      <xsl:when test="$id = '-3'">Contract Type</xsl:when>
      <xsl:when test="$id = '-4'">Contract Owner</xsl:when>
      <xsl:when test="$id = '-5'">Status</xsl:when>
      <xsl:when test="$id = '-6'">Assignee</xsl:when>
      <xsl:when test="$id = '-7'">Assigned At</xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="($GSchemaFieldDefinitions/descendant-or-self::qn:schemafielddefinition[@schemafielddefinitionid = $id])[1]/@displayname"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="column-value">
    <xsl:param name="id"/>
    <xsl:param name="contract"/>
    <xsl:for-each select="$contract">
      <xsl:choose>
        <xsl:when test="$id = '-1'"><xsl:value-of select="@name"/></xsl:when>
        <xsl:when test="$id = '-2'"><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></xsl:when>
        <xsl:when test="$id = '-3'"><xsl:call-template name="type-name"><xsl:with-param name="id" select="@contracttypeid"/></xsl:call-template></xsl:when>
        <xsl:when test="$id = '-4'"><xsl:call-template name="person"><xsl:with-param name="first" select="@ownerfirstname"/><xsl:with-param name="last" select="@ownerlastname"/></xsl:call-template></xsl:when>
        <xsl:when test="$id = '-5'"><xsl:call-template name="state-name"><xsl:with-param name="state" select="@contractstateid"/></xsl:call-template></xsl:when>
        <xsl:when test="$id = '-6'">
          <xsl:choose>
            <xsl:when test="string(@assigneeid) != ''"><xsl:call-template name="person"><xsl:with-param name="first" select="@assigneefirstname"/><xsl:with-param name="last" select="@assigneelastname"/></xsl:call-template></xsl:when>
            <xsl:otherwise>(unassigned)</xsl:otherwise>
          </xsl:choose>
        </xsl:when>
        <xsl:when test="$id = '-7'"><xsl:value-of select="translate(substring(@assignedat, 1, 16), 'T', ' ')"/></xsl:when>
        <xsl:otherwise>
          <xsl:variable name="field" select="($GSchemaFieldDefinitions/descendant-or-self::qn:schemafielddefinition[@schemafielddefinitionid = $id])[1]/@fieldname"/>
          <xsl:value-of select="qn:quickschemainstance/@*[local-name() = $field]"/>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
