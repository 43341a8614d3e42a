/*
 * Lets modules supply their frames to the shell through registered factories, without the shell
 * depending on the modules. Each setter stores a factory in a static slot, and the matching Create
 * function calls it with the parent and then finishes the frame with AfterConstruction. Four of
 * the Create functions fall back to a plain frame, while the item-bid one returns nullptr instead.
 * A factory has to be set before the frame is created, because frames already made are not
 * replaced.
 */
#include "client/shell/ui/UnitModuleFrames.h"

#include <utility>

namespace {

// The slot is a function-local static, so it exists whenever a module first registers, even during
// static initialisation.
TContractManagementFrameFactory& ContractFactory() {
  static TContractManagementFrameFactory factory;
  return factory;
}

TSupplierPerformanceFrameFactory& PerformanceFactory() {
  static TSupplierPerformanceFrameFactory factory;
  return factory;
}

TSupplierManagementFrameFactory& SupplierFactory() {
  static TSupplierManagementFrameFactory factory;
  return factory;
}

TLumivaxFrameFactory& LumivaxFactory() {
  static TLumivaxFrameFactory factory;
  return factory;
}

}  // namespace

TFrameQVSupplierManagement::TFrameQVSupplierManagement(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameSupplierManagement");
}

void SetSupplierManagementFrameFactory(TSupplierManagementFrameFactory factory) {
  SupplierFactory() = std::move(factory);
}

TFrameQVSupplierManagement* CreateSupplierManagementFrame(QWidget* parent) {
  // An unset factory and a factory that returns nullptr both end in the plain frame, so the caller
  // receives a frame either way.
  TFrameQVSupplierManagement* frame = SupplierFactory() ? SupplierFactory()(parent) : nullptr;
  if (!frame) frame = new TFrameQVSupplierManagement(parent);
  // Runs after the most derived constructor has finished, so overrides see a complete object. A
  // factory should leave this call to the Create function, or the step would run twice.
  frame->AfterConstruction();
  return frame;
}

TFrameQVContractManagement::TFrameQVContractManagement(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameContractManagement");
}

TFrameQVSupplierPerformanceManagement::TFrameQVSupplierPerformanceManagement(QWidget* parent)
    : TQuarnelFrame(parent) {
  SetName("FrameSupplierPerformanceManagement");
}

void SetContractManagementFrameFactory(TContractManagementFrameFactory factory) {
  ContractFactory() = std::move(factory);
}

void SetSupplierPerformanceFrameFactory(TSupplierPerformanceFrameFactory factory) {
  PerformanceFactory() = std::move(factory);
}

TFrameQVContractManagement* CreateContractManagementFrame(QWidget* parent) {
  TFrameQVContractManagement* frame = ContractFactory() ? ContractFactory()(parent) : nullptr;
  if (!frame) frame = new TFrameQVContractManagement(parent);
  frame->AfterConstruction();
  return frame;
}

TFrameQVSupplierPerformanceManagement* CreateSupplierPerformanceFrame(QWidget* parent) {
  TFrameQVSupplierPerformanceManagement* frame = PerformanceFactory() ? PerformanceFactory()(parent) : nullptr;
  if (!frame) frame = new TFrameQVSupplierPerformanceManagement(parent);
  frame->AfterConstruction();
  return frame;
}

TFrameQVLumivax::TFrameQVLumivax(QWidget* parent) : TQuarnelFrame(parent) { SetName("FrameQVLumivax"); }

void SetLumivaxFrameFactory(TLumivaxFrameFactory factory) { LumivaxFactory() = std::move(factory); }
bool HasLumivaxFrame() { return static_cast<bool>(LumivaxFactory()); }

TFrameQVLumivax* CreateLumivaxFrame(QWidget* parent) {
  TFrameQVLumivax* frame = LumivaxFactory() ? LumivaxFactory()(parent) : nullptr;
  if (!frame) frame = new TFrameQVLumivax(parent);
  frame->AfterConstruction();
  return frame;
}

// Reports that a factory is set, not that a frame exists or that the factory will deliver one.
// Setting an empty function turns the answer back to false.
bool HasSupplierManagementFrame() { return static_cast<bool>(SupplierFactory()); }
bool HasContractManagementFrame() { return static_cast<bool>(ContractFactory()); }
bool HasSupplierPerformanceFrame() { return static_cast<bool>(PerformanceFactory()); }

namespace {

TItemBidViewFrameFactory& ItemBidViewFactory() {
  static TItemBidViewFrameFactory factory;
  return factory;
}

}  // namespace

// The object name differs from the class name, so a lookup by name has to use this string.
TFrameItemBidView::TFrameItemBidView(QWidget* parent) : TQuarnelFrame(parent) { SetName("FrameItemBidProperties"); }

void SetItemBidViewFrameFactory(TItemBidViewFrameFactory factory) { ItemBidViewFactory() = std::move(factory); }

bool HasItemBidViewFrame() { return static_cast<bool>(ItemBidViewFactory()); }

// Here nullptr is a normal result, and callers have to test it before using the frame.
TFrameItemBidView* CreateItemBidViewFrame(QWidget* parent) {
  TFrameItemBidView* frame = ItemBidViewFactory() ? ItemBidViewFactory()(parent) : nullptr;
  if (frame) frame->AfterConstruction();
  return frame;
}
