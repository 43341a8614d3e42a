#pragma once
// The smallest page that posts a set of hidden fields to an address as soon as the browser has
// loaded it: how scorecard windows reach service pages that need a form post. A page may carry
// the signed-in user's password, so callers give it to the browser from memory and never log,
// show or store its text.

#include <functional>
#include <string>
#include <vector>

class TPostHTMLForm {
public:
  explicit TPostHTMLForm(std::string action);
  ~TPostHTMLForm();
  TPostHTMLForm(const TPostHTMLForm&) = delete;
  TPostHTMLForm& operator=(const TPostHTMLForm&) = delete;

  // Replaces the value of the field of exactly this name (case counts), else appends a field.
  void SetField(const std::string& name, const std::string& value);
  // The field's index, -1 when there is none.
  int IndexOfField(const std::string& name) const;
  // The page: a form "FormPost" of the hidden fields with a value, submitted on load.
  std::string GetHTML() const;
  void Clear();

  const std::string& Action() const { return FAction; }
  const std::vector<std::string>& Names() const { return FNames; }
  const std::vector<std::string>& Values() const { return FValues; }

private:
  std::string FAction;
  std::vector<std::string> FNames;
  std::vector<std::string> FValues;
};

// Scheme, host and port of an http or https address, lower case; empty for any other.
std::string ServicePageOrigin(const std::string& address);
// The navigation filter of a window showing service pages: only addresses of the origin of that
// address may be loaded (none when it has no origin).
std::function<bool(const std::string& url)> SameServiceOrigin(const std::string& address);
