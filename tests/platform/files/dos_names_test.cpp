/*
 * Checks how DOS path names are split, matched, cut and validated, and how a directory of host
 * names is shown under 8.3 names and searched by them. The answers for a directory are indexes
 * into the list of host names, so the order of a list is part of each expectation. Host names are
 * UTF-8, while the names asked for and the short names are code page 437 bytes: `\xC3\xA9` on the
 * host side is `\x82` on the DOS side and folds to `\x90`. For whole directories, a plain linear
 * search written out here is the reference that the indexed DirectoryView must agree with.
 */
#include "platform/files/dos_names.h"

#include "platform/console/cp437.h"
#include "platform/files/dos_attributes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace dos_names = platform::dos_names;

using Names = std::vector<std::string>;

// printf-style names for the large directories below.
std::string numbered(const char* format, int number) {
  // The longest name made here, such as longname0000.text, has 17 characters. snprintf would cut a
  // name that did not fit, not overrun the buffer.
  char name[64];
  std::snprintf(name, sizeof name, format, number);
  return name;
}

// Turns "not found" into -1, which no entry has as its index, so two look-ups compare as plain
// numbers and a failure prints both.
int index_of(const std::optional<size_t>& found) {
  return found ? static_cast<int>(*found) : -1;
}

TEST(DosNames, Split) {
  struct Case {
    const char* name;
    char drive;
    bool rooted;
    Names directories;
    const char* last;
  };
  // A drive is one letter before a colon, kept in the case typed; `1:A` has none and stays a whole
  // name. Either slash separates and a run of them counts once, so `\\X//Y` is rooted with
  // directory X and name Y. A separator at the end leaves the name empty, and `.` and `..` are
  // kept as directories, not resolved.
  const Case cases[] = {
      {"a.txt", 0, false, {}, "a.txt"},    {"C:\\DOWN\\A.TXT", 'C', true, {"DOWN"}, "A.TXT"},
      {"WORK/\\", 0, false, {"WORK"}, ""}, {"\\\\X//Y", 0, true, {"X"}, "Y"},
      {"d:FOO", 'd', false, {}, "FOO"},    {"..\\SUB\\.\\A", 0, false, {"..", "SUB", "."}, "A"},
      {"C:", 'C', false, {}, ""},          {"c:\\", 'c', true, {}, ""},
      {"1:A", 0, false, {}, "1:A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const dos_names::SplitName split = dos_names::split(c.name);
    EXPECT_EQ(split.drive, c.drive);
    EXPECT_EQ(split.rooted, c.rooted);
    EXPECT_EQ(split.directories, c.directories);
    EXPECT_EQ(split.name, c.last);
  }
}

TEST(DosNames, DirectoryPart) {
  // The part runs through the last separator, or through the drive's colon where there is none,
  // with its characters unchanged: `WORK/\A` gives `WORK/\`. Put before a bare file name, it needs
  // no separator added.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\DOWN\\test.txt", "C:\\DOWN\\"},
      {"sub/a.txt", "sub/"},
      {"WORK/\\A", "WORK/\\"},
      {"c:a.txt", "c:"},
      {"a.txt", ""},
      {"\\a.txt", "\\"},
  };
  for (const auto& [typed, part] : cases) {
    EXPECT_EQ(dos_names::directory_part(typed), part) << typed;
  }
}

TEST(DosNames, WildcardMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // Name and extension are matched apart. A pattern without an extension asks for an empty one, so
  // `*` takes README but not A.TXT, while `*.*` takes both kinds. A `?` may stand for nothing only
  // at the end of its part: `TEST?` takes TEST, but in `TE?T` against TET the `?` uses up the last
  // T and the pattern's own T meets nothing.
  const Case cases[] = {
      {"*.TXT", "TEST.TXT", true},
      {"*.txt", "TEST.TXT", true},
      {"*.TXT", "TEST.DOC", false},
      {"*.TXT", "TEST", false},
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*", "README", true},
      {"*", "A.TXT", false},
      {"*.", "README", true},
      {"*.", "A.TXT", false},
      {"TEST?.TXT", "TEST.TXT", true},
      {"TEST?.TXT", "TESTS.TXT", true},
      {"TEST?.TXT", "TESTER.TXT", false},
      {"TE?T.TXT", "TET.TXT", false},
      {"TE?T.TXT", "TEXT.TXT", true},
      {"A*B.TXT", "AXYZ.TXT", true},  // what follows `*` in its part is ignored
      {"*.T*", "A.TXT", true},
      {"*.T*", "A.DOC", false},
      {"*.T?", "A.T", true},
      {"YAPP.IN", "YAPP.IN", true},
      {"YAPP.IN", "YAPP.INF", false},
      {"YAPP", "YAPP.IN", false},
      {"LONGFILENAME.TXT", "LONGFILE.TXT", true},  // cut to 8.3 as DOS does
      {"\x82*.*", "\x90T\x90.TXT", true},          // e-acute folds to E-acute
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_names::wildcard_match(c.pattern, c.name), c.match)
        << c.pattern << " against " << c.name;
  }
}

