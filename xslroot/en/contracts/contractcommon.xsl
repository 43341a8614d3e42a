<?xml version="1.0" encoding="UTF-8"?>
<!-- What the contract module's pages share: the page with its style and link inputs, the
     breadcrumb, state and type names, multi-line texts ("<br />" for each line break) shown as
     lines, and a contract row of a list. Every value goes out as text, escaped. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:param name="GSchemaFieldDefinitions"/>
  <xsl:param name="GContractTypes"/>
  <xsl:param name="GBreadcrumb"/>
  <xsl:param name="GUser"/>

  <xsl:template name="page">
    <xsl:param name="title"/>
    <xsl:param name="content"/>
    <html>
      <head>
        <title><xsl:value-of select="$title"/></title>
        <style type="text/css">
          body { font-family: Tahoma, Arial, sans-serif; font-size: 9pt; margin: 8px; color: #1a1a1a; }
          h1 { font-size: 12pt; margin: 2px 0 8px 0; }
          h2 { font-size: 9pt; background: #dde6f0; padding: 3px 6px; margin: 12px 0 4px 0; }
          table { border-collapse: collapse; }
          td, th { padding: 2px 8px; text-align: left; vertical-align: top; border-bottom: 1px solid #e4e4e4; }
          th { background: #eef3fa; font-weight: bold; }
          td.number, th.number { text-align: right; }
          .crumb { color: #606060; margin-bottom: 4px; }
          .label { color: #505050; width: 160px; }
          .none { color: #808080; font-style: italic; }
          .unread { font-weight: bold; }
          .todo { background: #ffffcc; }
          .important { background: #ffcccc; }
          .figure { display: inline-block; min-width: 120px; margin: 0 12px 8px 0; padding: 6px 10px;
                    background: #eef3fa; border: 1px solid #c8d4e6; }
          .figure b { display: block; font-size: 14pt; }
          .bar { background: #7b9fd0; height: 10px; display: inline-block; }
        </style>
        <script type="text/javascript">
          function runAction(name, parameters) {
            document.getElementById('WebBrowserLinkExecutorActionName').value = name;
            document.getElementById('WebBrowserLinkExecutorParameters').value = parameters;
            return true;
          }
        </script>
      </head>
      <body>
        <input type="hidden" id="WebBrowserLinkExecutorActionName" value=""/>
        <input type="hidden" id="WebBrowserLinkExecutorParameters" value=""/>
        <xsl:if test="string($GBreadcrumb) != ''">
          <div class="crumb"><xsl:value-of select="$GBreadcrumb"/></div>
        </xsl:if>
        <h1><xsl:value-of select="$title"/></h1>
        <xsl:copy-of select="$content"/>
      </body>
    </html>
  </xsl:template>

  <!-- A stored multi-line text: each "<br />" becomes a line break; the rest is text. -->
  <xsl:template name="lines">
    <xsl:param name="text"/>
    <xsl:choose>
      <xsl:when test="contains($text, '&lt;br /&gt;')">
        <xsl:value-of select="substring-before($text, '&lt;br /&gt;')"/>
        <br/>
        <xsl:call-template name="lines">
          <xsl:with-param name="text" select="substring-after($text, '&lt;br /&gt;')"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$text"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="state-name">
    <xsl:param name="state"/>
    <xsl:choose>
      <xsl:when test="string($state) = ''">Drafting</xsl:when>
      <xsl:when test="$state = '0'">Invalid State</xsl:when>
      <xsl:when test="$state = '1'">Drafting</xsl:when>
      <xsl:when test="$state = '2'">Approval</xsl:when>
      <xsl:when test="$state = '3'">Rejected</xsl:when>
      <xsl:when test="$state = '4'">Approved</xsl:when>
      <xsl:when test="$state = '5'">Revising</xsl:when>
      <xsl:when test="$state = '6'">Supplier Approval</xsl:when>
      <xsl:when test="$state = '7'">Supplier Approved</xsl:when>
      <xsl:when test="$state = '8'">Supplier Rejected</xsl:when>
      <xsl:when test="$state = '9'">Implemented</xsl:when>
      <xsl:when test="$state = '10'">Expired</xsl:when>
      <xsl:when test="$state = '11'">Canceled</xsl:when>
      <xsl:otherwise><xsl:value-of select="$state"/></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="type-name">
    <xsl:param name="id"/>
    <xsl:value-of select="($GContractTypes/descendant-or-self::qn:contracttype[@contracttypeid = $id])[1]/@name"/>
  </xsl:template>

  <xsl:template name="person">
    <xsl:param name="first"/>
    <xsl:param name="last"/>
    <xsl:value-of select="normalize-space(concat($first, ' ', $last))"/>
  </xsl:template>

  <!-- One contract as a row of a list: its marks set the row's look. -->
  <xsl:template match="qn:contract" mode="row">
    <xsl:variable name="marks" select="qn:contractusersettings"/>
    <tr>
      <xsl:attribute name="class">
        <xsl:if test="not($marks/@contractusermarkid = '1')">unread </xsl:if>
        <xsl:if test="$marks/@contractusertagid = '1'">todo</xsl:if>
        <xsl:if test="$marks/@contractusertagid = '2'">important</xsl:if>
      </xsl:attribute>
      <td>
        <a href="javascript:void(0)" onclick="return runAction('ActionWebBrowserSelectContract', 'contractid={@contractid}');">
          <xsl:value-of select="@name"/>
        </a>
      </td>
      <td><xsl:call-template name="type-name"><xsl:with-param name="id" select="@contracttypeid"/></xsl:call-template></td>
      <td><xsl:call-template name="person"><xsl:with-param name="first" select="@ownerfirstname"/><xsl:with-param name="last" select="@ownerlastname"/></xsl:call-template></td>
      <td><xsl:call-template name="state-name"><xsl:with-param name="state" select="@contractstateid"/></xsl:call-template></td>
    </tr>
  </xsl:template>

  <xsl:template name="contract-table">
    <xsl:param name="contracts"/>
    <xsl:choose>
      <xsl:when test="$contracts[not(@isdeleted = '1' or @isdeleted = 'true')]">
        <table>
          <tr><th>Contract Name</th><th>Contract Type</th><th>Contract Owner</th><th>Status</th></tr>
          <xsl:apply-templates select="$contracts[not(@isdeleted = '1' or @isdeleted = 'true')]" mode="row"/>
        </table>
      </xsl:when>
      <xsl:otherwise><p class="none">There are no contracts in this list.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
