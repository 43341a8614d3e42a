#pragma once
// Translation of Qt objects: a form or frame is a QObject whose objectName and the objectNames
// of its components are the names the override pages use. Properties are set through the
// meta-object system; the page's property names are the original ones ("Caption", "Hint", ...)
// and reach Qt's through one table.
//
// Components a page can name: every descendant of the form or frame in the QObject tree, except
// the descendants of an owner inside it (an object marked with MarkAsTranslationOwner, such as a
// frame placed on a form): a frame translates its own components under its own namespace.
//
// Lists: a list view offers its column captions as the QStringList property "columnCaptions", a
// combo box or radio group its lines as the QStringList property "items", a memo its lines
// through "plainText".

#include <memory>
#include <string>
#include <vector>

#include "client/core/TranslationTarget.h"
#include "platform/ui/UnitTranslationHook.h"  // MarkAsTranslationOwner, IsTranslationOwner

class QObject;

// The dynamic property that keeps, per property, the value from before the first translation.
inline constexpr const char* QuarnelUntranslatedProperty = "quarnelUntranslated";

// One line of the table: an original property name and the Qt properties that stand for it,
// tried in order (the first one the object has and can write is used). A geometry entry
// ("@width", "@height", "@x", "@y") changes one side of the "geometry" property.
struct TQtTranslatedProperty {
  const char* Name;
  std::vector<const char*> QtNames;
};
const std::vector<TQtTranslatedProperty>& QtTranslatedProperties();

class TQtTranslationTarget : public ITranslationTarget {
public:
  explicit TQtTranslationTarget(QObject* object);

  QObject* Object() const { return FObject; }

  std::string ComponentClassName() const override;
  std::string ComponentName() const override;
  std::unique_ptr<ITranslationTarget> FindOwnedComponent(const std::string& name) override;
  TTranslatedPropertyKind PropertyKind(const std::string& name) override;
  bool SetProperty(const std::string& name, const TTranslatedValue& value) override;
  TTranslatedListKind ListKind() override;
  int ListCount() override;
  void SetListItem(int index, const std::string& text) override;
  void RestoreUntranslated() override;

  // The components the object owns, in tree order.
  std::vector<QObject*> OwnedComponents() const;

protected:
  // The target for an owned component; a layer with its own kinds of object overrides it.
  virtual std::unique_ptr<TQtTranslationTarget> CreateTarget(QObject* object) const;

private:
  QObject* FObject;
};

// Applies the page of the object's class (the meta-object's class name), or of ns, in the
// current language. Does nothing while there is no translation manager.
void TranslateQObject(QObject* object);
void TranslateQObjectAs(const std::string& ns, QObject* object);