TEST(DosNames, ValidShortName) {
  // The limits are eight and three characters, with at most one dot and something on both sides of
  // it. Lower case is refused here because this asks for the form a directory shows, not for what
  // a user may type.
  const std::pair<const char*, bool> cases[] = {
      {"A", true},
      {"TEST.TXT", true},
      {"12345678.123", true},
      {"REPORT~1.TXT", true},
      {"CAF\x90.TXT", true},
      {"$-_!.{}", true},
      {"", false},
      {"123456789", false},
      {"A.1234", false},
      {"A.", false},
      {".A", false},
      {"A.B.C", false},
      {"test.txt", false},
      {"A B", false},
      {"A+B", false},
      {"A[1]", false},
      {"A;1", false},
      {"A\x01", false},
      {"A\x7F.TXT", true},
  };
  for (const auto& [name, valid] : cases) {
    EXPECT_EQ(dos_names::is_valid_short_name(name), valid) << name;
  }
}

TEST(DosNames, CanCreate) {
  // This is wider than a valid short name: long names, lower case, `+` and inner blanks pass.
  // Wildcards, separators, colons and a leading dot do not. The literal with `\x01` is written in
  // two pieces because a B directly after it would be read as another hex digit.
  const std::pair<const char*, bool> cases[] = {
      {"TEST.TXT", true},
      {"report-2024.txt", true},
      {"A+B", true},
      {"CAF\x82", true},
      {"", false},
      {".", false},
      {"..", false},
      {".profile", false},
      {"A*B", false},
      {"A?B", false},
      {"A:B", false},
      {"A\"B", false},
      {"A<B", false},
      {"A>B", false},
      {"A|B", false},
      {"A\\B", false},
      {"A/B", false},
      {"A\x01"
       "B",
       false},
      {"A\x7F", true},  // DEL is allowed on a DOS disk
      // DOS drops trailing blanks and dots; a host would keep them.
      {"REPORT.TXT ", false},
      {"REPORT ", false},
      {"REPORT.", false},
      {" ", false},
      {"A B.T T", true},
  };
  for (const auto& [name, creatable] : cases) {
    EXPECT_EQ(dos_names::can_create(name), creatable) << name;
  }
}

TEST(DosNames, CutName) {
  // Blanks and dots go from the end for as long as there are any, so `REPORT. . ` loses four
  // characters and becomes REPORT. Blanks just before the extension's dot go too, but those after
  // it stay, as do leading ones.
  const std::pair<const char*, const char*> cases[] = {
      {"REPORT.TXT", "REPORT.TXT"},
      {"REPORT.TXT ", "REPORT.TXT"},
      {"REPORT ", "REPORT"},
      {"REPORT .TXT", "REPORT.TXT"},
      {"REPORT.TXT.", "REPORT.TXT"},
      {"REPORT. . ", "REPORT"},
      {"REPORT. TXT", "REPORT. TXT"},  // blanks inside a part stay
      {" REPORT", " REPORT"},
      {"A..", "A"},
      {"...", ""},
      {" ", ""},
      {"   .  ", ""},
      {"", ""},
      {".profile", ".profile"},
      {"my.report.txt ", "my.report.txt"},
      {"CAF\x90 .TXT", "CAF\x90.TXT"},
  };
  for (const auto& [name, cut] : cases) {
    EXPECT_EQ(dos_names::cut_name(name), cut) << '"' << name << '"';
    // Cut once is cut for good, and what is not empty and has no leading dot
    // can be created.
    EXPECT_EQ(dos_names::cut_name(cut), cut) << '"' << name << '"';
    if (*cut != '\0' && *cut != '.') {
      EXPECT_TRUE(dos_names::can_create(cut)) << '"' << name << '"';
    }
  }
}

