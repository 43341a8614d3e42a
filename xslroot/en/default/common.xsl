<?xml version="1.0" encoding="UTF-8"?>
<!-- Shared by the pages of the default theme: the page head, the trail of tree nodes above the
     page (parameter TopNavigation), the hidden ActionForm through which links ask the main window
     for an action or a tree node, and small formatting helpers. Pages are written into the browser
     with a base one folder below webroot/, hence "../styles/". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:qn="quarnel-node-2.2" exclude-result-prefixes="qn">

  <xsl:include href="amount.xsl"/>

  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <!-- qn:topnavigation with one qn:navigation (position, text) per node up to the tree's root;
       position 0 is the shown node. -->
  <xsl:param name="TopNavigation"/>
  <xsl:param name="Now"/>
  <xsl:param name="PermissionUserTypeID" select="1"/>

  <!-- Every page: the shown element is the context of the transformation, inside the session's
       root element (whose attributes are /root/@...); a page sheet gives its title in mode
       "title" and its content in mode "content". A whole document shows its first element. -->
  <xsl:template match="/">
    <xsl:apply-templates select="(/root/* | /*[not(self::root)])[1]"/>
  </xsl:template>

  <xsl:template match="*">
    <xsl:variable name="node" select="."/>
    <xsl:variable name="title"><xsl:apply-templates select="$node" mode="title"/></xsl:variable>
    <html>
      <xsl:call-template name="head">
        <xsl:with-param name="title" select="$title"/>
      </xsl:call-template>
      <body>
        <xsl:call-template name="action-form"/>
        <xsl:call-template name="top">
          <xsl:with-param name="title" select="$title"/>
        </xsl:call-template>
        <div class="content">
          <xsl:apply-templates select="$node" mode="content"/>
        </div>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="*" mode="title">
    <xsl:value-of select="$TopNavigation//qn:navigation[@position = 0]/@text"/>
  </xsl:template>

  <xsl:template name="head">
    <xsl:param name="title"/>
    <head>
      <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
      <title><xsl:value-of select="$title"/></title>
      <link rel="stylesheet" type="text/css" href="../styles/quarnel.css"/>
      <script type="text/javascript">
        function qnAction(name, data) {
          var form = document.forms["ActionForm"];
          form.elements["ActionName"].value = name;
          form.elements["ActionData"].value = data;
          form.submit();
          return false;
        }
      </script>
    </head>
  </xsl:template>

  <!-- The trail (root first, links upwards go to the parent node) and the page's title. -->
  <xsl:template name="top">
    <xsl:param name="title"/>
    <xsl:variable name="trail" select="$TopNavigation//qn:navigation[@position != 0]"/>
    <xsl:if test="$trail">
      <div class="trail">
        <xsl:for-each select="$trail">
          <xsl:sort select="@position" data-type="number" order="descending"/>
          <xsl:choose>
            <xsl:when test="@position = 1">
              <!-- One level up: the action goes as many levels up as its data says. -->
              <a href="#" onclick="return qnAction('ActionNavigateTreeNodeParent', '1')">
                <xsl:value-of select="@text"/>
              </a>
            </xsl:when>
            <xsl:otherwise><span><xsl:value-of select="@text"/></span></xsl:otherwise>
          </xsl:choose>
          <span class="separator"> &#8250; </span>
        </xsl:for-each>
      </div>
    </xsl:if>
    <div class="title">
      <h1><xsl:value-of select="$title"/></h1>
      <a class="command" href="#" onclick="return qnAction('ActionRefresh', '')">Refresh</a>
    </div>
  </xsl:template>

  <xsl:template name="action-form">
    <form name="ActionForm" id="ActionForm" method="get" action="">
      <input type="hidden" name="ActionName" value=""/>
      <input type="hidden" name="ActionData" value=""/>
    </form>
  </xsl:template>

  <!-- A link to the tree node of a child element: target is its element name (without "qn:"),
       context the predicate that finds it, e.g. @internaleventid='101'. With node (the element the
       link goes to), an element the tree shows no node for (it marks those it shows with treenode)
       is shown as a link the user cannot follow, with the reason: a click on it would only be told
       that the action is not available. -->
  <xsl:template name="node-link">
    <xsl:param name="target"/>
    <xsl:param name="context"/>
    <xsl:param name="text"/>
    <xsl:param name="node" select="/.."/>
    <xsl:choose>
      <xsl:when test="$node and not($node/@treenode = 'true')">
        <span class="disabled-link" role="link" aria-disabled="true"
            title="Not in the tree: the tree shows only what you can open.">
          <xsl:value-of select="$text"/>
        </span>
      </xsl:when>
      <xsl:otherwise>
        <a href="#">
          <xsl:attribute name="onclick">
            <xsl:text>return qnAction('</xsl:text>
            <xsl:value-of select="$target"/>
            <xsl:text>', 'context=</xsl:text>
            <xsl:value-of select="$context"/>
            <xsl:text>')</xsl:text>
          </xsl:attribute>
          <xsl:value-of select="$text"/>
        </a>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The predicate of a numeric id attribute. -->
  <xsl:template name="id-context">
    <xsl:param name="name"/>
    <xsl:param name="value"/>
    <xsl:value-of select="concat('@', $name, '=', number($value))"/>
  </xsl:template>

  <!-- A table of projects (qn:event and qn:rfi elements); prefix: the path from the shown
       element to their parent, "" or ending in "/". -->
  <xsl:template name="project-table">
    <xsl:param name="projects"/>
    <xsl:param name="prefix"/>
    <xsl:param name="none">There are no projects here.</xsl:param>
    <xsl:choose>
      <xsl:when test="$projects">
        <table class="list">
          <tr><th>Id</th><th>Name</th><th>Status</th></tr>
          <xsl:for-each select="$projects">
            <tr>
              <xsl:if test="@isdemo = '1'"><xsl:attribute name="class">demo</xsl:attribute></xsl:if>
              <td><xsl:value-of select="@eventid"/></td>
              <td>
                <xsl:call-template name="node-link">
                  <xsl:with-param name="target">event</xsl:with-param>
                  <xsl:with-param name="context"
                      select="concat($prefix, name(), '[@internaleventid=', number(@internaleventid), ']')"/>
                  <xsl:with-param name="text" select="@name"/>
                </xsl:call-template>
              </td>
              <td><xsl:value-of select="@eventstatus"/></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="empty"><xsl:with-param name="text" select="$none"/></xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:template name="yes-no">
    <xsl:param name="value"/>
    <xsl:choose>
      <xsl:when test="$value = '1' or $value = 'true'">Yes</xsl:when>
      <xsl:otherwise>No</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- One row of a property table, left out when the value is empty. -->
  <xsl:template name="row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <xsl:if test="string($value) != ''">
      <tr><th><xsl:value-of select="$label"/></th><td><xsl:value-of select="$value"/></td></tr>
    </xsl:if>
  </xsl:template>

  <!-- One row of a property table holding an amount in the currency's format; left out when empty. -->
  <xsl:template name="amount-row">
    <xsl:param name="label"/>
    <xsl:param name="value"/>
    <xsl:param name="currency"/>
    <xsl:if test="string($value) != ''">
      <tr>
        <th><xsl:value-of select="$label"/></th>
        <td>
          <xsl:call-template name="amount">
            <xsl:with-param name="value" select="$value"/>
            <xsl:with-param name="currency" select="$currency"/>
          </xsl:call-template>
        </td>
      </tr>
    </xsl:if>
  </xsl:template>

  <xsl:template name="empty">
    <xsl:param name="text"/>
    <p class="empty"><xsl:value-of select="$text"/></p>
  </xsl:template>

</xsl:stylesheet>
