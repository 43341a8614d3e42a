<?xml version="1.0" encoding="UTF-8"?>
<!-- The object of a tree node shown under the contract grid: a folder or Inbox with its contracts
     and sub-folders, a saved search or filter with its criteria's results, the contracts assigned
     to the user, or a group of saved searches or filters. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GAvailableTransitions"/>
  <xsl:param name="GUserID"/>
  <xsl:param name="GPermissionRoles"/>
  <xsl:param name="GBaseSubdomainPermissionsXML"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Contract Management</xsl:with-param>
      <xsl:with-param name="content"><p class="none">Select a folder or a contract.</p></xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contractfolder | qn:contractrootfolder">
    <xsl:call-template name="page">
      <xsl:with-param name="title">
        <xsl:choose>
          <xsl:when test="self::qn:contractrootfolder">Inbox</xsl:when>
          <xsl:otherwise><xsl:value-of select="@name"/></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="folders" select="qn:contractfolders/qn:contractfolder[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
        <p>
          <xsl:value-of select="count(qn:contracts/qn:contract[not(@isdeleted = '1' or @isdeleted = 'true')])"/>
          <xsl:text> contract(s), </xsl:text>
          <xsl:value-of select="count($folders)"/>
          <xsl:text> sub-folder(s).</xsl:text>
        </p>
        <xsl:if test="$folders">
          <h2>Folders</h2>
          <ul><xsl:for-each select="$folders"><li><xsl:value-of select="@name"/></li></xsl:for-each></ul>
        </xsl:if>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contractsavedsearch | qn:contractfilter">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="@name"/>
      <xsl:with-param name="content">
        <p>
          <xsl:choose>
            <xsl:when test="@ispublic = '1' or @ispublic = 'true'">Published to all users.</xsl:when>
            <xsl:otherwise>Private.</xsl:otherwise>
          </xsl:choose>
          <xsl:text> </xsl:text>
          <xsl:value-of select="count(qn:contractsearch/qn:searchresults/qn:contract)"/>
          <xsl:text> contract(s) found.</xsl:text>
        </p>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contractsearch">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Search Results</xsl:with-param>
      <xsl:with-param name="content">
        <p><xsl:value-of select="count(qn:searchresults/qn:contract)"/> contract(s) found.</p>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:myassignedcontracts">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Contracts Assigned to Me</xsl:with-param>
      <xsl:with-param name="content">
        <p><xsl:value-of select="count(qn:contracts/qn:contract)"/> contract(s) are assigned to you.</p>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contractsavedsearches | qn:contractfilters">
    <xsl:call-template name="page">
      <xsl:with-param name="title">
        <xsl:choose>
          <xsl:when test="self::qn:contractsavedsearches">Saved Searches</xsl:when>
          <xsl:otherwise>Contract Filters</xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
      <xsl:with-param name="content">
        <xsl:variable name="items" select="*[not(@isdeleted = '1' or @isdeleted = 'true')]"/>
        <xsl:choose>
          <xsl:when test="$items">
            <ul><xsl:for-each select="$items"><li><xsl:value-of select="@name"/></li></xsl:for-each></ul>
          </xsl:when>
          <xsl:otherwise><p class="none">There are none yet.</p></xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
