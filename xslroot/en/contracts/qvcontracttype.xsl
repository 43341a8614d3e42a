<?xml version="1.0" encoding="UTF-8"?>
<!-- A contract type (qn:contracttype) with the sections of its schema and the fields placed in
     them, or one section (qn:schemapage). Field names come from the parameter
     GSchemaFieldDefinitions. Names and texts are written as text; the description is the type's
     own HTML and is shown as text too, so nothing typed into it runs in the page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GSchemaFieldDefinitions"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Contract Type</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 10px 0 4px 0; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; }
          .off { color: #808080; font-style: italic; }
          .description { margin: 0 0 8px 0; }
        </style>
      </head>
      <body>
        <xsl:choose>
          <xsl:when test="qn:contracttype"><xsl:apply-templates select="qn:contracttype"/></xsl:when>
          <xsl:when test="qn:schemapage"><xsl:apply-templates select="qn:schemapage"/></xsl:when>
          <xsl:otherwise><p class="off">Select a contract type to see its fields.</p></xsl:otherwise>
        </xsl:choose>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="fieldtype">
    <xsl:param name="type"/>
    <xsl:choose>
      <xsl:when test="$type = '0'">Short Text</xsl:when>
      <xsl:when test="$type = '1'">Long Text</xsl:when>
      <xsl:when test="$type = '2'">Check Box</xsl:when>
      <xsl:when test="$type = '3'">Radio Group</xsl:when>
      <xsl:when test="$type = '4'">Dropdown Box</xsl:when>
      <xsl:when test="$type = '5' or $type = '6'">Numeric</xsl:when>
      <xsl:when test="$type = '7'">Date / Time</xsl:when>
      <xsl:when test="$type = '9'">Check List</xsl:when>
      <xsl:when test="$type = '12'">Sequence</xsl:when>
      <xsl:otherwise><xsl:value-of select="$type"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:contracttype">
    <xsl:variable name="autoname" select="@autonameschemafielddefinitionid"/>
    <h1><xsl:value-of select="@name"/></h1>
    <xsl:if test="@description != ''"><p class="description"><xsl:value-of select="@description"/></p></xsl:if>
    <table>
      <tr>
        <td>Contract Name Field</td>
        <td>
          <xsl:choose>
            <xsl:when test="$autoname != '' and $GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = $autoname]">
              <xsl:value-of select="$GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = $autoname]/@displayname"/>
            </xsl:when>
            <xsl:otherwise>(none)</xsl:otherwise>
          </xsl:choose>
        </td>
      </tr>
    </table>
    <xsl:choose>
      <xsl:when test="qn:schema/qn:schemapage[not(@isdeleted = '1' or @isdeleted = 'true')]">
        <xsl:apply-templates select="qn:schema/qn:schemapage[not(@isdeleted = '1' or @isdeleted = 'true')]">
          <xsl:sort select="@sortorder" data-type="number"/>
        </xsl:apply-templates>
      </xsl:when>
      <xsl:when test="@received = '1' or @received = 'true' or qn:schema/@received = '1' or qn:schema/@received = 'true'">
        <p class="off">This contract type has no sections yet.</p>
      </xsl:when>
      <xsl:otherwise><p class="off">Open the contract type to see its sections.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:schemapage">
    <h2><xsl:value-of select="@name"/></h2>
    <xsl:variable name="fields" select="qn:schemafield[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
    <xsl:choose>
      <xsl:when test="$fields">
        <table>
          <tr><th>Field</th><th>Type</th><th>Required</th></tr>
          <xsl:for-each select="$fields">
            <xsl:sort select="@rownumber" data-type="number"/>
            <xsl:variable name="id" select="@schemafielddefinitionid"/>
            <xsl:variable name="definition" select="$GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = $id][1]"/>
            <tr>
              <td>
                <xsl:choose>
                  <xsl:when test="$definition"><xsl:value-of select="$definition/@displayname"/></xsl:when>
                  <xsl:otherwise><span class="off">Unknown field</span></xsl:otherwise>
                </xsl:choose>
              </td>
              <td><xsl:call-template name="fieldtype"><xsl:with-param name="type" select="$definition/@schemafieldtypeid"/></xsl:call-template></td>
              <td>
                <xsl:choose>
                  <xsl:when test="@isrequired = '1' or @isrequired = 'true'">Yes</xsl:when>
                  <xsl:otherwise>No</xsl:otherwise>
                </xsl:choose>
              </td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="off">This section has no fields.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
