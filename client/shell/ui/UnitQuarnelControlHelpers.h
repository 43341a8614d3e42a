#pragma once
// Helpers every tree, list and dialog of the client uses: the binding of a tree node or list
// item to the XML node it shows (TQuarnelTreeNodeData in its data), the node kind carried in the
// image index, enabling edit controls with their colours, hit-testing nested controls and the
// stay-on-top message box.

#include <string>

#include <QPoint>

class QDateEdit;

#include "platform/ui/UiTypes.h"
#include "platform/xml/XmlDom.h"

class QWidget;
class TForm;
class TListItem;
class TQuarnelTreeNodeData;
class TTreeNode;

inline constexpr const char* SEnableEditControlUnsupported =
    "This control type is not supported in EnableEditControl.  Please support it!";

// ---- Tree nodes ---------------------------------------------------------------------------------

// ImageIndex and SelectedIndex become the kind code.
void SetTreeNodeImage(TTreeNode* node, int kind);
// The kind code: the low byte of ImageIndex.
int GetTreeNodeKind(const TTreeNode* node);

// The node's data when the helpers made it; nullptr for a nil node, no data or data of another
// kind.
TQuarnelTreeNodeData* GetTreeNodeData(const TTreeNode* node);
// The data, made on first need.
TQuarnelTreeNodeData& EnsureTreeNodeData(TTreeNode* node);

// Stores the XML node, gives the node a new tree-node id and writes it into the XML node's
// treenodeid.
void SetTreeNodeXml(TTreeNode* node, const TXMLNode& xml);
// The getters never raise: nothing, "", "" and 0 without data.
TXMLNode GetTreeNodeXml(const TTreeNode* node);
std::string GetTreeNodeDataPath(const TTreeNode* node);
std::string GetTreeNodeId(const TTreeNode* node);
int GetTreeNodeOwnerLevel(const TTreeNode* node);
void SetTreeNodeDataPath(TTreeNode* node, const std::string& xpath);
void SetTreeNodeOwnerLevel(TTreeNode* node, int count);
// A text longer than 255 characters becomes its first 252 and "...".
void SetTreeNodeCaption(TTreeNode* node, const std::string& text);
// Removes the bound XML node from its XML parent.
void DetachTreeNodeXml(TTreeNode* node);
void FreeTreeNodeData(TTreeNode* node);
// After the node was moved in its tree, moves its XML node to the same place: under the XML of
// the node's parent, else beside the XML of a sibling, before the XML of the next sibling (at the
// end without one), and binds it again (a new tree-node id). When no new XML parent can be
// found, or it lies inside the node's own XML, the XML stays where it is.
void SyncTreeNodeXmlPosition(TTreeNode* node);

// ---- List items ---------------------------------------------------------------------------------

TQuarnelTreeNodeData* GetListItemData(const TListItem* item);
// Stores the XML node (no tree-node id).
void SetListItemXml(TListItem* item, const TXMLNode& xml);
TXMLNode GetListItemXml(const TListItem* item);
void DetachListItemXml(TListItem* item);
void FreeListItemData(TListItem* item);

// ---- Controls and dialogs ---------------------------------------------------------------------

// Every child control takes the container's own Enabled, and so do the children of containers
// among them.
void EnableChildControls(QWidget* container);
// Enabled, and for edit controls (edits, combo boxes, memos, spin edits, date-time pickers,
// grids, list and tree views) the window colour or, disabled, the button face. Check boxes, radio
// buttons and buttons change Enabled only; any other control raises
// SEnableEditControlUnsupported after Enabled was set.
void EnableEditControl(QWidget* control, bool enabled);
// The deepest control at the screen point below the container (disabled controls included),
// the container itself when no child is there, nullptr for a nil container.
QWidget* FindControlAtPoint(QWidget* container, const QPoint& screenPoint);
// The standard message box, modal and above every other window.
TModalResult MessageDlgOnTop(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                             int helpContext = 0);
// Called when the navigation tree finished building child nodes and when a wizard form is
// made; they do nothing.
void TreeLoadDoneHook(TTreeNode* node);
void WizardFormCreateHook(TForm* form);
// The picker's day (local midnight) in UTC, as the service reads dates.
std::string PickerDateAsUTC(const QDateEdit* picker);
