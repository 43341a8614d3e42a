#pragma once
// Binds a clause editor frame to the text of a clause or of one clause variation: the stored
// text in with references shown as current clause numbers, the editor's HTML out with field
// placeholders normalised, and the "Insert Field" and "Insert Reference" menus.

#include <functional>
#include <memory>
#include <string>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"

class TFrameTinyMCE;
class TQVContractType;
class TQVSchemaFieldDefinitions;
class TQVTextStyles;

// A menu item carrying a field name.
class TFieldTBXItem : public TMenuItem {
  Q_OBJECT

public:
  TFieldTBXItem(QObject* owner, std::string fieldName, const std::string& caption);
  const std::string& FieldName() const { return FFieldName; }

private:
  std::string FFieldName;
};

// A menu item carrying a clause; the sub-menu kind lists the clause's sub-clauses and inserts a
// reference to itself too.
class TClauseTBXItem : public TMenuItem {
  Q_OBJECT

public:
  TClauseTBXItem(QObject* owner, TQVContractClause* clause, const std::string& caption);
  TQVContractClause* Clause() const { return FClause; }

private:
  TQVContractClause* FClause;
};

class TClauseTBXSubmenuItem : public TClauseTBXItem {
  Q_OBJECT

public:
  using TClauseTBXItem::TClauseTBXItem;
};

class TContractClauseTextEditorBase {
public:
  explicit TContractClauseTextEditorBase(TFrameTinyMCE& frame);
  virtual ~TContractClauseTextEditorBase();
  TContractClauseTextEditorBase(const TContractClauseTextEditorBase&) = delete;
  TContractClauseTextEditorBase& operator=(const TContractClauseTextEditorBase&) = delete;

  // Keeps the template and the definitions; a contract type not received yet (and its schema)
  // is fetched first.
  void Bind(TQVContractDocumentTemplate* documentTemplate, TQVContractType* contractType,
            TQVSchemaFieldDefinitions* fieldDefinitions);
  void FillInsertFieldMenu(TMenuItem* item);
  void FillInsertReferenceMenu(TMenuItem* item);
  void LoadText();
  // The editor's HTML in the stored form.
  std::string GetEditorText();
  void SetReadOnly(bool readOnly);
  // The subdomain's styles into the frame.
  void LoadTextStyles();

  virtual std::string GetText() = 0;
  virtual std::string GetTextStylesCSS();
  virtual bool CanEdit() = 0;
  // A text not written yet starts as one paragraph in the subdomain's default text style, so that
  // what is typed carries the style as the library's clauses do.
  virtual bool StartsInDefaultStyle() { return false; }
  // The editor's text into what it edits; nothing for an editor that keeps no text of its own.
  virtual void SaveText() {}

  TFrameTinyMCE& Frame() { return FFrame; }
  TQVContractClauseLibrary& Library();
  std::string ReferenceText(const std::string& clauseId);
  // How a clause that the service has not sent completely is fetched (tests replace it).
  TClauseReceiver ReceiveClause;
  // How the styles and the library are fetched (tests replace them).
  std::function<std::unique_ptr<TQVTextStyles>()> RequestTextStyles;
  std::function<std::unique_ptr<TQVContractClauseLibrary>()> RequestLibrary;
  // The text styles window; true when the styles changed.
  std::function<bool()> EditTextStyles;

protected:
  void UpdateMenuItems(bool ready, bool editable);
  void AddReferenceEntries(TMenuItem* parent, const std::vector<TInsertReferenceEntry>& entries);

  TFrameTinyMCE& FFrame;
  TQVContractDocumentTemplate* FTemplate = nullptr;
  TQVContractType* FContractType = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  std::unique_ptr<TQVContractClauseLibrary> FLibrary;
  TMenuItem* FInsertFieldItem = nullptr;
  TMenuItem* FInsertReferenceItem = nullptr;
  std::unique_ptr<TQVTextStyles> FTextStyles;
};

class TContractClauseTextEditor : public TContractClauseTextEditorBase {
public:
  using TContractClauseTextEditorBase::TContractClauseTextEditorBase;
  void SetClause(TQVContractClause* clause);
  TQVContractClause* Clause() const { return FClause; }
  std::string GetText() override;
  bool CanEdit() override;
  bool StartsInDefaultStyle() override;
  // The editor's text into the clause's current variation, stamped with user and time.
  void SaveText() override;

private:
  TQVContractClause* FClause = nullptr;
};

class TContractClauseVariationTextEditor : public TContractClauseTextEditorBase {
public:
  using TContractClauseTextEditorBase::TContractClauseTextEditorBase;
  void SetVariation(TQVContractClauseVariation* variation);
  std::string GetText() override;
  bool CanEdit() override;
  void SaveText() override;

private:
  TQVContractClauseVariation* FVariation = nullptr;
};
