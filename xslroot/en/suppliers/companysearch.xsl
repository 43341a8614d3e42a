<?xml version="1.0" encoding="UTF-8"?>
<!-- The company search catalogue: the company profile field definitions (with the profile
     schemas appended) as the search fields a rule row can pick. Negative ids are the built-in
     entries: -4 the company name (a new rule's first row), -11 any document, -12 any profile. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
>
  <xsl:output method="xml" encoding="UTF-8" omit-xml-declaration="yes"/>

  <xsl:template match="/">
    <xsl:apply-templates select="qn:schemafielddefinitions"/>
  </xsl:template>

  <xsl:template match="qn:schemafielddefinitions">
    <qn:companysearch title="">
      <qn:searchfields>
        <qn:searchfield id="-4" name="Company Name" type="shorttext" schemafieldtypeid=""/>
        <qn:searchfield id="-11" name="Any Document" type="document" schemafieldtypeid=""/>
        <qn:searchfield id="-12" name="Any Profile" type="profile" schemafieldtypeid=""/>
        <xsl:apply-templates select="qn:schemafielddefinition[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
      </qn:searchfields>
      <qn:schemas>
        <xsl:for-each select="qn:schemas/qn:schema[not(@isdeleted = '1')] | qn:schemas/qn:schemas[not(@isdeleted = '1')]">
          <qn:schemas id="{@schemaid}" name="{@name}"/>
        </xsl:for-each>
      </qn:schemas>
    </qn:companysearch>
  </xsl:template>

  <xsl:template match="qn:schemafielddefinition">
    <xsl:variable name="fieldtype" select="string(@schemafieldtypeid)"/>
    <qn:searchfield id="{@schemafielddefinitionid}" schemafieldtypeid="{$fieldtype}">
      <xsl:attribute name="name">
        <xsl:choose>
          <xsl:when test="string(@displayname) != ''"><xsl:value-of select="@displayname"/></xsl:when>
          <xsl:otherwise><xsl:value-of select="@fieldname"/></xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <xsl:attribute name="type">
        <xsl:choose>
          <xsl:when test="$fieldtype = '0'">shorttext</xsl:when>
          <xsl:when test="$fieldtype = '1'">longtext</xsl:when>
          <xsl:when test="$fieldtype = '2'">check</xsl:when>
          <xsl:when test="$fieldtype = '3' or $fieldtype = '4'">option</xsl:when>
          <xsl:when test="$fieldtype = '5' or $fieldtype = '6'">decimal</xsl:when>
          <xsl:when test="$fieldtype = '7'">date</xsl:when>
          <xsl:when test="$fieldtype = '9'">checklist</xsl:when>
          <xsl:when test="$fieldtype = '11'">document</xsl:when>
          <xsl:when test="$fieldtype = '12'">sequence</xsl:when>
          <xsl:otherwise>nosearch</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <xsl:for-each select="qn:schemafielddefinitionoption[not(@isdeleted = '1' or @isdeleted = 'true')]">
        <qn:searchfieldoption id="{@schemafielddefinitionoptionid}" value="{@optionvalue}"/>
      </xsl:for-each>
    </qn:searchfield>
  </xsl:template>
</xsl:stylesheet>