TEST(DosNames, ShortNamesOfADirectory) {
  // A name that is already plain 8.3 keeps it wherever it stands in the list. REPORT~1.TXT comes
  // after `Report 2024.txt`, yet that one has to take ~2. The .doc name still gets ~1, because the
  // extension is part of what must differ, and readme needs no number since README is free.
  const Names host = {"TEST.TXT",        "test.txt",        "Report 2024.txt",
                      "report-2024.doc", ".profile",        "readme",
                      "REPORT~1.TXT",    "caf\xC3\xA9.txt", "\xE2\x82\xACuro.txt"};
  const Names expected = {"TEST.TXT", "TEST~1.TXT",   "REPORT~2.TXT", "REPORT~1.DOC", "PROFIL~1",
                          "README",   "REPORT~1.TXT", "CAF\x90.TXT",  "_URO~1.TXT"};
  EXPECT_EQ(dos_names::short_names(host), expected);
}

TEST(DosNames, AliasNumbersPastNineShortenTheBase) {
  Names host;
  // Eleven names in sorted order, so the numbers follow the list. At ~10 the tail has three
  // characters and the base keeps five, which holds the whole at eight.
  for (int i = 10; i <= 20; ++i) host.push_back("longname" + std::to_string(i) + ".text");
  const Names views = dos_names::short_names(host);
  EXPECT_EQ(views[0], "LONGNA~1.TEX");
  EXPECT_EQ(views[8], "LONGNA~9.TEX");
  EXPECT_EQ(views[9], "LONGN~10.TEX");
  EXPECT_EQ(views[10], "LONGN~11.TEX");
}

// Past ~99 and ~999 the base gives up another character, and a number that a
// plain 8.3 name holds is skipped in every length of number.
TEST(DosNames, AliasNumbersPastNinetyNineSkipNumbersHeldByPlainNames) {
  Names host;
  for (int i = 0; i < 1100; ++i) host.push_back(numbered("longname%04d.text", i));
  const Names plain = {"LONGNA~3.TEX", "LONG~500.TEX", "LON~1002.TEX"};
  host.insert(host.end(), plain.begin(), plain.end());
  const Names views = dos_names::short_names(host);
  // An entry's number is its index plus one, plus one for each held number passed on the way.
  // Entry 2 gets 4 because 3 is held, entry 498 gets 501 because 3 and 500 are, and entry 999 gets
  // 1003 after all three.
  const std::pair<int, const char*> spots[] = {
      {0, "LONGNA~1.TEX"},   {1, "LONGNA~2.TEX"},   {2, "LONGNA~4.TEX"},   {7, "LONGNA~9.TEX"},
      {8, "LONGN~10.TEX"},   {97, "LONGN~99.TEX"},  {98, "LONG~100.TEX"},  {497, "LONG~499.TEX"},
      {498, "LONG~501.TEX"}, {996, "LONG~999.TEX"}, {997, "LON~1000.TEX"}, {999, "LON~1003.TEX"},
      {1099, "LON~1103.TEX"}};
  for (const auto& [entry, view] : spots) EXPECT_EQ(views[entry], view) << entry;
  // Every long name in turn takes the lowest number nobody holds.
  const std::set<int> held = {3, 500, 1002};
  // The count carries on from entry to entry and is never reset; the inner loop moves it by at
  // least one, then past the held numbers.
  int number = 0;
  for (int entry = 0; entry < 1100; ++entry) {
    do ++number;
    while (held.count(number) != 0);
    const std::string tail = "~" + std::to_string(number);
    // The base takes what the tail leaves of eight characters: `~1000` has five, so LONGNAME is
    // cut to LON.
    EXPECT_EQ(views[entry], std::string("LONGNAME").substr(0, 8 - tail.size()) + tail + ".TEX")
        << entry;
  }
  // The plain names were put in last, and still none of the 1100 before them took their names.
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(views[1100 + i], plain[i]);
}

