<?xml version="1.0" encoding="UTF-8"?>
<!-- One contract field: a field definition (qn:schemafielddefinition) or a field placed on a
     contract type's section (qn:schemafield, its definition looked up in the parameter
     GSchemaFieldDefinitions). Every value is written as text, so markup typed into a name shows
     as typed. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GSchemaFieldDefinitions"/>

  <xsl:template match="/">
    <html>
      <head>
        <title>Contract Field</title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; }
          h1 { font-size: 11pt; margin: 0 0 6px 0; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 10px 0 4px 0; }
          table { border-collapse: collapse; }
          td { padding: 2px 8px; text-align: left; border-bottom: 1px solid #e4e4e4; vertical-align: top; }
          td.caption { color: #505050; width: 160px; }
          .off { color: #808080; font-style: italic; }
        </style>
      </head>
      <body>
        <xsl:choose>
          <xsl:when test="qn:schemafielddefinition">
            <xsl:apply-templates select="qn:schemafielddefinition"/>
          </xsl:when>
          <xsl:when test="qn:schemafield">
            <xsl:variable name="id" select="qn:schemafield/@schemafielddefinitionid"/>
            <xsl:variable name="definition" select="$GSchemaFieldDefinitions//qn:schemafielddefinition[@schemafielddefinitionid = $id]"/>
            <xsl:choose>
              <xsl:when test="$definition">
                <xsl:apply-templates select="$definition[1]">
                  <xsl:with-param name="required" select="qn:schemafield/@isrequired"/>
                </xsl:apply-templates>
              </xsl:when>
              <xsl:otherwise><p class="off">The definition of this field is not available.</p></xsl:otherwise>
            </xsl:choose>
          </xsl:when>
          <xsl:otherwise><p class="off">Select a contract field to see its properties.</p></xsl:otherwise>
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
      <xsl:when test="$type = '8'">Tree</xsl:when>
      <xsl:when test="$type = '9'">Check List</xsl:when>
      <xsl:when test="$type = '10'">Statement</xsl:when>
      <xsl:when test="$type = '11'">Attachment</xsl:when>
      <xsl:when test="$type = '12'">Sequence</xsl:when>
      <xsl:otherwise><xsl:value-of select="$type"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="yesno">
    <xsl:param name="flag"/>
    <xsl:choose>
      <xsl:when test="$flag = '1' or $flag = 'true'">Yes</xsl:when>
      <xsl:otherwise>No</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template match="qn:schemafielddefinition">
    <xsl:param name="required" select="@isrequiredforschematype"/>
    <xsl:variable name="type" select="@schemafieldtypeid"/>
    <xsl:variable name="default" select="@defaultvalue"/>
    <h1><xsl:value-of select="@displayname"/></h1>
    <h2>General Properties</h2>
    <table>
      <tr><td class="caption">Display Name</td><td><xsl:value-of select="@displayname"/></td></tr>
      <tr><td class="caption">Field Name</td><td><xsl:value-of select="@fieldname"/></td></tr>
      <tr><td class="caption">Field Type</td><td><xsl:call-template name="fieldtype"><xsl:with-param name="type" select="$type"/></xsl:call-template></td></tr>
    </table>
    <h2>Additional Properties</h2>
    <table>
      <xsl:if test="($type = '0' or $type = '1') and @minimum != ''">
        <tr><td class="caption">Minimum Length</td><td><xsl:value-of select="@minimum"/></td></tr>
      </xsl:if>
      <xsl:if test="($type = '0' or $type = '1') and @maximum != ''">
        <tr><td class="caption">Maximum Length</td><td><xsl:value-of select="@maximum"/></td></tr>
      </xsl:if>
      <xsl:if test="($type = '5' or $type = '6') and @minimum != ''">
        <tr><td class="caption">Minimum Value</td><td><xsl:value-of select="@minimum"/></td></tr>
      </xsl:if>
      <xsl:if test="($type = '5' or $type = '6') and @maximum != ''">
        <tr><td class="caption">Maximum Value</td><td><xsl:value-of select="@maximum"/></td></tr>
      </xsl:if>
      <xsl:if test="($type = '5' or $type = '6' or $type = '12') and @numericfieldformat != ''">
        <tr><td class="caption">Format</td><td><xsl:value-of select="@numericfieldformat"/></td></tr>
      </xsl:if>
      <xsl:if test="$type = '12' and @minimum != ''">
        <tr><td class="caption">Starting Value</td><td><xsl:value-of select="@minimum"/></td></tr>
      </xsl:if>
      <xsl:if test="$default != ''">
        <tr>
          <td class="caption">Default Value</td>
          <td>
            <xsl:choose>
              <xsl:when test="$type = '2'"><xsl:call-template name="yesno"><xsl:with-param name="flag" select="$default"/></xsl:call-template></xsl:when>
              <xsl:when test="$type = '3' or $type = '4'"><xsl:value-of select="qn:schemafielddefinitionoption[@schemafielddefinitionoptionid = $default]/@optionvalue"/></xsl:when>
              <xsl:otherwise><xsl:value-of select="$default"/></xsl:otherwise>
            </xsl:choose>
          </td>
        </tr>
      </xsl:if>
      <xsl:if test="$type != '2' and $type != '12'">
        <tr><td class="caption">Required</td><td><xsl:call-template name="yesno"><xsl:with-param name="flag" select="$required"/></xsl:call-template></td></tr>
      </xsl:if>
    </table>
    <xsl:if test="$type = '3' or $type = '4' or $type = '9'">
      <h2>Options</h2>
      <table>
        <xsl:for-each select="qn:schemafielddefinitionoption[not(@isdeleted = '1' or @isdeleted = 'true')]">
          <xsl:sort select="@sortorder" data-type="number"/>
          <tr><td><xsl:value-of select="@optionvalue"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
