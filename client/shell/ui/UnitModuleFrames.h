#pragma once
// The module frames that the shell's windows host: contract management, supplier management,
// supplier performance and its analytics portal. The modules sit above the shell, so each derives its frame from the class here
// and puts a factory in place when the program links it in; until then the plain frame stands in
// and does nothing.

#include <functional>
#include <string>

#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class TFrameQVContractManagement : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractManagement(QWidget* parent = nullptr);

  // Field definitions, contract types and user settings, then the dashboard page.
  virtual void ShowDashboard() {}
  // The contract list page with the tree entry that the text names selected.
  virtual void OpenContractList(const std::string& text) { (void)text; }
  virtual void FocusTree() {}
  // Stores the grid's column settings and filters with the service; may raise.
  virtual void SaveUserSettings() {}
};

class TFrameQVSupplierPerformanceManagement : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSupplierPerformanceManagement(QWidget* parent = nullptr);

  // Reloads the scorecard dashboard and rebuilds the tree.
  virtual void Refresh() {}
  virtual void FocusTree() {}
};

class TFrameQVSupplierManagement : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSupplierManagement(QWidget* parent = nullptr);

  // Loads the workspace with its dashboard shown.
  virtual void ShowDashboard() {}
  virtual void FocusTree() {}
};

// The analytics portal on the main window's portal tab, signed on from its own browser.
class TFrameQVLumivax : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVLumivax(QWidget* parent = nullptr);

  // Signs on afresh (the retries counted from nought); may raise.
  virtual void Open() {}
  // No page, or "about:blank": the next showing of the tab signs on.
  virtual bool IsBlank() const { return true; }
  virtual void FocusBrowser() {}
  // Back to no page, as before the first sign-on.
  virtual void Blank() {}
};
using TLumivaxFrameFactory = std::function<TFrameQVLumivax*(QWidget* parent)>;
void SetLumivaxFrameFactory(TLumivaxFrameFactory factory);
bool HasLumivaxFrame();
// The module's frame, or the plain one without the module; created completely.
TFrameQVLumivax* CreateLumivaxFrame(QWidget* parent);

// The main window's "ItemBids" panel beside a running live event.
class TFrameItemBidView : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameItemBidView(QWidget* parent = nullptr);

  // The lot of the event document; code 0 also refreshes the page's typed fields.
  virtual void ShowLot(const TXMLNode& eventXml, int lotId, int refreshCode) {
    (void)eventXml, (void)lotId, (void)refreshCode;
  }
  virtual void ClearItemBids() {}
  virtual void FocusPage() {}
};
using TItemBidViewFrameFactory = std::function<TFrameItemBidView*(QWidget* parent)>;
void SetItemBidViewFrameFactory(TItemBidViewFrameFactory factory);
bool HasItemBidViewFrame();
// The module's frame; nullptr without the module.
TFrameItemBidView* CreateItemBidViewFrame(QWidget* parent);

// A factory makes the module's frame on its parent (which owns it).
using TContractManagementFrameFactory = std::function<TFrameQVContractManagement*(QWidget* parent)>;
using TSupplierPerformanceFrameFactory =
    std::function<TFrameQVSupplierPerformanceManagement*(QWidget* parent)>;
using TSupplierManagementFrameFactory = std::function<TFrameQVSupplierManagement*(QWidget* parent)>;
void SetSupplierManagementFrameFactory(TSupplierManagementFrameFactory factory);
TFrameQVSupplierManagement* CreateSupplierManagementFrame(QWidget* parent);
void SetContractManagementFrameFactory(TContractManagementFrameFactory factory);
void SetSupplierPerformanceFrameFactory(TSupplierPerformanceFrameFactory factory);
// Whether the program has put the module's frame in place (its tab has something to show).
bool HasSupplierManagementFrame();
bool HasContractManagementFrame();
bool HasSupplierPerformanceFrame();
// The module's frame, or the plain one without the module; created completely.
TFrameQVContractManagement* CreateContractManagementFrame(QWidget* parent);
TFrameQVSupplierPerformanceManagement* CreateSupplierPerformanceFrame(QWidget* parent);