// Bases that differ in their sixth character have their own ~1 to ~9, but
// share ~10 and on once only five characters are kept; names of one base
// with two extensions are numbered apart, in turn.
TEST(DosNames, AliasesOfBasesThatShareTheirCut) {
  Names host;
  for (int i = 0; i <= 10; ++i) host.push_back(numbered("longname%02d.text", i));
  for (int i = 0; i <= 10; ++i) host.push_back(numbered("longnxyz%02d.text", i));
  for (int i = 1; i <= 2; ++i) {
    host.push_back(numbered("report %d.doc", i));
    host.push_back(numbered("report %d.txt", i));
  }
  const Names views = dos_names::short_names(host);
  // Entries 9 and 10 already hold LONGN~10 and LONGN~11, so the second base, cut to the same five
  // letters after its own ~9, goes on at ~12 and ~13.
  const std::pair<int, const char*> cases[] = {
      {0, "LONGNA~1.TEX"},  {8, "LONGNA~9.TEX"},  {9, "LONGN~10.TEX"},  {10, "LONGN~11.TEX"},
      {11, "LONGNX~1.TEX"}, {19, "LONGNX~9.TEX"}, {20, "LONGN~12.TEX"}, {21, "LONGN~13.TEX"},
      {22, "REPORT~1.DOC"}, {23, "REPORT~1.TXT"}, {24, "REPORT~2.DOC"}, {25, "REPORT~2.TXT"},
  };
  for (const auto& [entry, view] : cases) EXPECT_EQ(views[entry], view) << host[entry];
  // A repeated name would make the set smaller than the list, and one of the two entries could not
  // be told from the other by its short name.
  EXPECT_EQ(std::set<std::string>(views.begin(), views.end()).size(), views.size());
}

// Upper case keeps the plain name, the others are numbered in the sorted
// order of the host names; what does not translate becomes `_`.
TEST(DosNames, AliasesOfNamesThatDifferInCaseOrDoNotTranslate) {
  // `A.txt` sorts before `a.txt`, so it takes ~1 although it stands later in the list. The euro
  // sign is three bytes but one character and gives one `_`; two bytes that are no UTF-8 give two.
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "A~2.TXT"},
      {"A.TXT", "A.TXT"},
      {"A.txt", "A~1.TXT"},
      {"caf\xC3\xA9.txt", "CAF\x90~1.TXT"},
      {"CAF\xC3\x89.TXT", "CAF\x90.TXT"},
      {"\xE2\x82\xAC.txt", "_~1.TXT"},  // the euro sign has no byte in code page 437
      {"\xC3", "_~1"},                  // a sequence cut short
      {"\xFF", "_~2"},                  // no UTF-8 at all
      {"\xFF\xFE", "__~1"},
  };
  Names host;
  Names expected;
  for (const auto& [name, view] : cases) {
    host.push_back(name);
    expected.push_back(view);
  }
  EXPECT_EQ(dos_names::short_names(host), expected);
}

// The look-up as the header states it, entry after entry, with the views of
// short_names: what DirectoryView::find must answer.
std::optional<size_t> linear_find(const Names& host, std::string_view component,
                                  dos_names::Lookup lookup) {
  if (component.empty() || component.find('\0') != std::string_view::npos) return std::nullopt;
  // The exact name goes first, so that of two entries differing only in case each can be reached
  // by its own spelling.
  const std::string exact = platform::cp437::to_utf8(component);
  for (size_t i = 0; i < host.size(); ++i) {
    if (host[i] == exact) return i;
  }
  const std::string wanted = dos_names::to_upper(component);
  std::vector<size_t> folded;
  for (size_t i = 0; i < host.size(); ++i) {
    // A host name that does not translate to code page 437 takes no part in this step; its short
    // name can still find it.
    const auto dos = platform::cp437::from_utf8(host[i]);
    if (dos && dos_names::to_upper(*dos) == wanted) folded.push_back(i);
  }
  // Folding decides only when a single entry fits. With `a.txt` and `A.TXT` in the directory,
  // `A.Txt` fits both, and the short names below settle it: A.TXT is the view of the second.
  if (folded.size() == 1) return folded.front();
  const Names views = dos_names::short_names(host);
  for (size_t i = 0; i < views.size(); ++i) {
    if (views[i] == wanted) return i;
  }
  // A file to create stops here, or a new long name would land on an existing file that merely
  // shares its 8.3 cut.
  if (lookup == dos_names::Lookup::Create || dos_names::has_wildcards(component)) {
    return std::nullopt;
  }
  // Without wildcards, a match is the 8.3 cut of both names.
  for (size_t i = 0; i < views.size(); ++i) {
    if (dos_names::wildcard_match(component, views[i])) return i;
  }
  return std::nullopt;
}

