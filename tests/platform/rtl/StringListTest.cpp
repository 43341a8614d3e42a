/*
 * Drives TStringList through lookup, sorting, duplicates, name and value pairs, its text formats
 * and files, and compares the whole content after each step. Most tests fill a list, change one
 * setting or line and read the lines back as a vector. A small subclass counts change
 * notifications, and the file test also follows what the run's file record says about a path. The
 * order of calls matters in places, since a sorted list refuses edits at a chosen position.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/rtl/Classes.h"
#include "platform/rtl/RunFiles.h"

namespace {

// Copying into a vector lets one comparison cover the count, the order and the text of the lines,
// and prints both sides on failure.
std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> result;
  for (int i = 0; i < list.Count(); ++i) result.push_back(list[i]);
  return result;
}

using V = std::vector<std::string>;

// Counts the change notifications that a subclass keeping an index relies on.
class CountingList : public TStringList {
public:
  int Changes = 0;

protected:
  // Only the fact of a notification is recorded, not what changed or how the list looked at that
  // moment.
  void Changed() override { ++Changes; }
};

TEST(StringList, UnsortedLookupsIgnoreCaseByDefault) {
  TStringList list;
  EXPECT_EQ(0, list.Add("Banana"));
  EXPECT_EQ(1, list.Add("apple"));
  EXPECT_EQ(2, list.Add("banana"));
  // Of several equal lines the first is found, so this is 0 and not 2. Once case matters, the same
  // word in small letters is found at 2.
  EXPECT_EQ(0, list.IndexOf("BANANA"));
  EXPECT_EQ(-1, list.IndexOf("cherry"));
  list.SetCaseSensitive(true);
  EXPECT_EQ(2, list.IndexOf("banana"));
  EXPECT_EQ(-1, list.IndexOf("APPLE"));
  EXPECT_EQ((V{"Banana", "apple", "banana"}), Lines(list));
}

TEST(StringList, IndexErrors) {
  TStringList list;
  list.Add("a");
  try {
    list.Strings(1);
    FAIL();
  } catch (const EStringListError& error) {
    EXPECT_EQ("List index out of bounds (1)", error.Message());
  }
  EXPECT_THROW(list.Delete(-1), EStringListError);
  EXPECT_THROW(list.Insert(2, "x"), EStringListError);
  // One valid index is not enough; both must name an existing line.
  EXPECT_THROW(list.Exchange(0, 1), EStringListError);
  EXPECT_THROW(list.Objects(3), EStringListError);
  // An insert position may equal the count, which appends. With one line, 1 is allowed and 2 is
  // refused above.
  list.Insert(1, "b");
  list.Insert(0, "c");
  EXPECT_EQ((V{"c", "a", "b"}), Lines(list));
  list.Exchange(0, 2);
  EXPECT_EQ((V{"b", "a", "c"}), Lines(list));
}

struct DuplicatesCase {
  TDuplicates Mode;
  V Expected;
};

TEST(StringList, SortedListsAndDuplicates) {
  const DuplicatesCase cases[] = {
      {TDuplicates::dupIgnore, {"apple", "Banana", "cherry"}},
      // An accepted duplicate goes before the equal lines already there.
      {TDuplicates::dupAccept, {"apple", "BANANA", "Banana", "cherry"}},
  };
  for (const DuplicatesCase& c : cases) {
    TStringList list;
    // Sorting and the duplicate mode are set before the first Add, because each Add consults them
    // to find the place and to accept, drop or refuse the line.
    list.SetSorted(true);
    list.SetDuplicates(c.Mode);
    list.Add("cherry");
    list.Add("Banana");
    list.Add("apple");
    list.Add("BANANA");
    EXPECT_EQ(c.Expected, Lines(list));
    int index = -1;
    EXPECT_TRUE(list.Find("banana", index));
    EXPECT_EQ(1, index) << "the first of equal lines";
    EXPECT_FALSE(list.Find("blueberry", index));
    // On a miss the index is the insert position: blueberry follows every banana, so it is 3 with
    // both spellings kept and 2 when the second was dropped.
    EXPECT_EQ(c.Mode == TDuplicates::dupAccept ? 3 : 2, index) << "where it would go";
  }
  TStringList strict;
  strict.SetSorted(true);
  strict.SetDuplicates(TDuplicates::dupError);
  strict.Add("a");
  try {
    strict.Add("A");
    FAIL();
  } catch (const EStringListError& error) {
    EXPECT_EQ("String list does not allow duplicates", error.Message());
  }
  // The order decides where a line goes, so inserting or overwriting by position fails in a sorted
  // list even for b, which is no duplicate.
  EXPECT_THROW(strict.Insert(0, "b"), EStringListError);
  EXPECT_THROW(strict.SetStrings(0, "b"), EStringListError);
}

TEST(StringList, IgnoredDuplicateKeepsItsObject) {
  int first = 1, second = 2;
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(0, list.AddObject("a", &first));
  // The ignored line returns the index of the one already there, and its object is dropped with
  // it. No mode is set here, so this is also the default.
  EXPECT_EQ(0, list.AddObject("A", &second));
  EXPECT_EQ(1, list.Count());
  EXPECT_EQ(&first, list.Objects(0));
}

TEST(StringList, SortingAndTurningSortedOn) {
  TStringList list;
  list.SetText("pear\r\nApple\r\nbanana\r\napple\r\n");
  list.SetSorted(true);
  EXPECT_EQ((V{"Apple", "apple", "banana", "pear"}), Lines(list)) << "stable among equal lines";
  // Switching sorting off keeps the order but lets Add append again, so aardvark lands at the end
  // until Sort moves it.
  list.SetSorted(false);
  list.Add("aardvark");
  list.Sort();
  EXPECT_EQ("aardvark", list[0]);
  TStringList cs;
  cs.SetCaseSensitive(true);
  cs.SetText("b\nB\na\nA\n");
  cs.Sort();
  // Case only separates otherwise equal letters, with the small one first; byte order would put A
  // and B ahead of a.
  EXPECT_EQ((V{"a", "A", "b", "B"}), Lines(cs));
}

TEST(StringList, NamesAndValues) {
  TStringList list;
  // A line splits at its first equals sign, so Expr has the value a=b, and a line without one has
  // neither name nor value.
  list.SetText("Host=example.org\nPort=8080\nplain\nEmpty=\nExpr=a=b\n");
  EXPECT_EQ("Host", list.Names(0));
  EXPECT_EQ("", list.Names(2));
  EXPECT_EQ("example.org", list.Values("host"));
  EXPECT_EQ("a=b", list.Values("Expr"));
  EXPECT_EQ("", list.Values("missing"));
  EXPECT_EQ("", list.ValueFromIndex(2)) << "a line without '=' has no value";
  EXPECT_EQ(3, list.IndexOfName("EMPTY"));
  list.SetValues("Port", "9090");
  EXPECT_EQ("Port=9090", list[1]);
  list.SetValues("New", "1");
  EXPECT_EQ("New=1", list[list.Count() - 1]);
  // Setting an empty value deletes the line, taking the count from six to five. For a name that
  // isn't there, nothing is added.
  list.SetValues("host", "");
  EXPECT_EQ(-1, list.IndexOfName("Host"));
  EXPECT_EQ(5, list.Count());
  list.SetValues("absent", "");
  EXPECT_EQ(5, list.Count());
}

TEST(StringList, SettingAValueInASortedList) {
  TStringList list;
  list.SetSorted(true);
  list.SetValues("b", "1");
  list.SetValues("a", "2");
  // Overwriting by position is refused in a sorted list, yet setting a value must still work: b is
  // replaced, not added a second time, and the order holds.
  list.SetValues("b", "3");
  EXPECT_EQ((V{"a=2", "b=3"}), Lines(list));
}

TEST(StringList, TextUsesCrLfAfterEveryLine) {
  TStringList list;
  EXPECT_EQ("", list.Text());
  list.Add("a");
  list.Add("");
  list.Add("b");
  EXPECT_EQ("a\r\n\r\nb\r\n", list.Text());
  // CR LF counts as one break, and so does a CR or LF alone. LF followed by CR is therefore two
  // breaks with an empty line between. A break at the very end closes the last line and opens no
  // further one.
  const std::pair<const char*, V> cases[] = {
      {"a\r\nb", {"a", "b"}},       {"a\nb\n", {"a", "b"}},   {"a\rb\r\n", {"a", "b"}},
      {"a\r\n\r\n", {"a", ""}},     {"\r\n", {""}},           {"", {}},
      {"a\n\rb", {"a", "", "b"}},   {"x\r\r\ny", {"x", "", "y"}},
  };
  for (const auto& [text, lines] : cases) {
    list.SetText(text);
    EXPECT_EQ(lines, Lines(list)) << testing::PrintToString(std::string(text));
  }
}

TEST(StringList, CommaTextQuotesWhatNeedsIt) {
  TStringList list;
  list.Add("plain");
  list.Add("with blank");
  list.Add("a,b");
  list.Add("say \"hi\"");
  list.Add("");
  list.Add("tab\there");
  EXPECT_EQ("plain,\"with blank\",\"a,b\",\"say \"\"hi\"\"\",,\"tab\there\"", list.CommaText());
  TStringList single;
  // A single empty line is written as a pair of quotes, since an empty text would mean a list
  // without lines.
  single.Add("");
  EXPECT_EQ("\"\"", single.CommaText());
  TStringList empty;
  EXPECT_EQ("", empty.CommaText());
}

TEST(StringList, SettingCommaText) {
  // Without strict mode, blanks separate too, and a run of them counts once, also around a comma.
  // A comma at the end opens one more empty item. Text right after a closing quote starts a new
  // item, and a missing closing quote takes the rest of the text.
  const std::pair<const char*, V> cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"a b  c", {"a", "b", "c"}},
      {"  a , b ", {"a", "b"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"\"with blank\",\"say \"\"hi\"\"\"", {"with blank", "say \"hi\""}},
      {"\"a,b\"c,d", {"a,b", "c", "d"}},
      {"\"\"", {""}},
      {"", {}},
      {"\"open", {"open"}},
  };
  TStringList list;
  for (const auto& [text, lines] : cases) {
    list.SetCommaText(text);
    EXPECT_EQ(lines, Lines(list)) << text;
  }
  list.SetCommaText("x,\"y z\",");
  EXPECT_EQ((V{"x", "y z", ""}), Lines(list));
  EXPECT_EQ("x,\"y z\",", list.CommaText());
}

TEST(StringList, DelimitedTextWithOwnDelimiterAndQuote) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  list.SetDelimitedText("a b;'c;d';e");
  EXPECT_EQ((V{"a", "b", "c;d", "e"}), Lines(list));
  EXPECT_EQ("a;b;'c;d';e", list.DelimitedText());
  // In strict mode only the delimiter separates, so blanks become part of the items.
  list.SetStrictDelimiter(true);
  list.SetDelimitedText(" a b ;c");
  EXPECT_EQ((V{" a b ", "c"}), Lines(list));
  EXPECT_EQ(" a b ;c", list.DelimitedText()) << "blanks need no quotes with a strict delimiter";
  // CommaText uses comma and double quote whatever the list's own settings are, and quotes blanks
  // even in strict mode.
  EXPECT_EQ("\" a b \",c", list.CommaText());
  EXPECT_EQ(';', list.Delimiter()) << "CommaText leaves the delimiter as it was";
}

TEST(StringList, AssignAndAddStrings) {
  TStringList source;
  source.SetSorted(true);
  source.SetDuplicates(TDuplicates::dupAccept);
  int tag = 0;
  source.AddObject("b", &tag);
  source.Add("a");
  TStringList copy;
  copy.Add("old");
  copy.Assign(source);
  EXPECT_EQ((V{"a", "b"}), Lines(copy));
  EXPECT_TRUE(copy.Sorted());
  EXPECT_EQ(TDuplicates::dupAccept, copy.Duplicates());
  // The object moved with its line: b was added first but sorts to index 1.
  EXPECT_EQ(&tag, copy.Objects(1));
  TStringList target;
  target.Add("z");
  target.AddStrings(source);
  // Adding a list to itself must stop at the lines it had at the start; going by the growing count
  // would never end.
  target.AddStrings(target);
  EXPECT_EQ((V{"z", "a", "b", "z", "a", "b"}), Lines(target));
}

TEST(StringList, ChangedFollowsEveryContentChange) {
  CountingList list;
  auto expectChange = [&](const char* what, auto&& action) {
    const int before = list.Changes;
    action();
    // Only an increase is required, since one operation may notify more than once.
    EXPECT_GT(list.Changes, before) << what;
  };
  expectChange("Add", [&] { list.Add("b"); });
  expectChange("Insert", [&] { list.Insert(0, "a"); });
  expectChange("SetStrings", [&] { list.SetStrings(0, "c"); });
  expectChange("Exchange", [&] { list.Exchange(0, 1); });
  expectChange("Sort", [&] { list.Sort(); });
  expectChange("Delete", [&] { list.Delete(0); });
  expectChange("SetText", [&] { list.SetText("x\ny"); });
  expectChange("SetCommaText", [&] { list.SetCommaText("p,q"); });
  expectChange("SetValues", [&] { list.SetValues("k", "v"); });
  // This has to come after the edits by position above, which a sorted list would refuse.
  expectChange("SetSorted", [&] { list.SetSorted(true); });
  expectChange("Assign", [&] { list.Assign(TStringList()); });
  expectChange("AddStrings", [&] {
    TStringList other;
    other.Add("m");
    list.AddStrings(other);
  });
  expectChange("Clear", [&] { list.Clear(); });
}

TEST(StringList, FilesRoundTripWithCrLf) {
  const std::string path = ::testing::TempDir() + "/rtl_stringlist_test.txt";
  TStringList list;
  list.Add("\xC3\xA9t\xC3\xA9");
  list.Add("two");
  // Any earlier record of the path is removed first, so the check below can only pass through this
  // save.
  ForgetRunFile(path);
  list.SaveToFile(path);
  EXPECT_TRUE(IsWrittenFile(path)) << "the run's record has the file it wrote";
  {
    // Binary mode keeps the stream from translating line ends, so the CR LF pairs are seen as
    // stored.
    std::ifstream in(path, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ("\xC3\xA9t\xC3\xA9\r\ntwo\r\n", raw);
  }
  {
    std::ofstream out(path, std::ios::binary);
    // The literal is split because the f of first is a hex digit and would otherwise be read as
    // part of the escape before it.
    out << "\xEF\xBB\xBF" "first\nsecond";
  }
  TStringList loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ((V{"first", "second"}), Lines(loaded)) << "the byte order mark is dropped";
  std::filesystem::remove(path);
  try {
    loaded.LoadFromFile(path);
    FAIL();
  } catch (const EInOutError& error) {
    // Position 0 means the message starts with this text; whatever follows it is left open.
    EXPECT_EQ(0u, error.Message().find("Cannot open file \"" + path + "\"."));
  }
  EXPECT_THROW(list.SaveToFile(::testing::TempDir() + "/no/such/folder/x.txt"), EInOutError);
  EXPECT_FALSE(IsRunFile(::testing::TempDir() + "/no/such/folder/x.txt")) << "nothing was written";
  ForgetRunFile(path);
}

}  // namespace
