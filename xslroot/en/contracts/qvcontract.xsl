<?xml version="1.0" encoding="UTF-8"?>
<!-- One contract (qn:contract): its particulars, parties and attendees, notes, attachments (each
     opened by its links), the actions its state allows (GAvailableTransitions, numbers each
     followed by ","), the approval rules it meets (GMatchingApprovalRules) and how it reached
     its state. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2"
                exclude-result-prefixes="qn">
  <xsl:import href="contractcommon.xsl"/>
  <xsl:output method="html" encoding="UTF-8"/>
  <xsl:param name="GAvailableTransitions"/>
  <xsl:param name="GMatchingApprovalRules"/>
  <xsl:param name="GUserID"/>
  <xsl:param name="GPermissionRoles"/>
  <xsl:param name="GBaseSubdomainPermissionsXML"/>

  <xsl:template match="/">
    <xsl:apply-templates select="*"/>
  </xsl:template>

  <xsl:template match="*">
    <xsl:call-template name="page">
      <xsl:with-param name="title">Contract</xsl:with-param>
      <xsl:with-param name="content"><p class="none">No contract is selected.</p></xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template match="qn:contract">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="@name"/>
      <xsl:with-param name="content">
        <table>
          <tr><td class="label">Contract Type</td><td><xsl:call-template name="type-name"><xsl:with-param name="id" select="@contracttypeid"/></xsl:call-template></td></tr>
          <tr><td class="label">Status</td><td><xsl:call-template name="state-name"><xsl:with-param name="state" select="@contractstateid"/></xsl:call-template></td></tr>
          <tr><td class="label">Contract Owner</td><td><xsl:call-template name="person"><xsl:with-param name="first" select="@ownerfirstname"/><xsl:with-param name="last" select="@ownerlastname"/></xsl:call-template></td></tr>
          <tr>
            <td class="label">Assignee</td>
            <td>
              <xsl:choose>
                <xsl:when test="string(@assigneeid) != ''"><xsl:call-template name="person"><xsl:with-param name="first" select="@assigneefirstname"/><xsl:with-param name="last" select="@assigneelastname"/></xsl:call-template></xsl:when>
                <xsl:otherwise><span class="none">(unassigned)</span></xsl:otherwise>
              </xsl:choose>
            </td>
          </tr>
          <xsl:if test="string(@assignedat) != ''">
            <tr><td class="label">Assigned At</td><td><xsl:value-of select="translate(substring(@assignedat, 1, 16), 'T', ' ')"/></td></tr>
          </xsl:if>
          <tr><td class="label">Contract Description</td><td><xsl:call-template name="lines"><xsl:with-param name="text" select="@description"/></xsl:call-template></td></tr>
          <xsl:variable name="marks" select="qn:contractusersettings"/>
          <tr>
            <td class="label">Your marks</td>
            <td>
              <xsl:choose><xsl:when test="$marks/@contractusermarkid = '1'">Read</xsl:when><xsl:otherwise>Unread</xsl:otherwise></xsl:choose>
              <xsl:choose>
                <xsl:when test="$marks/@contractusertagid = '1'">, To-Do</xsl:when>
                <xsl:when test="$marks/@contractusertagid = '2'">, Important</xsl:when>
              </xsl:choose>
            </td>
          </tr>
        </table>
        <xsl:call-template name="actions"/>
        <h2>Parties and Attendees</h2>
        <xsl:choose>
          <xsl:when test="qn:contractparties/qn:contractparty[not(@isdeleted = '1' or @isdeleted = 'true')]">
            <table>
              <tr><th>Party</th><th>Attendee</th><th>E-mail</th><th>Owner</th></tr>
              <xsl:for-each select="qn:contractparties/qn:contractparty[not(@isdeleted = '1' or @isdeleted = 'true')]">
                <xsl:variable name="party" select="@name"/>
                <!-- A party nobody attends for yet still is one of the contract's parties. -->
                <xsl:if test="not(qn:contractpartyattendee[not(@isdeleted = '1' or @isdeleted = 'true')])">
                  <tr><td><xsl:value-of select="$party"/></td><td colspan="3"><span class="none">(no attendees)</span></td></tr>
                </xsl:if>
                <xsl:for-each select="qn:contractpartyattendee[not(@isdeleted = '1' or @isdeleted = 'true')]">
                  <tr>
                    <td><xsl:value-of select="$party"/></td>
                    <td><xsl:call-template name="person"><xsl:with-param name="first" select="@firstname"/><xsl:with-param name="last" select="@lastname"/></xsl:call-template></td>
                    <td><xsl:value-of select="@email"/></td>
                    <td><xsl:if test="@isowner = '1' or @isowner = 'true'">Owner</xsl:if></td>
                  </tr>
                </xsl:for-each>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="none">This contract has no parties.</p></xsl:otherwise>
        </xsl:choose>
        <h2>Notes</h2>
        <xsl:choose>
          <xsl:when test="qn:contractnotes/qn:contractnote">
            <table>
              <xsl:for-each select="qn:contractnotes/qn:contractnote">
                <tr>
                  <td class="label">
                    <xsl:call-template name="person"><xsl:with-param name="first" select="@firstname"/><xsl:with-param name="last" select="@lastname"/></xsl:call-template>
                    <br/><xsl:value-of select="translate(substring(@notetime, 1, 16), 'T', ' ')"/>
                  </td>
                  <td><xsl:call-template name="lines"><xsl:with-param name="text" select="@notes"/></xsl:call-template></td>
                </tr>
              </xsl:for-each>
            </table>
          </xsl:when>
          <xsl:otherwise><p class="none">There are no notes.</p></xsl:otherwise>
        </xsl:choose>
        <h2>Attachments</h2>
        <xsl:choose>
          <xsl:when test="qn:contractdocuments/qn:contractdocument[not(@isdeleted = '1' or @isdeleted = 'true')]">
            <ul>
              <xsl:for-each select="qn:contractdocuments/qn:contractdocument[not(@isdeleted = '1' or @isdeleted = 'true')]">
                <li>
                  <xsl:choose>
                    <xsl:when test="string(@externallinktext) != ''"><xsl:value-of select="@externallinktext"/></xsl:when>
                    <xsl:otherwise><xsl:value-of select="qn:librarydocument/@name"/></xsl:otherwise>
                  </xsl:choose>
                  <xsl:if test="string(@externallinkurl) != ''">
                    <xsl:text> (</xsl:text><xsl:value-of select="@externallinkurl"/><xsl:text>)</xsl:text>
                  </xsl:if>
                  <xsl:if test="string(@contractdocumentid) != ''">
                    <xsl:choose>
                      <xsl:when test="string(@externallinkurl) != ''">
                        <a href="javascript:void(0)" style="margin-left: 12px"
                           onclick="return runAction('ActionWebBrowserViewAttachment', 'contractdocumentid={@contractdocumentid}');">Open</a>
                      </xsl:when>
                      <xsl:otherwise>
                        <a href="javascript:void(0)" style="margin-left: 12px"
                           onclick="return runAction('ActionWebBrowserViewAttachment', 'contractdocumentid={@contractdocumentid}');">View</a>
                        <xsl:text> | </xsl:text>
                        <a href="javascript:void(0)"
                           onclick="return runAction('ActionWebBrowserDownloadAttachment', 'contractdocumentid={@contractdocumentid}');">Download</a>
                      </xsl:otherwise>
                    </xsl:choose>
                  </xsl:if>
                </li>
              </xsl:for-each>
            </ul>
          </xsl:when>
          <xsl:otherwise><p class="none">There are no attachments.</p></xsl:otherwise>
        </xsl:choose>
        <xsl:if test="$GMatchingApprovalRules//qn:contractapprovalrule">
          <h2>Approval Rules</h2>
          <table>
            <tr><th>Approver</th></tr>
            <xsl:for-each select="$GMatchingApprovalRules//qn:contractapprovalrule">
              <tr><td><xsl:value-of select="concat(@approvercompanyname, ' (', normalize-space(concat(@approverfirstname, ' ', @approverlastname)), ')')"/></td></tr>
            </xsl:for-each>
          </table>
        </xsl:if>
        <xsl:if test="qn:contractlinks/qn:contractlink">
          <h2>Linked Contracts</h2>
          <ul>
            <xsl:for-each select="qn:contractlinks/qn:contractlink">
              <li><xsl:value-of select="@name"/></li>
            </xsl:for-each>
          </ul>
        </xsl:if>
        <h2>History</h2>
        <table>
          <tr><th>From</th><th>To</th></tr>
          <xsl:for-each select="qn:contractstatetransitions/qn:contractstatetransition">
            <tr>
              <td><xsl:call-template name="state-name"><xsl:with-param name="state" select="@fromstateid"/></xsl:call-template></td>
              <td><xsl:call-template name="state-name"><xsl:with-param name="state" select="@tostateid"/></xsl:call-template></td>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <!-- The actions the contract's state allows, by number, as links of the module's actions; then
       assigning and adding a note, which every state offers (the module checks the rights). -->
  <xsl:template name="actions">
    <h2>Available Actions</h2>
    <p>
      <xsl:call-template name="action-names"><xsl:with-param name="list" select="$GAvailableTransitions"/></xsl:call-template>
      <a href="javascript:void(0)" style="margin-right: 12px" onclick="return runAction('ActionWebBrowserAssignContract', '');">Assign</a>
      <a href="javascript:void(0)" style="margin-right: 12px" onclick="return runAction('ActionWebBrowserAddNote', '');">Add Note</a>
    </p>
  </xsl:template>

  <xsl:template name="action-names">
    <xsl:param name="list"/>
    <xsl:if test="contains($list, ',')">
      <xsl:variable name="action" select="substring-before($list, ',')"/>
      <xsl:variable name="caption">
        <xsl:choose>
          <xsl:when test="$action = '0'">Revise</xsl:when>
          <xsl:when test="$action = '1'">Submit for Approval</xsl:when>
          <xsl:when test="$action = '2'">Approve</xsl:when>
          <xsl:when test="$action = '3'">Reject</xsl:when>
          <xsl:when test="$action = '4'">Send to Supplier</xsl:when>
          <xsl:when test="$action = '5'">Supplier Approves</xsl:when>
          <xsl:when test="$action = '6'">Supplier Rejects</xsl:when>
          <xsl:when test="$action = '7'">Implement</xsl:when>
          <xsl:when test="$action = '8'">Expire</xsl:when>
          <xsl:when test="$action = '9'">Cancel</xsl:when>
          <xsl:when test="$action = '10'">Override State</xsl:when>
        </xsl:choose>
      </xsl:variable>
      <xsl:choose>
        <xsl:when test="$action = '10'">
          <a href="javascript:void(0)" style="margin-right: 12px" onclick="return runAction('ActionWebBrowserOverrideState', '');"><xsl:value-of select="$caption"/></a>
        </xsl:when>
        <xsl:when test="string($caption) != ''">
          <a href="javascript:void(0)" style="margin-right: 12px" onclick="return runAction('ActionWebBrowserPerformTransition', 'value={$action}');"><xsl:value-of select="$caption"/></a>
        </xsl:when>
      </xsl:choose>
      <xsl:call-template name="action-names"><xsl:with-param name="list" select="substring-after($list, ',')"/></xsl:call-template>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
