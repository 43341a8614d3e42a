#pragma once
// The original runtime's string list: not sorted by default, lookups without regard to case by
// default, name=value lines, comma and delimited text, CR LF text.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
  TStringList() = default;
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Index checks raise EStringListError "List index out of bounds (%d)".
  const std::string& Strings(int index) const;
  void SetStrings(int index, const std::string& value);
  const std::string& operator[](int index) const { return Strings(index); }
  // A non-owning tag per line, as the original list's Objects.
  void* Objects(int index) const;
  void SetObjects(int index, void* object);

  virtual int Add(const std::string& s);
  int AddObject(const std::string& s, void* object);
  virtual void Insert(int index, const std::string& s);
  virtual void Delete(int index);
  virtual void Exchange(int index1, int index2);
  virtual void Clear();
  virtual int IndexOf(const std::string& s) const;
  // Binary search in a sorted list; in an unsorted list a linear search.
  virtual bool Find(const std::string& s, int& index) const;
  void AddStrings(const TStringList& other);
  void Assign(const TStringList& other);
  void Sort();

  bool Sorted() const { return FSorted; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates value) { FDuplicates = value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);

  // Lines split at the first "=": Names[i], Values[name], ValueFromIndex[i].
  std::string Names(int index) const;
  std::string Values(const std::string& name) const;
  void SetValues(const std::string& name, const std::string& value);  // "" deletes the line
  std::string ValueFromIndex(int index) const;
  int IndexOfName(const std::string& name) const;

  // Lines joined with CR LF, a CR LF after the last; setting splits at CR LF, LF or CR.
  std::string Text() const;
  void SetText(std::string_view text);
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  char Delimiter() const { return FDelimiter; }
  void SetDelimiter(char value) { FDelimiter = value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char value) { FQuoteChar = value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool value) { FStrictDelimiter = value; }
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);

  void LoadFromFile(const std::string& path);  // EInOutError when it cannot be read
  void SaveToFile(const std::string& path) const;

protected:
  struct TItem {
    std::string Text;
    void* Object = nullptr;
  };
  // Called after every change of the contents, so that subclasses can mark indexes stale.
  virtual void Changed() {}
  int CompareStrings(std::string_view a, std::string_view b) const;
  std::vector<TItem> FItems;

private:
  bool FSorted = false;
  TDuplicates FDuplicates = TDuplicates::dupIgnore;
  bool FCaseSensitive = false;
  char FDelimiter = ',';
  char FQuoteChar = '"';
  bool FStrictDelimiter = false;
};