// Names a directory of these host names is asked for: odd forms, and each
// entry's own name, upper case, view, view in lower case and view with more.
Names components_for(const Names& host) {
  // The string with the zero byte is built with its length, since a plain literal would end at
  // that byte. `longn~25.text` is cut to an alias that the numbered names of odd_directory really
  // reach.
  Names components = {"",
                      std::string("A\0B", 3),
                      "*.TXT",
                      "TEST?.TXT",
                      "MISSING",
                      "testfile.txt",
                      "TESTFILE.TXT",
                      "TESTFIL .TX",
                      "YAPP .IN",
                      "yapp.in ",
                      "LONGNAME.TEX",
                      "longn~25.text",
                      "caf\x82",
                      "CAF\x90",
                      "\x80",
                      "X.Y.Z"};
  const Names views = dos_names::short_names(host);
  for (size_t i = 0; i < host.size(); ++i) {
    const auto dos = platform::cp437::from_utf8(host[i]);
    if (dos) components.insert(components.end(), {*dos, dos_names::to_upper(*dos)});
    std::string lower = views[i];
    // Only A to Z are lowered, so code page 437 bytes such as `\x90` stay as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    components.insert(components.end(), {views[i], lower, views[i] + "X", views[i] + " "});
  }
  return components;
}

Names odd_directory() {
  // The names are chosen to collide: several spellings of one name, an alias held by a plain name,
  // names that do not translate. They must all be distinct, because find_host is expected to give
  // each its own index. The thirty numbered names skip the held ~3 and so run up to ~31.
  Names host = {"Test.txt",    "TEST.TXT",        "test.TXT",     "README",
                "readme.",     "Report 2024.txt", "REPORT~1.TXT", "report-2024.doc",
                "a.txt",       "caf\xC3\xA9",     "CAF\xC3\x89",  "\xFF\xFE",
                "TESTFILE.TX", "testfile1.txt",   "yapp.in",      "\xE2\x82\xACuro.txt",
                ".profile",    "x.y.z",           "Yapp.In ",     "LONGNA~3.TEX"};
  for (int i = 0; i < 30; ++i) host.push_back(numbered("longname%02d.text", i));
  return host;
}

TEST(DosNames, DirectoryViewAnswersAsTheLinearLookUp) {
  const Names host = odd_directory();
  const Names views = dos_names::short_names(host);
  const dos_names::DirectoryView view(host);
  for (size_t i = 0; i < host.size(); ++i) {
    // A wrong short name stops the test here, since each look-up compared below builds on these
    // names.
    ASSERT_EQ(view.name(i), views[i]) << host[i];
    ASSERT_EQ(view.find_host(host[i]), i) << host[i];
  }
  for (const std::string& component : components_for(host)) {
    for (const auto lookup : {dos_names::Lookup::Existing, dos_names::Lookup::Create}) {
      EXPECT_EQ(index_of(view.find(component, lookup)),
                index_of(linear_find(host, component, lookup)))
          << component << (lookup == dos_names::Lookup::Create ? " to create" : "");
    }
  }
  // Three entries differ from this name only in case; find_host takes none of them.
  EXPECT_FALSE(view.find_host("TEST.txt"));
}

