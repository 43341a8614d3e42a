<?xml version="1.0" encoding="UTF-8"?>
<!-- One company of the supplier network (qn:company): its name and type, its contacts, then its
     profile values page by page as the network's profile types (GSchemas) place them, labelled
     from the network's field definitions (GSchemaFieldDefinitions). Without a company the page
     stays empty. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GSchemaFieldDefinitions"/>
  <xsl:param name="GSchemas"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Supplier Details</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 12pt; margin: 0 0 4px 0; }
          h2 { font-size: 10pt; margin: 12px 0 4px 0; color: #30507a; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px; text-align: left; vertical-align: top; }
          th { color: #404040; font-weight: normal; white-space: nowrap; }
          .type { color: #606060; }
          .none { color: #808080; font-style: italic; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="qn:company"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="qn:company">
    <xsl:variable name="quick" select="qn:quickschemainstance"/>
    <h1><xsl:value-of select="@name"/></h1>
    <div class="type">
      <xsl:choose>
        <xsl:when test="@permissionusertypeid = '0'">Sponsor</xsl:when>
        <xsl:otherwise>Bidder</xsl:otherwise>
      </xsl:choose>
    </div>
    <h2>Contacts</h2>
    <xsl:choose>
      <xsl:when test="qn:users/qn:user">
        <table>
          <xsl:for-each select="qn:users/qn:user">
            <tr>
              <td><xsl:value-of select="concat(@firstname, ' ', @lastname)"/></td>
              <td><xsl:value-of select="@email"/></td>
              <td><xsl:value-of select="@telephone"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><div class="none">No contacts</div></xsl:otherwise>
    </xsl:choose>
    <xsl:for-each select="$GSchemas/qn:schema[not(@isdeleted = '1' or @isdeleted = 'true')]/qn:schemapage[not(@isvisible = '0' or @isvisible = 'false') and not(@isdeleted = '1' or @isdeleted = 'true')]">
      <h2><xsl:value-of select="../@name"/>: <xsl:value-of select="@name"/></h2>
      <table>
        <xsl:for-each select="qn:schemafield[not(@isvisible = '0' or @isvisible = 'false') and not(@isdeleted = '1' or @isdeleted = 'true')]">
          <xsl:variable name="id" select="string(@schemafielddefinitionid)"/>
          <xsl:variable name="definition" select="$GSchemaFieldDefinitions/qn:schemafielddefinition[@schemafielddefinitionid = $id]"/>
          <xsl:variable name="value" select="string($quick/@*[name() = concat('Field_', $id)])"/>
          <xsl:if test="$definition and not($definition/@isdeleted = '1' or $definition/@isdeleted = 'true')">
            <tr>
              <th>
                <xsl:value-of select="$definition/@displayname"/>
                <xsl:if test="not(string($definition/@displayname))"><xsl:value-of select="$definition/@fieldname"/></xsl:if>
              </th>
              <td>
                <xsl:choose>
                  <xsl:when test="$value = ''"/>
                  <xsl:when test="$definition/@schemafieldtypeid = '7'"><xsl:value-of select="substring($value, 1, 10)"/></xsl:when>
                  <xsl:when test="$definition/@schemafieldtypeid = '2'">
                    <xsl:choose><xsl:when test="$value = '1' or $value = 'true'">Yes</xsl:when><xsl:otherwise>No</xsl:otherwise></xsl:choose>
                  </xsl:when>
                  <xsl:otherwise><xsl:call-template name="lines"><xsl:with-param name="text" select="$value"/></xsl:call-template></xsl:otherwise>
                </xsl:choose>
              </td>
            </tr>
          </xsl:if>
        </xsl:for-each>
      </table>
    </xsl:for-each>
  </xsl:template>

  <!-- A long text's "<br />" marks as line breaks, kept as text otherwise. -->
  <xsl:template name="lines">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/><br/>
        <xsl:call-template name="lines"><xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/></xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
