<?xml version="1.0" encoding="UTF-8"?>
<!-- A project and its bids (qn:event, appended to the session's document) as a workbook
     description for the workbook writer. Sheets: "Project" (the project's own data, then its
     project fields when the three project-field documents are given), "Lots", "Bids" (every
     bid the service sent, in lot order, each amount in its lot's currency) and, when the bid fields document is given,
     "Spreadsheet Bid Fields" (one row per value read from the final spreadsheet bids). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:qn="quarnel-node-2.2" xmlns:ex="quarnel-excel-1.0"
                xmlns:qx="quarnel-extensions-1.0" exclude-result-prefixes="qx">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:param name="GPermissionsXML"/>
  <xsl:param name="GExcelBidFields"/>
  <xsl:param name="GProjectSchemaInstance"/>
  <xsl:param name="GProjectSchema"/>
  <xsl:param name="GProjectFieldDefinitions"/>

  <xsl:template match="/">
    <xsl:apply-templates select="(//qn:event)[1]"/>
  </xsl:template>

  <xsl:template match="qn:event">
    <xsl:variable name="project" select="."/>
    <root>
      <ex:workbook>
        <ex:worksheet name="Project">
          <ex:cell row="1" col="1" value="Project" font-weight="bold" width="24"/>
          <ex:cell row="1" col="2" value="{@name}" font-weight="bold" width="40"/>
          <xsl:call-template name="pair"><xsl:with-param name="row" select="2"/><xsl:with-param name="caption" select="'Project ID'"/><xsl:with-param name="value" select="@eventid"/></xsl:call-template>
          <xsl:call-template name="pair"><xsl:with-param name="row" select="3"/><xsl:with-param name="caption" select="'Internal ID'"/><xsl:with-param name="value" select="@internaleventid"/></xsl:call-template>
          <xsl:call-template name="pair"><xsl:with-param name="row" select="4"/><xsl:with-param name="caption" select="'Status'"/><xsl:with-param name="value" select="@eventstatus"/></xsl:call-template>
          <xsl:call-template name="pair"><xsl:with-param name="row" select="5"/><xsl:with-param name="caption" select="'Start'"/><xsl:with-param name="value" select="@starttime"/></xsl:call-template>
          <xsl:call-template name="pair"><xsl:with-param name="row" select="6"/><xsl:with-param name="caption" select="'Unsealed'"/><xsl:with-param name="value" select="@unsealeddatetime"/></xsl:call-template>
          <xsl:if test="$GProjectFieldDefinitions and $GProjectSchemaInstance">
            <ex:cell row="8" col="1" value="Project Fields" font-weight="bold"/>
            <xsl:for-each select="$GProjectFieldDefinitions/descendant-or-self::qn:schemafielddefinition[not(@isdeleted = '1')]">
              <xsl:variable name="definition" select="."/>
              <xsl:variable name="safe" select="concat('Field_', @schemafielddefinitionid)"/>
              <xsl:variable name="value" select="$GProjectSchemaInstance/@*[name() = $definition/@fieldname or name() = $safe]"/>
              <xsl:variable name="option" select="$definition/qn:schemafielddefinitionoption[@schemafielddefinitionoptionid = $value]"/>
              <ex:cell row="{position() + 8}" col="1" value="{@displayname}"/>
              <xsl:choose>
                <xsl:when test="$option"><ex:cell row="{position() + 8}" col="2" value="{$option/@optionvalue}"/></xsl:when>
                <xsl:otherwise><ex:cell row="{position() + 8}" col="2" value="{$value}"/></xsl:otherwise>
              </xsl:choose>
            </xsl:for-each>
          </xsl:if>
        </ex:worksheet>
        <ex:worksheet name="Lots">
          <ex:cell row="1" col="1" value="Lot ID" font-weight="bold" width="14"/>
          <ex:cell row="1" col="2" value="Lot Name" font-weight="bold" width="32"/>
          <ex:cell row="1" col="3" value="Bids" font-weight="bold" width="10"/>
          <xsl:for-each select="qn:lotgroups/qn:lotgroup/qn:lot">
            <ex:cell row="{position() + 1}" col="1" value="{@lotid}"/>
            <ex:cell row="{position() + 1}" col="2" value="{@name}"/>
            <ex:cell row="{position() + 1}" col="3" value="{count(qn:bidhistory/qn:bid)}"/>
          </xsl:for-each>
        </ex:worksheet>
        <ex:worksheet name="Bids">
          <ex:cell row="1" col="1" value="Lot ID" font-weight="bold" width="14"/>
          <ex:cell row="1" col="2" value="Lot Name" font-weight="bold" width="32"/>
          <ex:cell row="1" col="3" value="Company" font-weight="bold" width="28"/>
          <ex:cell row="1" col="4" value="Bid Amount" font-weight="bold" width="14"/>
          <ex:cell row="1" col="5" value="Currency" font-weight="bold" width="10"/>
          <ex:cell row="1" col="6" value="Bid Date" font-weight="bold" width="22"/>
          <xsl:for-each select="qn:lotgroups/qn:lotgroup/qn:lot/qn:bidhistory/qn:bid">
            <xsl:variable name="lot" select="ancestor::qn:lot[1]"/>
            <xsl:variable name="bidder" select="$project/qn:attendees/qn:attendee[@eventattendeeid = current()/@eventattendeeid]"/>
            <ex:cell row="{position() + 1}" col="1" value="{$lot/@lotid}"/>
            <ex:cell row="{position() + 1}" col="2" value="{$lot/@name}"/>
            <ex:cell row="{position() + 1}" col="3" value="{$bidder/@companyname}"/>
            <!-- Stored in the project's currency; the extension object converts as the client does. -->
            <ex:cell row="{position() + 1}" col="4" value="{qx:ConvertByNodeExchangeRate($lot, string(@bidamount))}"/>
            <xsl:choose>
              <xsl:when test="string($lot/@currencycode) != ''"><ex:cell row="{position() + 1}" col="5" value="{$lot/@currencycode}"/></xsl:when>
              <xsl:otherwise><ex:cell row="{position() + 1}" col="5" value="{$project/@currencycode}"/></xsl:otherwise>
            </xsl:choose>
            <ex:cell row="{position() + 1}" col="6" value="{@biddatetime}"/>
          </xsl:for-each>
        </ex:worksheet>
        <xsl:if test="$GExcelBidFields">
          <ex:worksheet name="Spreadsheet Bid Fields">
            <ex:cell row="1" col="1" value="Bidder" font-weight="bold" width="14"/>
            <ex:cell row="1" col="2" value="Field" font-weight="bold" width="28"/>
            <ex:cell row="1" col="3" value="Identifier" font-weight="bold" width="28"/>
            <ex:cell row="1" col="4" value="Value" font-weight="bold" width="20"/>
            <xsl:for-each select="$GExcelBidFields/descendant-or-self::qn:file/qn:field/qn:cell">
              <ex:cell row="{position() + 1}" col="1" value="{ancestor::qn:file[1]/@id}"/>
              <ex:cell row="{position() + 1}" col="2" value="{../@fieldname}"/>
              <ex:cell row="{position() + 1}" col="3" value="{@identifier}"/>
              <ex:cell row="{position() + 1}" col="4" value="{@value}"/>
            </xsl:for-each>
          </ex:worksheet>
        </xsl:if>
      </ex:workbook>
    </root>
  </xsl:template>

  <xsl:template name="pair">
    <xsl:param name="row"/>
    <xsl:param name="caption"/>
    <xsl:param name="value"/>
    <ex:cell row="{$row}" col="1" value="{$caption}"/>
    <ex:cell row="{$row}" col="2" value="{$value}"/>
  </xsl:template>
</xsl:stylesheet>
