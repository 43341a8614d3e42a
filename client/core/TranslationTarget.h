#pragma once
// What the translation manager needs from a form, a frame or one of their components to apply a
// translated page to it. The user-interface layer implements it over its objects; the manager
// decides which values to set and converts them, the target only reports kinds and stores.

#include <cstdint>
#include <memory>
#include <string>

// The kind of a settable property, as far as translation cares. tpkNone covers both "no such
// property" and kinds a page never sets (sets, objects, events, variants).
enum class TTranslatedPropertyKind { tpkNone, tpkInteger, tpkChar, tpkFloat, tpkString, tpkInt64 };

// A converted value; Kind says which field holds it. A character travels as the UTF-8 text of
// one character.
struct TTranslatedValue {
  TTranslatedPropertyKind Kind = TTranslatedPropertyKind::tpkNone;
  int64_t Integer = 0;
  double Float = 0;
  std::string Text;
};

// Which of its lists a component offers to a page.
enum class TTranslatedListKind {
  tlkNone,
  tlkColumns,  // a list view: the captions of its columns
  tlkLines,    // a combo box, a radio group or a memo: its lines
};

class ITranslationTarget {
public:
  virtual ~ITranslationTarget() = default;

  virtual std::string ComponentClassName() const = 0;
  virtual std::string ComponentName() const = 0;
  // The component this one owns under the name, or nothing. A form owns the components placed
  // on it, but not the ones inside a frame placed on it: the frame owns those.
  virtual std::unique_ptr<ITranslationTarget> FindOwnedComponent(const std::string& name) = 0;

  virtual TTranslatedPropertyKind PropertyKind(const std::string& name) = 0;
  // False (or an exception) when the value could not be set.
  virtual bool SetProperty(const std::string& name, const TTranslatedValue& value) = 0;

  virtual TTranslatedListKind ListKind() = 0;
  virtual int ListCount() = 0;
  // Index below ListCount.
  virtual void SetListItem(int index, const std::string& text) = 0;

  // Puts back the texts this component and the components it owns showed before the first
  // translation changed them (used when a language has nothing to apply).
  virtual void RestoreUntranslated() = 0;
};