// may_find says no only where the look-up finds nothing; in an ASCII
// directory it says no to a name no entry reads as, whole or cut.
TEST(DosNames, MayFindSaysNoOnlyWhereNothingIsFound) {
  Names ascii;
  for (const std::string& name : odd_directory()) {
    // Where char is signed, bytes from 0x80 up are negative, so this keeps the names that are
    // ASCII throughout.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c > 0; })) ascii.push_back(name);
  }
  for (const Names& host : {odd_directory(), ascii}) {
    for (const std::string& component : components_for(host)) {
      for (const auto lookup : {dos_names::Lookup::Existing, dos_names::Lookup::Create}) {
        // The check goes one way: a found entry demands a yes, while a yes with nothing found is
        // allowed.
        if (dos_names::find_entry(host, component, lookup)) {
          EXPECT_TRUE(dos_names::may_find(host, component)) << component;
        }
      }
    }
  }
  // `longname.tex` is the straight cut of `longname00.text`, but that entry is shown with a `~`
  // number, so the cut does not reach it.
  for (const char* missing : {"MISSING", "YAPP.BRK", "TESTFIL.TXT", "longname.tex", "X.Y"}) {
    EXPECT_FALSE(dos_names::may_find(ascii, missing)) << missing;
  }
  // A `~` may name an alias; a name that is not ASCII may read as anything.
  EXPECT_TRUE(dos_names::may_find(ascii, "MISSIN~1"));
  EXPECT_TRUE(dos_names::may_find(odd_directory(), "MISSING"));
  // Whole or cut, in any case.
  EXPECT_TRUE(dos_names::may_find(ascii, "yApP.iN"));
  EXPECT_TRUE(dos_names::may_find(ascii, "testfile1.tx"));
}

TEST(DosNames, FindEntry) {
  const Names host = {"Test.txt", "README", "report-2024.doc", "a.txt", "A.TXT", "caf\xC3\xA9"};
  const std::pair<const char*, int> cases[] = {
      {"TEST.TXT", 0},     {"Test.txt", 0}, {"readme", 1},   {"REPORT-2024.DOC", 2},
      {"report~1.doc", 2}, {"a.txt", 3},    {"A.TXT", 4},    {"A.Txt", 4},
      {"A~1.TXT", 3},      {"CAF\x90", 5},  {"MISSING", -1}, {"", -1},
  };
  for (const auto& [component, index] : cases) {
    const auto found = dos_names::find_entry(host, component);
    EXPECT_EQ(found ? static_cast<int>(*found) : -1, index) << component;
  }
  // The length of seven takes in the zero byte; README alone would be found.
  EXPECT_FALSE(dos_names::find_entry(host, std::string_view("README\0", 7)));
}

// What DOS opens for a longer name: the 8.3 cut, blanks at the end of each
// part dropped. A file to create is never reached so.
TEST(DosNames, FindEntryReachesExistingFilesByTheirCut) {
  const Names host = {"TESTFILE.TXT", "yapp.in", "Report 2024.txt"};
  struct Case {
    const char* component;
    int existing;
    int create;
  };
  // `testfile1.txt` is cut to TESTFILE.TXT and opens entry 0, yet to create it finds nothing.
  // Matches by case or by short name count for both look-ups. `testfil.txt` is shorter than the
  // entry, so no cut makes them equal, and a wildcard never picks an entry.
  const Case cases[] = {
      {"testfile1.txt", 0, -1}, {"TESTFILE.TXTX", 0, -1}, {"yapp.in ", 1, -1},
      {"YAPP .IN", 1, -1},      {"testfile.txt", 0, 0},   {"REPORT 2024.TXT", 2, 2},
      {"report~1.txt", 2, 2},   {"TESTFIL?.TXT", -1, -1}, {"testfil.txt", -1, -1},
  };
  for (const Case& c : cases) {
    const auto existing = dos_names::find_entry(host, c.component, dos_names::Lookup::Existing);
    const auto create = dos_names::find_entry(host, c.component, dos_names::Lookup::Create);
    EXPECT_EQ(existing ? static_cast<int>(*existing) : -1, c.existing) << c.component;
    EXPECT_EQ(create ? static_cast<int>(*create) : -1, c.create) << c.component;
  }
}

TEST(DosNames, MaskAdmits) {
  struct Case {
    uint8_t attributes;
    uint8_t mask;
    bool admitted;
  };
  // Bits 2, 4 and 16 bar an entry unless the mask has them too; bits 1 and 32 never do. So 34,
  // which is 32 + 2, fails under mask 32 and passes under 63, while 33 passes under 32, and 32
  // passes even under 0.
  const Case cases[] = {
      {32, 32, true},  {33, 32, true}, {34, 32, false}, {36, 32, false}, {16, 32, false},
      {17, 32, false}, {4, 32, false}, {34, 63, true},  {16, 63, true},  {18, 63, true},
      {4, 63, true},   {16, 16, true}, {18, 16, false}, {32, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::dos_attributes::mask_admits(c.attributes, c.mask), c.admitted)
        << int(c.attributes) << " with mask " << int(c.mask);
  }
}

}  // namespace
